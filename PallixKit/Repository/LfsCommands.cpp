// Git LFS: tracking patterns, pulling files, and which files it handles.
#include "Repository/LfsCommands.h"

#include "Core/Logging.h"
#include "Parsers/AttributeParser.h"
#include "Parsers/SubmoduleParser.h"
#include "Repository/RulesFile.h"

#include <QDir>

namespace pallix {

QCoro::Task<void> LfsCommands::lfsTrack(QString pattern)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("lfsTrack"));
    // git-lfs appends the pattern to .gitattributes as one line, and writes
    // through a symbolic link there.
    RulesFile::requireOneLine(pattern);
    const GitShell shell = context().shell;
    const QString attributes = QStringLiteral(".gitattributes");
    co_await RulesFile::regularFileExists(shell.runner(), context().path + QLatin1Char('/') + attributes, attributes);
    QStringList track{QStringLiteral("lfs"), QStringLiteral("track")};
    // A pattern such as "-x" or "--help" would be read as an option; after
    // "--" git-lfs tracks it as the pattern it is.
    if (pattern.startsWith(QLatin1Char('-')))
        track.append(QStringLiteral("--"));
    track.append(pattern);
    co_await shell.runChecked(track);
    const QStringList add{QStringLiteral("add"), QStringLiteral("--"), attributes};
    co_await shell.runChecked(add);
}

QCoro::Task<void> LfsCommands::lfsPull()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("lfsPull"));
    qCInfo(lcGitRepository, "Pulling LFS objects in %s", logName().constData());
    const QStringList arguments{QStringLiteral("lfs"), QStringLiteral("pull")};
    co_await shell().runChecked(arguments);
}

QCoro::Task<bool> LfsCommands::isLFSInstalled()
{
    const auto alive = keepAlive();
    const QStringList arguments{QStringLiteral("lfs"), QStringLiteral("version")};
    const ShellResult result = co_await shell().run(arguments);
    co_return result.succeeded();
}

QCoro::Task<QStringList> LfsCommands::lfsFiles(QStringList paths)
{
    const auto alive = keepAlive();
    if (paths.isEmpty())
        co_return QStringList();
    const QString filter = QStringLiteral("filter");
    const ShellResult result = co_await shell().runChecked(AttributeParser::checkArguments(filter), {},
                                                           AttributeParser::pathsInput(paths));
    QStringList lfsPaths;
    for (const AttributeParser::PathAttribute& attribute : AttributeParser::parse(result.stdoutData)) {
        if (attribute.value == QLatin1String("lfs"))
            lfsPaths.append(attribute.path);
    }
    co_return lfsPaths;
}

}  // namespace pallix
