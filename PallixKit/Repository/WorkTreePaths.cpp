#include "Repository/WorkTreePaths.h"

#include "Git/GitRepositoryError.h"

#include <QDir>

#include <algorithm>

namespace pallix {

namespace {

const QString gitFolderName = QStringLiteral(".git");

bool leadsOut(const QString& cleaned)
{
    return cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../"));
}

// git refuses ".git" as any component of a tracked path, in any case.
bool namesGitFolder(const QStringList& components)
{
    return std::any_of(components.cbegin(), components.cend(), [](const QString& component) {
        return component.compare(gitFolderName, Qt::CaseInsensitive) == 0;
    });
}

}  // namespace

WorkTreePaths::WorkTreePaths(QString root, std::shared_ptr<GitRunner> runner)
    : m_root(std::move(root)), m_runner(std::move(runner))
{
}

QCoro::Task<QString> WorkTreePaths::checked(QString path) const
{
    if (path.startsWith(QLatin1Char('/')))
        throw GitRepositoryError::outsideRepository(path);
    const QString cleaned = QDir::cleanPath(path);
    if (leadsOut(cleaned))
        throw GitRepositoryError::outsideRepository(path);
    const QStringList components = cleaned.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (namesGitFolder(components))
        throw GitRepositoryError::inGitDirectory(path);
    // The folders on the way, from the top down; below one that is missing
    // nothing exists yet, and what is made there is made fresh.
    QString folder = m_root;
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        folder += QLatin1Char('/') + components[i];
        const std::optional<FileItemKind> kind = co_await m_runner->itemKind(folder);
        if (!kind)
            break;
        if (*kind == FileItemKind::symbolicLink)
            throw GitRepositoryError::throughSymbolicLink(path);
    }
    co_return cleaned;
}

QString WorkTreePaths::absolute(const QString& relative) const
{
    // Joined by hand: QDir would take a path starting with ":" for a Qt resource.
    return relative == QLatin1String(".") ? m_root : m_root + QLatin1Char('/') + relative;
}

}  // namespace pallix
