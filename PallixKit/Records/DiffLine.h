#pragma once

#include "Records/DiffLineType.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pallix {

// One line of a hunk. A diff may hold hundreds of thousands of them, so a
// line keeps git's bytes and its place, and makes its id and text only when
// asked.
struct DiffLine {
    DiffLineType type = DiffLineType::context;
    // git printed "\ No newline at end of file" after the line: it is the last
    // line of its side of the diff, and the file ends without a newline.
    bool noNewlineAtEnd = false;
    int hunkIndex = 0;  // the hunk's position in the file
    int index = 0;      // the line's position in its hunk
    std::optional<int> oldLineNumber;  // context and deletion lines
    std::optional<int> newLineNumber;  // context and addition lines
    // The line as git printed it, without the leading marker and the newline:
    // what a patch writes back. Often a piece of the parsed output that shares
    // its storage and is not followed by a NUL; use its size.
    QByteArray raw;

    // Unique within the file: "<hunkIndex>-<index>". The same diff text always
    // gives the same ids, so a selection of lines survives a reload.
    QString id() const;
    // The id's characters written into `buffer`, which holds idCapacity;
    // returns how many.
    static constexpr qsizetype idCapacity = 24;
    qsizetype writeId(char* buffer) const;
    // `raw` decoded as UTF-8 for display, on its own (a broken sequence
    // becomes U+FFFD, a byte-order mark is kept); a CRLF line keeps its "\r".
    QString content() const;
    // About how many characters content() has, without decoding: UTF-8
    // sequences counted once.
    qsizetype contentLength() const;

    bool operator==(const DiffLine&) const = default;
};

}  // namespace pallix

Q_DECLARE_TYPEINFO(pallix::DiffLine, Q_RELOCATABLE_TYPE);
