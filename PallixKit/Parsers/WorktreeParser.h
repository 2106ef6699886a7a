#pragma once

#include "Records/WorktreeInfo.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace pallix::WorktreeParser {

QStringList arguments();

// Worktrees in git's order; the first is the main one.
QList<WorktreeInfo> parse(const QByteArray& output);

}  // namespace pallix::WorktreeParser
