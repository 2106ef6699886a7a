#pragma once

#include <QStringList>

class QTreeWidget;

namespace pallix::ui::ListColumns {

// Sets up a flat list of `headers`: the first column takes the room left,
// the others fit their contents with some air (see fit()).
void setUp(QTreeWidget& list, const QStringList& headers);
// Widens the columns after the first to their contents plus a gap, so that
// neighbouring columns never touch.
void fit(QTreeWidget& list);

}  // namespace pallix::ui::ListColumns
