/*
 * Checks which credentials reach git child processes. The fixture makes a temporary repository
 * with an HTTPS remote "origin" and an HTTP remote "plain", and stores three host accounts in a
 * GitCredentials rooted in a temporary script folder. A GitProcessEnvironment joins those accounts
 * with an in-memory defaults store. childOf runs an argument list through
 * LocalGitRunner::childEnvironment with forInvocation as the hook, so a test reads the exact
 * environment a child would get. The hook test instead runs a real commit through a GitShell built
 * with makeRunner.
 */
#include "Core/WaitFor.h"
#include "Git/GitShell.h"
#include "Services/GitProcessEnvironment.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallix;

namespace {

// The account secret for the origin host; the tests look for it in child environments and in hook
// output to show where it does and does not go.
const QString secret = QStringLiteral("tok-5ecret");

// A repository whose remote is on a host the user has an account for, and the
// application's environment with that account and one for another host.
class GitProcessEnvironmentTest : public testing::Test {
protected:
    GitProcessEnvironmentTest()
    {
        // origin is reached over HTTPS and plain over clear-text HTTP, and each host has an
        // account, so only the scheme separates the two cases.
        repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                  QStringLiteral("https://git.example.com/o/r.git")});
        repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("plain"),
                  QStringLiteral("http://intranet.example/r.git")});
        // The middle account matches no remote, so it should never appear in any child
        // environment.
        credentials->update({{QStringLiteral("git.example.com"), QStringLiteral("ann"), secret},
                             {QStringLiteral("elsewhere.example.org"), QStringLiteral("bob"), QStringLiteral("pw2")},
                             {QStringLiteral("intranet.example"), QStringLiteral("cy"), QStringLiteral("pw3")}});
    }

    Environment childOf(const QStringList& arguments) const
    {
        const GitInvocation invocation{arguments, repo.path(), repo.isolatedEnvironment(), {}, std::nullopt};
        // The lambda forwards to the shared environment object, so a defaults change made between
        // two childOf calls is seen by the next one.
        return LocalGitRunner::childEnvironment({}, invocation, [this](const GitInvocation& i, const Environment& b) {
            return environment->forInvocation(i, b);
        });
    }

    test::TempRepo repo;
    QTemporaryDir scriptFolder;
    std::shared_ptr<InMemoryDefaults> defaults = std::make_shared<InMemoryDefaults>();
    // scriptFolder is declared above credentials, so its path already exists when credentials is
    // built; likewise credentials exists before environment takes it.
    std::shared_ptr<GitCredentials> credentials = std::make_shared<GitCredentials>(scriptFolder.path());
    std::shared_ptr<GitProcessEnvironment> environment =
        std::make_shared<GitProcessEnvironment>(defaults, credentials, QDir::homePath());
};

QStringList credentialHosts(const Environment& environment)
{
    QStringList hosts;
    // toInt yields 0 when the count variable is absent, so an environment with no credentials
    // gives an empty list; a count of 1 reads only the _0_HOST entry.
    const int count = environment.value(QStringLiteral("PALLIX_CREDENTIAL_COUNT")).toInt();
    for (int i = 0; i < count; ++i)
        hosts.append(environment.value(QStringLiteral("PALLIX_CREDENTIAL_%1_HOST").arg(i)));
    return hosts;
}

// Hooks run inside git; what a local command carries, they see. A commit
// carries no credential at all, whatever accounts exist.
TEST_F(GitProcessEnvironmentTest, HooksOfALocalCommandSeeNoCredential)
{
    // The dump goes outside the repository, so the hook's own write is no change to the working
    // tree.
    const QString dump = QDir(scriptFolder.path()).filePath(QStringLiteral("hook-environment"));
    repo.writeFile(QStringLiteral(".git/hooks/pre-commit"), "#!/bin/sh\nenv > '" + dump.toUtf8() + "'\n");
    // git skips hooks that are not executable; without owner execute, the open check below would
    // report that the hook did not run.
    QFile::setPermissions(repo.filePath(QStringLiteral(".git/hooks/pre-commit")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // makeRunner routes the shell through the same environment object as childOf, so this checks
    // the real path a commit takes.
    const GitShell shell(repo.path(), GitProcessEnvironment::makeRunner(environment), repo.isolatedEnvironment());

    // --allow-empty lets the commit go ahead with nothing staged, so the pre-commit hook runs
    // without the test staging a file.
    waitForTask(shell.runChecked({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                                  QStringLiteral("-m"), QStringLiteral("hooked")}));

    QFile seen(dump);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly)) << "the hook did not run";
    const QByteArray hookEnvironment = seen.readAll();
    // The secret is also searched for on its own, in case it leaks under some other variable name.
    EXPECT_FALSE(hookEnvironment.contains("PALLIX_CREDENTIAL")) << hookEnvironment.toStdString();
    EXPECT_FALSE(hookEnvironment.contains("GIT_ASKPASS"));
    EXPECT_FALSE(hookEnvironment.contains(secret.toUtf8()));
}

TEST_F(GitProcessEnvironmentTest, NetworkCommandGetsOnlyItsHost)
{
    // A local command like status gets no credentials at all.
    EXPECT_TRUE(credentialHosts(childOf({QStringLiteral("status")})).isEmpty());
    const Environment fetch = childOf({QStringLiteral("fetch"), QStringLiteral("--prune"), QStringLiteral("origin")});
    // Of the three accounts, only the one for origin's host is passed to fetch origin.
    EXPECT_EQ(credentialHosts(fetch), QStringList{QStringLiteral("git.example.com")});
    EXPECT_EQ(fetch.value(QStringLiteral("PALLIX_CREDENTIAL_0_SECRET")), secret);
    // GIT_ASKPASS names the program git runs to ask for a password; it must lie in the folder
    // GitCredentials was given.
    EXPECT_TRUE(fetch.value(QStringLiteral("GIT_ASKPASS")).startsWith(scriptFolder.path()));
    // No branch tracks anything: a bare fetch goes to origin.
    EXPECT_EQ(credentialHosts(childOf({QStringLiteral("fetch")})), QStringList{QStringLiteral("git.example.com")});
}

TEST_F(GitProcessEnvironmentTest, ClearTextHostGetsCredentialsOnlyWhenAllowed)
{
    const QStringList fetchPlain{QStringLiteral("fetch"), QStringLiteral("plain")};
    // intranet.example has an account, but the remote uses plain HTTP, so by default nothing is
    // passed.
    EXPECT_TRUE(credentialHosts(childOf(fetchPlain)).isEmpty());
    // defaults is the same shared object the environment holds, so setting this per-host key
    // changes the very next childOf.
    defaults->setValue(GitProcessEnvironment::clearTextCredentialsKey(QStringLiteral("intranet.example")), true);
    EXPECT_EQ(credentialHosts(childOf(fetchPlain)), QStringList{QStringLiteral("intranet.example")});
}

}  // namespace
