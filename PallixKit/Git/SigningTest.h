#pragma once

#include "Git/GitShell.h"

namespace pallix {

// Makes one signed commit in a throw-away repository with the user's settings
// and says what git thinks of the signature. A commit that cannot be signed
// fails with the GitShellError of the commit.
class SigningTest {
public:
    static QCoro::Task<QString> run(GitShell shell, Environment environment);

    // The sentence for the first letter of git's %G? verdict.
    static QString verdict(const QString& signatureOutput);
    static QString placeholderEmail();
};

}  // namespace pallix
