#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace pallix {

// Where a repository or linked worktree keeps its files: the working tree,
// its git directory and the common git directory (the main repository's, for
// a linked worktree). Paths are absolute and kept as git printed them.
struct RepositoryLayout {
    QByteArray workTree;
    QByteArray gitDirectory;
    QByteArray commonDirectory;

    // git rev-parse's arguments for the three paths, one per line.
    static QStringList arguments();
    static std::optional<RepositoryLayout> parse(const QByteArray& output);

    bool isLinkedWorktree() const { return commonDirectory != gitDirectory; }
    // The working tree, and the common git directory when it lies outside it
    // (a watch of a folder covers everything below it).
    QList<QByteArray> watchedPaths() const;
    // Folders whose events can never matter, not worth a watch each.
    QList<QByteArray> unwatchedPaths() const;
    // Whether a change at `path` can change what the repository shows: its own
    // git directory except worktree records and reflogs; of a main
    // repository shared with this worktree, only refs, packed-refs and config.
    bool isRelevant(const QByteArray& path) const;

    bool operator==(const RepositoryLayout&) const = default;
};

// `path` is `folder` or lies below it.
bool isSameOrInside(const QByteArray& path, const QByteArray& folder);

}  // namespace pallix
