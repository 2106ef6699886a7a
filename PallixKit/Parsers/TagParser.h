#pragma once

#include "Records/TagInfo.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace pallix::TagParser {

// Every tag, newest first.
QStringList arguments();

QList<TagInfo> parse(const QByteArray& output);

}  // namespace pallix::TagParser
