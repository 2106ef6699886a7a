// Tags: reading, creating, deleting and pushing them.
#include "Repository/TagCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/ConfigParser.h"
#include "Parsers/RefParser.h"
#include "Parsers/RemoteParser.h"
#include "Parsers/TagParser.h"
#include "Repository/RevisionArgument.h"

#include <algorithm>
#include <vector>

namespace pallix {

namespace {

GitRepositoryError noSuchRemote(const QString& name)
{
    return GitRepositoryError::remoteOperationFailed(QStringLiteral("There is no remote named '") + name
                                                     + QStringLiteral("'."));
}

const QString& requireRemote(const QString& remote)
{
    return requireRevision(remote, &noSuchRemote);
}

}  // namespace

QCoro::Task<QList<TagInfo>> TagCommands::tags()
{
    const auto alive = keepAlive();
    const GitShell shell = context().shell;
    const ShellResult result = co_await shell.runChecked(TagParser::arguments());
    QList<TagInfo> tags = TagParser::parse(result.stdoutData);
    const QStringList nested = TagParser::nestedTargets(result.stdoutData);
    if (nested.isEmpty())
        co_return tags;
    // Tags of tags: follow the chain to the object at its end, as git's own peeling does.
    const ShellResult peeled = co_await shell.runChecked(TagParser::peelArguments(nested));
    const QStringList ends = peeled.stdoutText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QHash<QString, QString> endOf;
    for (qsizetype i = 0; i < nested.size() && i < ends.size(); ++i)
        endOf.insert(nested[i], ends[i]);
    for (TagInfo& tag : tags) {
        if (tag.isAnnotated)
            tag.targetSHA = endOf.value(tag.targetSHA, tag.targetSHA);
    }
    co_return tags;
}

QCoro::Task<void> TagCommands::createTag(QString name, QString target, QString message, bool sign)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("createTag"));
    requireRevision(name, &GitRepositoryError::tagNotFound);
    requireRevision(target, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Creating tag %s in %s", qUtf8Printable(name), logName().constData());
    QStringList arguments{QStringLiteral("tag")};
    // A message makes the tag annotated; a signature needs an annotated tag,
    // and without "-m" git would open an editor for its message.
    if (sign)
        arguments << QStringLiteral("-s") << name << QStringLiteral("-m") << message;
    else if (!message.isEmpty())
        arguments << QStringLiteral("-a") << name << QStringLiteral("-m") << message;
    else
        arguments << name;
    arguments << target;
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> TagCommands::deleteTag(QString name)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("deleteTag"));
    requireRevision(name, &GitRepositoryError::tagNotFound);
    qCInfo(lcGitRepository, "Deleting tag %s in %s", qUtf8Printable(name), logName().constData());
    const QStringList arguments{QStringLiteral("tag"), QStringLiteral("-d"), name};
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> TagCommands::pushTag(QString name, QString remote)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("pushTag"));
    requireRevision(name, &GitRepositoryError::tagNotFound);
    requireRemote(remote);
    qCInfo(lcGitRepository, "Pushing tag '%s' to %s in %s", qUtf8Printable(name), qUtf8Printable(remote),
           logName().constData());
    const QStringList arguments{QStringLiteral("push"), remote, QStringLiteral("refs/tags/") + name};
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "Tag push complete in %s", logName().constData());
}

QCoro::Task<void> TagCommands::pushAllTags(QString remote)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("pushAllTags"));
    requireRemote(remote);
    qCInfo(lcGitRepository, "Pushing all tags to %s in %s", qUtf8Printable(remote), logName().constData());
    const QStringList arguments{QStringLiteral("push"), remote, QStringLiteral("--tags")};
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "All tags pushed in %s", logName().constData());
}

}  // namespace pallix
