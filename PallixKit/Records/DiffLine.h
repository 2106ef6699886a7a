#pragma once

#include "Records/DiffLineType.h"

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
    QString content;  // without the leading marker; a CRLF line keeps its "\r"
    std::optional<int> oldLineNumber;  // context and deletion lines
    std::optional<int> newLineNumber;  // context and addition lines

    bool operator==(const DiffLine&) const = default;
};

}  // namespace pallix

Q_DECLARE_TYPEINFO(pallix::DiffLine, Q_RELOCATABLE_TYPE);
