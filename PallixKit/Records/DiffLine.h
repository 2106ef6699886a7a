#pragma once

#include "Records/DiffLineType.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pallix {

// One line of a hunk.
struct DiffLine {
    // Unique within the file: the hunk's id, "-", and the line's index in the
    // hunk. The same diff text always gives the same ids, so a selection of
    // lines survives a reload.
    QString id;
    DiffLineType type = DiffLineType::context;
    QString content;  // `raw` decoded as UTF-8 for display; a CRLF line keeps its "\r"
    std::optional<int> oldLineNumber;  // context and deletion lines
    std::optional<int> newLineNumber;  // context and addition lines
    // The line as git printed it, without the leading marker and the newline:
    // what a patch writes back. A piece of the parsed output that shares its
    // storage and is not followed by a NUL; use its size.
    QByteArray raw;
    // git printed "\ No newline at end of file" after the line: it is the last
    // line of its side of the diff, and the file ends without a newline.
    bool noNewlineAtEnd = false;

    bool operator==(const DiffLine&) const = default;
};

}  // namespace pallix

Q_DECLARE_TYPEINFO(pallix::DiffLine, Q_RELOCATABLE_TYPE);
