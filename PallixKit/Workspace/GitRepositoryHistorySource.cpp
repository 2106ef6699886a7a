/*
 * Serves the history screen by handing each read and action to the matching part of the
 * repository: history, diff, branch, tag, merge or rewrite. Most calls return the repository's own
 * task unchanged. exportPatches and perform are coroutines that add a step of their own, and the
 * two doctor calls do nothing when there is no doctor.
 */
#include "Workspace/GitRepositoryHistorySource.h"

#include "Core/WholeFile.h"
#include "Process/ProcessError.h"

namespace pallix {

std::shared_ptr<CommitStream> GitRepositoryHistorySource::logStream(std::optional<QString> branch)
{
    return m_repository.history().logStream(std::move(branch));
}

QCoro::Task<CommitInfo> GitRepositoryHistorySource::commitDetail(QString sha)
{
    return m_repository.history().commitDetail(std::move(sha));
}

QCoro::Task<QList<FileDiff>> GitRepositoryHistorySource::commitDiffs(QString sha)
{
    return m_repository.diff().diffForCommit(std::move(sha));
}

QCoro::Task<QStringList> GitRepositoryHistorySource::treeFiles(QString sha)
{
    return m_repository.diff().treeFiles(std::move(sha));
}

QCoro::Task<QStringList> GitRepositoryHistorySource::commitIDs(QString base, QString tip)
{
    return m_repository.history().commitIDs(std::move(base), std::move(tip));
}

QCoro::Task<void> GitRepositoryHistorySource::exportPatches(QStringList shas, QString file)
{
    // The patches are formatted in memory and written in one piece; a write failure is rethrown as
    // FileSystemError, so callers deal with exceptions alone.
    const QByteArray patches = co_await m_repository.history().formatPatches(std::move(shas));
    if (const std::optional<QString> failure = writeWholeFile(file, patches))
        throw FileSystemError(QStringLiteral("write"), file, *failure);
}

QCoro::Task<void> GitRepositoryHistorySource::exportFiles(QString sha, QString file)
{
    return m_repository.history().archive(std::move(sha), std::move(file));
}

QCoro::Task<void> GitRepositoryHistorySource::perform(HistoryAction action, HistoryActionInput input)
{
    using Kind = HistoryAction::Kind;
    // Single-commit actions use the first commit's id; value(0) gives an empty id when the action
    // carries no commits.
    QStringList shas;
    for (const CommitInfo& commit : std::as_const(action.commits))
        shas.append(commit.id);
    const QString sha = shas.value(0);
    std::optional<QString> message;
    // An empty message is passed to squashing as none, while the tag and the reword get the text
    // exactly as typed.
    if (!input.message.isEmpty())
        message = input.message;
    // Plain ifs: g++ 12 cannot build a coroutine with co_await in switch cases.
    const Kind kind = action.kind;
    // Each kind maps to one repository call; both squash kinds pass every collected id.
    if (kind == Kind::createBranch)
        co_await m_repository.branch().createBranch(input.name, sha, input.checkout, false);
    else if (kind == Kind::createTag)
        co_await m_repository.tag().createTag(input.name, sha, input.message, false);
    else if (kind == Kind::revert)
        co_await m_repository.merge().revert(sha);
    else if (kind == Kind::reset)
        co_await m_repository.history().resetToCommit(sha, input.resetMode);
    else if (kind == Kind::reword)
        co_await m_repository.rewrite().rewordCommit(sha, input.message);
    else if (kind == Kind::squash || kind == Kind::squashCommits)
        co_await m_repository.rewrite().squashCommits(shas, message);
    else if (kind == Kind::interactiveRebase)
        co_await m_repository.rewrite().rebaseInteractive(sha, input.rebaseSteps);
    else if (kind == Kind::drop)
        co_await m_repository.rewrite().dropCommit(sha);
    // fileHistory and compare open screens of their own; nothing changes here.
}

QCoro::Task<bool> GitRepositoryHistorySource::historyLoadsSlowly()
{
    // Without a doctor, history never counts as slow.
    if (!m_doctor)
        co_return false;
    // The doctor pointer is copied so that it outlives the await.
    const std::shared_ptr<const RepositoryDoctor> doctor = m_doctor;
    co_return co_await doctor->historyLoadsSlowly();
}

QCoro::Task<void> GitRepositoryHistorySource::speedUpHistory()
{
    if (!m_doctor)
        co_return;
    const std::shared_ptr<const RepositoryDoctor> doctor = m_doctor;
    // The findings from examine go straight to fix, with no step between them.
    QList<DoctorFinding> findings = co_await doctor->examine();
    co_await doctor->fix(std::move(findings));
}

}  // namespace pallix
