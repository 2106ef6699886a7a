#pragma once

#include "Records/ChangedFileStat.h"
#include "Records/DiffResult.h"
#include "Records/DiffStats.h"
#include "Records/FileDiff.h"
#include "Records/FileRevision.h"
#include "Records/FileStatus.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pallix::DiffParser {

// ---------------------------------------------------------------------------
// Argument vectors. Paths always come after "--"; revisions are checked by the
// caller before they get here.

// The working copy's change to one file, three lines of context. An untracked
// file on the unstaged side is compared with /dev/null through --no-index; git
// then exits 1 whenever there is a difference, so that form runs unchecked.
QStringList workingCopyArguments(const QString& path, bool staged, bool ignoreWhitespace, bool untracked);

// Everything a commit changed, a merge against its first parent, renames found.
QStringList commitArguments(const QString& sha);
// One file of a commit.
QStringList commitFileArguments(const QString& sha, const QString& path);
// One file between two revisions.
QStringList revisionsArguments(const QString& from, const QString& to, const QString& path);
// One file as `compared` changed it since it met `base`: from their merge base
// to `compared`.
QStringList sinceMergeBaseArguments(const QString& base, const QString& compared, const QString& path);
// Path and status of every file a commit changed, with the same rules as commitArguments.
QStringList filesInCommitArguments(const QString& sha);
// The full patch of stash@{index}, untracked files included.
QStringList stashArguments(int index);

// A patch to save or apply elsewhere: binary changes included, no colours and
// no external diff program.
QStringList patchArguments(const QStringList& paths, bool staged);
// Which of `paths` are untracked (NUL-terminated list)...
QStringList untrackedPathsArguments(const QStringList& paths);
// ...and the patch that adds one of them. Runs unchecked, like the working-copy form.
QStringList untrackedPatchArguments(const QString& path);

// Per-file line counts over `range` ("a..b", "a...b" or one revision).
QStringList numstatArguments(const QString& range);
// Total line counts over `range`.
QStringList shortstatArguments(const QString& range);
// Every file in the tree of a commit.
QStringList treeArguments(const QString& sha);
// Reads a stored version of `path`; not for FileRevision::workingTree, which
// is read from disk.
QStringList showArguments(const FileRevision& revision, const QString& path);

// ---------------------------------------------------------------------------
// Parsers: pure, one pass over git's bytes, never throwing.

// The numbers of "@@ -a[,b] +c[,d] @@[ context]"; a missing count is 1.
struct HunkHeader {
    int oldStart = 0;
    int oldCount = 0;
    int newStart = 0;
    int newCount = 0;

    bool operator==(const HunkHeader&) const = default;
};
std::optional<HunkHeader> parseHunkHeader(QByteArrayView line);

// The first file of `text`, which must start with a "diff --git " line; the
// text stops at the next such line. Hunks whose header does not parse are
// dropped; "\ No newline at end of file" never becomes a line but marks the
// line before it (DiffLine::noNewlineAtEnd). Every line keeps its bytes
// (DiffLine::raw) and every file its header and binary patch as printed
// (DiffResult::sections), sharing the storage of `text`, so that
// PatchBuilder can write the diff back byte for byte.
std::optional<DiffResult> parseFile(const QByteArray& text);
// Every file of `text`; anything before the first "diff --git " line (a
// commit header, say) is skipped.
QList<DiffResult> parseFiles(const QByteArray& text);
// The files of a commit or stash patch with their status, read from the
// header lines ("new file mode", "deleted file mode", "rename from", "copy
// from", a change of file type). Git writes a change of type as a deletion
// followed by an addition of the same path; the pair becomes one typeChange
// entry holding both sides' hunks.
QList<FileDiff> parseFileDiffs(const QByteArray& text);

// "STATUS\tpath" or "STATUS\told\tnew" lines: a path and what happened to it.
using NameStatus = std::pair<QString, FileStatus>;
QList<NameStatus> parseNameStatus(const QByteArray& text);
// The output of numstatArguments: NUL-terminated "additions\tdeletions\tpath"
// entries; "-" counts (binary files) are absent.
QList<ChangedFileStat> parseNumstat(const QByteArray& text);
// " 3 files changed, 10 insertions(+), 1 deletion(-)"; a missing part is 0.
DiffStats parseShortstat(const QByteArray& text);
// One path a line, C-quoted where git quotes it.
QStringList parseTree(const QByteArray& text);

}  // namespace pallix::DiffParser
