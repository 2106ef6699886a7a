// Making commits.
#include "Repository/GitRepository.h"

#include "Core/Logging.h"
#include "Git/GitRepositoryError.h"

namespace pallix {

namespace {

// Builds the argument list for git commit. The whole message goes in as the single value after -m,
// so any newlines stay inside one message. Each flag is appended only when set: amend and signOff
// alone give commit -m <message> --amend --signoff.
QStringList commitArguments(const QString& fullMessage, bool amend, bool sign, bool signOff)
{
    QStringList arguments{QStringLiteral("commit"), QStringLiteral("-m"), fullMessage};
    if (amend)
        arguments.append(QStringLiteral("--amend"));
    if (sign)
        arguments.append(QStringLiteral("-S"));
    if (signOff)
        arguments.append(QStringLiteral("--signoff"));
    return arguments;
}

}  // namespace

QCoro::Task<CommitInfo> GitRepository::commit(QString message, QString body, bool amend, bool sign, bool signOff)
{
    const QString subject = message.trimmed();
    // A subject of only spaces or newlines trims to empty, so it is rejected here before any git
    // process runs.
    if (subject.isEmpty()) {
        qCInfo(lcGitRepository, "Commit attempted with empty message in %s", logName().constData());
        throw GitRepositoryError::invalidCommitMessage();
    }
    const QByteArray operation = amend ? QByteArrayLiteral("amend") : QByteArrayLiteral("commit");
    qCInfo(lcGitRepository, "%s in %s", operation.constData(), logName().constData());

    QString fullMessage = subject;
    // The body is added only if it has visible text, after a blank line that git reads as the end
    // of the subject. The body itself is kept untrimmed.
    if (!body.trimmed().isEmpty())
        fullMessage += QStringLiteral("\n\n") + body;
    co_await m_shell.runChecked(commitArguments(fullMessage, amend, sign, signOff));
    // The branch moved whether or not the read-back below works.
    co_await refreshCurrentBranch();

    std::optional<CommitInfo> created;
    // Any error from reading HEAD back is turned into commitReadbackFailed below. By that point
    // runChecked has already succeeded, so the caller can tell a commit that was made but not read
    // back from a commit that failed.
    try {
        created = co_await commitDetail(QStringLiteral("HEAD"));
    } catch (const Error&) {
    }
    if (!created)
        throw GitRepositoryError::commitReadbackFailed();
    qCInfo(lcGitRepository, "%s succeeded: %s in %s", operation.constData(), qUtf8Printable(created->id),
           logName().constData());
    co_return std::move(*created);
}

}  // namespace pallix
