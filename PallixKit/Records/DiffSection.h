#pragma once

#include <QByteArray>

namespace pallix {

// A file as git introduced it in a diff, kept byte for byte so that the diff
// can be written back as a patch: the "diff --git" line and the header lines
// after it (modes, similarity, rename or copy, index, "---" and "+++"), and
// for a binary file diffed with --binary its "GIT binary patch" block. git
// prints a change of a path's type as two of these, the deletion first.
//
// The bytes share the storage of the parsed output and are not followed by a
// NUL; use their size.
struct DiffSection {
    QByteArray header;       // every header line with its newline
    QByteArray binaryPatch;  // "GIT binary patch\n" through the blank line after its data; empty when git printed none
    int firstHunk = 0;       // the index, in the file's hunks, of this section's first hunk

    bool operator==(const DiffSection&) const = default;
};

}  // namespace pallix

Q_DECLARE_TYPEINFO(pallix::DiffSection, Q_RELOCATABLE_TYPE);
