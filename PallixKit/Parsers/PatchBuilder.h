#pragma once

#include "Records/DiffResult.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Writes parsed diffs back as patches that `git apply` takes byte for byte:
// the lines' own bytes (DiffLine::raw), "\ No newline at end of file" after a
// line that has no newline, and the file's header and binary patch as git
// printed them (DiffResult::sections). A diff made by hand, without sections,
// gets a plain header naming its paths.
//
// The hunk and line patches are what staging, unstaging and discarding part
// of a file apply:
//
//   stage    a hunk or lines of the unstaged diff   forward   apply --cached
//   unstage  a hunk or lines of the staged diff     reverse   apply --cached --reverse
//   discard  a hunk or lines of the unstaged diff   reverse   apply --reverse
//
// A whole hunk is the same patch in both directions; chosen lines are not.
namespace pallix::PatchBuilder {

// Which side of the diff the patch's target holds when the patch is applied.
enum class Direction {
    // The old side: the patch is applied as written.
    forward,
    // The new side: the patch is applied with --reverse and takes the chosen
    // changes back out.
    reverse,
};

// The whole file: its header and every hunk, or its binary patch. No value
// for a binary file whose diff git printed without --binary ("Binary files
// ... differ"), nor for a diff made by hand without hunks (an unchanged
// file's): they have nothing to apply.
std::optional<QByteArray> filePatch(const DiffResult& diff);

// One hunk, header line as git printed it. The file's header comes with it,
// less a change of mode, which is no part of any hunk; what names the file
// (a creation, a deletion, a rename) stays, as the hunk applies to nothing
// else. No value for an index out of range.
std::optional<QByteArray> hunkPatch(const DiffResult& diff, qsizetype hunkIndex);

// The changes among the chosen lines of one hunk (`lineIds`, ids of the
// hunk's lines; context lines among them change nothing). The changes not
// chosen stay as the target has them: going forward an addition is left out
// and a deletion kept as context; in reverse the other way round. The header
// line is counted afresh, with no function context. A line without a newline
// that becomes context yet has lines of the other side after it keeps its
// change of newline (it cannot be both last and followed). A new file that
// keeps lines it had is no longer created, and a deleted file that keeps
// lines no longer deleted: the header then names the file on both sides.
// No value when no change is chosen or the index is out of range.
std::optional<QByteArray> linesPatch(const DiffResult& diff, qsizetype hunkIndex, const QSet<QString>& lineIds,
                                     Direction direction);

// git apply reading a patch from standard input: to the index (toIndex) or
// the work tree, reversed for Direction::reverse. Whitespace git would warn
// about (a CRLF line's "\r", say) is the file's own content here.
QStringList applyArguments(bool toIndex, Direction direction);

}  // namespace pallix::PatchBuilder
