/*
 * Turns event paths reported under resolved folder paths back into the paths the watcher was
 * given, then judges them by fixed rules on git internals and an optional predicate; callers
 * translate a path before asking isRelevant.
 */
#include "Structure/FileEventFilter.h"

namespace pallix {

FileEventFilter::FileEventFilter(QList<std::pair<QByteArray, QByteArray>> watched, Predicate isRelevant)
    : m_watched(std::move(watched)), m_isRelevant(std::move(isRelevant))
{
}

QByteArray FileEventFilter::translate(const QByteArray& path) const
{
    for (const auto& [resolved, given] : m_watched) {
        // Pairs that resolve to themselves need no translation; the first pair whose resolved path
        // prefixes the event path wins, e.g. resolved "/real/r", given "/link/r", event
        // "/real/r/x" gives "/link/r/x".
        if (resolved == given || !path.startsWith(resolved))
            continue;
        // "/a/bc" does not lie under "/a/b".
        if (path.size() > resolved.size() && path.at(resolved.size()) != '/')
            continue;
        return given + path.mid(resolved.size());
    }
    return path;
}

bool FileEventFilter::passesBuiltInRules(const QByteArray& path)
{
    static const QByteArray gitFolder = QByteArrayLiteral("/.git/");
    const qsizetype inside = path.indexOf(gitFolder);
    if (inside >= 0) {
        const QByteArrayView rest = QByteArrayView(path).sliced(inside + gitFolder.size());
        return !(rest.endsWith(".lock") || rest.startsWith("objects/") || rest.startsWith("logs/")
                 || rest.startsWith("gk/") || rest == "FETCH_HEAD");
    }
    return !path.endsWith("/.git");
}

bool FileEventFilter::isRelevant(const QByteArray& translatedPath) const
{
    return passesBuiltInRules(translatedPath) && (!m_isRelevant || m_isRelevant(translatedPath));
}

}  // namespace pallix
