// Stashes and snapshots: the exact vectors and pre-checks on the recording
// runner, and snapshots on real repositories checked against git's own
// "stash push".
#include "Git/GitRepositoryError.h"
#include "support/OperationCases.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QTemporaryDir>

using namespace pallix;
using namespace pallix::test;

namespace {

// A single NUL character: the stash list is requested with -z and %x00 separators, so the fake
// outputs below join fields and records with it.
const QString nul(QChar(0));

// Builds one record of the fake stash list in the field order of the --format string: selector, a
// 40-character id, subject and timestamp, each ended by NUL. The id repeats one letter chosen by
// index (0 gives forty 'a', 1 gives forty 'b'), so entries never share an id.
QString stashListLine(int index)
{
    return QStringLiteral("stash@{%1}").arg(index) + nul + QString(40, QLatin1Char('a' + index)) + nul
           + QStringLiteral("On main: wip") + nul + QStringLiteral("1705312800") + nul;
}

// Each case gives an operation, the exact git argument vectors it must send in order, and the log
// lines it must write. Drop is the only case that reads the stash list first, and its expected log
// is empty.
TEST(GitRepositoryStashing, VectorsAndLogLines)
{
    // Drop validates its index against this listing: two entries make index 1 the last valid one.
    const Call listTwoStashes{words("stash list --format=%gd%x00%H%x00%gs%x00%at -z --encoding=UTF-8"), 0,
                              stashListLine(0) + stashListLine(1)};
    runOperationCases({
        {"push everything",
         [](GitRepository& r) { return r.stash().stashCreate({}, false, {}); },
         {{words("stash push")}},
         {QStringLiteral("Creating stash in r"), QStringLiteral("Stash created in r")}},
        {"push paths with untracked files and a message",
         [](GitRepository& r) {
             // The path "-b c" looks like an option, so the expected vector puts every path after
             // "--". The log line counts the paths ("2 files") and quotes the message.
             return r.stash().stashCreate(QStringLiteral("half done"), true, {QStringLiteral("a.txt"), QStringLiteral("-b c")});
         },
         {{{QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--include-untracked"),
            QStringLiteral("-m"), QStringLiteral("half done"), QStringLiteral("--"), QStringLiteral("a.txt"),
            QStringLiteral("-b c")}}},
         {QStringLiteral("Creating stash (2 files) 'half done' in r"), QStringLiteral("Stash created in r")}},
        {"pop", [](GitRepository& r) { return r.stash().stashApply(2, true); }, {{words("stash pop stash@{2}")}},
         {QStringLiteral("Stash pop stash@{2} in r")}},
        {"apply", [](GitRepository& r) { return r.stash().stashApply(0, false); }, {{words("stash apply stash@{0}")}},
         {QStringLiteral("Stash apply stash@{0} in r")}},
        {"drop the last stash of the list",
         [](GitRepository& r) { return r.stash().stashDrop(1); },
         {listTwoStashes, {words("stash drop stash@{1}")}},
         {}},
    });
}

// The index is checked before any command that changes the repository. A negative index fails
// without any git call, while an index past the end fails only after the stash list has been read.
TEST(GitRepositoryStashing, IndexOutOfRangeFailsBeforeGitChangesAnything)
{
    // listsStashes says whether the operation reads the stash list before it rejects the index.
    struct RangeCase {
        const char* name;
        std::function<QCoro::Task<void>(GitRepository&)> operation;
        int index;
        bool listsStashes;
    };
    const RangeCase cases[] = {
        {"drop past the end", [](GitRepository& r) { return r.stash().stashDrop(2); }, 2, true},
        {"drop negative", [](GitRepository& r) { return r.stash().stashDrop(-1); }, -1, false},
        {"apply negative", [](GitRepository& r) { return r.stash().stashApply(-1, true); }, -1, false},
    };
    for (const RangeCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh fixture per case keeps one case's expectations from leaking into the next.
        RepositoryOnRecorder fixture;
        // Two entries make index 2 exactly one past the end.
        if (testCase.listsStashes)
            fixture.runner->expect(words("stash list --format=%gd%x00%H%x00%gs%x00%at -z --encoding=UTF-8"),
                                   stashListLine(0) + stashListLine(1));
        // The message carries the index as given, so -1 shows up as -1.
        expectRepositoryError(*fixture.repository, testCase.operation, GitRepositoryError::Kind::stashIndexOutOfRange,
                              QStringLiteral("Stash index %1 is out of range.").arg(testCase.index));
        // verify runs after the error, so any git call beyond the scripted list fails the case.
        fixture.runner->verify();
    }
}

// saveSnapshot first runs "stash create". With untracked files it lists them, adds them to a
// temporary index, writes that tree and commits it as U. It then builds a stash commit with the
// shape of "stash push -u": the worktree tree with parents HEAD, index and U. Finally it stores
// the result with the message. If nothing is to be saved it returns nullopt and stores nothing.
TEST(GitRepositoryStashing, SnapshotVectors)
{
    // The untracked listing is NUL-terminated and includes a path with a space and one in a
    // subfolder. The same bytes are expected on update-index's standard input.
    const QString untrackedList = QStringLiteral("u.txt") + nul + QStringLiteral("d/v w.txt") + nul;
    struct SnapshotVectorCase {
        const char* name;
        bool includeUntracked;
        QList<RecordingGitRunner::Expectation> calls;
        std::optional<QString> saved;
    };
    // Builds one expectation that answers with out and status 0. When input is given, it is the
    // data git must receive on standard input.
    const auto call = [](QStringList arguments, QString out = {}, std::optional<QByteArray> input = std::nullopt) {
        return RecordingGitRunner::Expectation{std::move(arguments), ShellResult::fromStrings(out, {}, 0),
                                               std::move(input), {}};
    };
    const QStringList stashCreate = words("stash create");
    const QStringList listUntracked = words("ls-files --others --exclude-standard -z");
    const QStringList updateIndex = words("update-index --add -z --stdin");
    const QStringList writeTree = words("write-tree");
    const QStringList untrackedCommit = {QStringLiteral("commit-tree"), QStringLiteral("T"), QStringLiteral("-m"),
                                         QStringLiteral("index on snapshot")};
    const QStringList store = {QStringLiteral("stash"), QStringLiteral("store"), QStringLiteral("-m"),
                               QStringLiteral("before rebase"), QStringLiteral("S")};
    // Outputs carry a trailing newline ("W\n"), yet store and commit-tree are expected to receive
    // the bare id W, so the output is trimmed before use.
    const SnapshotVectorCase cases[] = {
        {"clean tree", false, {call(stashCreate)}, std::nullopt},
        {"no untracked files either", true, {call(stashCreate), call(listUntracked)}, std::nullopt},
        {"tracked changes only", false, {call(stashCreate, "W\n"),
          call({QStringLiteral("stash"), QStringLiteral("store"), QStringLiteral("-m"), QStringLiteral("before rebase"),
                QStringLiteral("W")})},
         QStringLiteral("W")},
        {"tracked and untracked changes",
         true,
         {call(stashCreate, "W\n"), call(listUntracked, untrackedList), call(updateIndex, {}, untrackedList.toUtf8()),
          call(writeTree, "T\n"), call(untrackedCommit, "U\n"),
          call({QStringLiteral("commit-tree"), QStringLiteral("W^{tree}"), QStringLiteral("-p"), QStringLiteral("W^1"),
                QStringLiteral("-p"), QStringLiteral("W^2"), QStringLiteral("-p"), QStringLiteral("U"),
                QStringLiteral("-m"), QStringLiteral("before rebase")},
               "S\n"),
          call(store)},
         QStringLiteral("S")},
        {"untracked files only: the stash is built on HEAD",
         true,
         {call(stashCreate, "\n"), call(listUntracked, untrackedList), call(updateIndex, {}, untrackedList.toUtf8()),
          call(writeTree, "T\n"), call(untrackedCommit, "U\n"), call(words("rev-parse --verify HEAD"), "H\n"),
          call({QStringLiteral("commit-tree"), QStringLiteral("H^{tree}"), QStringLiteral("-p"), QStringLiteral("H"),
                QStringLiteral("-m"), QStringLiteral("index on snapshot")},
               "I\n"),
          call({QStringLiteral("commit-tree"), QStringLiteral("H^{tree}"), QStringLiteral("-p"), QStringLiteral("H"),
                QStringLiteral("-p"), QStringLiteral("I"), QStringLiteral("-p"), QStringLiteral("U"),
                QStringLiteral("-m"), QStringLiteral("before rebase")},
               "S\n"),
          call(store)},
         QStringLiteral("S")},
    };
    for (const SnapshotVectorCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RepositoryOnRecorder fixture;
        for (const RecordingGitRunner::Expectation& expectation : testCase.calls)
            fixture.runner->expect(expectation);
        RepositoryLog log;
        // The returned id must be the one stored: S when a stash commit was built, W when stash
        // create's commit was stored as is.
        EXPECT_EQ(waitForTask(fixture.repository->stash().saveSnapshot(QStringLiteral("before rebase"),
                                                               testCase.includeUntracked)),
                  testCase.saved);
        fixture.runner->verify();
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Saving snapshot in r")});

        // Only the two temporary-index calls see GIT_INDEX_FILE, and both the same file.
        QStringList indexFiles;
        // Every invocation is checked both ways: the two temporary-index calls must carry
        // GIT_INDEX_FILE, and every other call must not, so the repository's own index is left
        // alone.
        for (const GitInvocation& invocation : fixture.runner->invocations()) {
            const QString indexFile = invocation.environment.value(QStringLiteral("GIT_INDEX_FILE"));
            const bool temporaryIndexCall = invocation.arguments == updateIndex || invocation.arguments == writeTree;
            EXPECT_EQ(!indexFile.isEmpty(), temporaryIndexCall) << invocation.arguments.join(' ').toStdString();
            if (temporaryIndexCall)
                indexFiles.append(indexFile);
        }
        // Only cases with untracked files make these two calls; the other cases skip the file
        // checks.
        if (!indexFiles.isEmpty()) {
            ASSERT_EQ(indexFiles.size(), 2);
            EXPECT_EQ(indexFiles[0], indexFiles[1]);
            // The shared file sits under /tmp with the pallixkit- prefix rather than inside the
            // repository.
            EXPECT_TRUE(indexFiles[0].startsWith(QStringLiteral("/tmp/pallixkit-"))) << indexFiles[0].toStdString();
        }
    }
}

// rev-parse --verify --quiet fails on a missing revision. That failure becomes "(none)", so an
// absent parent compares as text instead of stopping the test.
QString revision(const TempRepo& repo, const QString& expression)
{
    const ProcessRunner::Output output = repo.gitUnchecked({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                           QStringLiteral("--quiet"), expression});
    return output.status == 0 ? QString::fromUtf8(output.stdoutData).trimmed() : QStringLiteral("(none)");
}

// The trees of a stash commit and of its parents: what applying it restores.
std::string stashShape(const TempRepo& repo, const QString& stash)
{
    // Five parts: the stash tree, its first parent (HEAD, compared by id), the index tree, the
    // untracked tree and the untracked commit's parent. Without untracked files both ^3 parts read
    // "(none)", and an untracked commit with no parent gives "(none)" for the last part.
    const QStringList parts = {revision(repo, stash + QStringLiteral("^{tree}")),
                               revision(repo, stash + QStringLiteral("^1")),
                               revision(repo, stash + QStringLiteral("^2^{tree}")),
                               revision(repo, stash + QStringLiteral("^3^{tree}")),
                               revision(repo, stash + QStringLiteral("^3^"))};
    return parts.join(QLatin1Char(' ')).toStdString();
}

// git's own stash, a minute after the snapshot: with the same state and the
// same clock git would make the very same commit and add no new stash entry.
void gitStashPush(const TempRepo& repo, bool includeUntracked)
{
    // --quiet keeps git's output empty.
    QStringList arguments = words("stash push --quiet");
    if (includeUntracked)
        arguments << QStringLiteral("--include-untracked");
    const ProcessRunner::Output output = repo.gitIn(
        repo.path(), arguments, {{QStringLiteral("GIT_COMMITTER_DATE"), QStringLiteral("2024-01-15T11:00:00+00:00")}});
    // ASSERT_EQ in a void helper returns from the helper only, and the test goes on.
    ASSERT_EQ(output.status, 0) << output.stderrData.toStdString();
}

// change runs on a committed base with .gitignore, a.txt and b.txt; includeUntracked is passed to
// both saveSnapshot and git's stash push.
struct SnapshotCase {
    const char* name;
    std::function<void(TempRepo&)> change;
    bool includeUntracked;
};

TEST(GitRepositorySnapshot, LeavesTheWorkTreeAloneAndStashesWhatGitWould)
{
    const SnapshotCase cases[] = {
        {"staged, unstaged and untracked changes",
         [](TempRepo& repo) {
             repo.writeFile(QStringLiteral("a.txt"), "a changed\n");
             repo.writeFile(QStringLiteral("b.txt"), "b staged\n");
             repo.git(words("add b.txt"));
             repo.writeFile(QStringLiteral("new file.txt"), "new\n");
             repo.writeFile(QStringLiteral("dir/deep.txt"), "deep\n");
             repo.writeFile(QStringLiteral("build.log"), "ignored\n");
         },
         true},
        {"untracked files only",
         [](TempRepo& repo) {
             repo.writeFile(QStringLiteral("new file.txt"), "new\n");
             repo.writeFile(QStringLiteral("build.log"), "ignored\n");
         },
         true},
        {"untracked files left out",
         [](TempRepo& repo) {
             repo.writeFile(QStringLiteral("a.txt"), "a changed\n");
             repo.writeFile(QStringLiteral("new file.txt"), "new\n");
         },
         false},
    };
    for (const SnapshotCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TempRepo repo;
        // "*.log" makes build.log ignored, so neither stash may include it.
        repo.writeFile(QStringLiteral(".gitignore"), "*.log\n");
        repo.writeFile(QStringLiteral("a.txt"), "a\n");
        repo.writeFile(QStringLiteral("b.txt"), "b\n");
        repo.commit(QStringLiteral("base"));
        testCase.change(repo);
        const QString before = repo.workTreeState();

        QTemporaryDir temporaryFolder;
        // TMPDIR points at an empty folder during the snapshot, so a temporary index left behind
        // would show up at the isEmpty check. The old value is restored right after.
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporaryFolder.path().toUtf8());
        std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
        const std::optional<QString> saved =
            waitForTask(repository->stash().saveSnapshot(QStringLiteral("Snapshot"), testCase.includeUntracked));
        qputenv("TMPDIR", savedTemp);

        ASSERT_TRUE(saved);
        EXPECT_EQ(repo.workTreeState(), before);
        EXPECT_TRUE(QDir(temporaryFolder.path()).isEmpty()) << "the temporary index was left behind";
        const QList<StashEntry> stashes = waitForTask(repository->stash().stashes());
        // Exactly one entry proves the snapshot stored a stash and made no second one.
        ASSERT_EQ(stashes.size(), 1);
        EXPECT_EQ(stashes[0].sha, *saved);
        EXPECT_EQ(stashes[0].message, QStringLiteral("Snapshot"));

        // git's own stash of the same state has the same shape; it also cleans
        // the work tree, from which applying the snapshot must bring back
        // everything, untracked files included.
        gitStashPush(repo, testCase.includeUntracked);
        // git's push is now stash@{0}, which moves the snapshot to stash@{1}.
        EXPECT_EQ(stashShape(repo, QStringLiteral("stash@{1}")), stashShape(repo, QStringLiteral("stash@{0}")));
        // --index also restores what was staged (b.txt in the first case), so the full state can
        // match before.
        repo.git(words("stash apply --quiet --index stash@{1}"));
        EXPECT_EQ(repo.workTreeState(), before);
    }
}

// build.log is ignored through .git/info/exclude rather than .gitignore, so nothing is untracked
// or changed even with includeUntracked true. The snapshot returns nullopt and the stash list
// stays empty.
TEST(GitRepositorySnapshot, CleanTreeSavesNothing)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("build.log"), "ignored\n");
    repo.writeFile(QStringLiteral(".git/info/exclude"), "*.log\n");
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    EXPECT_EQ(waitForTask(repository->stash().saveSnapshot(QStringLiteral("Snapshot"), true)), std::nullopt);
    EXPECT_TRUE(waitForTask(repository->stash().stashes()).isEmpty());
}

}  // namespace
