#include "Git/GitNetworkCommand.h"
#include "Git/RemoteURLConfig.h"
#include "support/TempRepo.h"

#include <gtest/gtest.h>

using namespace pallix;

namespace {

// Which URLs a command contacts, read from a real repository's configuration
// through the same vectors the application runs. None: the command stays on
// this machine.
struct ContactCase {
    const char* name;
    QStringList arguments;
    QString currentBranch;
    std::optional<QStringList> urls;
};

void PrintTo(const ContactCase& c, std::ostream* out)
{
    *out << c.name;
}

const QString originURL = QStringLiteral("https://git.example.com/o/r.git");
const QString otherURL = QStringLiteral("https://other.example.org/x.git");
const QString otherPushURL = QStringLiteral("https://push.example.org/x.git");
const QString ghURL = QStringLiteral("https://github.com/owner/repo");
const QString libURL = QStringLiteral("https://libs.example.net/lib.git");

class RemoteURLConfigContacts : public testing::TestWithParam<ContactCase> {
protected:
    static void SetUpTestSuite()
    {
        repo = new test::TempRepo;
        const auto set = [](const char* key, const QString& value) {
            repo->git({QStringLiteral("config"), QStringLiteral("--add"), QString::fromUtf8(key), value});
        };
        set("remote.origin.url", originURL);
        set("remote.other.url", otherURL);
        set("remote.other.pushurl", otherPushURL);
        set("remote.Gh.url", QStringLiteral("gh:owner/repo"));
        set("branch.main.remote", QStringLiteral("other"));
        set("branch.topic.remote", QStringLiteral("origin"));
        set("branch.topic.pushRemote", QStringLiteral("Gh"));
        set("remote.pushDefault", QStringLiteral("origin"));
        // URL rewriting comes from the user's own configuration.
        repo->appendGlobalConfig("[url \"https://github.com/\"]\n\tinsteadOf = gh:\n"
                                 "[url \"ssh://git@github.com/\"]\n\tpushInsteadOf = https://github.com/\n");
        repo->writeFile(QStringLiteral(".gitmodules"),
                        "[submodule \"lib\"]\n\tpath = lib\n\turl = " + libURL.toUtf8()
                            + "\n[submodule \"rel\"]\n\tpath = rel\n\turl = ../rel.git\n");
    }
    static void TearDownTestSuite()
    {
        delete repo;
        repo = nullptr;
    }

    static QByteArray outputOf(const QStringList& arguments)
    {
        return repo->gitUnchecked(arguments).stdoutData;
    }

    static test::TempRepo* repo;
};

test::TempRepo* RemoteURLConfigContacts::repo = nullptr;

TEST_P(RemoteURLConfigContacts, ContactsOnlyTheRemotesItNames)
{
    const ContactCase& c = GetParam();
    const std::optional<GitNetworkCommand> command = GitNetworkCommand::of(c.arguments);
    ASSERT_EQ(command.has_value(), c.urls.has_value());
    if (!command)
        return;
    const RemoteURLConfig config = RemoteURLConfig::parse(outputOf(RemoteURLConfig::arguments()),
                                                          outputOf(RemoteURLConfig::gitmodulesArguments()));
    EXPECT_EQ(config.urlsFor(*command, c.currentBranch), *c.urls);
}

QStringList words(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* word : list)
        result.append(QString::fromUtf8(word));
    return result;
}

const QString onMain = QStringLiteral("main");
const QString onTopic = QStringLiteral("topic");

INSTANTIATE_TEST_SUITE_P(
    Commands, RemoteURLConfigContacts,
    testing::Values(
        ContactCase{"commit", words({"commit", "-q", "-m", "origin"}), onMain, std::nullopt},
        ContactCase{"rebase", words({"rebase", "-i", "origin/main"}), onMain, std::nullopt},
        ContactCase{"remoteAddWithoutFetch", words({"remote", "add", "x", "https://y.example/z"}), onMain, std::nullopt},
        ContactCase{"lfsTrack", words({"lfs", "track", "*.bin"}), onMain, std::nullopt},
        ContactCase{"fetchUsesTheBranchRemote", words({"fetch", "--prune"}), onMain, QStringList{otherURL}},
        ContactCase{"fetchOnAnotherBranch", words({"fetch", "--prune"}), onTopic, QStringList{originURL}},
        ContactCase{"fetchDetachedUsesOrigin", words({"fetch"}), QStringLiteral("HEAD"), QStringList{originURL}},
        ContactCase{"fetchNamedRemote", words({"-c", "a=b", "fetch", "--prune", "origin"}), onMain,
                    QStringList{originURL}},
        ContactCase{"fetchAll", words({"fetch", "--all", "--prune"}), onMain, QStringList{ghURL, originURL, otherURL}},
        ContactCase{"fetchRewrittenURL", words({"fetch", "gh:o/r"}), onMain,
                    QStringList{QStringLiteral("https://github.com/o/r")}},
        ContactCase{"pullRemoteAndBranch", words({"pull", "--rebase", "origin", "main"}), onMain,
                    QStringList{originURL}},
        ContactCase{"pushUsesPushDefault", words({"push"}), onMain, QStringList{originURL}},
        // Push rewriting applies to the URL as configured ("gh:..."), which it does not match.
        ContactCase{"pushUsesTheBranchPushRemote", words({"push", "--force-with-lease"}), onTopic, QStringList{ghURL}},
        ContactCase{"pushUsesThePushURL", words({"push", "other", "HEAD:refs/heads/x"}), onMain,
                    QStringList{otherPushURL}},
        ContactCase{"pushToAURL", words({"push", "https://github.com/a/b.git", "main"}), onMain,
                    QStringList{QStringLiteral("ssh://git@github.com/a/b.git")}},
        ContactCase{"lsRemote", words({"ls-remote", "--exit-code", "--heads", "origin", "refs/heads/x"}), onMain,
                    QStringList{originURL}},
        ContactCase{"clone", words({"clone", "--progress", "https://clone.example.com/r.git", "/tmp/x"}), onMain,
                    QStringList{QStringLiteral("https://clone.example.com/r.git")}},
        ContactCase{"submoduleUpdate", words({"submodule", "update", "--init", "--", "lib"}), onMain,
                    QStringList{otherURL, libURL}},
        ContactCase{"remoteShow", words({"remote", "show", "origin"}), onMain, QStringList{originURL}},
        ContactCase{"remoteUpdate", words({"remote", "update"}), onMain, QStringList{ghURL, originURL, otherURL}},
        ContactCase{"remoteAddAndFetch", words({"remote", "add", "-f", "x", "https://y.example/z"}), onMain,
                    QStringList{QStringLiteral("https://y.example/z")}},
        ContactCase{"lfsPull", words({"lfs", "pull"}), onTopic, QStringList{originURL}},
        ContactCase{"archiveFromARemote", words({"archive", "--remote=origin", "HEAD"}), onMain,
                    QStringList{originURL}}),
    [](const testing::TestParamInfo<ContactCase>& info) { return std::string(info.param.name); });

TEST(GitNetworkCommand, FolderBeforeTheCommandIsKept)
{
    const std::optional<GitNetworkCommand> command =
        GitNetworkCommand::of(words({"-C", "sub", "-C", "inner", "fetch", "--all", "--prune"}));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->directory, QStringLiteral("sub/inner"));
    EXPECT_TRUE(command->allRemotes);
    EXPECT_FALSE(GitNetworkCommand::of(words({"-C", "sub", "status"})));
    EXPECT_FALSE(GitNetworkCommand::of({}));
}

}  // namespace
