#pragma once

#include <QByteArray>
#include <QStringList>

namespace pallix::FileListParser {

// Tracked files of the index.
QStringList trackedArguments();

// Untracked files that are not ignored.
QStringList untrackedArguments();

// Paths in git's order, each once.
QStringList parse(const QByteArray& output);

}  // namespace pallix::FileListParser
