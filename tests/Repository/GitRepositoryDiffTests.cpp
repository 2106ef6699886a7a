// The diff operations of the facade against real git: every kind of file
// change, the working copy's sides, merges, stashes, patches, statistics and
// stored versions; hunks written back must apply where they came from.
#include "Core/WaitFor.h"
#include "Git/GitRepositoryError.h"
#include "Repository/GitRepository.h"
#include "support/CommandWords.h"
#include "support/DiffChecks.h"
#include "support/RepositoryOnRecorder.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

using namespace pallix;
using pallix::test::RepositoryOnRecorder;
using pallix::test::words;
using pallix::test::TempRepo;

namespace {

std::unique_ptr<GitRepository> openRepository(const TempRepo& repo)
{
    // Blocks until the asynchronous open finishes, passing the temporary repository's own runner
    // so every git call goes to that directory. Each test that changes git's configuration opens a
    // new facade after the change.
    return waitForTask(GitRepository::open(repo.path(), repo.runner()));
}

// Numbers from 1 to `count`, one per line, each ending in a newline; numberedLines(2, "a") gives
// "a 1\na 2\n" and a count of 0 gives an empty array. Identical prefixes keep files similar enough
// for git to pair them as renames or copies.
QByteArray numberedLines(int count, const char* text)
{
    QByteArray lines;
    for (int i = 1; i <= count; ++i)
        lines += QByteArray(text) + ' ' + QByteArray::number(i) + '\n';
    return lines;
}

// Sixty lines in five functions; `changed` lines get a new text.
QByteArray cSource(std::initializer_list<int> changed = {})
{
    QByteArray text;
    for (int line = 1; line <= 60; ++line) {
        if (line % 12 == 1)
            text += "int function_" + QByteArray::number(line / 12) + "(void)\n";
        else if (std::find(changed.begin(), changed.end(), line) != changed.end())
            text += "    changed_statement(" + QByteArray::number(line) + ");\n";
        else
            text += "    statement(" + QByteArray::number(line) + ");\n";
    }
    return text;
}

// Each name makes git quote it for a different reason: a tab, a non-ASCII letter, a double quote,
// a backslash. "trail " ends in a space and "x b/y" puts a file in a directory whose name has a
// space; both get a tab after the name in "---" and "+++" lines.
const QStringList quotedNames{QStringLiteral("tab\there.txt"), QStringLiteral("\u00e9.txt"),
                              QStringLiteral("quote\"d.txt"), QStringLiteral("back\\slash.txt"),
                              QStringLiteral("trail "), QStringLiteral("x b/y")};

// A base commit and a commit that makes every kind of change git reports.
struct VariedChange {
    // Commit ids as repo.commit returns them: `base` before the changes, `change` the commit that
    // makes them.
    QString base;
    QString change;
};

VariedChange makeVariedChange(TempRepo& repo)
{
    repo.writeFile(QStringLiteral("keep.c"), cSource());
    repo.writeFile(QStringLiteral("gone.txt"), "gone\n");
    repo.writeFile(QStringLiteral("to-move.txt"), numberedLines(10, "moved unchanged"));
    repo.writeFile(QStringLiteral("to-edit.txt"), numberedLines(20, "moved and edited"));
    // The NUL bytes make git treat the file as binary, so it reports no hunks and numstat prints
    // no counts for it.
    repo.writeFile(QStringLiteral("image.bin"), QByteArray("\x89PNG\0\0\x01\x02", 8));
    repo.writeFile(QStringLiteral("type.txt"), "plain\n");
    repo.writeFile(QStringLiteral("mode.sh"), "#!/bin/sh\n");
    repo.writeFile(QStringLiteral("dos.txt"), "a\r\nb\r\nc\r\n");
    repo.writeFile(QStringLiteral("nonl.txt"), "first\nlast");
    // Every quoted name gets the same three lines, and later the same one-line change, so each
    // shows one hunk with one addition and one deletion.
    for (const QString& name : quotedNames)
        repo.writeFile(name, "one\ntwo\nthree\n");
    VariedChange commits;
    commits.base = repo.commit(QStringLiteral("base"));

    repo.writeFile(QStringLiteral("keep.c"), cSource({5, 30, 55}));
    QFile::remove(repo.filePath(QStringLiteral("gone.txt")));
    repo.writeFile(QStringLiteral("new.txt"), "fresh\n");
    QFile::rename(repo.filePath(QStringLiteral("to-move.txt")), repo.filePath(QStringLiteral("moved.txt")));
    QFile::remove(repo.filePath(QStringLiteral("to-edit.txt")));
    QByteArray edited = numberedLines(20, "moved and edited");
    edited.replace("moved and edited 10\n", "moved, edited: ten\n");
    repo.writeFile(QStringLiteral("edited.txt"), edited);
    repo.writeFile(QStringLiteral("image.bin"), QByteArray("\x89PNG\0\0\x03\x04", 8));
    QFile::remove(repo.filePath(QStringLiteral("type.txt")));
    // The relative target "keep.c" becomes the link's content. git then reports a typeChange whose
    // hunks delete "plain" and add "keep.c".
    QFile::link(QStringLiteral("keep.c"), repo.filePath(QStringLiteral("type.txt")));
    // Only owner read, write and execute remain. git records just the executable bit, so mode.sh
    // shows a mode change with no content hunks.
    QFile(repo.filePath(QStringLiteral("mode.sh"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only the middle line changes, and every line keeps its CR, so the hunk's raw lines end in
    // '\r'.
    repo.writeFile(QStringLiteral("dos.txt"), "a\r\nB\r\nc\r\n");
    // Both versions lack a final newline, so the hunk's deleted and added lines both carry git's
    // "No newline at end of file" marker.
    repo.writeFile(QStringLiteral("nonl.txt"), "first\nLAST");
    for (const QString& name : quotedNames)
        repo.writeFile(name, "one\nTWO\nthree\n");
    commits.change = repo.commit(QStringLiteral("every kind of change"));
    return commits;
}

std::string describe(const FileDiff& file)
{
    // The result has the form "path status[ from old][ binary] hunks=N", for example "moved.txt
    // renamed from to-move.txt hunks=0". A file without a parsed diff ends in " (no diff)"
    // instead.
    std::string text = file.path.toStdString() + " " + fileStatusName(file.status).toStdString();
    if (!file.diff)
        return text + " (no diff)";
    if (file.diff->oldPath)
        text += " from " + file.diff->oldPath->toStdString();
    if (file.diff->isBinary)
        text += " binary";
    return text + " hunks=" + std::to_string(file.diff->hunks.size());
}

QList<std::string> sorted(QList<std::string> lines)
{
    // git's output order is not part of what is checked, so both lists are sorted before
    // comparing.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A path as git writes it in a patch: C-quoted when it holds a quote, a
// backslash, a control character or a byte above 0x7f.
QByteArray patchPath(const QByteArray& prefix, const QString& path)
{
    // The prefix is joined before quoting because git quotes the whole "a/..." name. For example
    // "a/é.txt" becomes "\"a/\303\251.txt\"": each UTF-8 byte of é is written as three octal
    // digits.
    const QByteArray bytes = prefix + path.toUtf8();
    if (std::none_of(bytes.begin(), bytes.end(),
                     [](char c) { return uchar(c) < 0x20 || uchar(c) >= 0x7f || c == '"' || c == '\\'; }))
        return bytes;
    QByteArray quoted = "\"";
    for (const char c : bytes) {
        // Quote and backslash get a backslash in front and tab becomes \t. Any other control byte
        // or byte of 0x7f and up becomes \ooo, padded to three digits, so 0x7f gives \177.
        if (c == '"' || c == '\\')
            quoted += '\\' + QByteArray(1, c);
        else if (c == '\t')
            quoted += "\\t";
        else if (uchar(c) < 0x20 || uchar(c) >= 0x7f)
            quoted += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
        else
            quoted += c;
    }
    return quoted + '"';
}

// The header of a "---" or "+++" line: a plain name with a space gets a tab after it.
QByteArray fileLine(const QByteArray& name)
{
    // A quoted name never gets the tab. "a/trail " becomes "a/trail \t", while "a/keep.c" stays as
    // it is.
    return name.startsWith('"') || !name.contains(' ') ? name : name + '\t';
}

// One file's diff written back: git's header lines, then every hunk as its
// header and its lines, each with its marker and bytes, and git's marker
// after a line without a newline.
QByteArray writeBack(const DiffResult& diff, FileStatus status)
{
    // Without an old path (no rename), both sides of the header name the new path.
    const QString oldPath = diff.oldPath.value_or(diff.filePath);
    const QByteArray a = patchPath("a/", oldPath);
    const QByteArray b = patchPath("b/", diff.filePath);
    QByteArray text = "diff --git " + a + ' ' + b + '\n';
    // Added and deleted files always get mode 100644. The caller skips typeChange entries because
    // a symbolic link's mode cannot be written this way.
    if (status == FileStatus::added || status == FileStatus::untracked)
        text += "new file mode 100644\n";
    if (status == FileStatus::deleted)
        text += "deleted file mode 100644\n";
    if (diff.oldPath) {
        // The similarity value is fixed. It only has to be well formed for git apply; the rename
        // is carried by the from and to lines.
        text += "similarity index 90%\nrename from " + patchPath({}, *diff.oldPath) + "\nrename to "
                + patchPath({}, diff.filePath) + '\n';
    }
    // An untracked file is written like an added one, with /dev/null as the old side.
    const bool added = status == FileStatus::added || status == FileStatus::untracked;
    text += "--- " + (added ? QByteArray("/dev/null") : fileLine(a)) + '\n';
    text += "+++ " + (status == FileStatus::deleted ? QByteArray("/dev/null") : fileLine(b)) + '\n';
    for (const HunkData& hunk : diff.hunks) {
        text += hunk.rawHeader + '\n';
        for (const DiffLine& line : hunk.lines) {
            // Any type that is neither context nor addition is written as a deletion.
            const char marker = line.type == DiffLineType::context ? ' ' : line.type == DiffLineType::addition ? '+' : '-';
            // `raw` holds the line's bytes without its marker or newline, so CRs and non-UTF-8
            // bytes come back unchanged.
            text += marker + line.raw + '\n';
            if (line.noNewlineAtEnd)
                text += "\\ No newline at end of file\n";
        }
    }
    return text;
}

// `git apply --check` of `patch`, with `options` in front; "" when accepted, else git's complaint.
std::string applyCheck(const TempRepo& repo, const QByteArray& patch, const QStringList& options = {})
{
    // "-" makes git read the patch from standard input. gitUnchecked lets a non-zero exit come
    // back as a status instead of failing the call.
    const ProcessRunner::Output output = repo.gitUnchecked(
        QStringList{QStringLiteral("apply"), QStringLiteral("--check")} + options + QStringList{QStringLiteral("-")},
        patch);
    // On failure, git's message and the patch itself are returned, so an EXPECT_EQ against ""
    // prints both.
    return output.status == 0 ? std::string() : output.stderrData.toStdString() + "\n" + patch.toStdString();
}

// What the facade returns for a path without changes.
DiffResult noChange(const QString& path)
{
    // Every field except the path keeps its default: no hunks, no old path, zero stats. Tests
    // compare whole results against this value.
    DiffResult diff;
    diff.filePath = path;
    return diff;
}

StatusEntry statusOf(GitRepository& repository, const QString& path)
{
    // A linear scan over one fresh status listing; the first entry with an equal path wins.
    for (const StatusEntry& entry : waitForTask(repository.workingTree().status())) {
        if (entry.path == path)
            return entry;
    }
    // A missing path is a non-fatal failure. A placeholder entry, unmodified on both sides, is
    // returned so the rest of the test still runs.
    ADD_FAILURE() << "no status entry for " << path.toStdString();
    return StatusEntry{path, path, FileStatus::unmodified, FileStatus::unmodified};
}

}  // namespace

// A commit that adds, deletes, renames (whole and edited), changes binary
// content, type and mode, and edits files whose names git quotes: each comes
// out with its status and paths, with both quoting settings of git.
TEST(GitRepositoryDiffs, CommitDiffShowsEveryKindOfChange)
{
    TempRepo repo;
    const VariedChange commits = makeVariedChange(repo);
    const QList<std::string> expected = sorted({
        "keep.c modified hunks=3",
        "gone.txt deleted hunks=1",
        "new.txt added hunks=1",
        "moved.txt renamed from to-move.txt hunks=0",
        "edited.txt renamed from to-edit.txt hunks=1",
        "image.bin modified binary hunks=0",
        "type.txt typeChange hunks=2",
        "mode.sh modified hunks=0",
        "dos.txt modified hunks=1",
        "nonl.txt modified hunks=1",
        "tab\there.txt modified hunks=1",
        "\xc3\xa9.txt modified hunks=1",
        "quote\"d.txt modified hunks=1",
        "back\\slash.txt modified hunks=1",
        "trail  modified hunks=1",
        "x b/y modified hunks=1",
    });
    // Both values of core.quotePath must give the same unquoted paths, with é as a real character,
    // not as octal escapes.
    for (const bool quotePath : {true, false}) {
        SCOPED_TRACE(quotePath ? "core.quotePath true" : "core.quotePath false");
        repo.git({QStringLiteral("config"), QStringLiteral("core.quotePath"),
                  quotePath ? QStringLiteral("true") : QStringLiteral("false")});
        // The facade is reopened after the config change.
        const std::unique_ptr<GitRepository> repository = openRepository(repo);
        const QList<FileDiff> files = waitForTask(repository->diff().diffForCommit(commits.change));
        QList<std::string> described;
        QList<std::string> statuses;
        for (const FileDiff& file : files) {
            described.append(describe(file));
            statuses.append(file.path.toStdString() + " " + fileStatusName(file.status).toStdString());
            // Every file is expected to carry a parsed diff. A file's own stats must equal those
            // of its diff.
            ASSERT_TRUE(file.diff);
            EXPECT_EQ(file.stats, file.diff->stats);
            test::expectConsistentHunks(*file.diff);
        }
        EXPECT_EQ(sorted(described), expected);

        // git's own name-status listing agrees on every path and status.
        QList<std::string> listed;
        // The name-status listing is a separate git call, so its paths and statuses are compared
        // with those parsed from the full diff.
        for (const auto& [path, status] : waitForTask(repository->diff().filesInCommit(commits.change)))
            listed.append(path.toStdString() + " " + fileStatusName(status).toStdString());
        EXPECT_EQ(sorted(listed), sorted(statuses));

        // A name that is not found gives a default DiffResult, so the size assertions below fail
        // instead of dereferencing a missing diff.
        const auto fileNamed = [&files](const char* path) {
            const auto found = std::find_if(files.begin(), files.end(),
                                            [&](const FileDiff& file) { return file.path == QString::fromUtf8(path); });
            return found == files.end() ? DiffResult() : *found->diff;
        };
        const DiffResult dos = fileNamed("dos.txt");
        ASSERT_EQ(dos.hunks.size(), 1);
        for (const DiffLine& line : dos.hunks[0].lines)
            EXPECT_TRUE(line.raw.endsWith('\r')) << line.raw.toStdString();
        const DiffResult noNewline = fileNamed("nonl.txt");
        ASSERT_EQ(noNewline.hunks.size(), 1);
        // The hunk holds "first" as context, "-last" and "+LAST": three lines. content() of the
        // last one is "LAST", with no marker and no newline.
        EXPECT_EQ(noNewline.hunks[0].lines.size(), 3);
        EXPECT_EQ(noNewline.hunks[0].lines.last().content(), QStringLiteral("LAST"));
        EXPECT_TRUE(fileNamed("keep.c").hunks[1].header.endsWith(QLatin1String(" int function_2(void)")))
            << fileNamed("keep.c").hunks[1].header.toStdString();

        // One file of the commit, or between the two commits, is the same diff.
        for (const QString& path : QStringList{QStringLiteral("keep.c"), QStringLiteral("tab\there.txt")}) {
            // Both a plain name and one git quotes (the tab) must come back as the same
            // single-file result.
            const DiffResult whole = fileNamed(path.toUtf8().constData());
            EXPECT_EQ(waitForTask(repository->diff().diffForCommit(commits.change, path)), whole);
            EXPECT_EQ(waitForTask(repository->diff().diffBetween(commits.base, commits.change, path)), whole);
        }
        // A path the commit does not touch gives the empty result, not an error.
        EXPECT_EQ(waitForTask(repository->diff().diffForCommit(commits.change, QStringLiteral("untouched"))),
                  noChange(QStringLiteral("untouched")));
    }

    const std::unique_ptr<GitRepository> repository = openRepository(repo);
    const QString range = commits.base + QStringLiteral("..") + commits.change;
    const QList<ChangedFileStat> counts = waitForTask(repository->diff().numstat(range));
    // keep.c changed three lines, each counted as one added and one removed line.
    EXPECT_TRUE(counts.contains(ChangedFileStat{QStringLiteral("keep.c"), 3, 3}));
    EXPECT_TRUE(counts.contains(ChangedFileStat{QStringLiteral("tab\there.txt"), 1, 1}));
    // git's numstat prints "-" for binary files; the facade turns both counts into nullopt.
    EXPECT_TRUE(counts.contains(ChangedFileStat{QStringLiteral("image.bin"), std::nullopt, std::nullopt}));
    // The totals are those of the commit's parsed diff, which finds renames the same way.
    DiffStats total;
    for (const FileDiff& file : waitForTask(repository->diff().diffForCommit(commits.change))) {
        total.additions += file.stats.additions;
        total.deletions += file.stats.deletions;
    }
    EXPECT_EQ(total, (DiffStats{14, 14}));
    EXPECT_EQ(waitForTask(repository->diff().shortstat(range)), total);

    // -z gives NUL-separated, unquoted names. The tab name therefore appears as it is, and
    // treeFiles must match that list exactly.
    const QStringList tree = QString::fromUtf8(repo.git({QStringLiteral("ls-tree"), QStringLiteral("-r"),
                                                         QStringLiteral("-z"), QStringLiteral("--name-only"),
                                                         commits.change}))
                                 .split(QChar(0), Qt::SkipEmptyParts);
    EXPECT_TRUE(tree.contains(QStringLiteral("tab\there.txt")));
    EXPECT_EQ(waitForTask(repository->diff().treeFiles(commits.change)), tree);
}

// Every hunk of a commit's diff, written back line by line, applies to the
// files as they were before the commit and recreates the commit's files.
TEST(GitRepositoryDiffs, WrittenBackHunksApplyToTheOriginalFiles)
{
    TempRepo repo;
    const VariedChange commits = makeVariedChange(repo);
    const std::unique_ptr<GitRepository> repository = openRepository(repo);
    // The diff is read before checkout, then the work tree is moved back to base so each patch
    // sees the pre-change files.
    const QList<FileDiff> files = waitForTask(repository->diff().diffForCommit(commits.change));
    repo.checkout(commits.base);

    QStringList paths;
    QByteArray whole;
    for (const FileDiff& file : files) {
        // This skips the pure rename, binary and mode changes (no hunks) and the typeChange, which
        // writeBack cannot express.
        if (file.diff->hunks.isEmpty() || file.status == FileStatus::typeChange)
            continue;
        SCOPED_TRACE(file.path.toStdString());
        const QByteArray patch = writeBack(*file.diff, file.status);
        EXPECT_EQ(applyCheck(repo, patch), "");
        whole += patch;
        paths.append(file.path);
        if (file.diff->oldPath)
            paths.append(*file.diff->oldPath);
    }
    // keep.c, gone, new, dos, nonl and six quoted names give 11 paths. The edited rename adds both
    // of its names, which makes 13.
    ASSERT_EQ(paths.size(), 13);
    // --index applies all patches to both the index and the work tree. Any one that does not apply
    // fails this git call.
    repo.git({QStringLiteral("apply"), QStringLiteral("--index"), QStringLiteral("-")}, whole);
    // git diff against the change commit, limited to the patched paths, exits 0 only when those
    // files equal the commit's versions.
    const ProcessRunner::Output difference = repo.gitUnchecked(
        QStringList{QStringLiteral("diff"), QStringLiteral("--exit-code"), commits.change, QStringLiteral("--")} + paths);
    EXPECT_EQ(difference.status, 0) << difference.stdoutData.toStdString();
}

// The working copy's sides: unstaged against the index, staged against HEAD,
// an untracked file as wholly new (git exits 1 there), whitespace ignored on
// request, and no change as an empty diff for the path.
TEST(GitRepositoryDiffs, WorkingCopySides)
{
    TempRepo repo;
    repo.writeFile(QStringLiteral("keep.c"), cSource());
    repo.writeFile(QStringLiteral("dos.txt"), "a\r\nb\r\nc\r\n");
    repo.writeFile(QStringLiteral("space.txt"), "a b\n");
    repo.writeFile(QStringLiteral("kind"), "text\n");
    repo.commit(QStringLiteral("base"));
    QFile::remove(repo.path() + QStringLiteral("/kind"));
    ASSERT_TRUE(QFile::link(QStringLiteral("keep.c"), repo.path() + QStringLiteral("/kind")));
    repo.writeFile(QStringLiteral("keep.c"), cSource({20, 44}));
    // dos.txt gets a staged edit and a further unstaged line, so the staged and unstaged sides
    // differ.
    repo.writeFile(QStringLiteral("dos.txt"), "a\r\nstaged\r\nc\r\n");
    repo.git({QStringLiteral("add"), QStringLiteral("dos.txt")});
    repo.writeFile(QStringLiteral("dos.txt"), "a\r\nstaged\r\nc\r\nunstaged\r\n");
    // Only the amount of whitespace changes, so ignoring whitespace must leave no change.
    repo.writeFile(QStringLiteral("space.txt"), "a   b\n");
    const QString untrackedPath = QStringLiteral("fresh dir/new \u00e9.txt");
    repo.writeFile(untrackedPath, "1\n2\n3\n");
    const std::unique_ptr<GitRepository> repository = openRepository(repo);

    const StatusEntry keep = statusOf(*repository, QStringLiteral("keep.c"));
    // The second argument picks the staged side and the third ignores whitespace; the expected
    // commands in ArgumentVectors show --cached and -w for them.
    const DiffResult unstaged = waitForTask(repository->diff().diff(keep, false, false));
    EXPECT_EQ(unstaged.hunks.size(), 2);
    test::expectConsistentHunks(unstaged);
    // An unstaged diff is the index against the work tree: it applies to the index.
    EXPECT_EQ(applyCheck(repo, writeBack(unstaged, FileStatus::modified), {QStringLiteral("--cached")}), "");

    const StatusEntry dos = statusOf(*repository, QStringLiteral("dos.txt"));
    const auto lineTexts = [](const DiffResult& diff) {
        QStringList texts;
        for (const HunkData& hunk : diff.hunks) {
            for (const DiffLine& line : hunk.lines) {
                if (line.type != DiffLineType::context)
                    texts.append((line.type == DiffLineType::addition ? QStringLiteral("+") : QStringLiteral("-"))
                                 + line.content());
            }
        }
        return texts;
    };
    // The staged side is HEAD against the index: the CRs stay in content(), and the unstaged line
    // is absent.
    EXPECT_EQ(lineTexts(waitForTask(repository->diff().diff(dos, true, false))),
              (QStringList{QStringLiteral("-b\r"), QStringLiteral("+staged\r")}));
    // The unstaged side holds only the line added after `git add`.
    EXPECT_EQ(lineTexts(waitForTask(repository->diff().diff(dos, false, false))), (QStringList{QStringLiteral("+unstaged\r")}));

    // A file that became a symbolic link: both sides, as one file.
    const StatusEntry kind = statusOf(*repository, QStringLiteral("kind"));
    ASSERT_EQ(kind.workdirStatus, FileStatus::typeChange);
    // The link's diff holds the old text and the link target in one result, which makes one
    // addition and one deletion.
    const DiffResult retyped = waitForTask(repository->diff().diff(kind, false, false));
    EXPECT_EQ(lineTexts(retyped), (QStringList{QStringLiteral("-text"), QStringLiteral("+keep.c")}));
    EXPECT_EQ(retyped.stats, (DiffStats{1, 1}));
    test::expectConsistentHunks(retyped);

    const StatusEntry space = statusOf(*repository, QStringLiteral("space.txt"));
    EXPECT_EQ(waitForTask(repository->diff().diff(space, false, false)).hunks.size(), 1);
    // Ignoring whitespace must give the exact empty result, not an empty hunk.
    EXPECT_EQ(waitForTask(repository->diff().diff(space, false, true)), noChange(QStringLiteral("space.txt")));

    const StatusEntry untracked = statusOf(*repository, untrackedPath);
    ASSERT_EQ(untracked.workdirStatus, FileStatus::untracked);
    // The path holds a space, a directory and a non-ASCII letter, and must come back unchanged in
    // filePath.
    const DiffResult added = waitForTask(repository->diff().diff(untracked, false, false));
    EXPECT_EQ(added.filePath, untrackedPath);
    EXPECT_EQ(lineTexts(added), (QStringList{QStringLiteral("+1"), QStringLiteral("+2"), QStringLiteral("+3")}));
    EXPECT_EQ(added.hunks.value(0).lines.value(2).newLineNumber, 3);
    // --cached against the index works because the file is absent there, as the /dev/null old side
    // says.
    EXPECT_EQ(applyCheck(repo, writeBack(added, FileStatus::untracked), {QStringLiteral("--cached")}), "");
    // Nothing of an untracked file is staged.
    EXPECT_EQ(waitForTask(repository->diff().diff(untracked, true, false)), noChange(untrackedPath));
}

// A path is the file of that name, never a pattern: ":x" would otherwise be
// "x" with pathspec magic, "f?" and "*b" globs matching their neighbours too.
TEST(GitRepositoryDiffs, PathsAreNamesNotPatterns)
{
    // Each name sits beside a file it would match if read as a pattern; ":x" with magic would name
    // x.
    const QList<std::pair<QString, QString>> namesAndNeighbours{
        {QStringLiteral(":x"), QStringLiteral("x")},
        {QStringLiteral("f?"), QStringLiteral("f-")},
        {QStringLiteral("*b"), QStringLiteral("!b")},
    };
    TempRepo repo;
    // Not TempRepo::writeFile: QDir takes ":x" for a Qt resource path.
    const auto write = [&](const QString& name, const QByteArray& content) {
        // Joining the path by hand keeps ":x" an ordinary file name.
        QFile file(repo.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    for (const auto& [name, neighbour] : namesAndNeighbours) {
        write(name, "old\n");
        write(neighbour, "old\n");
    }
    // The history is base (all files), change (all files), neighbours (neighbour files only), then
    // an uncommitted edit of all files.
    repo.commit(QStringLiteral("base"));
    for (const auto& [name, neighbour] : namesAndNeighbours) {
        write(name, "new " + name.toUtf8() + "\n");
        write(neighbour, "new " + neighbour.toUtf8() + "\n");
    }
    const QString changed = repo.commit(QStringLiteral("change"));
    for (const auto& [name, neighbour] : namesAndNeighbours)
        write(neighbour, "neighbour only\n");
    repo.commit(QStringLiteral("neighbours"));
    for (const auto& [name, neighbour] : namesAndNeighbours) {
        write(name, "newer " + name.toUtf8() + "\n");
        write(neighbour, "newer " + neighbour.toUtf8() + "\n");
    }
    const std::unique_ptr<GitRepository> repository = openRepository(repo);

    for (const auto& [name, neighbour] : namesAndNeighbours) {
        SCOPED_TRACE(name.toStdString());
        // Reads the content of the last line of the last hunk, which is the final added line here.
        // A diff with no hunks gives an empty string.
        const auto added = [](const DiffResult& diff) {
            return diff.hunks.isEmpty() ? QString() : diff.hunks.last().lines.last().content();
        };
        const DiffResult working = waitForTask(repository->diff().diff(statusOf(*repository, name), false, false));
        EXPECT_EQ(working.filePath, name);
        EXPECT_EQ(added(working), QStringLiteral("newer ") + name);
        const DiffResult committed = waitForTask(repository->diff().diffForCommit(changed, name));
        EXPECT_EQ(committed.filePath, name);
        EXPECT_EQ(added(committed), QStringLiteral("new ") + name);
        // changed~1 is the base commit, so the diff between them is the change commit's own
        // change.
        const DiffResult between = waitForTask(repository->diff().diffBetween(changed + QStringLiteral("~1"), changed, name));
        EXPECT_EQ(added(between), QStringLiteral("new ") + name);
        // The unstaged patch of one name must not carry the neighbour's "newer" line.
        const QByteArray patch = waitForTask(repository->diff().patch({name}, false));
        EXPECT_TRUE(patch.contains(QByteArray("newer ").append(name.toUtf8())));
        EXPECT_FALSE(patch.contains(QByteArray("newer ").append(neighbour.toUtf8())));
        // Only base and change touched the name. A pattern that also matched the neighbour would
        // add the neighbours commit and give 3.
        EXPECT_EQ(waitForTask(repository->history().fileLog(name, 10)).size(), 2);
        EXPECT_EQ(waitForTask(repository->diff().fileContents(name, FileRevision::workingTree())),
                  QByteArray("newer ").append(name.toUtf8()).append('\n'));
    }
}

// A merge is shown against its first parent only: what the merged branch brought in.
TEST(GitRepositoryDiffs, MergeCommitAgainstItsFirstParent)
{
    TempRepo repo;
    repo.writeFile(QStringLiteral("main.txt"), "main\n");
    repo.writeFile(QStringLiteral("side.txt"), "side\n");
    repo.commit(QStringLiteral("base"));
    repo.createBranch(QStringLiteral("side"));
    repo.commitFile(QStringLiteral("main.txt"), "main changed\n", QStringLiteral("on main"));
    repo.commitFileOn(QStringLiteral("side"), QStringLiteral("side.txt"), "side changed\n", QStringLiteral("on side"));
    // --no-ff forces a merge commit even where a fast-forward would do. Its first parent is main's
    // tip, which already holds main.txt's change.
    repo.git({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("--quiet"), QStringLiteral("-m"),
              QStringLiteral("merge side"), QStringLiteral("side")});
    const std::unique_ptr<GitRepository> repository = openRepository(repo);

    // Against the first parent, only side.txt's change from the merged branch remains.
    const QList<FileDiff> files = waitForTask(repository->diff().diffForCommit(repo.head()));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(describe(files[0]), "side.txt modified hunks=1");
    EXPECT_EQ(waitForTask(repository->diff().filesInCommit(repo.head())),
              (QList<DiffParser::NameStatus>{{QStringLiteral("side.txt"), FileStatus::modified}}));
}

// A stash's patch with a copy (git set to find copies), a change and an untracked file.
TEST(GitRepositoryDiffs, StashDiffIncludesCopiesAndUntrackedFiles)
{
    TempRepo repo;
    // With copy detection on, copy.txt, identical to src.txt's committed twenty lines, is reported
    // as a copy.
    repo.git({QStringLiteral("config"), QStringLiteral("diff.renames"), QStringLiteral("copies")});
    repo.commitFile(QStringLiteral("src.txt"), numberedLines(20, "source"), QStringLiteral("base"));
    repo.writeFile(QStringLiteral("src.txt"), numberedLines(21, "source"));
    repo.writeFile(QStringLiteral("copy.txt"), numberedLines(20, "source"));
    repo.git({QStringLiteral("add"), QStringLiteral("src.txt"), QStringLiteral("copy.txt")});
    repo.writeFile(QStringLiteral("untracked.txt"), "u\n");
    // The stash holds the staged copy, src.txt's added twenty-first line and the untracked file.
    repo.stash(QStringLiteral("work"));
    const std::unique_ptr<GitRepository> repository = openRepository(repo);

    QList<std::string> described;
    for (const FileDiff& file : waitForTask(repository->stash().stashDiff(0))) {
        described.append(describe(file));
        test::expectConsistentHunks(*file.diff);
    }
    // The copy is identical, so it has no hunks. src.txt has one hunk for its new last line.
    EXPECT_EQ(sorted(described), sorted({"copy.txt copied from src.txt hunks=0", "src.txt modified hunks=1",
                                         "untracked.txt added hunks=1"}));
    // A negative index must be rejected with stashIndexOutOfRange. Returning normally, or throwing
    // any other exception type, fails the test.
    try {
        waitForTask(repository->stash().stashDiff(-1));
        ADD_FAILURE() << "a negative stash index reached git";
    } catch (const GitRepositoryError& error) {
        EXPECT_EQ(error.kind(), GitRepositoryError::Kind::stashIndexOutOfRange);
    }
}

// A patch of the unstaged side carries tracked changes, binary ones and
// untracked files, and recreates them on a clean work tree; the staged side
// is HEAD against the index and leaves untracked files out.
TEST(GitRepositoryDiffs, PatchRecreatesTheChanges)
{
    TempRepo repo;
    repo.writeFile(QStringLiteral("text.txt"), numberedLines(10, "line"));
    repo.writeFile(QStringLiteral("data.bin"), QByteArray("\0\1\2\3", 4));
    repo.writeFile(QStringLiteral("staged.txt"), "old\n");
    repo.commit(QStringLiteral("base"));
    repo.writeFile(QStringLiteral("staged.txt"), "new\n");
    repo.git({QStringLiteral("add"), QStringLiteral("staged.txt")});
    // Two text files and two binary ones, one of each tracked and one of each untracked. "new
    // file.txt" has a space in its name.
    const QMap<QString, QByteArray> changed{
        {QStringLiteral("text.txt"), numberedLines(11, "line")},
        {QStringLiteral("data.bin"), QByteArray("\0\1\2\4\5", 5)},
        {QStringLiteral("new file.txt"), "brand new\n"},
        {QStringLiteral("new.bin"), QByteArray("\0\xff", 2)},
    };
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        repo.writeFile(it.key(), it.value());
    const std::unique_ptr<GitRepository> repository = openRepository(repo);
    // staged.txt has only a staged change, so it must appear on the staged side alone.
    const QStringList paths = changed.keys() + QStringList{QStringLiteral("staged.txt")};

    // The staged patch holds staged.txt's "+new" line and leaves the untracked files out.
    const QByteArray staged = waitForTask(repository->diff().patch(paths, true));
    EXPECT_TRUE(staged.contains("+new\n"));
    EXPECT_FALSE(staged.contains("new file.txt"));
    // Applied in reverse to the index, the staged patch must undo the staged change.
    EXPECT_EQ(applyCheck(repo, staged, {QStringLiteral("--cached"), QStringLiteral("--reverse")}), "");

    const QByteArray unstaged = waitForTask(repository->diff().patch(paths, false));
    EXPECT_FALSE(unstaged.contains("+new\n"));
    // --binary puts full binary patches into the patch, which is what lets data.bin and new.bin be
    // recreated below.
    EXPECT_TRUE(unstaged.contains("GIT binary patch"));
    // This stash clears both the tracked changes and the untracked files, so the patch is applied
    // to clean files.
    repo.git({QStringLiteral("stash"), QStringLiteral("--include-untracked"), QStringLiteral("--quiet")});
    repo.git({QStringLiteral("apply"), QStringLiteral("-")}, unstaged);
    // Every changed or new file must come back byte for byte, including the five-byte data.bin.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        QFile file(repo.filePath(it.key()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(file.readAll(), it.value()) << it.key().toStdString();
    }
    // No paths gives an empty patch.
    EXPECT_EQ(waitForTask(repository->diff().patch({}, false)), QByteArray());
}

// The versions of a file: conflict stages, a commit's, the index's, the work
// tree's; none where that version does not exist.
TEST(GitRepositoryDiffs, FileContentsOfEachRevision)
{
    TempRepo repo;
    repo.writeFile(QStringLiteral("c.txt"), "base\n");
    repo.writeFile(QStringLiteral("other.txt"), "committed\n");
    const QString base = repo.commit(QStringLiteral("base"));
    repo.createBranch(QStringLiteral("side"));
    repo.commitFile(QStringLiteral("c.txt"), "ours\n", QStringLiteral("ours"));
    repo.checkout(QStringLiteral("side"));
    repo.commitFile(QStringLiteral("c.txt"), "theirs\n", QStringLiteral("theirs"));
    repo.checkout(QStringLiteral("main"));
    // The merge stops with a conflict on c.txt; gitUnchecked accepts git's failing exit status.
    repo.gitUnchecked({QStringLiteral("merge"), QStringLiteral("side")});
    // other.txt gets a staged version and a different version on disk, so index and work tree
    // reads differ.
    repo.writeFile(QStringLiteral("other.txt"), "staged\n");
    repo.git({QStringLiteral("add"), QStringLiteral("other.txt")});
    repo.writeFile(QStringLiteral("other.txt"), "on disk\n");
    const std::unique_ptr<GitRepository> repository = openRepository(repo);

    const auto read = [&](const char* path, const FileRevision& revision) {
        return waitForTask(repository->diff().fileContents(QString::fromUtf8(path), revision));
    };
    // Stages 1, 2 and 3 hold the merge base, ours (main) and theirs (side).
    EXPECT_EQ(read("c.txt", FileRevision::conflictStage(1)), QByteArray("base\n"));
    EXPECT_EQ(read("c.txt", FileRevision::conflictStage(2)), QByteArray("ours\n"));
    EXPECT_EQ(read("c.txt", FileRevision::conflictStage(3)), QByteArray("theirs\n"));
    // The work tree file holds git's conflict markers, not any one side.
    EXPECT_TRUE(read("c.txt", FileRevision::workingTree()).value_or(QByteArray()).contains("<<<<<<<"));
    EXPECT_EQ(read("other.txt", FileRevision::commit(base)), QByteArray("committed\n"));
    EXPECT_EQ(read("other.txt", FileRevision::index()), QByteArray("staged\n"));
    EXPECT_EQ(read("other.txt", FileRevision::workingTree()), QByteArray("on disk\n"));

    // other.txt is not in conflict, so it has no stage 2. Stage 4 is outside git's stages 1 to 3.
    EXPECT_EQ(read("other.txt", FileRevision::conflictStage(2)), std::nullopt);
    EXPECT_EQ(read("c.txt", FileRevision::conflictStage(4)), std::nullopt);
    EXPECT_EQ(read("missing.txt", FileRevision::commit(base)), std::nullopt);
    EXPECT_EQ(read("missing.txt", FileRevision::index()), std::nullopt);
    EXPECT_EQ(read("missing.txt", FileRevision::workingTree()), std::nullopt);
}

// The exact argument vectors, in order; revisions that look like options never reach git.
TEST(GitRepositoryDiffs, ArgumentVectors)
{
    RepositoryOnRecorder fixture;
    GitRepository& repository = *fixture.repository;
    test::RecordingGitRunner& runner = *fixture.runner;
    // Forty hex characters, returned by the recorder as a resolved commit id.
    const QString sha = QString(40, QLatin1Char('c'));
    // A path that starts with "-" and holds a space. It must always follow "--" or sit inside one
    // word so git cannot read it as an option.
    const StatusEntry entry{QStringLiteral("-a file"), QStringLiteral("-a file"), FileStatus::unmodified,
                            FileStatus::modified};
    StatusEntry untracked = entry;
    untracked.workdirStatus = FileStatus::untracked;

    // Expectations are queued in the order the calls below make them; each call uses up the next
    // ones.
    runner.expect(words("diff -U3 --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/ --") << QStringLiteral("-a file"));
    runner.expect(words("diff --cached -U3 -w --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/ --") << QStringLiteral("-a file"));
    // An untracked file is diffed against /dev/null with --no-index. The queued exit status 1 is
    // what git returns when files differ, and it must not count as an error.
    runner.expect(words("diff -U3 --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/ --no-index -- /dev/null") << QStringLiteral("-a file"), {}, 1);
    runner.expect(words("diff --cached -U3 --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/ --") << QStringLiteral("-a file"));
    // A commit is looked up before it is shown: a word naming none would be read as a path.
    const auto verify = [&runner](const QString& revision, const QString& id) {
        // ^{commit} makes git accept only a commit, and --end-of-options stops a revision that
        // starts with "-" from being read as an option. The resolved id is what later commands
        // use.
        runner.expect(words("rev-parse --verify --end-of-options") << revision + QStringLiteral("^{commit}"),
                      id + QLatin1Char('\n'));
    };
    verify(sha, sha);
    // Only the verified id reaches show. --format= leaves out the commit message, and
    // --diff-merges=first-parent gives merges the first-parent diff.
    runner.expect(words("show --format= -M --diff-merges=first-parent --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/") << sha);
    verify(sha, sha);
    runner.expect(words("show --format= -M --diff-merges=first-parent --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/") << sha
                  << words("-U3 --") << QStringLiteral("-a file"));
    const QString mainID(40, QLatin1Char('a'));
    verify(QStringLiteral("main"), mainID);
    verify(sha, sha);
    // diffBetween verifies both ends, main and then the commit, and passes both resolved ids.
    runner.expect(words("diff -M --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/") << mainID << sha << words("-U3 --") << QStringLiteral("-a file"));
    verify(sha, sha);
    runner.expect(words("show --format= --name-status -M --diff-merges=first-parent --no-color") << sha);
    // The stash index becomes stash@{2} without a rev-parse step.
    runner.expect(words("stash show -p -U3 --include-untracked --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/ stash@{2}"));
    // The unstaged patch diffs all given paths. Then ls-files lists which of them are untracked;
    // the recorder answers "new" and a NUL.
    runner.expect(words("diff --binary -M --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/ --") << QStringLiteral("-a file")
                  << QStringLiteral("new"));
    runner.expect(words("ls-files --others --exclude-standard -z --") << QStringLiteral("-a file")
                  << QStringLiteral("new"),
                  QStringLiteral("new") + QChar(0));
    // Only "new", the one untracked path, gets its own --no-index diff.
    runner.expect(words("diff --binary --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/ --no-index -- /dev/null new"), {}, 1);
    // The staged patch uses --cached and makes no ls-files call.
    runner.expect(words("diff --binary -M --no-color --no-ext-diff --no-textconv --src-prefix=a/ --dst-prefix=b/ --cached --") << QStringLiteral("-a file"));
    verify(QStringLiteral("main"), mainID);
    verify(QStringLiteral("HEAD"), sha);
    // A range is split at "..". Each end is verified, main first and then HEAD, and the resolved
    // ids are joined again.
    runner.expect(words("diff --numstat --no-renames -z --no-textconv --no-ext-diff") << mainID + QStringLiteral("..") + sha);
    verify(QStringLiteral("main"), mainID);
    verify(QStringLiteral("HEAD"), sha);
    // Unlike numstat's --no-renames, shortstat keeps -M and ends with "--".
    runner.expect(words("diff --shortstat -M --no-textconv --no-ext-diff") << mainID + QStringLiteral("..") + sha << QStringLiteral("--"));
    verify(sha, sha);
    // --full-tree lists from the root whatever directory git runs in.
    runner.expect(words("ls-tree -r --name-only --full-tree") << sha);
    // Each revision is joined to the path in one word: ":2:" for a stage, "id:" for a commit, ":"
    // for the index.
    runner.expect({QStringLiteral("show"), QStringLiteral(":2:-a file")});
    runner.expect({QStringLiteral("show"), sha + QStringLiteral(":-a file")});
    runner.expect({QStringLiteral("show"), QStringLiteral(":-a file")});

    waitForTask(repository.diff().diff(entry, false, false));
    waitForTask(repository.diff().diff(entry, true, true));
    // An untracked entry is diffed first unstaged, then staged; the staged call uses the --cached
    // vector at the head of the list.
    waitForTask(repository.diff().diff(untracked, false, false));
    waitForTask(repository.diff().diff(untracked, true, false));
    waitForTask(repository.diff().diffForCommit(sha));
    waitForTask(repository.diff().diffForCommit(sha, QStringLiteral("-a file")));
    waitForTask(repository.diff().diffBetween(QStringLiteral("main"), sha, QStringLiteral("-a file")));
    waitForTask(repository.diff().filesInCommit(sha));
    waitForTask(repository.stash().stashDiff(2));
    waitForTask(repository.diff().patch({QStringLiteral("-a file"), QStringLiteral("new")}, false));
    waitForTask(repository.diff().patch({QStringLiteral("-a file")}, true));
    waitForTask(repository.diff().numstat(QStringLiteral("main..HEAD")));
    waitForTask(repository.diff().shortstat(QStringLiteral("main..HEAD")));
    waitForTask(repository.diff().treeFiles(sha));
    waitForTask(repository.diff().fileContents(QStringLiteral("-a file"), FileRevision::conflictStage(2)));
    waitForTask(repository.diff().fileContents(QStringLiteral("-a file"), FileRevision::commit(sha)));
    waitForTask(repository.diff().fileContents(QStringLiteral("-a file"), FileRevision::index()));

    // This revision starts with "--". No expectation is queued for the calls below, and each must
    // throw GitRepositoryError.
    const QString hostile = QStringLiteral("--output=/tmp/owned");
    EXPECT_THROW(waitForTask(repository.diff().diffForCommit(hostile)), GitRepositoryError);
    EXPECT_THROW(waitForTask(repository.diff().diffForCommit(hostile, QStringLiteral("f"))), GitRepositoryError);
    EXPECT_THROW(waitForTask(repository.diff().diffBetween(QStringLiteral("main"), hostile, QStringLiteral("f"))),
                 GitRepositoryError);
    EXPECT_THROW(waitForTask(repository.diff().filesInCommit(hostile)), GitRepositoryError);
    EXPECT_THROW(waitForTask(repository.diff().numstat(hostile)), GitRepositoryError);
    EXPECT_THROW(waitForTask(repository.diff().shortstat(hostile)), GitRepositoryError);
    EXPECT_THROW(waitForTask(repository.diff().treeFiles(hostile)), GitRepositoryError);
    EXPECT_THROW(waitForTask(repository.diff().fileContents(QStringLiteral("f"), FileRevision::commit(hostile))),
                 GitRepositoryError);
    // The recorder checks its queued expectations here, after all calls have run.
    runner.verify();
}

// Settings that change how git prints diffs for people must not change what
// we read: colour, no or mnemonic prefixes, an external diff program, a text
// conversion.
TEST(GitRepositoryDiffs, UserDiffSettingsDoNotChangeWhatIsRead)
{
    // Each setting changes how git prints a diff: colour codes, missing or different a/ b/
    // prefixes, an external program, or a text conversion that prefixes every line.
    const QList<QByteArray> settings = {
        "[color]\n\tui = always\n",
        "[diff]\n\tnoprefix = true\n",
        "[diff]\n\tmnemonicPrefix = true\n",
        "[diff]\n\texternal = /bin/false\n",
        "[diff \"shout\"]\n\ttextconv = sed s/^/converted:/\n",
    };
    // Each setting gets a fresh repository, so no two settings combine.
    for (const QByteArray& setting : settings) {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f.txt"), "one\ntwo\n", QStringLiteral("first"));
        const QString second = repo.commitFile(QStringLiteral("f.txt"), "one\n2\n", QStringLiteral("second"));
        repo.writeFile(QStringLiteral("f.txt"), "one\n2\nthree\n");
        // Every file uses the "shout" diff driver. Only the last setting defines a textconv for
        // it.
        repo.writeFile(QStringLiteral(".git/info/attributes"), "* diff=shout\n");
        // appendGlobalConfig adds the setting to the repository's global config.
        repo.appendGlobalConfig(setting);
        std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));

        const StatusEntry entry{QStringLiteral("f.txt"), QStringLiteral("f.txt"), FileStatus::unmodified,
                                FileStatus::modified};
        // The working copy adds "three" after the committed "one\n2\n".
        const DiffResult working = waitForTask(repository->diff().diff(entry, false, false));
        EXPECT_EQ(working.filePath, QStringLiteral("f.txt")) << setting.constData();
        ASSERT_EQ(working.hunks.size(), 1) << setting.constData();
        // The raw line must be exactly "three": no colour codes and no "converted:" prefix.
        EXPECT_EQ(working.hunks[0].lines.last().raw, QByteArray("three")) << setting.constData();
        const QList<FileDiff> commit = waitForTask(repository->diff().diffForCommit(second));
        ASSERT_EQ(commit.size(), 1) << setting.constData();
        EXPECT_EQ(commit[0].path, QStringLiteral("f.txt")) << setting.constData();
        EXPECT_EQ(commit[0].stats.additions, 1) << setting.constData();
        const QByteArray patch = waitForTask(repository->diff().patch({QStringLiteral("f.txt")}, false));
        // The patch header must keep the a/ and b/ prefixes whatever the settings say.
        EXPECT_TRUE(patch.startsWith("diff --git a/f.txt b/f.txt\n")) << setting.constData() << patch.constData();
    }
}
