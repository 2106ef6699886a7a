#pragma once

#include "Records/ReflogEntry.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace pallix::ReflogParser {

// The newest `maxCount` movements of HEAD.
QStringList arguments(int maxCount);

// Entries newest first; each keeps its position in the output as `id` even
// when an earlier record was skipped, so `id` stays the N of "HEAD@{N}".
QList<ReflogEntry> parse(const QByteArray& output);

}  // namespace pallix::ReflogParser
