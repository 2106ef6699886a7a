#pragma once

#include "Records/StashEntry.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace pallix::StashParser {

QStringList arguments();

// Stashes newest first; lines without a readable index, hash or date are skipped.
QList<StashEntry> parse(const QByteArray& output);

// "main" from "WIP on main: 1a2b3c4 subject" or "On main: message"; absent otherwise.
std::optional<QString> branchNameOf(const QString& message);

}  // namespace pallix::StashParser
