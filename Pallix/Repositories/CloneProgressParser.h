#pragma once

#include "Repositories/CloneProgress.h"

#include <QStringList>
#include <QStringView>

#include <optional>

namespace pallix {

// git clone with progress on standard error even when it is no terminal; the
// destination is a path, made by the clone.
QStringList cloneArguments(const QString& url, const QString& destination);

// The progress one chunk of `git clone --progress`'s standard error reports:
// its last line (lines end in carriage returns or line feeds) that names a
// phase and carries a "(received/total)" count. Nothing when no line does.
std::optional<CloneProgress> parseCloneProgress(QStringView chunk);

// "1.23 MiB" and the like, as git prints sizes, in bytes.
std::optional<qint64> parseGitSize(QStringView text);

}  // namespace pallix
