// The working tree and the index: exact vectors, inputs, files written and
// log lines on the recording runner; pre-checks; and the behaviours that
// need real git (what a discard keeps, ignore escaping, moves, conflicts).
#include "Core/WaitFor.h"
#include "Git/GitRepositoryError.h"
#include "Git/GitShellError.h"
#include "support/OperationCases.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace pallix;
using namespace pallix::test;

namespace {

// ls-files -z ends each path with a NUL character, so the fake outputs below build lists such as
// "u.txt", NUL, "d/v.txt", NUL.
const QString nul(QChar(0));
// The environment expected on calls that hand user paths to git as pathspecs, so that names such
// as ":x" or "*b" are read as plain names.
const Environment literal{{QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1")}};
// Padded to 40 characters (6 + 34 zeros), the length of a full object id. The reset cases have
// rev-parse answer with this id, and expect reset to receive the resolved id rather than the short
// name.
const QString abc123 = QStringLiteral("abc123") + QString(34, QLatin1Char('0'));
// One hunk that turns line "1" of a.txt into "2". The recorder cases only compare it as input.
// PatchTextsOnARealIndex applies it to a file holding "1" in HEAD and "2" on disk.
const QString patchText = QStringLiteral("diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-1\n+2\n");

// Yields an empty string when the file cannot be opened, so a missing file reads as "". Existence
// is checked separately with QFile::exists where that matters.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Decodes git's output as UTF-8 so it can be compared with expected porcelain status text.
QString gitText(const TempRepo& repo, const QStringList& arguments)
{
    return QString::fromUtf8(repo.git(arguments));
}

// Opens the repository on the temp repo's own runner and blocks until the open task finishes, so
// each test drives real git.
std::unique_ptr<GitRepository> open(const TempRepo& repo)
{
    return waitForTask(GitRepository::open(repo.path(), repo.runner()));
}

}  // namespace

// Each case pins the exact argument vectors git receives, in order, together with the log lines.
// Some traces: unstage asks rev-parse for HEAD first. Exit 1 (unborn HEAD) switches from "restore
// --staged" to "reset HEAD --". Taking theirs probes stage 3, and when that exits 128 it probes
// stage 2 and then removes the file. When both stages are missing it probes stage 1 before "rm".
TEST(GitRepositoryWorkingTree, Vectors)
{
    // "-n b.txt" starts with a dash. The expected vector puts it after "--" as a single argument,
    // so git cannot read it as the -n option.
    const QStringList unbornPaths{QStringLiteral("a.txt"), QStringLiteral("-n b.txt")};
    // A case is: name, operation, expected calls (arguments, exit code, standard output, then an
    // environment), and expected log lines. An optional file map seeds the recorder's files and a
    // second gives what they must hold afterwards. In "ignore in .gitignore", "node_modules"
    // without a newline becomes "node_modules\n*.log\n/build/\n". In "apply a patch file", an
    // absolute patch path is passed as is, while "x.patch" is resolved against /r.
    runOperationCases({
        {"stage paths", [&](GitRepository& r) { return r.workingTree().stage(unbornPaths); },
         {{{QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("a.txt"), QStringLiteral("-n b.txt")}}},
         {QStringLiteral("Staging 2 paths in r")}},
        {"stage everything", [](GitRepository& r) { return r.workingTree().stageAll(); }, {{words("add -A")}},
         {QStringLiteral("Staging everything in r")}},
        {"unstage paths", [](GitRepository& r) { return r.workingTree().unstage({QStringLiteral("a.txt")}); },
         {{words("rev-parse --verify --quiet HEAD"), 0, QString(40, QLatin1Char('a'))},
          {words("restore --staged -- a.txt")}},
         {QStringLiteral("Unstaging 1 paths in r")}},
        {"unstage paths before the first commit", [](GitRepository& r) { return r.workingTree().unstage({QStringLiteral("a.txt")}); },
         {{words("rev-parse --verify --quiet HEAD"), 1}, {words("reset HEAD -- a.txt")}},
         {QStringLiteral("Unstaging 1 paths in r")}},
        {"unstage everything", [](GitRepository& r) { return r.workingTree().unstageAll(); },
         {{words("rev-parse --verify --quiet HEAD"), 0, QString(40, QLatin1Char('a'))}, {words("reset HEAD")}},
         {QStringLiteral("Unstaging everything in r")}},
        {"unstage everything before the first commit", [](GitRepository& r) { return r.workingTree().unstageAll(); },
         {{words("rev-parse --verify --quiet HEAD"), 1}, {words("reset")}}, {QStringLiteral("Unstaging everything in r")}},
        {"nothing to do for no paths",
         [](GitRepository& r) -> QCoro::Task<void> {
             // Every operation is given an empty list. The case expects no git call and no log
             // line, so each one returns before touching the runner.
             const QStringList none;
             co_await r.workingTree().stage(none);
             co_await r.workingTree().unstage(none);
             co_await r.workingTree().discardChanges(none);
             co_await r.workingTree().stopTracking(none);
             co_await r.workingTree().ignore(none, false);
         },
         {}, {}},
        {"discard tracked and untracked paths",
         [](GitRepository& r) {
             // Trace: ls-files --others reports u.txt and d/v.txt as untracked. HEAD exists, so
             // ls-files --with-tree=HEAD reports t.txt as known to HEAD. t.txt is restored from
             // HEAD and only the untracked two go to clean. The log counts the 3 paths as given,
             // not as classified.
             return r.workingTree().discardChanges({QStringLiteral("t.txt"), QStringLiteral("u.txt"), QStringLiteral("d/v.txt")});
         },
         {{words("ls-files --others --exclude-standard -z -- t.txt u.txt d/v.txt"), 0,
           QStringLiteral("u.txt") + nul + QStringLiteral("d/v.txt") + nul, {}, literal},
          {words("rev-parse --verify --quiet HEAD"), 0, QString(40, QLatin1Char('a'))},
          {words("ls-files -z --with-tree=HEAD -- t.txt u.txt d/v.txt"), 0, QStringLiteral("t.txt") + nul, {}, literal},
          {words("restore --source=HEAD --staged --worktree -- t.txt"), 0, {}, {}, literal},
          {words("clean -f -- u.txt d/v.txt"), 0, {}, {}, literal}},
         {QStringLiteral("Discarding changes to 3 paths in r")}},
        {"discard tracked paths only", [](GitRepository& r) { return r.workingTree().discardChanges({QStringLiteral("t.txt")}); },
         {{words("ls-files --others --exclude-standard -z -- t.txt")},
          {words("rev-parse --verify --quiet HEAD"), 0, QString(40, QLatin1Char('a'))},
          {words("ls-files -z --with-tree=HEAD -- t.txt"), 0, QStringLiteral("t.txt") + nul},
          {words("restore --source=HEAD --staged --worktree -- t.txt")}},
         {QStringLiteral("Discarding changes to 1 paths in r")}},
        {"discard a new folder and a file taken out of the index",
         [](GitRepository& r) { return r.workingTree().discardChanges({QStringLiteral("new/"), QStringLiteral("t.txt")}); },
         {{words("ls-files --others --exclude-standard -z -- new/ t.txt"), 0,
           QStringLiteral("new/a.txt") + nul + QStringLiteral("t.txt") + nul},
          {words("rev-parse --verify --quiet HEAD"), 0, QString(40, QLatin1Char('a'))},
          {words("ls-files -z --with-tree=HEAD -- new/ t.txt"), 0, QStringLiteral("t.txt") + nul},
          {words("restore --source=HEAD --staged --worktree -- t.txt")},
          {words("clean -f -- new/a.txt")}},
         {QStringLiteral("Discarding changes to 2 paths in r")}},
        {"stage a hunk", [](GitRepository& r) { return r.workingTree().applyPatchText(patchText.toUtf8(), true, false); },
         {{.arguments = words("apply --cached --whitespace=nowarn -"), .input = patchText.toUtf8()}},
         {QStringLiteral("Applying a patch to the index in r")}},
        {"unstage a hunk", [](GitRepository& r) { return r.workingTree().applyPatchText(patchText.toUtf8(), true, true); },
         {{.arguments = words("apply --cached --reverse --whitespace=nowarn -"), .input = patchText.toUtf8()}},
         {QStringLiteral("Applying a patch to the index in r")}},
        {"discard lines", [](GitRepository& r) { return r.workingTree().applyPatchText(patchText.toUtf8(), false, true); },
         {{.arguments = words("apply --reverse --whitespace=nowarn -"), .input = patchText.toUtf8()}},
         {QStringLiteral("Applying a patch to the work tree in r")}},
        {"apply a patch file", [](GitRepository& r) { return r.workingTree().applyPatch(QStringLiteral("/p/x.patch"), false, false); },
         {{words("apply --whitespace=nowarn /p/x.patch")}}, {QStringLiteral("Applying patch /p/x.patch in r")}},
        {"check a patch file against the index",
         [](GitRepository& r) { return r.workingTree().applyPatch(QStringLiteral("x.patch"), true, true); },
         {{words("apply --whitespace=nowarn --index --check /r/x.patch")}},
         {QStringLiteral("Applying patch x.patch in r")}},
        {"stop tracking", [](GitRepository& r) { return r.workingTree().stopTracking({QStringLiteral("build")}); },
         {{words("rm --cached -r --quiet -- build")}}, {QStringLiteral("Stopping tracking of 1 paths in r")}},
        {"move a tracked file", [](GitRepository& r) { return r.workingTree().moveFile(QStringLiteral("a.txt"), QStringLiteral("docs/b.txt")); },
         {{words("ls-files -z -- a.txt"), 0, QStringLiteral("a.txt") + nul}, {words("mv -- a.txt docs/b.txt")}},
         {QStringLiteral("Moving a.txt to docs/b.txt in r")}, {{QStringLiteral("/r/a.txt"), "a\n"}}},
        {"move an untracked file", [](GitRepository& r) { return r.workingTree().moveFile(QStringLiteral("u.txt"), QStringLiteral("docs/u.txt")); },
         {{words("ls-files -z -- u.txt")}}, {QStringLiteral("Moving u.txt to docs/u.txt in r")},
         {{QStringLiteral("/r/u.txt"), "u\n"}}, {{QStringLiteral("/r/docs/u.txt"), "u\n"}}},
        {"restore from a revision", [](GitRepository& r) { return r.workingTree().restoreFile(QStringLiteral("a.txt"), QStringLiteral("HEAD~2"), QStringLiteral("a.txt")); },
         {{words("restore --source=HEAD~2 --worktree -- a.txt")}}, {QStringLiteral("Restoring a.txt from HEAD~2")}},
        {"restore from an older path",
         [](GitRepository& r) { return r.workingTree().restoreFile(QStringLiteral("new/a.txt"), QStringLiteral("abc123"), QStringLiteral("old a.txt")); },
         {{{QStringLiteral("cat-file"), QStringLiteral("--filters"), QStringLiteral("--path=new/a.txt"),
            QStringLiteral("abc123:old a.txt")},
           0,
           QStringLiteral("old content\n")},
          {{QStringLiteral("ls-tree"), QStringLiteral("abc123"), QStringLiteral("--"), QStringLiteral("old a.txt")},
           0,
           QStringLiteral("100644 blob 1f3e\told a.txt\n"),
           {},
           literal}},
         {QStringLiteral("Restoring new/a.txt from abc123")}, {}, {{QStringLiteral("/r/new/a.txt"), "old content\n"}}},
        {"ignore in .gitignore",
         [](GitRepository& r) { return r.workingTree().ignore({QStringLiteral("*.log"), QStringLiteral("/build/")}, false); }, {},
         {QStringLiteral("Ignoring 2 patterns in r")}, {{QStringLiteral("/r/.gitignore"), "node_modules"}},
         {{QStringLiteral("/r/.gitignore"), "node_modules\n*.log\n/build/\n"}}},
        {"ignore locally", [](GitRepository& r) { return r.workingTree().ignore({QStringLiteral("*.tmp")}, true); },
         {{words("rev-parse --git-path info/exclude"), 0, QStringLiteral(".git/info/exclude\n")}},
         {QStringLiteral("Ignoring 1 patterns in r")}, {}, {{QStringLiteral("/r/.git/info/exclude"), "*.tmp\n"}}},
        {"clean files", [](GitRepository& r) { return r.workingTree().cleanUntracked(false, true); }, {{words("clean -f")}},
         {QStringLiteral("Cleaning untracked in r"), QStringLiteral("Clean complete in r")}},
        {"clean files and folders", [](GitRepository& r) { return r.workingTree().cleanUntracked(true, true); }, {{words("clean -f -d")}},
         {QStringLiteral("Cleaning untracked (+ dirs) in r"), QStringLiteral("Clean complete in r")}},
        // The commit is looked up first: "reset NAME" with a NAME that is no commit unstages a file.
        // Then where HEAD is, so that the reset can be undone.
        {"reset", [](GitRepository& r) { return r.history().resetToCommit(QStringLiteral("abc123"), ResetMode::hard); },
         {{words("rev-parse --verify --end-of-options abc123^{commit}"), 0, abc123 + QLatin1Char('\n')},
          {words("rev-parse --verify --quiet HEAD^{commit}")},
          {words("reset --hard") << abc123}, branchRead},
         {QStringLiteral("Resetting (hard) to abc123 in r"), QStringLiteral("Reset complete in r")}},
        {"soft reset", [](GitRepository& r) { return r.history().resetToCommit(QStringLiteral("abc123"), ResetMode::soft); },
         {{words("rev-parse --verify --end-of-options abc123^{commit}"), 0, abc123 + QLatin1Char('\n')},
          {words("rev-parse --verify --quiet HEAD^{commit}")},
          {words("reset --soft") << abc123}, branchRead},
         {QStringLiteral("Resetting (soft) to abc123 in r"), QStringLiteral("Reset complete in r")}},
        {"take our side", [](GitRepository& r) { return r.workingTree().resolveConflict(QStringLiteral("f.txt"), ConflictSide::ours); },
         {{words("cat-file -e :2:f.txt")}, {words("checkout --ours -- f.txt")}, {words("add -- f.txt")}},
         {QStringLiteral("Resolving f.txt with ours in r")}},
        {"take their deletion", [](GitRepository& r) { return r.workingTree().resolveConflict(QStringLiteral("f.txt"), ConflictSide::theirs); },
         {{words("cat-file -e :3:f.txt"), 128}, {words("cat-file -e :2:f.txt")}, {words("rm -- f.txt")}},
         {QStringLiteral("Resolving f.txt with theirs in r")}},
        {"take their deletion when both deleted",
         [](GitRepository& r) { return r.workingTree().resolveConflict(QStringLiteral("f.txt"), ConflictSide::theirs); },
         {{words("cat-file -e :3:f.txt"), 128}, {words("cat-file -e :2:f.txt"), 128}, {words("cat-file -e :1:f.txt")},
          {words("rm -- f.txt")}},
         {QStringLiteral("Resolving f.txt with theirs in r")}},
        {"mark a present file resolved", [](GitRepository& r) { return r.workingTree().markResolved(QStringLiteral("f.txt")); },
         {{words("add -- f.txt")}}, {QStringLiteral("Marking f.txt resolved in r")},
         {{QStringLiteral("/r/f.txt"), "merged\n"}}},
        {"mark a deleted file resolved", [](GitRepository& r) { return r.workingTree().markResolved(QStringLiteral("f.txt")); },
         {{words("rm -- f.txt")}}, {QStringLiteral("Marking f.txt resolved in r")}},
    });
}

// The ours stage is probed and then read with show. The theirs probe exits 128, so the theirs side
// becomes nullopt and no show is run for stage 3.
TEST(GitRepositoryWorkingTree, ConflictVersionsReadBothStages)
{
    // The fixture puts a repository on a recording runner. Expectations must be queued before the
    // operation runs.
    RepositoryOnRecorder fixture;
    fixture.runner->expect(words("cat-file -e :2:f.txt"));
    fixture.runner->expect(words("show :2:f.txt"), QStringLiteral("ours\n"));
    // Exit status 128 with git's "not at stage 3" message stands for a side that deleted the file.
    fixture.runner->expect(words("cat-file -e :3:f.txt"), {}, 128, QStringLiteral("fatal: path 'f.txt' is in the index, but not at stage 3\n"));
    const ConflictVersions versions = waitForTask(fixture.repository->workingTree().conflictVersions(QStringLiteral("f.txt")));
    EXPECT_EQ(versions, (ConflictVersions{QStringLiteral("ours\n"), std::nullopt}));
    // verify() checks that every queued call was consumed.
    fixture.runner->verify();
}

// In each case git either refuses with the text in `refused`, or the operation is stopped before
// any git call. Each case checks the error kind and message, and that the seeded /r/docs/b.txt is
// left unchanged.
TEST(GitRepositoryWorkingTree, FailuresAndRefusals)
{
    using Kind = GitRepositoryError::Kind;
    // One refusal: the operation, the calls git is expected to fail (exit code and optional
    // input), and the error kind and message that must come out.
    struct Refusal {
        const char* name;
        std::function<QCoro::Task<void>(GitRepository&)> operation;
        QList<Call> calls;
        Kind kind;
        QString text;
    };
    // Fed as the error stream of every refused call. The expected message is "Failed to apply
    // patch: " followed by this text without its trailing newline.
    const QString refused = QStringLiteral("error: patch failed: a.txt:1\nerror: a.txt: patch does not apply\n");
    // The last three cases expect no git call at all. Moving onto docs/b.txt fails on the seeded
    // file, naming only "b.txt". A target or revision starting with a dash ("--merge", "-p") is
    // reported as commitNotFound before rev-parse could take it as an option.
    const Refusal cases[] = {
        {"a refused patch text", [](GitRepository& r) { return r.workingTree().applyPatchText(patchText.toUtf8(), true, false); },
         {{.arguments = words("apply --cached --whitespace=nowarn -"), .exitCode = 1, .input = patchText.toUtf8()}},
         Kind::applyPatchFailed,
         QStringLiteral("Failed to apply patch: error: patch failed: a.txt:1\nerror: a.txt: patch does not apply")},
        {"a refused patch file", [](GitRepository& r) { return r.workingTree().applyPatch(QStringLiteral("/p.diff"), false, true); },
         {{words("apply --whitespace=nowarn --check /p.diff"), 1}}, Kind::applyPatchFailed,
         QStringLiteral("Failed to apply patch: error: patch failed: a.txt:1\nerror: a.txt: patch does not apply")},
        {"moving onto an existing file", [](GitRepository& r) { return r.workingTree().moveFile(QStringLiteral("a.txt"), QStringLiteral("docs/b.txt")); },
         {}, Kind::destinationExists, QStringLiteral("“b.txt” already exists.")},
        {"option as reset target", [](GitRepository& r) { return r.history().resetToCommit(QStringLiteral("--merge"), ResetMode::soft); },
         {}, Kind::commitNotFound, QStringLiteral("Commit '--merge' not found.")},
        {"option as restore revision",
         [](GitRepository& r) { return r.workingTree().restoreFile(QStringLiteral("a.txt"), QStringLiteral("-p"), std::nullopt); }, {},
         Kind::commitNotFound, QStringLiteral("Commit '-p' not found.")},
    };
    // Each case gets a fresh fixture, so calls queued by one case cannot be consumed by another.
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        RepositoryOnRecorder fixture;
        // Seeds the move destination; the same file also lets the final check confirm that no
        // refusal wrote into the tree.
        fixture.runner->files.insert(QStringLiteral("/r/docs/b.txt"), "b\n");
        for (const Call& call : refusal.calls)
            fixture.runner->expect({call.arguments, ShellResult::fromStrings({}, refused, call.exitCode), call.input, {}});
        expectRepositoryError(*fixture.repository, refusal.operation, refusal.kind, refusal.text);
        fixture.runner->verify();
        // Holds in every case, including the refused move, whose destination is this file.
        EXPECT_EQ(fixture.runner->files.value(QStringLiteral("/r/docs/b.txt")), "b\n");
    }
}

// ignorePatternForName escapes what .gitignore would otherwise treat specially: "*", "?" and an
// opening "[" get a backslash, a backslash is doubled, a leading "#" or "!" and a trailing space
// are escaped. "#" and "!" in the middle stay as they are. Each lookalike is a name the unescaped
// text would match, e.g. "a*b.txt" would match "axb.txt".
TEST(GitRepositoryWorkingTree, IgnorePatternsMatchExactlyTheirFile)
{
    struct Name {
        QString name;
        QString pattern;
        QString lookalike;  // a file the pattern must not match
    };
    const Name names[] = {
        {QStringLiteral("a*b.txt"), QStringLiteral("a\\*b.txt"), QStringLiteral("axb.txt")},
        {QStringLiteral("what?.txt"), QStringLiteral("what\\?.txt"), QStringLiteral("whatx.txt")},
        {QStringLiteral("[ab].txt"), QStringLiteral("\\[ab].txt"), QStringLiteral("a.txt")},
        {QStringLiteral("back\\slash"), QStringLiteral("back\\\\slash"), QStringLiteral("backslash")},
        {QStringLiteral("#hash"), QStringLiteral("\\#hash"), QStringLiteral("hash")},
        {QStringLiteral("!bang"), QStringLiteral("\\!bang"), QStringLiteral("bang")},
        {QStringLiteral("trailing "), QStringLiteral("trailing\\ "), QStringLiteral("trailing")},
        {QStringLiteral("mid#dle!"), QStringLiteral("mid#dle!"), QStringLiteral("middle")},
    };
    TempRepo repo;
    QStringList patterns;
    for (const Name& name : names) {
        EXPECT_EQ(ignorePatternForName(name.name), name.pattern) << name.name.toStdString();
        // A leading "/" anchors each pattern to the repository root, so it names this file only,
        // not same-named files in subfolders.
        patterns.append(QLatin1Char('/') + ignorePatternForName(name.name));
        repo.writeFile(name.name, "x\n");
        repo.writeFile(name.lookalike, "x\n");
    }
    // Written without a final newline, so the appended patterns must start on a new line instead
    // of extending "keep.me".
    repo.writeFile(QStringLiteral(".gitignore"), "keep.me");  // no final newline
    waitForTask(open(repo)->workingTree().ignore(patterns, false));
    // The first pattern follows "keep.me" on its own line. Without the inserted newline the file
    // would read "keep.me/a\*b.txt".
    EXPECT_TRUE(readFile(repo.filePath(QStringLiteral(".gitignore"))).startsWith(QStringLiteral("keep.me\n/a\\*b.txt\n")));
    for (const Name& name : names) {
        // check-ignore -q exits 0 for an ignored path and 1 for one that is not ignored.
        EXPECT_EQ(repo.gitUnchecked({QStringLiteral("check-ignore"), QStringLiteral("-q"), name.name}).status, 0)
            << name.name.toStdString() << " is not ignored";
        EXPECT_EQ(repo.gitUnchecked({QStringLiteral("check-ignore"), QStringLiteral("-q"), name.lookalike}).status, 1)
            << name.lookalike.toStdString() << " is ignored too";
    }

    // Local rules go where git reads them, and leave .gitignore alone.
    const QString gitignore = readFile(repo.filePath(QStringLiteral(".gitignore")));
    // A local ignore goes to the file git reports for info/exclude. The new x.local is ignored
    // while .gitignore keeps its earlier text.
    waitForTask(open(repo)->workingTree().ignore({QStringLiteral("*.local")}, true));
    repo.writeFile(QStringLiteral("x.local"), "x\n");
    EXPECT_EQ(repo.gitUnchecked({QStringLiteral("check-ignore"), QStringLiteral("-q"), QStringLiteral("x.local")}).status, 0);
    EXPECT_EQ(readFile(repo.filePath(QStringLiteral(".gitignore"))), gitignore);
}

// Tracked, staged-new and untracked files, a new folder, a file taken out of
// the index and a name holding a wildcard discarded together: each is gone
// or back as HEAD has it, and nothing else changed.
TEST(GitRepositoryWorkingTree, DiscardRemovesOnlyTheGivenPaths)
{
    // keep.txt, wx.txt, uy.txt and the other.txt files are changed but never named; wx.txt and
    // uy.txt are what "w*.txt" and "u*.txt" would match as patterns.
    TempRepo repo;
    repo.writeFile(QStringLiteral("keep.txt"), "keep\n");
    repo.writeFile(QStringLiteral("t.txt"), "t\n");
    repo.writeFile(QStringLiteral("d/t2.txt"), "t2\n");
    repo.writeFile(QStringLiteral("out.txt"), "out\n");
    repo.writeFile(QStringLiteral("w*.txt"), "w\n");
    repo.writeFile(QStringLiteral("wx.txt"), "wx\n");
    repo.commit(QStringLiteral("base"));
    // out.txt stays in HEAD but leaves the index, so ls-files --others lists it as untracked.
    // Because HEAD still has it, it must be restored, not cleaned.
    repo.git(words("rm --quiet --cached out.txt"));
    repo.writeFile(QStringLiteral("out.txt"), "out changed\n");
    repo.writeFile(QStringLiteral("w*.txt"), "w changed\n");
    repo.writeFile(QStringLiteral("wx.txt"), "wx changed\n");
    repo.writeFile(QStringLiteral("new/n.txt"), "n\n");
    repo.writeFile(QStringLiteral("u*.txt"), "u\n");
    repo.writeFile(QStringLiteral("uy.txt"), "uy\n");
    repo.writeFile(QStringLiteral("t.txt"), "changed\n");
    repo.writeFile(QStringLiteral("keep.txt"), "keep changed\n");
    // git rm deletes both the file and its index entry; discarding must bring back HEAD's content.
    repo.git(words("rm --quiet d/t2.txt"));
    // Staged but absent from HEAD, so discarding removes it from both the index and the disk.
    repo.writeFile(QStringLiteral("new staged.txt"), "n\n");
    repo.git({QStringLiteral("add"), QStringLiteral("new staged.txt")});
    repo.writeFile(QStringLiteral("u.txt"), "u\n");
    repo.writeFile(QStringLiteral("d/u2.txt"), "u2\n");
    repo.writeFile(QStringLiteral("d/other.txt"), "other\n");
    repo.writeFile(QStringLiteral("other.txt"), "other\n");

    waitForTask(open(repo)->workingTree().discardChanges({QStringLiteral("t.txt"), QStringLiteral("d/t2.txt"),
                                            QStringLiteral("new staged.txt"), QStringLiteral("u.txt"),
                                            QStringLiteral("d/u2.txt"), QStringLiteral("new"),
                                            QStringLiteral("out.txt"), QStringLiteral("w*.txt"),
                                            QStringLiteral("u*.txt")}));
    // Only the unnamed files remain changed. out.txt, d/t2.txt and t.txt match HEAD again, and
    // "new", u.txt, d/u2.txt and "u*.txt" are gone.
    EXPECT_EQ(gitText(repo, words("status --porcelain -uall")),
              QStringLiteral(" M keep.txt\n M wx.txt\n?? d/other.txt\n?? other.txt\n?? uy.txt\n"));
    EXPECT_EQ(readFile(repo.filePath(QStringLiteral("t.txt"))), QStringLiteral("t\n"));
    EXPECT_EQ(readFile(repo.filePath(QStringLiteral("d/t2.txt"))), QStringLiteral("t2\n"));
    EXPECT_EQ(readFile(repo.filePath(QStringLiteral("out.txt"))), QStringLiteral("out\n"));
    EXPECT_FALSE(QFile::exists(repo.filePath(QStringLiteral("new staged.txt"))));
}

TEST(GitRepositoryWorkingTree, UnstageBeforeAndAfterTheFirstCommit)
{
    TempRepo repo;
    repo.writeFile(QStringLiteral("a.txt"), "a\n");
    repo.writeFile(QStringLiteral("b.txt"), "b\n");
    repo.git(words("add a.txt b.txt"));
    std::unique_ptr<GitRepository> repository = open(repo);
    // Before the first commit HEAD is unborn, yet a.txt alone leaves the index and b.txt stays
    // added.
    waitForTask(repository->workingTree().unstage({QStringLiteral("a.txt")}));
    EXPECT_EQ(gitText(repo, words("status --porcelain")), QStringLiteral("A  b.txt\n?? a.txt\n"));
    waitForTask(repository->workingTree().unstageAll());
    EXPECT_EQ(gitText(repo, words("status --porcelain")), QStringLiteral("?? a.txt\n?? b.txt\n"));

    // The repository object opened while HEAD was unborn is reused. HEAD is checked again on each
    // call, so the later unstage uses the committed HEAD.
    repo.commit(QStringLiteral("both"));
    repo.writeFile(QStringLiteral("a.txt"), "a2\n");
    waitForTask(repository->workingTree().stageAll());
    waitForTask(repository->workingTree().unstage({QStringLiteral("a.txt")}));
    // Unstaging after the commit keeps the edit on disk and only resets the index entry, leaving "
    // M".
    EXPECT_EQ(gitText(repo, words("status --porcelain")), QStringLiteral(" M a.txt\n"));
}

// A tracked file moves in the index (a rename), an untracked one on disk,
// both into a folder that does not exist yet.
TEST(GitRepositoryWorkingTree, MoveFile)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("t.txt"), "t\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("u.txt"), "u\n");
    std::unique_ptr<GitRepository> repository = open(repo);
    // t.txt is tracked, so it is moved with git mv and shows as a staged rename. The space in "new
    // dir" makes status quote the new name.
    waitForTask(repository->workingTree().moveFile(QStringLiteral("t.txt"), QStringLiteral("new dir/t.txt")));
    // u.txt is untracked, so it is moved on disk only, with the missing "other" folder created.
    waitForTask(repository->workingTree().moveFile(QStringLiteral("u.txt"), QStringLiteral("other/u.txt")));
    EXPECT_EQ(gitText(repo, words("status --porcelain -uall")),
              QStringLiteral("R  t.txt -> \"new dir/t.txt\"\n?? other/u.txt\n"));
    EXPECT_EQ(readFile(repo.filePath(QStringLiteral("other/u.txt"))), QStringLiteral("u\n"));
    try {
        waitForTask(repository->workingTree().moveFile(QStringLiteral("other/u.txt"), QStringLiteral("new dir/t.txt")));
        ADD_FAILURE() << "moved onto an existing file";
    } catch (const GitRepositoryError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("“t.txt” already exists."));
    }
    EXPECT_EQ(readFile(repo.filePath(QStringLiteral("new dir/t.txt"))), QStringLiteral("t\n"));
}

// Both sides of a modify/delete conflict, and resolving with either side.
TEST(GitRepositoryWorkingTree, ConflictSidesOnARealMerge)
{
    // One resolution per side, run on a fresh modify/delete conflict: main changes f.txt while
    // "side" deletes it.
    struct Resolution {
        ConflictSide side;
        QString status;  // of f.txt afterwards
        bool fileKept;
    };
    const Resolution resolutions[] = {
        {ConflictSide::ours, QString(), true},
        {ConflictSide::theirs, QStringLiteral("D  f.txt\n"), false},
    };
    for (const Resolution& resolution : resolutions) {
        SCOPED_TRACE(conflictSideName(resolution.side).toStdString());
        TempRepo repo;
        repo.writeFile(QStringLiteral("g.txt"), "g\n");
        // g.txt is written before the base commit, so it is tracked; status later shows it as
        // modified, not untracked.
        repo.commitFile(QStringLiteral("f.txt"), "base\n", QStringLiteral("base"));
        repo.createBranch(QStringLiteral("side"));
        repo.commitFile(QStringLiteral("f.txt"), "ours\n", QStringLiteral("ours"));
        repo.checkout(QStringLiteral("side"));
        repo.git(words("rm --quiet f.txt"));
        repo.commit(QStringLiteral("delete"));
        repo.checkout(QStringLiteral("main"));
        // gitUnchecked is used because the conflicting merge exits non-zero.
        repo.gitUnchecked(words("merge side"));
        std::unique_ptr<GitRepository> repository = open(repo);

        const ConflictVersions versions = waitForTask(repository->workingTree().conflictVersions(QStringLiteral("f.txt")));
        // Ours holds the modified text; theirs deleted the file, so it has no version.
        EXPECT_EQ(versions, (ConflictVersions{QStringLiteral("ours\n"), std::nullopt}));
        // A file that is not in conflict is neither removed nor overwritten.
        repo.writeFile(QStringLiteral("g.txt"), "local\n");
        try {
            waitForTask(repository->workingTree().resolveConflict(QStringLiteral("g.txt"), resolution.side));
            ADD_FAILURE() << "resolved a file that is not in conflict";
        } catch (const GitShellError& error) {
            EXPECT_EQ(error.description(), QStringLiteral("Path 'g.txt' is not in conflict"));
        }
        EXPECT_EQ(readFile(repo.filePath(QStringLiteral("g.txt"))), QStringLiteral("local\n"));
        waitForTask(repository->workingTree().resolveConflict(QStringLiteral("f.txt"), resolution.side));
        // Taking ours leaves f.txt exactly as HEAD has it, so only g.txt shows. Taking theirs
        // stages the deletion.
        EXPECT_EQ(gitText(repo, words("status --porcelain")), resolution.status + QStringLiteral(" M g.txt\n"));
        EXPECT_EQ(QFile::exists(repo.filePath(QStringLiteral("f.txt"))), resolution.fileKept);
    }
}

TEST(GitRepositoryWorkingTree, PatchTextsOnARealIndex)
{
    // HEAD holds "1" and the disk "2", which is what patchText describes.
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("a.txt"), "2\n");
    std::unique_ptr<GitRepository> repository = open(repo);
    // Forward into the index: the index now holds "2", staged as "M ".
    waitForTask(repository->workingTree().applyPatchText(patchText.toUtf8(), true, false));
    EXPECT_EQ(gitText(repo, words("status --porcelain")), QStringLiteral("M  a.txt\n"));
    // Reversed in the index: back to "1", leaving the change unstaged.
    waitForTask(repository->workingTree().applyPatchText(patchText.toUtf8(), true, true));
    EXPECT_EQ(gitText(repo, words("status --porcelain")), QStringLiteral(" M a.txt\n"));
    // Reversed on the work tree: the disk returns to "1", and nothing differs from HEAD.
    waitForTask(repository->workingTree().applyPatchText(patchText.toUtf8(), false, true));
    EXPECT_EQ(gitText(repo, words("status --porcelain")), QString());
    try {
        // The index already holds "1", so reversing a patch that expects "2" is refused with
        // applyPatchFailed.
        waitForTask(repository->workingTree().applyPatchText(patchText.toUtf8(), true, true));
        ADD_FAILURE() << "a patch that does not apply went through";
    } catch (const GitRepositoryError& error) {
        EXPECT_EQ(error.kind(), GitRepositoryError::Kind::applyPatchFailed);
        EXPECT_TRUE(error.message().contains(QStringLiteral("patch does not apply"))) << error.message().toStdString();
    }
}

// The older version lands as a checkout of today's name would write it:
// through its line-ending rule, with the old entry's executable bit.
TEST(GitRepositoryWorkingTree, RestoreFromAnOlderPath)
{
    TempRepo repo;
    // eol=crlf makes git write *.txt files with CRLF endings on checkout, so the restored text
    // must arrive as "first\r\n".
    repo.writeFile(QStringLiteral(".gitattributes"), "*.txt text eol=crlf\n");
    repo.writeFile(QStringLiteral("old.txt"), "first\n");
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto runnable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The old entry is committed as executable and the renamed one as non-executable, so the
    // restored file's mode shows which entry it came from.
    ASSERT_TRUE(QFile::setPermissions(repo.filePath(QStringLiteral("old.txt")), runnable));
    const QString first = repo.commit(QStringLiteral("one"));
    repo.git(words("mv old.txt new.txt"));
    ASSERT_TRUE(QFile::setPermissions(repo.filePath(QStringLiteral("new.txt")), readable));
    repo.commitFile(QStringLiteral("new.txt"), "second\n", QStringLiteral("two"));
    std::unique_ptr<GitRepository> repository = open(repo);
    // The vector case shows the route: cat-file --filters with --path set to the new name converts
    // the old blob, and ls-tree on the old path supplies its mode.
    waitForTask(repository->workingTree().restoreFile(QStringLiteral("new.txt"), first, QStringLiteral("old.txt")));
    EXPECT_EQ(readFile(repo.filePath(QStringLiteral("new.txt"))), QStringLiteral("first\r\n"));
    EXPECT_TRUE(QFileInfo(repo.filePath(QStringLiteral("new.txt"))).isExecutable());
    // Without an older path this is a plain restore from HEAD, which also writes CRLF.
    waitForTask(repository->workingTree().restoreFile(QStringLiteral("new.txt"), QStringLiteral("HEAD"), std::nullopt));
    EXPECT_EQ(readFile(repo.filePath(QStringLiteral("new.txt"))), QStringLiteral("second\r\n"));
    // Nothing left to commit (status itself may still flag the line-ending rule's file).
    EXPECT_EQ(gitText(repo, words("diff")), QString());
}

// Names git would read as pathspec magic or patterns stay names.
TEST(GitRepositoryWorkingTree, PathsAreNamesNotPatterns)
{
    TempRepo repo;
    for (const char* name : {"x", ":x", "f-", "f?", "ab", "*b"})
        repo.writeFile(QString::fromUtf8(name), "1\n");
    repo.commit(QStringLiteral("files"));
    for (const char* name : {"x", ":x", "f-", "f?", "ab", "*b"})
        repo.writeFile(QString::fromUtf8(name), "2\n");
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));

    // Only the three given names may be staged; as globs, "f?" would also pick f- and "*b" would
    // pick ab.
    waitForTask(repository->workingTree().stage({QStringLiteral(":x"), QStringLiteral("f?"), QStringLiteral("*b")}));
    const QByteArray staged = repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")});
    // git lists the staged names in sorted order.
    EXPECT_EQ(staged, "*b\n:x\nf?\n");

    // Unstaging "*b" leaves ab alone. stopTracking on ":x" stages its deletion, and f? stays
    // staged as a modification.
    waitForTask(repository->workingTree().unstage({QStringLiteral("*b")}));
    waitForTask(repository->workingTree().stopTracking({QStringLiteral(":x")}));
    EXPECT_EQ(repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-status")}),
              "D\t:x\nM\tf?\n");
}
