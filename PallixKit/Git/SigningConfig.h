#pragma once

#include "Git/GitShell.h"

#include <optional>

namespace pallix {

// How a repository is set up to sign commits and tags, as git's configuration says.
struct SigningConfig {
    QString format = QStringLiteral("openpgp");  // gpg.format
    std::optional<QString> signingKey;         // user.signingkey
    bool signsCommits = false;                 // commit.gpgsign
    bool signsTags = false;                    // tag.gpgsign
    std::optional<QString> program;            // the signing program for the format
    std::optional<QString> allowedSignersFile; // gpg.ssh.allowedSignersFile

    static QCoro::Task<SigningConfig> load(GitShell shell);
    // The key naming the signing program for a format.
    static QString programKey(const QString& format);

    bool operator==(const SigningConfig&) const = default;
};

}  // namespace pallix
