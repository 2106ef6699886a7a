// Staging, unstaging and discarding hunks and chosen lines through the
// working-copy model on real files: the index and the work tree end exactly
// as applying the chosen lines one by one would leave them, and nothing else
// moves.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "Settings/Defaults.h"
#include "Workspace/WorkingCopyViewModel.h"
#include "support/TempRepo.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// Twenty numbered lines; the work tree changes two of them far apart (two
// hunks): line 3 becomes "three" and a line is added after it, line 17 is
// deleted.
QByteArray base()
{
    QByteArray text;
    // Numbers run from 1 to 20, and every line ends in a newline, including the last one, which
    // lets linesOf and joined round-trip the text.
    for (int i = 1; i <= 20; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    return text;
}

// Loops over the same twenty numbers: number 3 gives two lines instead of one and number 17 gives
// none, so the result again has twenty lines, 18 kept plus 2 new.
QByteArray changed()
{
    QByteArray text;
    for (int i = 1; i <= 20; ++i) {
        if (i == 3)
            text += "three\nadded after three\n";
        else if (i != 17)
            text += "line " + QByteArray::number(i) + "\n";
    }
    return text;
}

// Splitting on '\n' leaves an empty element after a final newline, and that element is dropped:
// "a\nb\n" gives ["a", "b"], empty text gives an empty list, and text without a final newline
// keeps its last line.
QList<QByteArray> linesOf(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Puts a newline after every line, undoing linesOf for newline-terminated text; an empty list
// gives empty bytes.
QByteArray joined(const QList<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + '\n';
    return text;
}

// What applying the chosen lines of `hunk` one by one does to `target`:
// going forward (staging) a chosen addition goes in and a chosen deletion
// goes out; in reverse (unstaging, discarding) the other way round. Lines not
// chosen stay as the target has them.
QByteArray applySelection(const QByteArray& target, const HunkData& hunk, const QSet<QString>& chosen, bool forward)
{
    const QList<QByteArray> lines = linesOf(target);
    // The target is the side the diff was taken against. When staging, the index is the old side
    // of the unstaged diff. When unstaging (staged diff) or discarding (unstaged diff), the index
    // or work tree is the new side. For hunk 0 staged, oldStart 1 and oldCount 6 give start 0 and
    // a span of six lines.
    const int start = (forward ? hunk.oldStart : hunk.newStart) - 1;
    const int count = forward ? hunk.oldCount : hunk.newCount;
    // Everything before the hunk is copied untouched.
    QList<QByteArray> result = lines.mid(0, start);
    for (const DiffLine& line : hunk.lines) {
        const bool isChosen = chosen.contains(line.id());
        const QByteArray bytes = line.raw;
        if (line.type == DiffLineType::context)
            result.append(bytes);
        else if (line.type == (forward ? DiffLineType::addition : DiffLineType::deletion))
            (isChosen ? result.append(bytes) : void());
        else
            (isChosen ? void() : result.append(bytes));
    }
    result += lines.mid(start + count);
    return joined(result);
}

// Selects which operation a case runs; unstage also changes the setup, which stages the whole
// change first.
enum class Kind { stage, unstage, discard };

struct LineCase {
    // Shown in failure output and used as the generated test name.
    const char* name;
    Kind kind;
    // Index into the diff's two hunks, 0 or 1.
    int hunk;
    QList<int> lines;  // indexes into the hunk's lines; empty: the whole hunk
    bool asLines = true;  // a line action (false: the whole-hunk action)
};

// GoogleTest calls this to print a parameter, so a failing case shows its name instead of its raw
// bytes.
void PrintTo(const LineCase& lineCase, std::ostream* out)
{
    *out << lineCase.name;
}

// Each case gets a repository whose f.txt moves from base() to changed(), with a model refreshed
// over it.
class ChosenLines : public ::testing::TestWithParam<LineCase> {
protected:
    TempRepo repo;
    std::shared_ptr<GitRepository> repository;
    std::unique_ptr<WorkingCopyViewModel> model;
    // The model is handed this object's address in SetUp and keeps its settings there.
    InMemoryDefaults defaults;

    void SetUp() override
    {
        repo.commitFile(QStringLiteral("f.txt"), base(), QStringLiteral("base"));
        repo.writeFile(QStringLiteral("f.txt"), changed());
        // For unstaging, the change is staged so it shows as two hunks on the staged side; the
        // work tree then equals the index.
        if (GetParam().kind == Kind::unstage)
            repo.git({QStringLiteral("add"), QStringLiteral("f.txt")});
        repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
        model = std::make_unique<WorkingCopyViewModel>(repository);
        // With the warning off, discard actions run at once; otherwise they wait for a
        // confirmation, as the HunkDiscard test shows.
        defaults.setValue(Defaults::moduleKey(QStringLiteral("warnOnHunkDiscard")), false);
        model->setDefaults(&defaults);
        // The status entries that the test selects from come from this refresh, so it must finish
        // first.
        waitForTask(model->refresh());
    }

    // `git show :f.txt` prints the stage-0 blob of f.txt, which is the index content byte for
    // byte.
    QByteArray indexContent() const { return repo.git({QStringLiteral("show"), QStringLiteral(":f.txt")}); }
    QByteArray workTreeContent() const
    {
        QFile file(repo.filePath(QStringLiteral("f.txt")));
        // A missing or unreadable file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_P(ChosenLines, EndAsALineByLineApplicationWould)
{
    const LineCase& c = GetParam();
    // For unstaging, only the staged side holds the change after the setup's git add; staging and
    // discarding work on the unstaged diff.
    const DiffSide side = c.kind == Kind::unstage ? DiffSide::staged : DiffSide::unstaged;
    waitForTask(model->select(model->statusEntries().first(), side));
    ASSERT_TRUE(model->currentDiff());
    // Two hunks confirms the diff has the shape the case table expects before hunk indexes are
    // used.
    ASSERT_EQ(model->currentDiff()->hunks.size(), 2);
    // Taken as a copy, because the action rewrites currentDiff while the expectation still needs
    // the hunk as it was shown.
    const HunkData hunk = model->currentDiff()->hunks[c.hunk];

    QList<DiffLine> lines;
    QSet<QString> chosen;
    for (const int index : c.lines) {
        lines.append(hunk.lines[index]);
        chosen.insert(hunk.lines[index].id());
    }
    // With no indexes, the expectation takes every change of the hunk, while the action still gets
    // an empty list. That means either a whole-hunk action or a line action with nothing chosen,
    // which the stageNoneMeansEveryChange case expects to act on every change.
    if (lines.isEmpty()) {
        for (const DiffLine& line : hunk.lines) {
            if (line.type != DiffLineType::context)
                chosen.insert(line.id());
        }
    }
    // Taken after the selection and before the action, so each side can be compared against itself
    // afterwards.
    const QByteArray indexBefore = indexContent();
    const QByteArray workTreeBefore = workTreeContent();

    // The initial value only satisfies initialisation; the switch sets the action for every Kind.
    HunkAction action = HunkAction::stageLines;
    switch (c.kind) {
    case Kind::stage: action = c.asLines ? HunkAction::stageLines : HunkAction::stageHunk; break;
    case Kind::unstage: action = c.asLines ? HunkAction::unstageLines : HunkAction::unstageHunk; break;
    case Kind::discard: action = c.asLines ? HunkAction::discardLines : HunkAction::discardHunk; break;
    }
    waitForTask(model->performHunkAction(action, hunk, lines));
    // Any error ends the case with its message before the contents are compared.
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();

    // Each kind checks that the side it should change matches the line-by-line expectation and
    // that the other side did not move.
    switch (c.kind) {
    case Kind::stage:
        EXPECT_EQ(indexContent(), applySelection(indexBefore, hunk, chosen, true));
        EXPECT_EQ(workTreeContent(), workTreeBefore);
        break;
    case Kind::unstage:
        EXPECT_EQ(indexContent(), applySelection(indexBefore, hunk, chosen, false));
        EXPECT_EQ(workTreeContent(), workTreeBefore);
        break;
    case Kind::discard:
        EXPECT_EQ(workTreeContent(), applySelection(workTreeBefore, hunk, chosen, false));
        EXPECT_EQ(indexContent(), indexBefore);
        break;
    }
}

// Hunk 0: " line 1", " line 2", "-line 3", "+three", "+added after three",
// " line 4", " line 5", " line 6". Hunk 1: three context lines, "-line 17",
// three context lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenLines,
    ::testing::Values(LineCase{"stageWholeHunk", Kind::stage, 0, {}, false},
                      LineCase{"stageAdditionOnly", Kind::stage, 0, {3}},
                      LineCase{"stageDeletionOnly", Kind::stage, 0, {2}},
                      LineCase{"stageMixed", Kind::stage, 0, {2, 4}},
                      LineCase{"stageNoneMeansEveryChange", Kind::stage, 0, {}},
                      LineCase{"stageLastAddition", Kind::stage, 0, {4}},
                      LineCase{"stageTheOtherHunk", Kind::stage, 1, {3}},
                      LineCase{"unstageWholeHunk", Kind::unstage, 0, {}, false},
                      LineCase{"unstageAdditionOnly", Kind::unstage, 0, {4}},
                      LineCase{"unstageDeletionOnly", Kind::unstage, 0, {2}},
                      LineCase{"unstageSecondHunk", Kind::unstage, 1, {3}},
                      LineCase{"discardWholeHunk", Kind::discard, 0, {}, false},
                      LineCase{"discardOneAddition", Kind::discard, 0, {3}},
                      LineCase{"discardDeletionOnly", Kind::discard, 0, {2}},
                      LineCase{"discardSecondHunk", Kind::discard, 1, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of one kind, changed in the work tree; staging its whole hunk makes
// the index hold the work tree's bytes, and discarding it puts the committed
// bytes back.
struct FileKind {
    const char* name;
    // One of these paths holds a tab and double quotes, which git writes in quoted form in diff
    // headers.
    const char* path;
    QByteArray before;  // empty: a new file
    QByteArray after;   // empty: deleted
};

void PrintTo(const FileKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class FileKinds : public ::testing::TestWithParam<FileKind> {};

TEST_P(FileKinds, StageAndDiscardAWholeHunkByteForByte)
{
    const FileKind& kind = GetParam();
    const QString path = QString::fromUtf8(kind.path);
    // Each action runs on its own repository, made inside the loop, so staging never affects the
    // discard run. stageLines with no lines acts on every change of the hunk.
    for (const HunkAction action : {HunkAction::stageLines, HunkAction::discardHunk}) {
        SCOPED_TRACE(action == HunkAction::stageLines ? "stage" : "discard");
        TempRepo repo;
        // Another file is committed first, so the repository has a HEAD even when the file under
        // test is never committed.
        repo.commitFile(QStringLiteral("other.txt"), "other\n", QStringLiteral("base"));
        // An empty before means the file is left uncommitted.
        if (!kind.before.isEmpty())
            repo.commitFile(path, kind.before, QStringLiteral("file"));
        // An empty after means the file is deleted from the work tree.
        if (kind.after.isEmpty())
            QFile::remove(repo.filePath(path));
        else
            repo.writeFile(path, kind.after);
        // Added with intent: a new file git knows of but has not staged.
        if (kind.before.isEmpty() && path == QLatin1String("new.txt"))
            repo.git({QStringLiteral("add"), QStringLiteral("-N"), QStringLiteral("--"), path});

        std::shared_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
        WorkingCopyViewModel model(repository);
        InMemoryDefaults defaults;
        defaults.setValue(Defaults::moduleKey(QStringLiteral("warnOnHunkDiscard")), false);
        model.setDefaults(&defaults);
        waitForTask(model.refresh());
        ASSERT_FALSE(model.unstagedFiles().isEmpty());
        // other.txt is unchanged, so the first unstaged file is the one under test.
        waitForTask(model.select(model.unstagedFiles().first(), DiffSide::unstaged));
        ASSERT_TRUE(model.currentDiff());
        ASSERT_FALSE(model.currentDiff()->hunks.isEmpty());
        waitForTask(model.performHunkAction(action, model.currentDiff()->hunks.first(), {}));
        ASSERT_FALSE(model.errorMessage()) << model.errorMessage()->toStdString();

        // Run unchecked because the path can be absent from the index. After the deletion of
        // gone.txt is staged, git show fails, its stdout is empty, and that matches the empty
        // after.
        const ProcessRunner::Output index =
            repo.gitUnchecked({QStringLiteral("show"), QStringLiteral(":") + path});
        QFile file(repo.filePath(path));
        // A missing file reads as empty, so discarding a new file must leave it absent or empty to
        // match its empty before.
        const QByteArray workTree = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (action == HunkAction::stageLines)
            EXPECT_EQ(index.stdoutData, kind.after) << "the index holds the work tree's bytes";
        else
            EXPECT_EQ(workTree, kind.before) << "the work tree holds the committed bytes";
    }
}

// Covers line endings, a missing final newline, bytes above plain ASCII, a name with special
// characters, and new, untracked and deleted files; each is compared byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileKinds,
    ::testing::Values(FileKind{"crlf", "crlf.txt", "one\r\ntwo\r\n", "one\r\nTWO\r\nthree\r\n"},
                      FileKind{"noFinalNewline", "end.txt", "one\ntwo", "one\ntwo\nthree"},
                      FileKind{"latin1", "latin.txt", "caf\xe9\n", "caf\xe9 cr\xe8me\n"},
                      FileKind{"tabAndQuoteInName", "a\tb \"q\".txt", "x\n", "y\n"},
                      FileKind{"newFile", "new.txt", "", "fresh\nlines\n"},
                      FileKind{"untrackedFile", "untracked.txt", "", "never added\n"},
                      FileKind{"deletedFile", "gone.txt", "old\nlines\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// No setting is written first, so the discard warning is on here.
TEST(HunkDiscard, AsksUntilToldNotToAndThenRunsAtOnce)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("f.txt"), base(), QStringLiteral("base"));
    repo.writeFile(QStringLiteral("f.txt"), changed());
    std::shared_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    WorkingCopyViewModel model(repository);
    InMemoryDefaults defaults;
    model.setDefaults(&defaults);
    waitForTask(model.refresh());
    waitForTask(model.select(model.statusEntries().first()));
    // Reads the diff on each call, because every completed discard reloads it.
    const auto hunk = [&model](int index) { return model.currentDiff()->hunks[index]; };

    // Only a pending request comes back; the diff --stat check shows the work tree was not
    // touched.
    waitForTask(model.performHunkAction(HunkAction::discardHunk, hunk(0), {}));
    ASSERT_TRUE(model.pendingHunkDiscard());
    EXPECT_EQ(model.pendingHunkDiscard()->title(), QStringLiteral("Discard this hunk?"));
    EXPECT_EQ(repo.git({QStringLiteral("diff"), QStringLiteral("--stat")}).isEmpty(), false);
    // Cancelling drops the request without running it.
    model.cancelHunkDiscard();
    EXPECT_FALSE(model.pendingHunkDiscard());

    waitForTask(model.performHunkAction(HunkAction::discardLines, hunk(0), {hunk(0).lines[3]}));
    ASSERT_TRUE(model.pendingHunkDiscard());
    EXPECT_EQ(model.pendingHunkDiscard()->title(), QStringLiteral("Discard the selected lines?"));
    // Confirming with true runs the pending discard and turns the warning setting off in the
    // defaults.
    waitForTask(model.confirmHunkDiscard(true));
    EXPECT_EQ(defaults.value(Defaults::moduleKey(QStringLiteral("warnOnHunkDiscard"))), QVariant(false));

    waitForTask(model.performHunkAction(HunkAction::discardHunk, hunk(0), {}));
    EXPECT_FALSE(model.pendingHunkDiscard()) << "ran at once";
    EXPECT_EQ(model.currentDiff()->hunks.size(), 1);
}

TEST(HunkDiscard, ALineActionOnADiffThatChangedFailsAndLosesNothing)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("f.txt"), base(), QStringLiteral("base"));
    repo.writeFile(QStringLiteral("f.txt"), changed());
    std::shared_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    WorkingCopyViewModel model(repository);
    waitForTask(model.refresh());
    waitForTask(model.select(model.statusEntries().first()));
    // The hunk as displayed, kept while the index changes underneath it.
    const HunkData shown = model.currentDiff()->hunks[0];

    // Meanwhile another program stages a different line 3.
    QByteArray staged = base();
    staged.replace("line 3\n", "line 3, staged elsewhere\n");
    repo.writeFile(QStringLiteral("f.txt"), staged);
    repo.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    repo.writeFile(QStringLiteral("f.txt"), changed());

    waitForTask(model.performHunkAction(HunkAction::stageLines, shown, {shown.lines[2], shown.lines[3]}));
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Failed to apply patch: ")))
        << model.errorMessage()->toStdString();
    EXPECT_EQ(repo.git({QStringLiteral("show"), QStringLiteral(":f.txt")}), staged);
    QFile file(repo.filePath(QStringLiteral("f.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), changed());
}

TEST(SavePatch, NamesTheFileAndRefusesAnEmptyPatch)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("dir/f.txt"), "a\n", QStringLiteral("base"));
    std::shared_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    WorkingCopyViewModel model(repository);
    // With one file, the patch is named after the file name without its directory; with several
    // files, it uses the branch name with '/' turned into '-'; with no branch, it is
    // changes.patch.
    EXPECT_EQ(model.suggestedPatchName({QStringLiteral("dir/f.txt")}, QStringLiteral("main")), QStringLiteral("f.txt.patch"));
    EXPECT_EQ(model.suggestedPatchName({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("feature/x")),
              QStringLiteral("feature-x.patch"));
    EXPECT_EQ(model.suggestedPatchName({QStringLiteral("a"), QStringLiteral("b")}, std::nullopt),
              QStringLiteral("changes.patch"));

    const QString target = repo.filePath(QStringLiteral("out.patch"));
    // With no change to dir/f.txt, saving returns false, sets the message and writes no file.
    EXPECT_FALSE(waitForTask(model.savePatch({QStringLiteral("dir/f.txt")}, DiffSide::unstaged, target)));
    EXPECT_EQ(model.errorMessage(),
              std::optional<QString>(QStringLiteral("The selected files have no textual changes to put in a patch.")));
    EXPECT_FALSE(QFile::exists(target));

    repo.writeFile(QStringLiteral("dir/f.txt"), "b\n");
    EXPECT_TRUE(waitForTask(model.savePatch({QStringLiteral("dir/f.txt")}, DiffSide::unstaged, target)));
    // Restoring the file and applying the saved patch with git shows that git accepts the patch,
    // with the right path, and that it recreates the change.
    repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("dir/f.txt")});
    repo.git({QStringLiteral("apply"), target});
    QFile applied(repo.filePath(QStringLiteral("dir/f.txt")));
    ASSERT_TRUE(applied.open(QIODevice::ReadOnly));
    EXPECT_EQ(applied.readAll(), "b\n");
}

}  // namespace

namespace {

TEST(PatchApply, ChecksFirstAppliesOnlyWhatAppliesAndSaysWhyNot)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("f.txt"), "a\n", QStringLiteral("base"));
    repo.writeFile(QStringLiteral("f.txt"), "b\n");
    // The patch is git's own diff of "a" to "b"; the file is then restored so the patch applies to
    // it.
    const QByteArray patch = repo.git({QStringLiteral("diff")});
    repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("f.txt")});
    repo.writeFile(QStringLiteral("good.patch"), patch);
    QByteArray broken = patch;
    // The broken copy deletes a line the file does not have, so checking it fails.
    broken.replace("-a\n", "-not there\n");
    repo.writeFile(QStringLiteral("bad.patch"), broken);

    std::shared_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    WorkingCopyViewModel model(repository);
    QList<std::pair<PallixKitAction, bool>> reported;
    // Records each action the model reports, together with its result.
    model.onAction = [&reported](PallixKitAction action, bool ok) { reported.append({action, ok}); };
    model.startChoosingPatch();
    EXPECT_TRUE(model.isChoosingPatch());

    // Choosing a file ends choosing and runs the check. The failure text gives its own reason, not
    // the generic apply prefix used for hunk actions.
    waitForTask(model.choosePatchFile(repo.filePath(QStringLiteral("bad.patch"))));
    EXPECT_FALSE(model.isChoosingPatch());
    ASSERT_TRUE(model.patchApply());
    EXPECT_EQ(model.patchApply()->check, PatchApplyRequest::Check::fails);
    EXPECT_FALSE(model.patchApply()->failure.isEmpty());
    EXPECT_FALSE(model.patchApply()->failure.startsWith(QStringLiteral("Failed to apply patch")));
    // A chosen patch whose check failed is not run, so nothing is reported.
    waitForTask(model.applyChosenPatch());
    EXPECT_TRUE(reported.isEmpty()) << "a patch that does not apply is not tried";

    waitForTask(model.choosePatchFile(repo.filePath(QStringLiteral("good.patch"))));
    EXPECT_EQ(model.patchApply()->check, PatchApplyRequest::Check::applies);
    // Switching the target to the index reruns the check; the patch still applies, since the index
    // matches HEAD.
    waitForTask(model.setPatchTargetIsIndex(true));
    EXPECT_EQ(model.patchApply()->check, PatchApplyRequest::Check::applies);
    // Applying clears the request and reports one success, after which the index holds "b".
    waitForTask(model.applyChosenPatch());
    EXPECT_FALSE(model.patchApply());
    EXPECT_EQ(reported, (QList<std::pair<PallixKitAction, bool>>{{PallixKitAction::applyPatch, true}}));
    EXPECT_EQ(repo.git({QStringLiteral("show"), QStringLiteral(":f.txt")}), QByteArray("b\n"));
}

}  // namespace
