#pragma once

#include "Records/DiffResult.h"
#include "Records/FileStatus.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>
#include <optional>

namespace pallix::DiffParser {

// One file as the walk finds it: the diff and what its header said.
struct ParsedFile {
    static constexpr uint fileTypeBits = 0170000;

    DiffResult result;
    bool isNew = false;
    bool isDeleted = false;
    bool isRenamed = false;
    bool isCopied = false;
    std::optional<uint> oldMode;
    std::optional<uint> newMode;

    FileStatus status() const;
};

// Reads a diff as git prints it ("diff --git" files with their headers,
// hunks and binary patches) in one pass, handing each finished file to
// `emit`, which returns whether the walk goes on to the next file. With
// `firstFileOnly` the text must start with a "diff --git " line.
//
// The text may come in pieces (see pieceEnd()): a piece holds whole lines
// and never ends inside a file's header or binary patch, whose bytes are
// kept as one piece of the text. Records share the storage of the pieces
// they were read from.
class DiffWalk {
public:
    using Emit = std::function<bool(ParsedFile&& file)>;

    DiffWalk(bool firstFileOnly, Emit emit);
    ~DiffWalk();
    DiffWalk(const DiffWalk&) = delete;
    DiffWalk& operator=(const DiffWalk&) = delete;

    void feed(const QByteArray& piece);
    // Emits the file still open. Nothing may be fed afterwards.
    void finish();

    // Where a piece of `text` may end: just after the newline before the last
    // line that can only be a hunk's (one starting with a space, "@@ ", or a
    // single '+' or '-'), which no header or binary patch holds. 0 when
    // there is no such place.
    static qsizetype pieceEnd(QByteArrayView text);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Collects what parseFile gives: the first file a walk emits, joined with
// the second half of a type change when one follows.
class FirstFileOfWalk {
public:
    bool take(ParsedFile&& file);
    std::optional<DiffResult> result() &&;

private:
    std::optional<ParsedFile> m_first;
};

// git prints a change of a path's type (a file that became a symbolic link,
// say) as the path's deletion followed by its addition.
bool completesTypeChange(const ParsedFile& deletion, const ParsedFile& addition);
// The addition's side joins the deletion's: one file's diff with both.
void joinTypeChange(DiffResult& into, DiffResult&& added);

}  // namespace pallix::DiffParser
