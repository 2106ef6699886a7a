// Tags: reading, creating, deleting and pushing them.
#include "Repository/TagCommands.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"
#include "Parsers/ConfigParser.h"
#include "Parsers/RefParser.h"
#include "Parsers/RemoteParser.h"
#include "Parsers/TagParser.h"

#include <algorithm>
#include <vector>

namespace pallix {

namespace {

// Error factory handed to GitArgs::revision for the remote argument, in the slot where tag and
// commit arguments get GitRepositoryError::tagNotFound or commitNotFound.
GitRepositoryError noSuchRemote(const QString& name)
{
    return GitRepositoryError::remoteOperationFailed(QStringLiteral("There is no remote named '") + name
                                                     + QStringLiteral("'."));
}

}  // namespace

QCoro::Task<QList<TagInfo>> TagCommands::tags()
{
    // Held until the coroutine ends, so it spans every co_await below.
    const auto alive = keepAlive();
    const GitShell shell = context().shell;
    const ShellResult result = co_await shell.runChecked(TagParser::arguments());
    QList<TagInfo> tags = TagParser::parse(result.stdoutData);
    // These are targets that are themselves tag objects; when there are none, the first listing is
    // already final and one git run is enough.
    const QStringList nested = TagParser::nestedTargets(result.stdoutData);
    if (nested.isEmpty())
        co_return tags;
    // Tags of tags: follow the chain to the object at its end, as git's own peeling does.
    const ShellResult peeled = co_await shell.runChecked(TagParser::peelArguments(nested));
    const QStringList ends = peeled.stdoutText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QHash<QString, QString> endOf;
    // Peeled lines pair with nested by position; bounding the loop by both sizes stops it at the
    // shorter list if fewer lines come back.
    for (qsizetype i = 0; i < nested.size() && i < ends.size(); ++i)
        endOf.insert(nested[i], ends[i]);
    for (TagInfo& tag : tags) {
        // value() falls back to the SHA itself, so a target that is not a tag stays as it is. If
        // tag v2 points at tag object T whose chain ends at commit C, targetSHA T becomes C.
        if (tag.isAnnotated)
            tag.targetSHA = endOf.value(tag.targetSHA, tag.targetSHA);
    }
    co_return tags;
}

QCoro::Task<void> TagCommands::createTag(QString name, QString target, QString message, bool sign)
{
    const auto alive = keepAlive();
    // Every write here opens a WriteScope named after the command and keeps it for the whole
    // coroutine.
    const WriteScope write = beginWrite(QStringLiteral("createTag"));
    // A message makes the tag annotated; a signature needs an annotated tag,
    // and without "-m" git would open an editor for its message.
    const bool annotated = sign || !message.isEmpty();
    // Arguments come out as tag, option, name, -m message, target: createTag("v1", "HEAD", "",
    // false) gives "tag v1 HEAD", a lightweight tag.
    GitArgs arguments({QStringLiteral("tag")});
    if (annotated)
        arguments.add(sign ? QStringLiteral("-s") : QStringLiteral("-a"));
    arguments.revision(name, &GitRepositoryError::tagNotFound);
    if (annotated)
        arguments.add({QStringLiteral("-m"), message});
    arguments.revision(target, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Creating tag %s in %s", qUtf8Printable(name), logName().constData());
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> TagCommands::deleteTag(QString name)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("deleteTag"));
    GitArgs arguments({QStringLiteral("tag"), QStringLiteral("-d")});
    arguments.revision(name, &GitRepositoryError::tagNotFound);
    qCInfo(lcGitRepository, "Deleting tag %s in %s", qUtf8Printable(name), logName().constData());
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> TagCommands::pushTag(QString name, QString remote)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("pushTag"));
    // The bare name goes through the tag check before it is prefixed: "v1" gives "refs/tags/v1".
    const QString tagRef =
        QStringLiteral("refs/tags/") + GitArgs::checkedRevision(name, &GitRepositoryError::tagNotFound);
    GitArgs arguments({QStringLiteral("push")});
    // This gives push, then the remote, then the tag ref, as in "push origin refs/tags/v1";
    // nothing runs until requireTagName below has accepted the name.
    arguments.revision(remote, &noSuchRemote).add(tagRef);
    // A pattern ("*") in the refspec would push every tag it matches.
    co_await requireTagName(name);
    qCInfo(lcGitRepository, "Pushing tag '%s' to %s in %s", qUtf8Printable(name), qUtf8Printable(remote),
           logName().constData());
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "Tag push complete in %s", logName().constData());
}

QCoro::Task<void> TagCommands::pushAllTags(QString remote)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("pushAllTags"));
    GitArgs arguments({QStringLiteral("push")});
    // --tags after the remote pushes every local tag to it, as in "push origin --tags".
    arguments.revision(remote, &noSuchRemote).add(QStringLiteral("--tags"));
    qCInfo(lcGitRepository, "Pushing all tags to %s in %s", qUtf8Printable(remote), logName().constData());
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "All tags pushed in %s", logName().constData());
}

}  // namespace pallix
