#include "Core/WaitFor.h"
#include "Process/GitLocale.h"
#include "support/TempRepo.h"

#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

using namespace pallix;

TEST(GitLocale, PrefersEnUsThenCUtf8ThenC)
{
    const std::pair<QSet<QString>, QString> cases[] = {
        {{QStringLiteral("en_US.UTF-8"), QStringLiteral("C.UTF-8"), QStringLiteral("C")}, QStringLiteral("en_US.UTF-8")},
        {{QStringLiteral("en_US.UTF-8"), QStringLiteral("C")}, QStringLiteral("en_US.UTF-8")},
        {{QStringLiteral("C.UTF-8"), QStringLiteral("de_DE.UTF-8"), QStringLiteral("C")}, QStringLiteral("C.UTF-8")},
        {{QStringLiteral("C")}, QStringLiteral("C")},
    };
    for (const auto& [installed, expected] : cases) {
        EXPECT_EQ(GitLocale::choose([&](const QString& name) { return installed.contains(name); }), expected)
            << QStringList(installed.values()).join(QLatin1Char(' ')).toStdString();
    }
}

TEST(GitLocale, TellsInstalledLocalesFromMissingOnes)
{
    EXPECT_TRUE(GitLocale::isInstalled(QStringLiteral("C")));
    EXPECT_TRUE(GitLocale::isInstalled(QStringLiteral("POSIX")));
    // glibc has carried C.UTF-8 built in since 2.35 (Debian 12 ships 2.36).
    EXPECT_TRUE(GitLocale::isInstalled(QStringLiteral("C.UTF-8")));
    EXPECT_FALSE(GitLocale::isInstalled(QStringLiteral("xx_NOWHERE.UTF-8")));
    EXPECT_TRUE(GitLocale::isInstalled(GitLocale::forChildren()));
}

// Perl prints "Setting locale failed" whenever LANG or LC_ALL names a locale
// that is not installed; the runner must never name one. git's perl version
// of "add -p" stands for every perl-based git command.
TEST(GitLocale, PerlBasedGitCommandsRunWithoutLocaleWarnings)
{
    test::TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("First"));
    const QString execPath = QString::fromUtf8(repo.git({QStringLiteral("--exec-path")})).trimmed();
    if (!QFileInfo(execPath + QStringLiteral("/git-add--interactive")).isExecutable())
        GTEST_SKIP() << "this git has no perl-based add--interactive (removed in git 2.40)";

    const std::shared_ptr<LocalGitRunner> runner = repo.runner();
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("add.interactive.useBuiltin=false"),
                                QStringLiteral("add"), QStringLiteral("-p")};
    const ShellResult result = waitForTask(runner->run(GitInvocation{arguments, repo.path(), {}, {}, QByteArray()}));

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stderrText.toStdString(), "No changes.\n");
}
