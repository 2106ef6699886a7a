#pragma once

#include "Records/SubmoduleInfo.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace pallix::SubmoduleParser {

QStringList statusArguments();

// The submodules declared in `gitmodules` (the text of .gitmodules), in file
// order, with hash and state from the output of statusArguments(). A declared
// submodule that git does not list keeps no hash and counts as uninitialized.
QList<SubmoduleInfo> parse(const QByteArray& gitmodules, const QByteArray& statusOutput);

// The index entries of the paths that follow (after "--"), with their modes.
QStringList indexEntriesArguments();
// The paths of the submodules (gitlink entries, mode 160000) in that output.
QStringList parseSubmodulePaths(const QByteArray& indexEntries);

// Whether git takes `name` as a submodule's name: not empty, and no ".."
// component, which would lead out of the folder of submodule repositories.
bool isValidName(const QString& name);

}  // namespace pallix::SubmoduleParser
