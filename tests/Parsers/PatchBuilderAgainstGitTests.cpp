// Diffs that real git printed, parsed and written back by PatchBuilder, go
// through git apply: whole files of every kind byte for byte, single hunks,
// and chosen lines staged, unstaged and discarded. Every repository has a
// text conversion set for all its files, which the diffs read must not use.

#include "Parsers/DiffParser.h"
#include "Parsers/PatchBuilder.h"
#include "support/TempRepo.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace pallix {
namespace {

using Direction = PatchBuilder::Direction;
using test::TempRepo;

// A repository whose files would all be shown through a text conversion,
// were the diffs read not pinned to the files' own bytes.
void convertTextForDisplay(TempRepo& repo)
{
    repo.appendGlobalConfig("[diff \"shout\"]\n\ttextconv = sed s/^/converted:/\n");
    repo.writeFile(QStringLiteral(".git/info/attributes"), "* diff=shout\n");
    repo.writeFile(QStringLiteral("other.txt"), "not part of any change\n");
}

// git apply with `arguments` taking `patch`, first with --check: "" when git
// took it, else its complaint and the patch.
std::string apply(const TempRepo& repo, const QByteArray& patch, const QStringList& arguments)
{
    QStringList checkOnly = arguments;
    checkOnly.insert(1, QStringLiteral("--check"));
    for (const QStringList& run : {checkOnly, arguments}) {
        const ProcessRunner::Output output = repo.gitUnchecked(run, patch);
        if (output.status != 0)
            return run.join(QLatin1Char(' ')).toStdString() + ": " + output.stderrData.toStdString() + "\n"
                   + patch.toStdString();
    }
    return {};
}

std::optional<QByteArray> indexContent(const TempRepo& repo, const QString& path)
{
    const ProcessRunner::Output output = repo.gitUnchecked({QStringLiteral("show"), QLatin1Char(':') + path});
    return output.status == 0 ? std::optional(output.stdoutData) : std::nullopt;
}

// A file's bytes for comparing, readable when the comparison fails.
std::string shown(const std::optional<QByteArray>& content)
{
    return content ? content->toStdString() : std::string("(no file)");
}

std::optional<QByteArray> diskContent(const TempRepo& repo, const QString& path)
{
    QFile file(repo.filePath(path));
    return file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
}

QByteArray numberedLines(int first, int last)
{
    QByteArray lines;
    for (int i = first; i <= last; ++i)
        lines += "line " + QByteArray::number(i) + '\n';
    return lines;
}

// ---------------------------------------------------------------------------
// Whole files and single hunks.

struct FileChange {
    const char* name;
    QString path;
    std::optional<QByteArray> before;  // none: the change creates the file
    std::optional<QByteArray> after;   // none: the change deletes it
    QString renamedFrom = {};
    bool executable = false;
};

void PrintTo(const FileChange& c, std::ostream* out)
{
    *out << c.name;
}

const FileChange fileChanges[] = {
    {"crlf", QStringLiteral("dos.txt"), "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\nd\r\n"},
    {"latin1", QStringLiteral("latin1.txt"), "caf\xe9\nna\xefve\n", "caf\xe9 cr\xe8me\nna\xefve\n"},
    {"noNewlineBefore", QStringLiteral("f.txt"), "one\ntwo", "one\ntwo\nthree\n"},
    {"noNewlineAfter", QStringLiteral("f.txt"), "one\ntwo\n", "one\nTWO"},
    {"noNewlineEitherSide", QStringLiteral("f.txt"), "a\nb", "a\nB"},
    {"twoHunksLastWithoutNewline", QStringLiteral("f.txt"), numberedLines(1, 20).chopped(1),
     numberedLines(1, 20).replace("line 2\n", "line two\n").replace("line 20\n", "line twenty")},
    {"binary", QStringLiteral("image.bin"), QByteArray("\x89PNG\0\x01\x02", 7), QByteArray("\x89PNG\0\x03\x04\x05", 8)},
    {"newBinary", QStringLiteral("new.bin"), std::nullopt, QByteArray("\0\xff", 2)},
    {"newFile", QStringLiteral("dir/new file.txt"), std::nullopt, "fresh\nlines\n"},
    {"newFileWithoutNewline", QStringLiteral("new.txt"), std::nullopt, "x"},
    {"newEmptyFile", QStringLiteral("empty.txt"), std::nullopt, ""},
    {"deletedFileWithoutNewline", QStringLiteral("gone.txt"), "gone\nnow", std::nullopt},
    {"renamedAndEdited", QStringLiteral("after.txt"), numberedLines(1, 10),
     numberedLines(1, 10).replace("line 5\n", "line five\n"), QStringLiteral("before.txt")},
    {"modeAndContent", QStringLiteral("run.sh"), "#!/bin/sh\n", "#!/bin/sh\necho\n", {}, true},
};

class FileChanges : public testing::TestWithParam<FileChange> {};

// The staged side of the change as the patch vectors print it; written back,
// the same bytes. Applied to the index as it was, it recreates the change,
// mode included; reversed, it takes it back out. Hunk by hunk it recreates
// the content.
TEST_P(FileChanges, WrittenBackPatchesApply)
{
    const FileChange& c = GetParam();
    TempRepo repo;
    convertTextForDisplay(repo);
    const QString oldPath = c.renamedFrom.isEmpty() ? c.path : c.renamedFrom;
    if (c.before)
        repo.writeFile(oldPath, *c.before);
    repo.commit(QStringLiteral("base"));
    if (!c.after || oldPath != c.path)
        QFile::remove(repo.filePath(oldPath));
    if (c.after)
        repo.writeFile(c.path, *c.after);
    if (c.executable)
        QFile(repo.filePath(c.path)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    repo.git({QStringLiteral("add"), QStringLiteral("-A")});
    const QStringList paths = oldPath == c.path ? QStringList{c.path} : QStringList{oldPath, c.path};

    const QByteArray printed = repo.git(DiffParser::patchArguments(paths, true));
    const QList<FileDiff> files = DiffParser::parseFileDiffs(printed);
    ASSERT_EQ(files.size(), 1) << printed.toStdString();
    ASSERT_TRUE(files[0].diff);
    const DiffResult& diff = *files[0].diff;
    const std::optional<QByteArray> patch = PatchBuilder::filePatch(diff);
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->toStdString(), printed.toStdString());

    const auto indexMatchesWorkTree = [&] {
        return repo.gitUnchecked(QStringList{QStringLiteral("diff"), QStringLiteral("--quiet"), QStringLiteral("--")}
                                 + paths)
                   .status
               == 0;
    };
    const auto indexMatchesHead = [&] {
        return repo.gitUnchecked({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--quiet")})
                   .status
               == 0;
    };

    EXPECT_EQ(apply(repo, *patch, PatchBuilder::applyArguments(true, Direction::reverse)), "");
    EXPECT_TRUE(indexMatchesHead());
    EXPECT_EQ(apply(repo, *patch, PatchBuilder::applyArguments(true, Direction::forward)), "");
    EXPECT_TRUE(indexMatchesWorkTree());
    EXPECT_EQ(shown(indexContent(repo, c.path)), shown(c.after));

    if (diff.hunks.isEmpty())
        return;
    repo.git({QStringLiteral("reset"), QStringLiteral("--quiet")});
    for (qsizetype hunk = 0; hunk < diff.hunks.size(); ++hunk) {
        const std::optional<QByteArray> hunkPatch = PatchBuilder::hunkPatch(diff, hunk);
        ASSERT_TRUE(hunkPatch);
        EXPECT_EQ(apply(repo, *hunkPatch, PatchBuilder::applyArguments(true, Direction::forward)), "");
    }
    EXPECT_EQ(shown(indexContent(repo, c.path)), shown(c.after));
    if (oldPath != c.path) {
        EXPECT_EQ(shown(indexContent(repo, oldPath)), shown(std::nullopt));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileChanges, testing::ValuesIn(fileChanges),
                         [](const testing::TestParamInfo<FileChange>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Chosen lines.

enum class LineAction {
    stage,    // from the unstaged diff, to the index
    unstage,  // from the staged diff, out of the index
    discard,  // from the unstaged diff, out of the work tree
};

struct LineSelection {
    const char* name;
    const char* before;  // nullptr: the file is new
    const char* after;   // nullptr: the file is deleted
    std::initializer_list<const char*> chosen;  // lines of the one hunk, by marker and bytes
    LineAction action;
    const char* expected;  // the index after stage and unstage, the file on disk after discard
};

void PrintTo(const LineSelection& c, std::ostream* out)
{
    *out << c.name;
}

const LineSelection lineSelections[] = {
    {"stageAdditionBesideDeletion", "a\nb\nd\n", "a\nB\nC\nd\n", {"+C"}, LineAction::stage, "a\nb\nC\nd\n"},
    {"stageDeletionOnly", "a\nb\nd\n", "a\nB\nC\nd\n", {"-b"}, LineAction::stage, "a\nd\n"},
    {"unstageOneAddition", "a\nb\nd\n", "a\nB\nC\nd\n", {"+B"}, LineAction::unstage, "a\nC\nd\n"},
    {"discardDeletion", "a\nb\nd\n", "a\nB\nC\nd\n", {"-b"}, LineAction::discard, "a\nb\nB\nC\nd\n"},
    {"discardAddition", "a\nb\nd\n", "a\nB\nC\nd\n", {"+C"}, LineAction::discard, "a\nB\nd\n"},
    {"stageAdditionAfterLastLineWithoutNewline", "a\nb", "a\nb\nc\n", {"+c"}, LineAction::stage, "a\nb\nc\n"},
    {"unstageLastLineWithoutNewline", "a\n", "a\nb\nc", {"+c"}, LineAction::unstage, "a\nb\n"},
    {"unstageLineBeforeLastLineWithoutNewline", "a\n", "a\nb\nc", {"+b"}, LineAction::unstage, "a\nc"},
    {"discardDeletionBeforeLastLineWithoutNewline", "a\nb\nc\n", "a\nB", {"-c"}, LineAction::discard, "a\nc\nB"},
    {"crlf", "a\r\nb\r\n", "a\r\nB\r\nC\r\n", {"+C\r"}, LineAction::stage, "a\r\nb\r\nC\r\n"},
    {"latin1", "caf\xe9\n", "caf\xe9\ncr\xe8me\nbr\xfbl\xe9" "e\n", {"+cr\xe8me"}, LineAction::stage,
     "caf\xe9\ncr\xe8me\n"},
    {"stagePartOfUntrackedFile", nullptr, "one\ntwo\nthree\n", {"+two"}, LineAction::stage, "two\n"},
    {"unstagePartOfAddedFile", nullptr, "one\ntwo\nthree\n", {"+two"}, LineAction::unstage, "one\nthree\n"},
    {"stagePartOfDeletedFile", "x\ny\nz\n", nullptr, {"-y"}, LineAction::stage, "x\nz\n"},
    {"discardPartOfDeletion", "x\ny\nz\n", nullptr, {"-y"}, LineAction::discard, "y\n"},
};

class LineSelections : public testing::TestWithParam<LineSelection> {};

// The working copy's diff as the screens read it; the chosen lines' patch
// applied as the action applies it leaves exactly the expected bytes.
TEST_P(LineSelections, ApplyToTheirTarget)
{
    const LineSelection& c = GetParam();
    const QString path = QStringLiteral("f.txt");
    TempRepo repo;
    convertTextForDisplay(repo);
    if (c.before)
        repo.writeFile(path, c.before);
    repo.commit(QStringLiteral("base"));
    if (c.after)
        repo.writeFile(path, c.after);
    else
        QFile::remove(repo.filePath(path));
    const bool staged = c.action == LineAction::unstage;
    if (staged)
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});

    const bool untracked = !c.before && !staged;
    const QStringList arguments = DiffParser::workingCopyArguments(path, staged, false, untracked);
    const QByteArray printed = untracked ? repo.gitUnchecked(arguments).stdoutData : repo.git(arguments);
    const std::optional<DiffResult> diff = DiffParser::parseFile(printed);
    ASSERT_TRUE(diff && diff->hunks.size() == 1) << printed.toStdString();
    QSet<QString> ids;
    for (const DiffLine& line : diff->hunks[0].lines) {
        const char marker = line.type == DiffLineType::addition ? '+' : line.type == DiffLineType::deletion ? '-' : ' ';
        for (const char* chosen : c.chosen) {
            if (QByteArray(1, marker).append(line.raw) == QByteArray(chosen))
                ids.insert(line.id());
        }
    }
    ASSERT_EQ(ids.size(), qsizetype(c.chosen.size())) << printed.toStdString();

    const Direction direction = c.action == LineAction::stage ? Direction::forward : Direction::reverse;
    const std::optional<QByteArray> patch = PatchBuilder::linesPatch(*diff, 0, ids, direction);
    ASSERT_TRUE(patch);
    const bool toIndex = c.action != LineAction::discard;
    EXPECT_EQ(apply(repo, *patch, PatchBuilder::applyArguments(toIndex, direction)), "");
    const std::optional<QByteArray> result = toIndex ? indexContent(repo, path) : diskContent(repo, path);
    EXPECT_EQ(shown(result), shown(QByteArray(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineSelections, testing::ValuesIn(lineSelections),
                         [](const testing::TestParamInfo<LineSelection>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallix
