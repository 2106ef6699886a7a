#pragma once

#include "Records/ChangedFileStat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pallix::NumstatParser {

// Per-file line counts over `range` ("base...compare", "a..b", or one revision).
QStringList arguments(const QString& range);

// One entry per file; binary files have no counts.
QList<ChangedFileStat> parse(const QByteArray& output);

}  // namespace pallix::NumstatParser
