#pragma once

#include <QHashFunctions>
#include <QString>

namespace pallix {

// Which change of a file a diff shows: the staged one (HEAD against the
// index) or the unstaged one (the index against the work tree).
enum class DiffSide { staged, unstaged };

QString diffSideName(DiffSide side);

// One row of the working-copy file lists: a path on one side.
struct FileRow {
    QString path;
    DiffSide side = DiffSide::unstaged;

    bool operator==(const FileRow&) const = default;
};

inline size_t qHash(const FileRow& row, size_t seed = 0) noexcept
{
    return qHashMulti(seed, row.path, int(row.side));
}

}  // namespace pallix
