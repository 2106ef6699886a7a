/*
 * Turns git rev-parse output into a repository's three folders, and uses byte-prefix tests on
 * those paths to choose which folders a watcher covers, which it skips, and which changes matter.
 */
#include "Structure/RepositoryLayout.h"

namespace pallix {

bool isSameOrInside(const QByteArray& path, const QByteArray& folder)
{
    if (!path.startsWith(folder))
        return false;
    // Compares bytes, not resolved paths, and requires a boundary: "/a/bc" is not inside "/a/b"
    // because the next byte is 'c', while "/a/b/c" is inside.
    return path.size() == folder.size() || path.at(folder.size()) == '/' || folder.endsWith('/');
}

QStringList RepositoryLayout::arguments()
{
    return {QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"),
            QStringLiteral("--show-toplevel"), QStringLiteral("--git-dir"),
            QStringLiteral("--git-common-dir")};
}

std::optional<RepositoryLayout> RepositoryLayout::parse(const QByteArray& output)
{
    // Only the single trailing newline is dropped. Anything other than exactly three absolute
    // lines, such as an error message or a missing path, gives nullopt.
    QList<QByteArray> lines = output.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != 3)
        return std::nullopt;
    for (const QByteArray& line : lines) {
        if (!line.startsWith('/'))
            return std::nullopt;
    }
    return RepositoryLayout{lines[0], lines[1], lines[2]};
}

QList<QByteArray> RepositoryLayout::watchedPaths() const
{
    QList<QByteArray> paths{workTree};
    if (!isSameOrInside(commonDirectory, workTree))
        paths.append(commonDirectory);
    return paths;
}

QList<QByteArray> RepositoryLayout::unwatchedPaths() const
{
    QList<QByteArray> paths{gitDirectory + "/objects"};
    if (isLinkedWorktree())
        paths.append(commonDirectory + "/objects");
    return paths;
}

bool RepositoryLayout::isRelevant(const QByteArray& path) const
{
    // The own git directory is tested first, so a path lying under both it and the common
    // directory is judged by this rule.
    if (isSameOrInside(path, gitDirectory)) {
        return !isSameOrInside(path, gitDirectory + "/worktrees")
               && !isSameOrInside(path, gitDirectory + "/logs");
    }
    // For a main repository, every path outside its git directory counts, working tree included.
    if (!isLinkedWorktree())
        return true;
    if (isSameOrInside(path, commonDirectory)) {
        return isSameOrInside(path, commonDirectory + "/refs") || path == commonDirectory + "/packed-refs"
               || path == commonDirectory + "/config";
    }
    return isSameOrInside(path, workTree);
}

}  // namespace pallix
