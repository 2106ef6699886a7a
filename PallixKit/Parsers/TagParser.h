#pragma once

#include "Records/TagInfo.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace pallix::TagParser {

// Every tag, newest first.
QStringList arguments();

QList<TagInfo> parse(const QByteArray& output);

// The targets of annotated tags that are tag objects themselves (a tag of a
// tag): the listing peels one level only, so these need peeling to the end.
QStringList nestedTargets(const QByteArray& output);

// "rev-parse <object>^{}..." : one fully peeled SHA per line, in order.
QStringList peelArguments(const QStringList& objects);

}  // namespace pallix::TagParser
