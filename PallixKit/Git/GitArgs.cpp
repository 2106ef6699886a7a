#include "Git/GitArgs.h"

namespace pallix {

namespace {
const QString pathSeparator = QStringLiteral("--");
}

GitArgs& GitArgs::add(const QString& word)
{
    m_arguments.append(word);
    return *this;
}

GitArgs& GitArgs::add(const QStringList& words)
{
    m_arguments.append(words);
    return *this;
}

GitArgs& GitArgs::addIf(bool condition, const QString& word)
{
    if (condition)
        m_arguments.append(word);
    return *this;
}

GitArgs& GitArgs::revision(const QString& revision, NotFound notFound)
{
    m_arguments.append(checkedRevision(revision, notFound));
    return *this;
}

GitArgs& GitArgs::paths(const QStringList& paths)
{
    m_arguments.append(pathSeparator);
    m_arguments.append(paths);
    m_literalPaths = true;
    return *this;
}

GitArgs& GitArgs::pathspecs(const QStringList& pathspecs)
{
    m_arguments.append(pathSeparator);
    m_arguments.append(pathspecs);
    return *this;
}

Environment GitArgs::environment() const
{
    return m_literalPaths ? literalPathspecs() : Environment();
}

const QString& GitArgs::checkedRevision(const QString& revision, NotFound notFound)
{
    if (revision.isEmpty() || revision.startsWith(QLatin1Char('-')))
        throw notFound(revision);
    return revision;
}

Environment GitArgs::literalPathspecs()
{
    return {{QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1")}};
}

}  // namespace pallix
