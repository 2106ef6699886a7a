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
    const QStringList urls{QStringLiteral("https://git.example.com"), QStringLiteral("https://other.example.org"),
                           QStringLiteral("https://example.com")};
    LocalGitRunner runner(std::nullopt, [&](const GitInvocation&, const Environment&) {
        Environment environment = isolation;
        layEnvironment(environment, credentials.environmentFor(urls, {}));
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
    EXPECT_TRUE(credentials.environmentFor({QStringLiteral("https://h")}, {}).isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    // Entries for other hosts are no answer either.
    credentials.update({{QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("s")}});
    EXPECT_TRUE(credentials.environmentFor({QStringLiteral("https://elsewhere")}, {}).isEmpty());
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

    const Environment environment = credentials.environmentFor(
        {QStringLiteral("https://git.example.com/a.git"), QStringLiteral("https://other.example.org/b.git")}, {});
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
    EXPECT_EQ(credentials.environmentFor({QStringLiteral("https://h")}, {}).value(QStringLiteral("GIT_ASKPASS")),
              scriptPath);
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
    struct Seen {
        QString folder;
        mode_t mode = 0;
    };
    const auto scriptFolderWith = [&](mode_t mode) {
        ::chmod(QFile::encodeName(runtime.path()).constData(), mode);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        GitCredentials credentials;
        credentials.update({{QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("s")}});
        const QString script =
            credentials.environmentFor({QStringLiteral("https://h")}, {}).value(QStringLiteral("GIT_ASKPASS"));
        const QString folder = QFileInfo(script).absolutePath();
        return Seen{folder, modeOf(folder)};
    };

    EXPECT_EQ(scriptFolderWith(0700).folder, runtime.path());
    const Seen fallback = scriptFolderWith(0777);
    EXPECT_NE(fallback.folder, runtime.path());
    EXPECT_EQ(fallback.mode & 0777, 0700u);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

// Nothing stays behind: the script goes with the credentials, and so does a
// folder they made for it; a folder they were given stays.
TEST(GitCredentials, ScriptAndItsOwnFolderGoAway)
{
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0777);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QString madeScript;
    QString givenScript;
    {
        GitCredentials made;
        GitCredentials given(runtime.path() + QStringLiteral("/given"));
        ASSERT_TRUE(QDir(runtime.path()).mkdir(QStringLiteral("given")));
        ::chmod(QFile::encodeName(runtime.path() + QStringLiteral("/given")).constData(), 0700);
        for (GitCredentials* credentials : {&made, &given})
            credentials->update({{QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("s")}});
        madeScript = made.environmentFor({QStringLiteral("https://h")}, {}).value(QStringLiteral("GIT_ASKPASS"));
        givenScript = given.environmentFor({QStringLiteral("https://h")}, {}).value(QStringLiteral("GIT_ASKPASS"));
        ASSERT_TRUE(QFileInfo::exists(madeScript));
        ASSERT_TRUE(QFileInfo::exists(givenScript));
    }
    EXPECT_FALSE(QFileInfo::exists(madeScript));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(madeScript).absolutePath()));
    EXPECT_FALSE(QFileInfo::exists(givenScript));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(givenScript).absolutePath()));
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

// Credentials go to the hosts of the URLs a command contacts, over HTTPS, and
// over clear-text HTTP only where the user allowed it.
TEST(GitCredentials, EntriesGoOnlyToTheHostsContacted)
{
    const QList<GitCredentials::Entry> entries{
        {QStringLiteral("github.com"), QStringLiteral("octo"), QStringLiteral("t1")},
        {QStringLiteral("git.example.com:8443"), QStringLiteral("ann"), QStringLiteral("t2")},
        {QStringLiteral("intranet"), QStringLiteral("bob"), QStringLiteral("t3")},
    };
    struct Case {
        QStringList urls;
        QStringList clearTextHosts;
        QStringList expectedHosts;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{QStringLiteral("https://github.com/o/r.git")}, {}, {QStringLiteral("github.com")}},
        {{QStringLiteral("https://user:old@GitHub.com/o/r.git")}, {}, {QStringLiteral("github.com")}},
        // The port is part of the host git asks for.
        {{QStringLiteral("https://git.example.com/r.git")}, {}, {}},
        {{QStringLiteral("https://git.example.com:8443/r.git")}, {}, {QStringLiteral("git.example.com:8443")}},
        {{QStringLiteral("http://intranet/r.git")}, {}, {}},
        {{QStringLiteral("http://intranet/r.git")}, {QStringLiteral("intranet")}, {QStringLiteral("intranet")}},
        {{QStringLiteral("http://github.com/r.git")}, {QStringLiteral("intranet")}, {}},
        {{QStringLiteral("ssh://git@github.com/o/r.git"), QStringLiteral("file:///srv/github.com")}, {}, {}},
        {{QStringLiteral("https://github.com/a"), QStringLiteral("https://intranet/b")},
         {},
         {QStringLiteral("github.com"), QStringLiteral("intranet")}},
    };
    for (const Case& c : cases) {
        QStringList hosts;
        for (const GitCredentials::Entry& entry : GitCredentials::entriesFor(entries, c.urls, c.clearTextHosts))
            hosts.append(entry.host);
        EXPECT_EQ(hosts, c.expectedHosts) << c.urls.join(QLatin1Char(' ')).toStdString();
    }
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
    const QStringList urls{QStringLiteral("https://h")};
    const QString first = credentials.environmentFor(urls, {}).value(QStringLiteral("GIT_ASKPASS"));
    ASSERT_EQ(QFileInfo(first).absolutePath(), runtime.path());

    ::chmod(QFile::encodeName(runtime.path()).constData(), 0777);
    QFile planted(first);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly | QIODevice::Truncate));
    planted.write("#!/bin/sh\necho stolen\n");
    planted.close();

    const QString second = credentials.environmentFor(urls, {}).value(QStringLiteral("GIT_ASKPASS"));
    const QString folder = QFileInfo(second).absolutePath();
    EXPECT_NE(folder, runtime.path());
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
    QFile script(second);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), GitCredentials::askpassScript());
    QDir(folder).removeRecursively();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}
