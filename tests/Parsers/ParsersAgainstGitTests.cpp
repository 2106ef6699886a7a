// The argument vectors run against real git, and what git prints goes through
// the parsers: paths must come back byte for byte, however odd.

#include "ParserTestSupport.h"

#include "Parsers/FileListParser.h"
#include "Parsers/LogParser.h"
#include "Parsers/NumstatParser.h"
#include "Parsers/RefParser.h"
#include "Parsers/ReflogParser.h"
#include "Parsers/RemoteParser.h"
#include "Parsers/StashParser.h"
#include "Parsers/StatusParser.h"
#include "Parsers/SubmoduleParser.h"
#include "Parsers/TagParser.h"
#include "Parsers/WorktreeParser.h"
#include "support/ObjectFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace pallix {
namespace {

using test::ObjectFormat;
using testing::UnorderedElementsAreArray;

// Each name makes a parser take a path byte for byte: a space, a tab, a double quote, a newline, a
// two-byte UTF-8 letter, and a leading dash that reads like an option when passed as an argument.
const QString spaceName = QStringLiteral("with space.txt");
const QString tabName = QStringLiteral("tab\there.txt");
const QString quoteName = QStringLiteral("quote\"d.txt");
const QString newlineName = QStringLiteral("new\nline.txt");
const QString accentName = QString::fromUtf8("caf\xc3\xa9.txt");
const QString dashName = QStringLiteral("-dash.txt");

// Repositories in a temporary folder, all of one object format, with git
// isolated from the machine's configuration and identities and dates pinned.
class Sandbox {
public:
    // Members are initialised in declaration order, so m_dir's temporary folder exists before the
    // body writes into it.
    explicit Sandbox(ObjectFormat format)
        : m_format(format)
    {
        // An empty gitconfig is created for GIT_CONFIG_GLOBAL to point at; the unnamed QFile
        // closes when the statement ends.
        QFile(m_dir.filePath(QStringLiteral("gitconfig"))).open(QIODevice::WriteOnly);
        m_environment = QProcessEnvironment::systemEnvironment();
        // Every inherited GIT_ variable is dropped so none from the calling environment steers
        // these runs; keys() returns a copy, so removing entries inside the loop is fine.
        for (const QString& key : m_environment.keys()) {
            if (key.startsWith(QStringLiteral("GIT_")))
                m_environment.remove(key);
        }
        m_environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), m_dir.filePath(QStringLiteral("gitconfig")));
        m_environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        // HOME and the global configuration both point into the sandbox, and GIT_CONFIG_NOSYSTEM
        // skips the system file, leaving no outside configuration in effect.
        m_environment.insert(QStringLiteral("HOME"), m_dir.path());
        m_environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        m_environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QString::fromUtf8("Ann \xc3\x85uthor"));
        m_environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("ann@example.com"));
        m_environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Carl Committer"));
        m_environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("carl@example.com"));
        // Dates carry a +01:00 offset, so the tests expect UTC an hour earlier, 10:00+01:00
        // becoming 09:00Z.
        setDate(QStringLiteral("2024-03-01T10:00:00+01:00"));
    }

    QString path(const QString& name = QStringLiteral("repo")) const { return m_dir.filePath(name); }

    // Dates of the following commits, tags and stashes.
    void setDate(const QString& isoDate)
    {
        m_environment.insert(QStringLiteral("GIT_AUTHOR_DATE"), isoDate);
        m_environment.insert(QStringLiteral("GIT_COMMITTER_DATE"), isoDate);
    }

    // Standard output of a git run that must succeed, in the folder `in` below the sandbox.
    QByteArray git(const QStringList& arguments, const QString& in = QStringLiteral("repo")) const
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        // The folder must already exist; initRepository and clone are what create it.
        process.setWorkingDirectory(path(in));
        process.start(QStringLiteral("git"), arguments);
        // Waits up to 60000 ms, one minute. A failed run records a non-fatal failure with git's
        // error output, and the standard output is still returned, so the test carries on and
        // later checks report as well.
        process.waitForFinished(60000);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            ADD_FAILURE() << "git " << arguments.join(QLatin1Char(' ')).toStdString() << " failed: "
                          << process.readAllStandardError().toStdString();
        }
        return process.readAllStandardOutput();
    }

    void initRepository(const QString& name = QStringLiteral("repo")) const
    {
        // The folder is made before init because git() runs inside it.
        QDir(m_dir.path()).mkpath(name);
        // The branch is fixed as main so tests can name it, and the object format follows the
        // test's parameter.
        git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main"),
             QStringLiteral("--object-format=") + test::objectFormatName(m_format)},
            name);
    }

    void write(const QString& relativePath, const QByteArray& content, const QString& in = QStringLiteral("repo")) const
    {
        // A relative path may include folders, as "dir with space/..." does, which mkpath creates
        // first.
        const QString full = path(in) + QLatin1Char('/') + relativePath;
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        // ASSERT_TRUE in a void helper returns from write only; the test itself goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << full.toStdString();
        file.write(content);
    }

    void commitAll(const QString& message, const QString& in = QStringLiteral("repo")) const
    {
        // add -A also stages removals and untracked files.
        git({QStringLiteral("add"), QStringLiteral("-A")}, in);
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message}, in);
    }

    QString head(const QString& in = QStringLiteral("repo")) const
    {
        // rev-parse ends its output with a newline, which trimmed() drops, leaving 40 hex digits
        // under SHA-1 or 64 under SHA-256.
        return QString::fromLatin1(git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, in).trimmed());
    }

private:
    ObjectFormat m_format;
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};

// Every case runs on a SHA-1 and on a SHA-256 repository.
class ParsersAgainstGit : public testing::TestWithParam<ObjectFormat> {
protected:
    // Each test gets its own Sandbox, so a fresh temporary folder in the format of the current
    // parameter.
    Sandbox sandbox {GetParam()};

    // An id of this case's format, all zeros.
    QString nullID() const { return QString(test::objectIdLength(GetParam()), QLatin1Char('0')); }
};

// Fills both path and id with the same path, as the expected entries below need.
StatusEntry statusEntry(const QString& path, FileStatus index, FileStatus workdir)
{
    return StatusEntry {path, path, index, workdir};
}

// Every odd name committed once, then changed in each way status reports.
TEST_P(ParsersAgainstGit, StatusAndFileListsKeepOddPaths)
{
    sandbox.initRepository();
    // All six names are committed with the same content, then each is changed one way below.
    for (const QString& name : {spaceName, tabName, quoteName, newlineName, accentName, dashName})
        sandbox.write(name, "one\n");
    sandbox.commitAll(QStringLiteral("Add files"));

    const QString renamed = QString::fromUtf8("renamed \xc3\xa9\tname.txt");
    const QString untrackedInFolder = QStringLiteral("dir with space/un\"tracked\n.txt");
    // The rename is staged by git mv, and -- keeps any name from being read as an option.
    sandbox.git({QStringLiteral("mv"), QStringLiteral("--"), spaceName, renamed});
    sandbox.write(tabName, "two\n");
    sandbox.write(quoteName, "two\n");
    sandbox.git({QStringLiteral("add"), QStringLiteral("--"), quoteName});
    sandbox.write(newlineName, "two\n");
    // Deleting on disk only, without git rm, leaves the file in the index, so status reports it as
    // deleted in the work tree.
    QFile::remove(sandbox.path() + QLatin1Char('/') + dashName);
    sandbox.write(untrackedInFolder, "new\n");
    sandbox.write(QStringLiteral("-untracked"), "new\n");

    const QList<StatusEntry> status = StatusParser::parse(sandbox.git(StatusParser::arguments()));

    using FS = FileStatus;
    // Order is not checked; accentName is absent because it was never changed.
    EXPECT_THAT(status, UnorderedElementsAreArray({
                            statusEntry(renamed, FS::renamed, FS::unmodified),
                            statusEntry(tabName, FS::unmodified, FS::modified),
                            statusEntry(quoteName, FS::modified, FS::unmodified),
                            statusEntry(newlineName, FS::unmodified, FS::modified),
                            statusEntry(dashName, FS::unmodified, FS::deleted),
                            statusEntry(untrackedInFolder, FS::unmodified, FS::untracked),
                            statusEntry(QStringLiteral("-untracked"), FS::unmodified, FS::untracked),
                        }));
    // dashName is still listed as tracked because only the file on disk was removed, and renamed
    // replaces spaceName since the move is staged.
    EXPECT_THAT(FileListParser::parse(sandbox.git(FileListParser::trackedArguments())),
                UnorderedElementsAreArray({renamed, tabName, quoteName, newlineName, accentName, dashName}));
    // The untracked file in the new folder is listed by its own path, not as the folder.
    EXPECT_THAT(FileListParser::parse(sandbox.git(FileListParser::untrackedArguments())),
                UnorderedElementsAreArray({untrackedInFolder, QStringLiteral("-untracked")}));
    EXPECT_TRUE(StatusParser::isDirty(sandbox.git(StatusParser::dirtyCheckArguments())));
}

TEST_P(ParsersAgainstGit, HistoryComparisonAndNumstat)
{
    sandbox.initRepository();
    sandbox.write(accentName, "base\n");
    sandbox.commitAll(QStringLiteral("Root"));
    const QString root = sandbox.head();
    // The id length confirms the repository was created in the format under test.
    ASSERT_EQ(root.size(), test::objectIdLength(GetParam())) << "a repository of the wrong format";

    sandbox.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
    // Each commit gets its own time: 11:00, 12:00 and 13:00 at +01:00.
    sandbox.setDate(QStringLiteral("2024-03-01T11:00:00+01:00"));
    sandbox.write(newlineName, "picked\n");
    sandbox.commitAll(QStringLiteral("Shared change"));
    const QString shared = sandbox.head();
    sandbox.setDate(QStringLiteral("2024-03-01T12:00:00+01:00"));
    sandbox.write(accentName, "base\nfeature\n");
    // Four bytes including a zero byte make git treat the file as binary, whose numstat counts are
    // empty.
    sandbox.write(QStringLiteral("-image.bin"), QByteArray("\x00\x01\x02\xff", 4));
    // The message ends in blank lines; the checks below expect them trimmed from both body and
    // message.
    sandbox.commitAll(QString::fromUtf8("Feature w\xc3\xa4rk\n\nWhy it matters\n\n  - indented detail\n\n\n"));
    const QString feature = sandbox.head();

    sandbox.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    sandbox.setDate(QStringLiteral("2024-03-01T13:00:00+01:00"));
    sandbox.write(tabName, "main\n");
    sandbox.commitAll(QStringLiteral("Main only"));
    const QString mainOnly = sandbox.head();
    // The cherry-pick copies Shared change onto main with a new id, giving the comparison below a
    // patch-equivalent pair.
    sandbox.git({QStringLiteral("cherry-pick"), shared});

    // Newest first: feature, shared, root.
    const QList<CommitInfo> featureLog =
        LogParser::parse(sandbox.git(LogParser::logArguments(10, 0, QStringLiteral("feature"))));
    ASSERT_EQ(featureLog.size(), 3);
    const CommitInfo& top = featureLog[0];
    EXPECT_EQ(top.id, feature);
    EXPECT_EQ(top.summary, QString::fromUtf8("Feature w\xc3\xa4rk"));
    EXPECT_EQ(top.body(), QStringLiteral("Why it matters\n\n  - indented detail"));
    EXPECT_EQ(top.message(), QString::fromUtf8("Feature w\xc3\xa4rk\n\nWhy it matters\n\n  - indented detail"));
    EXPECT_EQ(top.authorName, QString::fromUtf8("Ann \xc3\x85uthor"));
    EXPECT_EQ(top.committerEmail, QStringLiteral("carl@example.com"));
    // The feature commit was made at 12:00+01:00, which is 11:00Z.
    EXPECT_EQ(top.authorDate, utc("2024-03-01T11:00:00Z"));
    EXPECT_EQ(top.parentIDs, QStringList {shared});
    EXPECT_EQ(featureLog[2].id, root);
    EXPECT_TRUE(featureLog[2].parentIDs.isEmpty());

    // On main, which holds root, mainOnly and the cherry-picked commit, skipping the newest and
    // taking one gives mainOnly.
    const QList<CommitInfo> secondPage = LogParser::parse(sandbox.git(LogParser::logArguments(1, 1)));
    ASSERT_EQ(secondPage.size(), 1);
    EXPECT_EQ(secondPage[0].id, mainOnly);

    const QList<CommitInfo> detail = LogParser::parse(sandbox.git(LogParser::commitDetailArguments(feature)));
    ASSERT_EQ(detail.size(), 1);
    EXPECT_EQ(detail[0], top);

    // On main only the cherry-picked commit touched newlineName, and it kept the summary Shared
    // change.
    const QList<CommitInfo> fileHistory = LogParser::parse(sandbox.git(LogParser::fileLogArguments(newlineName, 10)));
    ASSERT_EQ(fileHistory.size(), 1);
    EXPECT_EQ(fileHistory[0].summary, QStringLiteral("Shared change"));

    const QString baseBranch = QStringLiteral("main");
    const QString featureBranch = QStringLiteral("feature");
    // main holds root, mainOnly and the pick, while feature holds root, shared and feature. Each
    // side has one commit of its own, and the pick with its source make the equivalent count of 2.
    const BranchComparison comparison =
        LogParser::parseComparison(sandbox.git(LogParser::compareArguments(baseBranch, featureBranch)));
    ASSERT_EQ(comparison.onlyInBase.size(), 1);
    EXPECT_EQ(comparison.onlyInBase[0].id, mainOnly);
    ASSERT_EQ(comparison.onlyInCompare.size(), 1);
    EXPECT_EQ(comparison.onlyInCompare[0].id, feature);
    EXPECT_EQ(comparison.equivalentCount, 2);

    const QByteArray counts = sandbox.git(RefParser::leftRightCountArguments(baseBranch, featureBranch));
    // Plain counting ignores patch equivalence: mainOnly and the pick on one side, shared and
    // feature on the other, give 2 and 2.
    EXPECT_EQ(RefParser::parseLeftRightCount(counts), (AheadBehind {2, 2}));
    // Commits on feature but not on main, newest first.
    EXPECT_EQ(LogParser::parseCommitIDs(sandbox.git(LogParser::rangeArguments(baseBranch, featureBranch))),
              (QStringList {feature, shared}));

    // Three dots compare feature with the merge base, root, so the Main only change to tabName is
    // absent; the binary file has no counts and each text file gained one line.
    EXPECT_THAT(NumstatParser::parse(sandbox.git(NumstatParser::arguments(QStringLiteral("main...feature")))),
                UnorderedElementsAreArray({
                    ChangedFileStat {QStringLiteral("-image.bin"), std::nullopt, std::nullopt},
                    ChangedFileStat {accentName, 1, 0},
                    ChangedFileStat {newlineName, 1, 0},
                }));
}

TEST_P(ParsersAgainstGit, RefsTagsRemotesStashesAndReflog)
{
    // origin is made first and cloned into repo, the folder the other calls default to; clone runs
    // from origin with absolute paths because repo does not exist yet.
    sandbox.initRepository(QStringLiteral("origin"));
    sandbox.write(QStringLiteral("file.txt"), "one\n", QStringLiteral("origin"));
    sandbox.commitAll(QStringLiteral("First"), QStringLiteral("origin"));
    const QString first = sandbox.head(QStringLiteral("origin"));
    sandbox.git({QStringLiteral("clone"), QStringLiteral("-q"), sandbox.path(QStringLiteral("origin")),
                 sandbox.path(QStringLiteral("repo"))},
                QStringLiteral("origin"));

    sandbox.setDate(QStringLiteral("2024-03-02T10:00:00+01:00"));
    sandbox.write(QStringLiteral("file.txt"), "two\n");
    sandbox.commitAll(QStringLiteral("Second"));
    const QString second = sandbox.head();
    // topic, the lightweight tag and the annotated tag all point at first, and the annotated tag
    // takes the later date set just before it.
    sandbox.git({QStringLiteral("branch"), QStringLiteral("topic"), first});
    sandbox.git({QStringLiteral("tag"), QStringLiteral("light"), first});
    sandbox.setDate(QStringLiteral("2024-03-03T10:00:00+01:00"));
    sandbox.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v1.0"), QStringLiteral("-m"),
                 QStringLiteral("Release one"), first});
    // A separate push URL lets RemoteInfo keep the fetch and push URLs apart.
    sandbox.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--push"),
                 QStringLiteral("origin"), QStringLiteral("/elsewhere/origin.git")});

    const QList<BranchInfo> branches = RefParser::parseBranches(sandbox.git(RefParser::branchesArguments()));
    // main is local, checked out, tracks origin/main and is one ahead, since Second exists only in
    // the clone; origin/main still points at first.
    BranchInfo mainBranch {QStringLiteral("refs/heads/main"), QStringLiteral("main"), true, false, true, second,
                     std::nullopt, QStringLiteral("refs/remotes/origin/main"), 1, 0};
    BranchInfo topic {QStringLiteral("refs/heads/topic"), QStringLiteral("topic"), true, false, false, first,
                      std::nullopt, std::nullopt, 0, 0};
    BranchInfo originMain {QStringLiteral("refs/remotes/origin/main"), QStringLiteral("origin/main"), false, true,
                           false, first, QStringLiteral("origin"), std::nullopt, 0, 0};
    // Only local and remote branches are compared; any other entries the parser returns are left
    // out.
    const QList<BranchInfo> localAndRemote = [&] {
        QList<BranchInfo> kept;
        std::copy_if(branches.begin(), branches.end(), std::back_inserter(kept),
                     [](const BranchInfo& b) { return b.isLocal || b.isRemote; });
        return kept;
    }();
    EXPECT_EQ(localAndRemote, (QList<BranchInfo> {mainBranch, topic, originMain}));

    const QList<BranchTip> tips = RefParser::parseBranchTips(sandbox.git(RefParser::branchTipsArguments()));
    ASSERT_EQ(tips.size(), 2);
    EXPECT_EQ(tips[0], (BranchTip {QStringLiteral("main"), second, utc("2024-03-02T09:00:00Z"),
                                   QString::fromUtf8("Ann \xc3\x85uthor"), QStringLiteral("Second")}));
    // topic points at first, an ancestor of main, so both count as merged.
    EXPECT_EQ(RefParser::parseMergedBranches(sandbox.git(RefParser::mergedBranchesArguments(QStringLiteral("main")))),
              (QStringList {QStringLiteral("main"), QStringLiteral("topic")}));
    const QStringList upstreamCount =
        RefParser::leftRightCountArguments(QStringLiteral("HEAD"), QStringLiteral("origin/main"));
    EXPECT_EQ(RefParser::parseLeftRightCount(sandbox.git(upstreamCount)), (AheadBehind {1, 0}));

    // The annotated tag carries its message, its tagger and a date an hour earlier in UTC; the
    // lightweight one has none of these.
    EXPECT_EQ(TagParser::parse(sandbox.git(TagParser::arguments())),
              (QList<TagInfo> {{QStringLiteral("v1.0"), QStringLiteral("v1.0"), first, true,
                                QStringLiteral("Release one"), QStringLiteral("Carl Committer"),
                                utc("2024-03-03T09:00:00Z")},
                               {QStringLiteral("light"), QStringLiteral("light"), first, false, std::nullopt,
                                std::nullopt, std::nullopt}}));

    EXPECT_EQ(RemoteParser::parse(sandbox.git(RemoteParser::arguments())),
              (QList<RemoteInfo> {{QStringLiteral("origin"), QStringLiteral("origin"),
                                   sandbox.path(QStringLiteral("origin")), QStringLiteral("/elsewhere/origin.git")}}));

    // Two stashes: the first with git's default message, the second with a named one; the newest
    // is number 0.
    sandbox.write(QStringLiteral("file.txt"), "three\n");
    sandbox.git({QStringLiteral("stash"), QStringLiteral("-q")});
    sandbox.write(QStringLiteral("file.txt"), "four\n");
    sandbox.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                 QStringLiteral("my note")});
    const QList<StashEntry> stashes = StashParser::parse(sandbox.git(StashParser::arguments()));
    ASSERT_EQ(stashes.size(), 2);
    EXPECT_EQ(stashes[0].id, 0);
    EXPECT_EQ(stashes[0].message, QStringLiteral("On main: my note"));
    EXPECT_EQ(stashes[1].id, 1);
    // "WIP on main: " is 13 characters, so 15 takes in the first two hex digits of the commit id.
    EXPECT_EQ(stashes[1].message.left(15), QStringLiteral("WIP on main: ") + second.left(2));
    EXPECT_EQ(stashes[1].branchName, QStringLiteral("main"));
    // The stash dates from the last setDate, the same time as the annotated tag.
    EXPECT_EQ(stashes[1].date, utc("2024-03-03T09:00:00Z"));

    // origin's reflog holds only its initial commit, whose old id is nullID() in the sandbox's
    // format.
    const QList<ReflogEntry> reflog =
        ReflogParser::parse(sandbox.git(ReflogParser::arguments(10), QStringLiteral("origin")));
    ASSERT_EQ(reflog.size(), 1);
    EXPECT_EQ(reflog[0].newSHA, first);
    EXPECT_EQ(reflog[0].oldSHA, nullID());
    EXPECT_EQ(reflog[0].message, QStringLiteral("commit (initial): First"));
    // With a limit of 1, the clone's reflog gives only its newest entry, the commit of Second.
    const QList<ReflogEntry> cloneReflog = ReflogParser::parse(sandbox.git(ReflogParser::arguments(1)));
    ASSERT_EQ(cloneReflog.size(), 1);
    EXPECT_EQ(cloneReflog[0].newSHA, second);
    EXPECT_EQ(cloneReflog[0].oldSHA, first);
    EXPECT_EQ(cloneReflog[0].committerName, QStringLiteral("Carl Committer"));
}

TEST_P(ParsersAgainstGit, WorktreesKeepOddPaths)
{
    sandbox.initRepository();
    sandbox.write(QStringLiteral("file.txt"), "one\n");
    sandbox.commitAll(QStringLiteral("First"));
    const QString sha = sandbox.head();
    // The worktree path holds an accented letter, a newline, a tab and double quotes.
    const QString odd = sandbox.path(QString::fromUtf8("wt \xc3\xa9\nline\t\"q\""));
    const QString detached = sandbox.path(QStringLiteral("-detached"));
    const QString gone = sandbox.path(QStringLiteral("gone"));
    // Three worktrees: one on the new branch feature, one detached and then locked with a two-line
    // reason, and one whose branch takes its folder's name, gone.
    sandbox.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
                 QStringLiteral("feature"), odd});
    sandbox.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("--detach"),
                 detached});
    sandbox.git({QStringLiteral("worktree"), QStringLiteral("lock"), QStringLiteral("--reason"),
                 QStringLiteral("on a\nstick"), detached});
    sandbox.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), gone});
    // Removing gone's folder makes git list that worktree as prunable.
    QDir(gone).removeRecursively();

    // Fields per entry are path, branch, head, isMain, isPrunable and isLocked; the detached one
    // has no branch.
    EXPECT_EQ(WorktreeParser::parse(sandbox.git(WorktreeParser::arguments())),
              (QList<WorktreeInfo> {{sandbox.path(), QStringLiteral("main"), sha, true, false, false},
                                    {detached, std::nullopt, sha, false, false, true},
                                    {gone, QStringLiteral("gone"), sha, false, true, false},
                                    {odd, QStringLiteral("feature"), sha, false, false, false}}));
}

TEST_P(ParsersAgainstGit, SubmodulesKeepOddPaths)
{
    sandbox.initRepository(QStringLiteral("sub"));
    sandbox.write(QStringLiteral("lib.txt"), "one\n", QStringLiteral("sub"));
    sandbox.commitAll(QStringLiteral("Library"), QStringLiteral("sub"));
    const QString subSHA = sandbox.head(QStringLiteral("sub"));
    sandbox.initRepository();
    sandbox.write(QStringLiteral("file.txt"), "one\n");
    sandbox.commitAll(QStringLiteral("First"));

    // A path with a newline cannot name a configuration section, hence --name.
    const QList<std::pair<QString, QString>> namesAndPaths {
        {QStringLiteral("a b"), QStringLiteral("a b")},
        {QStringLiteral("ta\tb"), QStringLiteral("ta\tb")},
        {QStringLiteral("q\"uote"), QStringLiteral("q\"uote")},
        {QStringLiteral("nl"), QStringLiteral("nl\nx")},
        {QString::fromUtf8("\xc3\xa9 (x)"), QString::fromUtf8("\xc3\xa9 (x)")},
        {QString::fromUtf8("\xc3\xa9"), QString::fromUtf8("\xc3\xa9")},
    };
    // Each submodule gets its name separately from its path, so nl can stand for the path with a
    // newline.
    for (const auto& [name, path] : namesAndPaths) {
        // protocol.file.allow=always lets git clone ../sub over the local file transport, which
        // submodule commands refuse by default.
        sandbox.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                     QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("--name"), name,
                     QStringLiteral("../sub"), path});
    }
    sandbox.commitAll(QStringLiteral("Submodules"));
    // Deinitialising the sixth entry leaves it uninitialized.
    sandbox.git({QStringLiteral("submodule"), QStringLiteral("deinit"), QStringLiteral("-q"), QStringLiteral("-f"),
                 QStringLiteral("--"), QString::fromUtf8("\xc3\xa9")});
    // A commit inside the q"uote checkout moves it past the recorded commit, so status marks it
    // modified with the new id.
    sandbox.write(QStringLiteral("lib.txt"), "two\n", QStringLiteral("repo/q\"uote"));
    sandbox.commitAll(QStringLiteral("Moved on"), QStringLiteral("repo/q\"uote"));
    const QString movedSHA = sandbox.head(QStringLiteral("repo/q\"uote"));

    // The parser pairs the .gitmodules file, read straight from disk, with the status output.
    QFile gitmodules(sandbox.path() + QStringLiteral("/.gitmodules"));
    ASSERT_TRUE(gitmodules.open(QIODevice::ReadOnly));
    const QList<SubmoduleInfo> submodules =
        SubmoduleParser::parse(gitmodules.readAll(), sandbox.git(SubmoduleParser::statusArguments()));

    QList<SubmoduleInfo> expected;
    const QString url = QStringLiteral("../sub");
    for (const auto& [name, path] : namesAndPaths)
        expected.append(SubmoduleInfo {name, path, url, subSHA, SubmoduleInfo::State::upToDate});
    expected[2].sha = movedSHA;
    expected[2].state = SubmoduleInfo::State::modified;
    expected[5].state = SubmoduleInfo::State::uninitialized;
    EXPECT_EQ(submodules, expected);
}

// Every case runs once per object format, named by objectFormatCaseName.
INSTANTIATE_TEST_SUITE_P(ObjectFormats, ParsersAgainstGit, testing::ValuesIn(test::everyObjectFormat),
                         test::objectFormatCaseName);

}  // namespace
}  // namespace pallix
