/*
 * Keeps a repository's pinned and archived branch sets in a Defaults store under one prefixed key
 * per mark. Every query reads the store afresh, and every change writes back the whole list.
 */
#include "Structure/BranchMarks.h"

#include <QStringList>

#include <algorithm>

namespace pallix {

BranchMarks::BranchMarks(Defaults& defaults, QString repositoryPath)
    : m_defaults(defaults), m_repositoryPath(std::move(repositoryPath))
{
}

QString BranchMarks::key(Mark mark, const QString& repositoryPath)
{
    const QLatin1String name = mark == Mark::pinned ? QLatin1String("pallix.pinnedBranches.")
                                                    : QLatin1String("pallix.archivedBranches.");
    // For example, pinned for "/r" with the default prefix gives
    // "pallixkit.pallix.pinnedBranches./r".
    return Defaults::moduleKey(name + repositoryPath);
}

QSet<QString> BranchMarks::branches(Mark mark) const
{
    const std::optional<QVariant> stored = m_defaults.value(key(mark, m_repositoryPath));
    if (!stored)
        return {};
    const QStringList names = stored->toStringList();
    return QSet<QString>(names.cbegin(), names.cend());
}

void BranchMarks::setBranches(Mark mark, const QSet<QString>& names)
{
    QStringList sorted(names.cbegin(), names.cend());
    // Sorting makes the stored list the same whatever order the set iterates in.
    std::sort(sorted.begin(), sorted.end());
    m_defaults.setValue(key(mark, m_repositoryPath), sorted);
}

bool BranchMarks::contains(Mark mark, const QString& name) const
{
    return branches(mark).contains(name);
}

void BranchMarks::setMarked(Mark mark, const QString& name, bool marked)
{
    QSet<QString> names = branches(mark);
    // Already in the wanted state: nothing is written, so observers hear nothing.
    if (names.contains(name) == marked)
        return;
    if (marked)
        names.insert(name);
    else
        names.remove(name);
    setBranches(mark, names);
}

}  // namespace pallix
