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

}  // namespace pallix::SubmoduleParser
