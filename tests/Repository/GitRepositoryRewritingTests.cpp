// History rewriting: the vectors, scripts and scratch files on the recording
// runner, the refusals before git runs, and stops on real git.
#include "Git/GitRepositoryError.h"
#include "Git/GitShellError.h"
#include "Repository/SequenceEditorScript.h"
#include "support/OperationCases.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace pallix;
using namespace pallix::test;
namespace Script = pallix::SequenceEditorScript;

namespace {

// Full 40-character hashes, because the refusal test shows that a short hash such as "abc1234" is
// rejected. shaP is the parent that shaA is given in several vectors.
const QString shaA(40, QLatin1Char('a'));
const QString shaB(40, QLatin1Char('b'));
const QString shaC(40, QLatin1Char('c'));
const QString shaP(40, QLatin1Char('e'));

// Keeps each given string as one argument. The vectors below need this because their arguments are
// built from hashes and suffixes.
QStringList line(std::initializer_list<QString> words)
{
    return QStringList(words);
}

// Exit 0 means the commit is reachable from HEAD. Exit 1 is the refusal case "a commit that is not
// on the branch".
Call isAncestor(const QString& sha, int exitCode = 0)
{
    return {line({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), sha, QStringLiteral("HEAD")}),
            exitCode};
}

// A parent answers with exit 0 and its hash plus a newline. std::nullopt marks a root commit: exit
// 1 and stdout of just "\n". A root then leads to --root, or to a refusal when it is squashed
// alone.
Call parentProbe(const QString& sha, const std::optional<QString>& parent)
{
    return {line({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                  sha + QLatin1Char('^')}),
            parent ? 0 : 1, parent.value_or(QString()) + QLatin1Char('\n')};
}

// Only a lone squashed commit is probed for a second parent. A merge answers exit 0 with a hash
// and is refused with mergeCannotBeSquashed.
Call secondParentProbe(const QString& sha, bool merge)
{
    return {line({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                  sha + QStringLiteral("^2")}),
            merge ? 0 : 1, merge ? QString(40, QLatin1Char('9')) + QLatin1Char('\n') : QString()};
}

// A nonzero count over the range adds --rebase-merges before the base. The range is base..HEAD, or
// just HEAD when the rebase starts at --root.
Call mergeCount(const QString& range, int merges)
{
    return {line({QStringLiteral("rev-list"), QStringLiteral("--min-parents=2"), QStringLiteral("--count"), range}), 0,
            QString::number(merges) + QLatin1Char('\n')};
}

// The user's rebase settings that would change the todo are overridden.
Environment editors(const QStringList& scripts)
{
    // GIT_EDITOR=true exits without touching the file, so any message git opens is kept as
    // written. The whole value is compared, so the order and quoting of the three settings matter.
    return {{QStringLiteral("GIT_SEQUENCE_EDITOR"), Script::editorCommand(scripts)},
            {QStringLiteral("GIT_EDITOR"), QStringLiteral("true")},
            {QStringLiteral("GIT_CONFIG_PARAMETERS"),
             QStringLiteral("'rebase.abbreviateCommands=false' 'rebase.autoSquash=false' "
                            "'rebase.missingCommitsCheck=ignore'")}};
}

// Every rewrite on the recorder reads ORIG_HEAD before it starts the rebase. Exit 1 here means
// there was none.
const Call origHeadProbe{line({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                               QStringLiteral("ORIG_HEAD")}),
                         1};

QStringList dropScripts(const QString& sha)
{
    return {Script::retagScript({sha}, QStringLiteral("drop")), Script::dropMergesScript({sha})};
}

Call rebase(const QStringList& tail, const QStringList& scripts)
{
    // The fifth field is the environment expected for the rebase call; stdout and stderr stay
    // empty and the exit code is 0.
    return {QStringList{QStringLiteral("rebase"), QStringLiteral("-i")} + tail, 0, {}, {}, editors(scripts)};
}

// The one scratch file whose name starts with `prefix`, and its content.
std::pair<QString, QByteArray> scratchFile(const RecordingGitRunner& runner, const QString& prefix)
{
    QList<QString> paths;
    for (auto it = runner.files.cbegin(); it != runner.files.cend(); ++it) {
        if (QFileInfo(it.key()).fileName().startsWith(prefix))
            paths.append(it.key());
    }
    EXPECT_EQ(paths.size(), 1) << prefix.toStdString();
    // When no file matches, an empty pair comes back. The caller's comparisons then fail without
    // dereferencing anything.
    return paths.isEmpty() ? std::pair<QString, QByteArray>() : std::pair(paths.first(), runner.files.value(paths.first()));
}

// The folder of the message file that the todo of a stopped rebase still names.
QString scratchFolderOfStoppedRebase(const QString& gitDirectory)
{
    QFile todo(QDir(gitDirectory).filePath(QStringLiteral("rebase-merge/git-rebase-todo")));
    if (!todo.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(todo.readAll());
    // The amend exec line passes the message file as -F followed by a single-quoted path.
    const QString marker = QStringLiteral(" -F '");
    const qsizetype start = text.indexOf(marker);
    const qsizetype end = text.indexOf(QLatin1Char('\''), start + marker.size());
    // When the marker is missing, start is -1 and the search for end begins at index 4, so end
    // alone may still be found. The start check is what rejects that case.
    if (start < 0 || end < 0)
        return {};
    // absolutePath of the message file gives the folder that holds it.
    return QFileInfo(text.mid(start + marker.size(), end - start - marker.size())).absolutePath();
}

QString environmentOf(const RecordingGitRunner& runner, const QString& command, const QString& name)
{
    // Returns the variable from the first invocation whose first argument is the command. The
    // result is empty when no such call exists or the variable was not set.
    for (const GitInvocation& invocation : runner.invocations()) {
        if (invocation.arguments.value(0) == command)
            return invocation.environment.value(name);
    }
    return {};
}

}  // namespace

// Drops and squashes without a message need no scratch files: the whole
// environment is known in advance.
TEST(GitRepositoryRewriting, DropAndSquashVectors)
{
    runOperationCases({
        {"drop keeps the parent in the todo", [](GitRepository& r) { return r.rewrite().dropCommit(shaB); },
         {parentProbe(shaB, shaA), isAncestor(shaB), isAncestor(shaA), parentProbe(shaA, shaP),
          mergeCount(shaP + QStringLiteral("..HEAD"), 0), origHeadProbe,
          rebase({shaP}, dropScripts(shaB)), branchRead},
         {QStringLiteral("Dropping ") + shaB + QStringLiteral(" in r"), QStringLiteral("r state after drop: normal → normal"),
          QStringLiteral("Drop complete in r")}},
        {"drop the first commit", [](GitRepository& r) { return r.rewrite().dropCommit(shaA); },
         {parentProbe(shaA, std::nullopt), isAncestor(shaA), parentProbe(shaA, std::nullopt), mergeCount(QStringLiteral("HEAD"), 0), origHeadProbe,
          rebase({QStringLiteral("--root")}, dropScripts(shaA)), branchRead},
         {QStringLiteral("Dropping ") + shaA + QStringLiteral(" in r"), QStringLiteral("r state after drop: normal → normal"),
          QStringLiteral("Drop complete in r")}},
        {"drop next to a merge keeps the merges", [](GitRepository& r) { return r.rewrite().dropCommit(shaB); },
         {parentProbe(shaB, shaA), isAncestor(shaB), isAncestor(shaA), parentProbe(shaA, shaP),
          mergeCount(shaP + QStringLiteral("..HEAD"), 1), origHeadProbe,
          rebase({QStringLiteral("--rebase-merges"), shaP}, dropScripts(shaB)),
          branchRead},
         {QStringLiteral("Dropping ") + shaB + QStringLiteral(" in r"), QStringLiteral("r state after drop: normal → normal"),
          QStringLiteral("Drop complete in r")}},
        {"one commit folds into its parent, the first commit",
         [](GitRepository& r) { return r.rewrite().squashCommits({shaB}, std::nullopt); },
         {parentProbe(shaB, shaA), secondParentProbe(shaB, false), isAncestor(shaB), isAncestor(shaA), parentProbe(shaA, std::nullopt),
          mergeCount(QStringLiteral("HEAD"), 0), origHeadProbe,
          rebase({QStringLiteral("--root")}, {Script::retagScript({shaB}, QStringLiteral("squash"))}), branchRead},
         {QStringLiteral("Squashing 1 commits in r"), QStringLiteral("r state after squash: normal → normal"),
          QStringLiteral("Squash complete in r")}},
        {"several fold into the oldest, given newest first",
         [](GitRepository& r) { return r.rewrite().squashCommits({shaC, shaB}, std::nullopt); },
         {{line({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), shaB, shaC}), 0},
          isAncestor(shaC), isAncestor(shaB), parentProbe(shaB, shaA), mergeCount(shaA + QStringLiteral("..HEAD"), 0), origHeadProbe,
          rebase({shaA}, {Script::retagScript({shaC}, QStringLiteral("squash"))}), branchRead},
         {QStringLiteral("Squashing 2 commits in r"), QStringLiteral("r state after squash: normal → normal"),
          QStringLiteral("Squash complete in r")}},
        {"several fold into the oldest, given oldest first",
         [](GitRepository& r) { return r.rewrite().squashCommits({shaA, shaB, shaC}, std::nullopt); },
         {{line({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), shaB, shaA}), 1},
          {line({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), shaC, shaA}), 1},
          isAncestor(shaB), isAncestor(shaC), isAncestor(shaA), parentProbe(shaA, shaP),
          mergeCount(shaP + QStringLiteral("..HEAD"), 0), origHeadProbe,
          rebase({shaP}, {Script::retagScript({shaB, shaC}, QStringLiteral("squash"))}), branchRead},
         {QStringLiteral("Squashing 3 commits in r"), QStringLiteral("r state after squash: normal → normal"),
          QStringLiteral("Squash complete in r")}},
    });
}

// A new message goes to a scratch file that an exec line after the reworded
// (or last squashed) commit amends with; the folder is gone afterwards.
TEST(GitRepositoryRewriting, NewMessagesComeFromAScratchFile)
{
    // Each case lists the calls before the rebase, the rebase's base, the retagged commits, their
    // verb and the message that must reach the scratch file.
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(GitRepository&)> operation;
        QList<Call> callsBeforeRebase;
        QStringList tail;
        QStringList targets;
        QString verb;
        QString message;
    } cases[] = {
        {"reword", [](GitRepository& r) { return r.rewrite().rewordCommit(shaB, QStringLiteral("New 'subject'\n\nBody")); },
         {isAncestor(shaB), parentProbe(shaB, shaA), mergeCount(shaA + QStringLiteral("..HEAD"), 0), origHeadProbe},
         {shaA},
         {shaB},
         QStringLiteral("reword"),
         QStringLiteral("New 'subject'\n\nBody")},
        {"squash with a message", [](GitRepository& r) { return r.rewrite().squashCommits({shaB}, QStringLiteral("#12 both")); },
         {parentProbe(shaB, shaA), secondParentProbe(shaB, false), isAncestor(shaB), isAncestor(shaA), parentProbe(shaA, shaP),
          mergeCount(shaP + QStringLiteral("..HEAD"), 0), origHeadProbe},
         {shaP},
         {shaB},
         QStringLiteral("squash"),
         QStringLiteral("#12 both")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepositoryOnRecorder fixture;
        // A reword needs no parent-of-parent lookup. Its base is the reworded commit's own parent
        // A, while the lone squash rebases from A's parent P.
        expectCalls(fixture, c.callsBeforeRebase);
        // The rebase is expected without an environment here. The environment is checked
        // afterwards with environmentOf, because the scratch path is only known once the operation
        // has run.
        fixture.runner->expect(QStringList{QStringLiteral("rebase"), QStringLiteral("-i")} + c.tail);
        fixture.expectCurrentBranchRead();
        waitForTask(c.operation(*fixture.repository));
        fixture.runner->verify();

        const auto [messagePath, message] = scratchFile(*fixture.runner, QStringLiteral("msg-"));
        // The message is compared byte for byte, quotes and leading '#' included. The exec line
        // names only the file, so the message text itself never appears in the command.
        EXPECT_EQ(QString::fromUtf8(message), c.message);
        EXPECT_TRUE(messagePath.startsWith(QStringLiteral("/tmp/")));
        // A reword's amend follows the commit's own line, which may be a merge's.
        const QString amend = Script::amendMessageLine(messagePath);
        // Reword retags its commit and then appends the amend after that commit's line. Squash
        // retags and appends after the last "squash" line, so the amend runs once all commits are
        // folded.
        const QString expected = Script::editorCommand(
            {Script::retagScript(c.targets, c.verb),
             c.verb == QLatin1String("reword") ? Script::appendAfterCommitScript(c.targets.first(), amend)
                                               : Script::appendAfterLastScript(c.verb, amend)});
        EXPECT_EQ(environmentOf(*fixture.runner, QStringLiteral("rebase"), QStringLiteral("GIT_SEQUENCE_EDITOR")),
                  expected);
        EXPECT_EQ(environmentOf(*fixture.runner, QStringLiteral("rebase"), QStringLiteral("GIT_EDITOR")),
                  QStringLiteral("true"));
        // The scratch folder is removed once the rebase has finished.
        EXPECT_TRUE(fixture.runner->directories.isEmpty()) << "the scratch folder is left";
    }
}

// Git stops because a later commit conflicts: the rewrite is aborted and
// fails with the sentence that nothing changed (real git).
TEST(GitRepositoryRewriting, AConflictingRewriteChangesNothing)
{
    // Starting the rebase moves ORIG_HEAD: it is back where it was, or gone again.
    for (const bool hadOrigHead : {true, false}) {
        SCOPED_TRACE(hadOrigHead ? "ORIG_HEAD set before" : "no ORIG_HEAD before");
        TempRepo repo;
        // All three commits rewrite the same line of f. Dropping "one" makes "two" fail to apply,
        // because its change expects the line to read "one".
        repo.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        const QString one = repo.commitFile(QStringLiteral("f"), "one\n", QStringLiteral("one"));
        repo.commitFile(QStringLiteral("f"), "two\n", QStringLiteral("two"));
        const QString head = repo.head();
        if (hadOrigHead)
            repo.git({QStringLiteral("update-ref"), QStringLiteral("ORIG_HEAD"), one});
        std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
        RepositoryLog log;
        try {
            // dropCommit(one) has to replay "two" on top of "base", which is where git stops.
            waitForTask(repository->rewrite().dropCommit(one));
            ADD_FAILURE() << "the drop went through";
        } catch (const GitRepositoryError& error) {
            EXPECT_EQ(error.kind(), GitRepositoryError::Kind::historyRewriteConflict);
            EXPECT_EQ(error.description(), QStringLiteral("Newer commits depend on these changes, so rewriting "
                                                          "history would conflict. Nothing was changed."));
        }
        // HEAD, the work tree and the state all show the rebase aborted back to where it began.
        EXPECT_EQ(repo.head(), head);
        EXPECT_EQ(repo.git(words("status --porcelain")), QByteArray());
        EXPECT_EQ(repository->repositoryState(), RepositoryState::normal);
        // gitUnchecked is used because rev-parse exits nonzero when ORIG_HEAD is missing. In that
        // case stdout is empty, matching the empty string expected.
        const QByteArray origHead = repo.gitUnchecked(words("rev-parse --verify --quiet ORIG_HEAD")).stdoutData;
        EXPECT_EQ(origHead.trimmed().toStdString(), hadOrigHead ? one.toStdString() : std::string());
        // No "Drop complete" line; the state line still reads normal → normal because the abort
        // happened before the state read.
        EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Dropping ") + one + QStringLiteral(" in ")
                                                + repository->displayName(),
                                            repository->displayName()
                                                + QStringLiteral(" state after drop: normal → normal")}));
    }
}

// Any other failure is git's own, and nothing is aborted.
TEST(GitRepositoryRewriting, OtherFailuresAreGits)
{
    RepositoryOnRecorder fixture;
    expectCalls(fixture, {isAncestor(shaB), parentProbe(shaB, shaA), mergeCount(shaA + QStringLiteral("..HEAD"), 0),
                          origHeadProbe});
    // The failing rebase is the reword's, on base shaA.
    fixture.runner->expect(QStringList{QStringLiteral("rebase"), QStringLiteral("-i"), shaA}, {}, 1,
                           QStringLiteral("error: cannot rebase: You have unstaged changes.\n"
                                          "error: Please commit or stash them.\n"));
    // The branch is still read after the failed rebase.
    fixture.expectCurrentBranchRead();
    try {
        waitForTask(fixture.repository->rewrite().rewordCommit(shaB, QStringLiteral("new")));
        ADD_FAILURE() << "the reword succeeded";
    } catch (const GitShellError& error) {
        // Each "error: " prefix is removed, the first letter capitalized, and the lines joined
        // with a newline.
        EXPECT_EQ(error.description(),
                  QStringLiteral("Cannot rebase: You have unstaged changes.\nPlease commit or stash them."));
    }
    fixture.runner->verify();
    // The scratch folder is removed even when git fails.
    EXPECT_TRUE(fixture.runner->directories.isEmpty()) << "the scratch folder is left";
}

TEST(GitRepositoryRewriting, RefusedBeforeGitRuns)
{
    using Kind = GitRepositoryError::Kind;
    // The first seven cases are refused without any git call. The rest are refused after the
    // probes listed in calls.
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(GitRepository&)> operation;
        QList<Call> calls;
        Kind kind;
    } cases[] = {
        {"a short hash", [](GitRepository& r) { return r.rewrite().dropCommit(QStringLiteral("abc1234")); }, {},
         Kind::commitNotFound},
        {"a revision", [](GitRepository& r) { return r.rewrite().rewordCommit(QStringLiteral("HEAD~1"), QStringLiteral("m")); },
         {}, Kind::commitNotFound},
        {"shell text as a hash",
         [](GitRepository& r) { return r.rewrite().squashCommits({shaA, QStringLiteral("$(touch x)") + QString(30, QLatin1Char('a'))}, {}); },
         {}, Kind::commitNotFound},
        {"a plan step", [](GitRepository& r) { return r.rewrite().rebaseInteractive(shaA, {{QStringLiteral("HEAD"), RebaseAction::pick, {}}}); },
         {}, Kind::commitNotFound},
        {"an option as base", [](GitRepository& r) { return r.rewrite().rebaseInteractive(QStringLiteral("--exec=x"), {}); }, {},
         Kind::commitNotFound},
        {"an empty new message", [](GitRepository& r) { return r.rewrite().rewordCommit(shaA, QStringLiteral(" \n ")); }, {},
         Kind::invalidCommitMessage},
        {"an empty squash message", [](GitRepository& r) { return r.rewrite().squashCommits({shaA, shaB}, QStringLiteral("\n")); },
         {}, Kind::invalidCommitMessage},
        {"a commit that is not on the branch", [](GitRepository& r) { return r.rewrite().rewordCommit(shaA, QStringLiteral("m")); },
         {isAncestor(shaA, 1)}, Kind::commitNotFound},
        {"squashing the first commit alone", [](GitRepository& r) { return r.rewrite().squashCommits({shaA}, std::nullopt); },
         {parentProbe(shaA, std::nullopt)}, Kind::commitNotFound},
        {"squashing a merge alone", [](GitRepository& r) { return r.rewrite().squashCommits({shaB}, std::nullopt); },
         {parentProbe(shaB, shaA), secondParentProbe(shaB, true)}, Kind::mergeCannotBeSquashed},
    };
    // A fresh fixture per case. After a refusal, no scratch file may have been written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepositoryOnRecorder fixture;
        expectCalls(fixture, c.calls);
        expectRepositoryError(*fixture.repository, c.operation, c.kind);
        fixture.runner->verify();
        EXPECT_TRUE(fixture.runner->files.isEmpty());
    }

    // The user's own rebase in progress is never aborted by a rewrite.
    RepositoryOnRecorder fixture;
    // An existing rebase-merge folder marks a rebase already in progress.
    fixture.runner->directories.insert(QStringLiteral("/r/.git/rebase-merge"));
    // dropCommit probes the parent and ancestry before it refuses; rebaseInteractive refuses with
    // no calls at all.
    expectCalls(fixture, {parentProbe(shaA, std::nullopt), isAncestor(shaA)});
    EXPECT_THROW(waitForTask(fixture.repository->rewrite().dropCommit(shaA)), GitRepositoryError);
    EXPECT_THROW(waitForTask(fixture.repository->rewrite().rebaseInteractive(shaA, {})), GitRepositoryError);
    fixture.runner->verify();
}

TEST(GitRepositoryRewriting, InteractiveRebaseCopiesThePlannedTodo)
{
    // Only the reword step carries a message, so exactly one message file is expected. The drop
    // still counts toward the "3 commits" in the log.
    const QList<RebaseStep> steps = {{shaA, RebaseAction::pick, std::nullopt},
                                     {shaB, RebaseAction::reword, QStringLiteral("Better words")},
                                     {shaC, RebaseAction::drop, std::nullopt}};
    const struct {
        const char* name;
        std::optional<QString> onto;
        QString base;
        QString logOnto;
    } cases[] = {
        {"onto a base", shaP, shaP, shaP},
        {"from the first commit", std::nullopt, QStringLiteral("--root"), QStringLiteral("the first commit")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepositoryOnRecorder fixture;
        fixture.runner->expect(QStringList{QStringLiteral("rebase"), QStringLiteral("-i"), c.base});
        fixture.expectCurrentBranchRead();
        RepositoryLog log;
        waitForTask(fixture.repository->rewrite().rebaseInteractive(c.onto, steps));
        fixture.runner->verify();

        const auto [messagePath, message] = scratchFile(*fixture.runner, QStringLiteral("msg-"));
        EXPECT_EQ(message, QByteArray("Better words"));
        const auto [todoPath, todo] = scratchFile(*fixture.runner, QStringLiteral("todo"));
        EXPECT_EQ(QFileInfo(todoPath).path(), QFileInfo(messagePath).path());
        EXPECT_EQ(QString::fromUtf8(todo), Script::todoText(steps, {{shaB, messagePath}}));
        EXPECT_EQ(environmentOf(*fixture.runner, QStringLiteral("rebase"), QStringLiteral("GIT_SEQUENCE_EDITOR")),
                  Script::editorCommand({Script::copyTodoScript(todoPath)}));
        EXPECT_EQ(environmentOf(*fixture.runner, QStringLiteral("rebase"), QStringLiteral("GIT_EDITOR")),
                  QStringLiteral("true"));
        EXPECT_TRUE(fixture.runner->directories.isEmpty()) << "the scratch folder is left";
        EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("Interactive rebase of 3 commits onto %1 in r").arg(c.logOnto),
                                            QStringLiteral("r state after rebase: normal → normal")}));
    }
}

// Real git: a plan whose second step no longer applies stops; the rebase
// stays in progress for the user, who can abort it.
TEST(GitRepositoryRewriting, InteractiveRebaseStopsForTheUser)
{
    TempRepo repo;
    const QString base = repo.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
    const QString first = repo.commitFile(QStringLiteral("f"), "one\n", QStringLiteral("one"));
    const QString second = repo.commitFile(QStringLiteral("f"), "two\n", QStringLiteral("two"));
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    // "two" before "one": "two" changes a line that reads "one" only after "one".
    const QList<RebaseStep> swapped = {{second, RebaseAction::pick, std::nullopt},
                                       {first, RebaseAction::reword, QStringLiteral("renamed")}};
    try {
        waitForTask(repository->rewrite().rebaseInteractive(base, swapped));
        ADD_FAILURE() << "the rebase went through";
    } catch (const GitRepositoryError& error) {
        EXPECT_EQ(error.kind(), GitRepositoryError::Kind::rebaseStopped);
        EXPECT_EQ(error.description(),
                  QStringLiteral("The rebase stopped on a conflict. Resolve it in Changes, then continue the rebase."));
    }
    // Unlike a history rewrite, a stopped interactive rebase is left in progress rather than
    // aborted.
    EXPECT_EQ(repository->repositoryState(), RepositoryState::rebaseInteractive);
    // The reworded message waits for the rebase to go on; it goes with the rebase.
    const QString scratch = scratchFolderOfStoppedRebase(repository->gitDirectory());
    ASSERT_FALSE(scratch.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(scratch)) << scratch.toStdString();
    // After the abort, HEAD is back on "two" and the scratch folder is removed along with the
    // rebase.
    waitForTask(repository->merge().abortRebase());
    EXPECT_EQ(repository->repositoryState(), RepositoryState::normal);
    EXPECT_EQ(repo.head(), second);
    EXPECT_FALSE(QFileInfo::exists(scratch));
}
