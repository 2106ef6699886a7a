#pragma once

#include "Records/FileStatus.h"
#include "Records/StatusEntry.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace pallix::StatusParser {

// Porcelain v2, NUL-terminated, every untracked file listed, without taking
// the index lock (status is polled while other git processes run).
QStringList arguments();
// The same for one path (a file, or a folder and what is in it); the caller
// passes the path as a literal pathspec.
QStringList pathArguments(const QString& path);

// The light check used where only "is the work tree dirty?" matters.
QStringList dirtyCheckArguments();

// True when the output of dirtyCheckArguments() lists anything.
bool isDirty(const QByteArray& output);

// One porcelain status letter; letters git does not document count as unmodified.
FileStatus statusFromLetter(char letter);

// Entries in git's order; headers and malformed entries are skipped.
QList<StatusEntry> parse(const QByteArray& output);

}  // namespace pallix::StatusParser
