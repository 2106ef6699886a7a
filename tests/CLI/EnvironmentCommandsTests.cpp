// pallix-cli's settings commands, and that what they store reaches git.
#include "support/CliProcess.h"
#include "support/CommandWords.h"
#include "support/TempRepo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallix;
using namespace pallix::test;

TEST(EnvironmentCommands, StoredVariablesReachGit)
{
    TempRepo repo;
    // The joined --repo=PATH form scopes a setting to this repository. Without it, a variable is
    // stored globally.
    const QString repoOption = QStringLiteral("--repo=") + repo.path();
    // Together these variables make git see one configuration entry, gpg.format = openpgp, through
    // GIT_CONFIG_COUNT, KEY_0 and VALUE_0. SHARED exists to test precedence.
    for (const char* command : {"env-vars set GIT_CONFIG_COUNT 1", "env-vars set GIT_CONFIG_KEY_0 gpg.format",
                                "env-vars set GIT_CONFIG_VALUE_0 openpgp", "env-vars set SHARED global"}) {
        const CliRun run = cliIn(repo, words(command));
        ASSERT_EQ(run.status, 0) << command << ": " << run.err.toStdString();
    }
    // The repository scope overrides VALUE_0 and SHARED only, so the global COUNT and KEY_0 still
    // apply.
    ASSERT_EQ(cliIn(repo, words("env-vars set GIT_CONFIG_VALUE_0 x509") << repoOption).status, 0);
    ASSERT_EQ(cliIn(repo, words("env-vars set SHARED repo") << repoOption).status, 0);

    const QJsonObject signing =
        QJsonDocument::fromJson(cliIn(repo, words("--json signing-config")).out).object();
    // signing-config reports x509. This shows the stored variables reach git's configuration
    // reading, with the repository value winning over the global one.
    EXPECT_EQ(signing.value(QStringLiteral("format")).toString(), QStringLiteral("x509"));

    const CliRun env = cliIn(repo, words("env"));
    // env prints the merged variables, with the repository's SHARED in place of the global one,
    // and no GIT_ASKPASS line.
    EXPECT_TRUE(env.outText().contains(QStringLiteral("SHARED=repo\n"))) << env.outText().toStdString();
    EXPECT_FALSE(env.outText().contains(QStringLiteral("GIT_ASKPASS")));

    const QJsonArray global = QJsonDocument::fromJson(cliIn(repo, words("--json env-vars list")).out).array();
    // The global list holds exactly the four variables set without --repo; the fourth is SHARED.
    ASSERT_EQ(global.size(), 4);
    EXPECT_EQ(global[3].toObject().value(QStringLiteral("value")).toString(), QStringLiteral("global"));
    // The option may come before the action, with its value as a separate word.
    const CliRun repoList = cliIn(repo, QStringList{QStringLiteral("env-vars"), QStringLiteral("--repo"), repo.path(),
                                                    QStringLiteral("list")});
    // The repository list holds only its own two overrides.
    EXPECT_EQ(repoList.outText(), QStringLiteral("GIT_CONFIG_VALUE_0=x509\nSHARED=repo\n")) << repoList.err.toStdString();

    EXPECT_EQ(cliIn(repo, words("env-vars unset SHARED") << repoOption).status, 0);
    // Once the repository's SHARED is removed, the global value shows through again. A second
    // unset then finds nothing and exits 1.
    EXPECT_TRUE(cliIn(repo, words("env")).outText().contains(QStringLiteral("SHARED=global\n")));
    const CliRun missing = cliIn(repo, words("env-vars unset SHARED") << repoOption);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, QStringLiteral("No variable named 'SHARED'.\n"));
    // A name containing a space is refused as misuse (exit 2).
    EXPECT_EQ(cliIn(repo, {QStringLiteral("env-vars"), QStringLiteral("set"), QStringLiteral("A B"), QStringLiteral("x")}).status, 2);

    // A value may look like an option.
    const CliRun dashed = cliIn(repo, {QStringLiteral("env-vars"), QStringLiteral("set"), QStringLiteral("LESS"),
                                       QStringLiteral("-R"), repoOption});
    EXPECT_EQ(dashed.status, 0) << dashed.err.toStdString();
    EXPECT_TRUE(cliIn(repo, words("env")).outText().contains(QStringLiteral("LESS=-R\n")));
}

TEST(EnvironmentCommands, SigningTestGivesTheVerdict)
{
    TempRepo repo;
    QTemporaryDir keys;
    // With SSH signing set up, signing-test exits 0 and prints its verdict on stdout.
    repo.configureSshSigning(keys.path());
    const CliRun signedRun = cliIn(repo, words("signing-test"));
    EXPECT_EQ(signedRun.status, 0) << signedRun.err.toStdString();
    EXPECT_EQ(signedRun.outText(), QStringLiteral("Signed and verified.\n"));

    TempRepo broken;
    // A signing key path that does not exist makes the test fail with exit 1, nothing on stdout,
    // and the reason on stderr.
    broken.appendGlobalConfig("[gpg]\n\tformat = ssh\n[user]\n\tsigningkey = /no/such/key.pub\n");
    const CliRun failed = cliIn(broken, words("signing-test"));
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.out.isEmpty());
    EXPECT_FALSE(failed.err.isEmpty());
}
