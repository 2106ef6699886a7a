#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <utility>

namespace pallix {

// Decides which paths of a batch of file-system events can matter to a
// repository. Events are reported under the folders' resolved paths; they are
// translated back to the paths the watcher was given before anything looks at
// them. Pure and immutable, so the watcher's reading thread can use it.
class FileEventFilter {
public:
    using Predicate = std::function<bool(const QByteArray& path)>;

    // `watched` pairs each resolved path with the path as given.
    FileEventFilter(QList<std::pair<QByteArray, QByteArray>> watched, Predicate isRelevant);

    QByteArray translate(const QByteArray& path) const;
    // The built-in rules, then the predicate (when there is one).
    bool isRelevant(const QByteArray& translatedPath) const;
    // Lock files, the object database, reflogs and FETCH_HEAD never matter,
    // nor does the `.git` entry of a working tree itself.
    static bool passesBuiltInRules(const QByteArray& path);

private:
    QList<std::pair<QByteArray, QByteArray>> m_watched;
    Predicate m_isRelevant;
};

}  // namespace pallix
