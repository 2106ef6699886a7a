#include "Git/GitSubcommand.h"

namespace pallix {

bool GitSubcommand::takesSeparateValue(const QString& globalOption)
{
    static const QStringList options = {QStringLiteral("-c"), QStringLiteral("-C"), QStringLiteral("--config-env"),
                                        QStringLiteral("--git-dir"), QStringLiteral("--work-tree"),
                                        QStringLiteral("--namespace")};
    return options.contains(globalOption);
}

qsizetype GitSubcommand::indexIn(const QStringList& arguments)
{
    qsizetype i = 0;
    for (; i < arguments.size() && arguments[i].startsWith(QLatin1Char('-')); ++i) {
        if (takesSeparateValue(arguments[i]))
            ++i;
    }
    return std::min(i, arguments.size());
}

bool GitSubcommand::onlyReads(const QStringList& arguments)
{
    // Commands that change nothing in a repository whatever they are given.
    // status is not among them: it may write a refreshed index.
    static const QStringList readers = {
        QStringLiteral("cat-file"), QStringLiteral("log"), QStringLiteral("show"), QStringLiteral("diff"),
        QStringLiteral("diff-tree"), QStringLiteral("rev-list"), QStringLiteral("rev-parse"),
        QStringLiteral("for-each-ref"), QStringLiteral("ls-files"), QStringLiteral("ls-tree"),
        QStringLiteral("blame"), QStringLiteral("merge-base"), QStringLiteral("name-rev"),
        QStringLiteral("show-ref"), QStringLiteral("grep"),
    };
    const qsizetype index = indexIn(arguments);
    return index < arguments.size() && readers.contains(arguments[index]);
}

}  // namespace pallix
