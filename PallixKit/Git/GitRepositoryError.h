#pragma once

#include "Core/Error.h"

#include <QString>

namespace pallix {

// The typed failures of the repository layer.
class GitRepositoryError : public Error {
public:
    enum class Kind {
        notAGitRepository,
        branchNotFound,
        commitNotFound,
        tagNotFound,
        remoteOperationFailed,
        stashIndexOutOfRange,
        applyPatchFailed,
        destinationExists,
        invalidCommitMessage,
        commitReadbackFailed,
        cannotDeleteCurrentBranch,
        historyRewriteConflict,
        rebaseStopped,
        mergeCannotBeSquashed,
        outsideRepository,
        inGitDirectory,
        throughSymbolicLink,
        notARegularFile,
        lineBreakInPattern,
        invalidBranchName,
        invalidTagName,
        invalidSubmoduleName,
        notASubmodule,
        submoduleNotInitialized,
        interrupted,
        ambiguousRevision,
    };

    static GitRepositoryError notAGitRepository(const QString& path);
    static GitRepositoryError branchNotFound(const QString& name);
    static GitRepositoryError commitNotFound(const QString& name);
    static GitRepositoryError tagNotFound(const QString& name);
    static GitRepositoryError remoteOperationFailed(const QString& message);
    static GitRepositoryError stashIndexOutOfRange(int index);
    static GitRepositoryError applyPatchFailed(const QString& message);
    static GitRepositoryError destinationExists(const QString& name);
    static GitRepositoryError invalidCommitMessage();
    static GitRepositoryError commitReadbackFailed();
    static GitRepositoryError cannotDeleteCurrentBranch();
    static GitRepositoryError historyRewriteConflict();
    static GitRepositoryError rebaseStopped();
    // A lone merge commit cannot fold into its first parent: a todo cannot say so.
    static GitRepositoryError mergeCannotBeSquashed();
    // Paths named for a write: each must stay in the work tree, out of .git,
    // and never lead through a symbolic link.
    static GitRepositoryError outsideRepository(const QString& path);
    static GitRepositoryError inGitDirectory(const QString& path);
    static GitRepositoryError throughSymbolicLink(const QString& path);
    // A rules file (.gitignore, info/exclude, .gitattributes) that is a link or a folder.
    static GitRepositoryError notARegularFile(const QString& path);
    // One rule per line: a pattern holding a line break would add a second one.
    static GitRepositoryError lineBreakInPattern(const QString& pattern);
    // Names that git would not take as a branch or tag name, or that are
    // patterns or full ref names where a short name is expected.
    static GitRepositoryError invalidBranchName(const QString& name);
    static GitRepositoryError invalidTagName(const QString& name);
    // A name in .gitmodules that git itself refuses ("..", which leads out of its folder).
    static GitRepositoryError invalidSubmoduleName(const QString& name);
    static GitRepositoryError notASubmodule(const QString& path);
    static GitRepositoryError submoduleNotInitialized(const QString& path);
    // The program was asked to stop (SIGINT, SIGTERM) and the operation put
    // the repository back as it found it.
    static GitRepositoryError interrupted();
    // A short hash that more than one object starts with.
    static GitRepositoryError ambiguousRevision(const QString& name);

    // The same failure with git's own text kept for details().
    GitRepositoryError withDetails(const QString& details) const;

    Kind kind() const { return m_kind; }
    // Payloads; each is empty (or 0) for the cases that do not carry it.
    const QString& path() const { return m_path; }
    const QString& name() const { return m_name; }
    const QString& message() const { return m_message; }
    int index() const { return m_index; }

    QString description() const override;
    QString details() const override;

private:
    explicit GitRepositoryError(Kind kind) : m_kind(kind) {}
    QString sentence() const;

    Kind m_kind;
    QString m_path;
    QString m_name;
    QString m_message;
    int m_index = 0;
    QString m_details;
};

}  // namespace pallix
