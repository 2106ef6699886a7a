/*
 * Builds the names offered for exported patches and archives from a commit's short id and its
 * summary, with the summary cut down to runs of letters, digits, "-", "_" and ".".
 */
#include "Workspace/ExportName.h"

#include <QStringList>

namespace pallix::ExportName {

namespace {

// The cleaned subject is cut to this many characters after its pieces are joined.
constexpr int subjectLimit = 50;

bool isKept(QChar character)
{
    return character.isLetterOrNumber() || character == QLatin1Char('-') || character == QLatin1Char('_')
           || character == QLatin1Char('.');
}

}  // namespace

QString fileSafe(const QString& text, int limit)
{
    QStringList pieces;
    QString piece;
    // Example: "Fix: the bug!" gives the pieces "Fix", "the" and "bug", joined as "Fix-the-bug".
    for (const QChar character : text) {
        if (isKept(character)) {
            piece.append(character);
        } else if (!piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.join(QLatin1Char('-')).left(limit);
}

QString patchFileName(const QList<CommitInfo>& commits)
{
    // An empty list also takes this branch, so it is named "0-commits.patch".
    if (commits.size() != 1)
        return QStringLiteral("%1-commits.patch").arg(commits.size());
    const CommitInfo& commit = commits.first();
    return commit.id.left(7) + QLatin1Char('-') + fileSafe(commit.summary, subjectLimit) + QStringLiteral(".patch");
}

QString archiveFileName(const CommitInfo& commit)
{
    return commit.id.left(7) + QLatin1Char('-') + fileSafe(commit.summary, subjectLimit) + QStringLiteral(".zip");
}

}  // namespace pallix::ExportName
