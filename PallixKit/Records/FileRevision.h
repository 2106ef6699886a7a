#pragma once

#include <QString>

namespace pallix {

// A version of a file to read or compare.
struct FileRevision {
    enum class Kind {
        conflictStage,  // index stage 1-3 of a conflict: 1 the base, 2 ours, 3 theirs
        commit,         // the file as a commit has it
        workingTree,    // the file on disk
        index,          // the staged file
    };

    static FileRevision conflictStage(int stage) { return FileRevision{Kind::conflictStage, stage, {}}; }
    static FileRevision commit(QString sha) { return FileRevision{Kind::commit, 0, std::move(sha)}; }
    static FileRevision workingTree() { return FileRevision{Kind::workingTree, 0, {}}; }
    static FileRevision index() { return FileRevision{Kind::index, 0, {}}; }

    Kind kind = Kind::workingTree;
    int stage = 0;  // conflictStage only
    QString sha;    // commit only

    bool operator==(const FileRevision&) const = default;
};

}  // namespace pallix
