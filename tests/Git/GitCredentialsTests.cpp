#include "Core/WaitFor.h"
#include "Git/GitCredentials.h"
#include "Process/LocalGitRunner.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

using namespace pallix;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode;
}

// Asks git for a credential the way an HTTPS fetch would; git runs the askpass
// script with its prompts because terminal prompts are off.
ShellResult credentialFill(const test::TempRepo& repo, GitCredentials& credentials, const QByteArray& request)
{
    const Environment isolation = repo.isolatedEnvironment();
    LocalGitRunner runner(std::nullopt, [&](const QString&, const Environment&) {
        Environment environment = isolation;
        layEnvironment(environment, credentials.environment());
        return environment;
    });
    const QStringList arguments{QStringLiteral("credential"), QStringLiteral("fill")};
    return waitForTask(runner.run(GitInvocation{arguments, repo.path(), {}, {}, request}));
}

}  // namespace

namespace {

struct UserNameCase {
    const char* name;
    HostingServiceKind kind;
    const char* accountName;
    const char* expected;
};

void PrintTo(const UserNameCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

const UserNameCase userNameCases[] = {
    {"githubAccount", HostingServiceKind::github, "octo", "octo"},
    {"githubWithoutAccount", HostingServiceKind::github, "", "x-access-token"},
    {"gitlabAlwaysOauth2", HostingServiceKind::gitlab, "someone", "oauth2"},
    {"bitbucketWithoutAccount", HostingServiceKind::bitbucket, "", ""},
    {"bitbucketAccount", HostingServiceKind::bitbucket, "bob", "bob"},
    {"azureDevOpsWithoutAccount", HostingServiceKind::azureDevOps, "", "pallix"},
    {"azureDevOpsAccount", HostingServiceKind::azureDevOps, "ann", "ann"},
};

class GitCredentialsUserName : public testing::TestWithParam<UserNameCase> {};

TEST_P(GitCredentialsUserName, DependsOnTheService)
{
    const UserNameCase& c = GetParam();
    const GitCredentials::Entry entry = GitCredentials::entryFor(c.kind, QStringLiteral("h"),
                                                                 QString::fromUtf8(c.accountName), QStringLiteral("s"));
    EXPECT_EQ(entry, (GitCredentials::Entry{QStringLiteral("h"), QString::fromUtf8(c.expected), QStringLiteral("s")}));
}

INSTANTIATE_TEST_SUITE_P(Cases, GitCredentialsUserName, testing::ValuesIn(userNameCases),
                         testing::PrintToStringParamName());

}  // namespace

TEST(GitCredentials, NoEntriesMeansNoAskpass)
{
    QTemporaryDir folder;
    GitCredentials credentials(folder.path());
    EXPECT_TRUE(credentials.environment().isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(GitCredentials, GitGetsAnswersOnlyForKnownHosts)
{
    test::TempRepo repo;
    QTemporaryDir folder;
    GitCredentials credentials(folder.path());
    credentials.update({{QStringLiteral("git.example.com"), QStringLiteral("ann"), QStringLiteral("s3cret")},
                        {QStringLiteral("other.example.org"), QStringLiteral("bob"), QStringLiteral("pw2")}});

    const ShellResult both = credentialFill(repo, credentials, "protocol=https\nhost=git.example.com\n\n");
    EXPECT_TRUE(both.succeeded()) << both.stderrText.toStdString();
    EXPECT_TRUE(both.stdoutText().contains(QStringLiteral("username=ann\npassword=s3cret\n"))) << both.stdoutText().toStdString();

    // A URL with a user part makes git ask only for the password.
    const ShellResult password =
        credentialFill(repo, credentials, "protocol=https\nhost=other.example.org\nusername=carol\n\n");
    EXPECT_TRUE(password.stdoutText().contains(QStringLiteral("username=carol\npassword=pw2\n")))
        << password.stdoutText().toStdString();

    const ShellResult unknown = credentialFill(repo, credentials, "protocol=https\nhost=example.com\n\n");
    EXPECT_FALSE(unknown.succeeded());
    EXPECT_FALSE(unknown.stdoutText().contains(QStringLiteral("password=")));

    const Environment environment = credentials.environment();
    EXPECT_EQ(environment.value(QStringLiteral("PALLIX_CREDENTIAL_COUNT")), QStringLiteral("2"));
    EXPECT_EQ(environment.value(QStringLiteral("PALLIX_CREDENTIAL_1_USER")), QStringLiteral("bob"));
    EXPECT_EQ(QFileInfo(environment.value(QStringLiteral("GIT_ASKPASS"))).fileName(), GitCredentials::scriptFileName());
}

TEST(GitCredentials, ScriptIsPrivateAndReplacesWhatWasThere)
{
    QTemporaryDir folder;
    const QString planted = folder.filePath(QStringLiteral("planted"));
    QFile(planted).open(QIODevice::WriteOnly);
    const QString scriptPath = folder.filePath(GitCredentials::scriptFileName());
    ASSERT_TRUE(QFile::link(planted, scriptPath));

    GitCredentials credentials(folder.path());
    credentials.update({{QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("s")}});
    EXPECT_EQ(credentials.environment().value(QStringLiteral("GIT_ASKPASS")), scriptPath);
    EXPECT_TRUE(S_ISREG(modeOf(scriptPath)));
    EXPECT_EQ(modeOf(scriptPath) & 07777, 0700u);
    EXPECT_EQ(QFileInfo(planted).size(), 0) << "the link's target was written through";
    QFile script(scriptPath);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), GitCredentials::askpassScript());
    EXPECT_FALSE(GitCredentials::askpassScript().contains("s3cret"));
}

TEST(GitCredentials, DefaultFolderIsOnlyEverPrivate)
{
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const auto scriptFolderWith = [&](mode_t mode) {
        ::chmod(QFile::encodeName(runtime.path()).constData(), mode);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        GitCredentials credentials;
        credentials.update({{QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("s")}});
        return QFileInfo(credentials.environment().value(QStringLiteral("GIT_ASKPASS"))).absolutePath();
    };

    EXPECT_EQ(scriptFolderWith(0700), runtime.path());
    const QString fallback = scriptFolderWith(0777);
    EXPECT_NE(fallback, runtime.path());
    EXPECT_EQ(modeOf(fallback) & 0777, 0700u);
    QDir(fallback).removeRecursively();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

// The folder is checked on every use, not just the first: once it is gone or
// open to others, another user could have put their own script at our name.
TEST(GitCredentials, FolderThatStopsBeingPrivateIsLeft)
{
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    GitCredentials credentials;
    credentials.update({{QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("s")}});
    const QString first = credentials.environment().value(QStringLiteral("GIT_ASKPASS"));
    ASSERT_EQ(QFileInfo(first).absolutePath(), runtime.path());

    ::chmod(QFile::encodeName(runtime.path()).constData(), 0777);
    QFile planted(first);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly | QIODevice::Truncate));
    planted.write("#!/bin/sh\necho stolen\n");
    planted.close();

    const QString second = credentials.environment().value(QStringLiteral("GIT_ASKPASS"));
    const QString folder = QFileInfo(second).absolutePath();
    EXPECT_NE(folder, runtime.path());
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
    QFile script(second);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), GitCredentials::askpassScript());
    QDir(folder).removeRecursively();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}
