/*
 * Loads up to maxCount commits that touched one file, shows that file's change in a chosen commit,
 * and restores or exports the file as a commit had it. Coroutines that await the repository hold a
 * QPointer and their own copy of the repository pointer, so a model destroyed during an await
 * returns without touching its members. Names across renames come from pathIn, which walks the
 * newer commits in m_commits and undoes their renames, caching each commit's rename map in
 * m_renamesByCommit. readDiff, pathAt, confirmRestore and exportFile all rely on it, so the commit
 * list must be loaded first. Diffs are kept per commit id in an LRU cache.
 */
#include "Workspace/FileHistoryViewModel.h"

#include "Core/Error.h"
#include "Core/Published.h"
#include "Core/WholeFile.h"
#include "Records/FileDiff.h"
#include "Records/FileRevision.h"
#include "Repository/GitRepositoryProtocol.h"

#include <QPointer>

#include <algorithm>

namespace pallix {

FileHistoryViewModel::FileHistoryViewModel(std::shared_ptr<GitRepositoryProtocol> repository, QString filePath,
                                           QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_filePath(std::move(filePath))
{
}

FileHistoryViewModel::~FileHistoryViewModel() = default;

// A shown error is cleared before reading; on failure the previous commit list stays and only the
// new error is shown.
QCoro::Task<void> FileHistoryViewModel::load()
{
    const QPointer<FileHistoryViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    publish(this, m_isLoading, true, &FileHistoryViewModel::isLoadingChanged);
    publish(this, m_errorMessage, std::nullopt, &FileHistoryViewModel::errorMessageChanged);
    QList<CommitInfo> commits;
    std::optional<QString> failure;
    try {
        commits = co_await repository->history().fileLog(m_filePath, maxCount);
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    // A model destroyed during the read returns here without touching its members.
    if (!self)
        co_return;
    publish(this, m_isLoading, false, &FileHistoryViewModel::isLoadingChanged);
    if (failure)
        publish(this, m_errorMessage, failure, &FileHistoryViewModel::errorMessageChanged);
    else
        publish(this, m_commits, std::move(commits), &FileHistoryViewModel::commitsChanged);
}

// The selection is published before any read so the view marks it at once; a cache hit on the
// commit id then shows the diff without asking git.
QCoro::Task<void> FileHistoryViewModel::select(CommitInfo commit)
{
    const QPointer<FileHistoryViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    const QString sha = commit.id;
    publish(this, m_selectedCommit, std::optional<CommitInfo>(std::move(commit)),
            &FileHistoryViewModel::selectedCommitChanged);
    if (std::optional<DiffResult> cached = m_diffCache.value(sha)) {
        publish(this, m_isLoadingDiff, false, &FileHistoryViewModel::isLoadingDiffChanged);
        publish(this, m_fileDiff, std::move(cached), &FileHistoryViewModel::fileDiffChanged);
        co_return;
    }
    publish(this, m_isLoadingDiff, true, &FileHistoryViewModel::isLoadingDiffChanged);
    std::optional<DiffResult> diff;
    std::optional<QString> failure;
    try {
        // The commit's row is needed so that readDiff can map the path back through the renames of
        // newer commits.
        diff = co_await readDiff(m_commits.indexOf(*m_selectedCommit));
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    if (!self)
        co_return;
    // Diffs are cached even when the selection has moved on, so coming back to that commit is
    // instant; a failed read is not cached and is tried again next time.
    if (diff)
        m_diffCache.insert(sha, *diff);
    // A later choice may have been answered first; only the chosen commit's diff shows.
    if (m_selectedCommit && m_selectedCommit->id == sha) {
        publish(this, m_isLoadingDiff, false, &FileHistoryViewModel::isLoadingDiffChanged);
        if (failure)
            publish(this, m_errorMessage, failure, &FileHistoryViewModel::errorMessageChanged);
        else
            publish(this, m_fileDiff, std::move(diff), &FileHistoryViewModel::fileDiffChanged);
    }
}

void FileHistoryViewModel::requestRestore(CommitInfo commit)
{
    publish(this, m_pendingRestore, std::optional<CommitInfo>(std::move(commit)),
            &FileHistoryViewModel::pendingRestoreChanged);
}

void FileHistoryViewModel::cancelRestore()
{
    publish(this, m_pendingRestore, std::nullopt, &FileHistoryViewModel::pendingRestoreChanged);
}

QCoro::Task<void> FileHistoryViewModel::confirmRestore()
{
    // With nothing pending, or while a restore runs, this does nothing, so a double confirmation
    // writes only once.
    if (!m_pendingRestore || m_isRestoring)
        co_return;
    const QPointer<FileHistoryViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    // The commit and path are copied before the pending state is cleared, because the publishes
    // and awaits that follow can reach handlers that change the members.
    const CommitInfo commit = *m_pendingRestore;
    const QString filePath = m_filePath;
    publish(this, m_pendingRestore, std::nullopt, &FileHistoryViewModel::pendingRestoreChanged);
    publish(this, m_errorMessage, std::nullopt, &FileHistoryViewModel::errorMessageChanged);
    publish(this, m_isRestoring, true, &FileHistoryViewModel::isRestoringChanged);
    std::optional<QString> failure;
    try {
        // This is empty when the commit is not in the loaded list, and restoreFile then gets no
        // earlier name.
        const std::optional<QString> pathThen = co_await pathAt(commit.id);
        if (!self)
            co_return;
        co_await repository->workingTree().restoreFile(filePath, commit.id, pathThen);
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    if (!self)
        co_return;
    if (failure)
        fail(QStringLiteral("Restore failed: ") + *failure);
    else
        publish(this, m_restoredCommit, std::optional<CommitInfo>(commit), &FileHistoryViewModel::restoredCommitChanged);
    // onAction hears of both outcomes through the success flag; the repository hook below runs
    // only after a success.
    if (onAction)
        onAction(PallixKitAction::restoreFile, !failure);
    // The hook may close what shows this model: it is kept for the call.
    if (const std::function<QCoro::Task<void>()> changed = onRepositoryChanged; changed && !failure)
        co_await changed();
    // The flag is cleared only if the model outlived the hook.
    if (self)
        publish(this, m_isRestoring, false, &FileHistoryViewModel::isRestoringChanged);
}

QCoro::Task<bool> FileHistoryViewModel::exportFile(CommitInfo commit, QString destination)
{
    const QPointer<FileHistoryViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    publish(this, m_errorMessage, std::nullopt, &FileHistoryViewModel::errorMessageChanged);
    std::optional<QByteArray> content;
    // Today's name is used when the commit is not in the loaded list.
    QString pathThen = m_filePath;
    std::optional<QString> failure;
    try {
        if (const std::optional<QString> known = co_await pathAt(commit.id))
            pathThen = *known;
        if (!self)
            co_return false;
        content = co_await repository->diff().fileContents(pathThen, FileRevision::commit(commit.id));
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    if (!self)
        co_return false;
    // No content and no error means the path did not exist in that commit; the message shows the
    // first 8 characters of the commit's id.
    if (!failure && !content)
        failure = QStringLiteral("%1 is not in commit %2.").arg(pathThen, commit.id.left(8));
    if (!failure)
        failure = writeWholeFile(destination, *content);
    if (failure)
        fail(QStringLiteral("Export failed: ") + *failure);
    // True only when the content was both read and written.
    co_return !failure;
}

void FileHistoryViewModel::fail(const QString& text)
{
    publish(this, m_errorMessage, std::optional<QString>(text), &FileHistoryViewModel::errorMessageChanged);
}

QCoro::Task<std::optional<QString>> FileHistoryViewModel::pathAt(QString sha)
{
    // Linear search: an id that is not found gives an index equal to the size, and the result is
    // then nothing.
    const qsizetype index = std::find_if(m_commits.cbegin(), m_commits.cend(),
                                         [&sha](const CommitInfo& commit) { return commit.id == sha; }) -
                            m_commits.cbegin();
    if (index >= m_commits.size())
        co_return std::nullopt;
    co_return co_await pathIn(index);
}

QCoro::Task<DiffResult> FileHistoryViewModel::readDiff(qsizetype index)
{
    const QPointer<FileHistoryViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    const QString sha = m_commits.value(index).id;
    const QString filePath = m_filePath;
    // The first try uses today's name. The retry below happens only for an empty, non-binary diff
    // at index 1 or later, because index 0 has no newer commit whose rename could be undone.
    DiffResult diff = co_await repository->diff().diffForCommit(sha, filePath);
    // Nothing under today's name: the commit changed the file before a rename.
    if (!self || index <= 0 || !diff.hunks.isEmpty() || diff.isBinary)
        co_return diff;
    const QString earlierPath = co_await pathIn(index);
    // If the name is the same, nothing was renamed since this commit, and the empty diff is the
    // answer.
    if (!self || earlierPath == filePath)
        co_return diff;
    co_return co_await repository->diff().diffForCommit(sha, earlierPath);
}

QCoro::Task<QString> FileHistoryViewModel::pathIn(qsizetype index)
{
    const QPointer<FileHistoryViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    // The list is copied so that a reload during the awaits does not change the walk.
    const QList<CommitInfo> commits = m_commits;
    QString path = m_filePath;
    for (qsizetype newer = 0; newer < index && newer < commits.size(); ++newer) {
        const QString sha = commits[newer].id;
        // Each newer commit's rename map is read once, from that commit's full diff, and kept for
        // later calls.
        if (!m_renamesByCommit.contains(sha)) {
            const QList<FileDiff> files = co_await repository->diff().diffForCommit(sha);
            // A model destroyed during the await gets the name as far as it was mapped.
            if (!self)
                co_return path;
            QHash<QString, QString> renames;
            for (const FileDiff& file : files) {
                // Only entries with an old path are renames; the map goes from the new name to the
                // old one.
                if (file.diff && file.diff->oldPath)
                    renames.insert(file.path, *file.diff->oldPath);
            }
            m_renamesByCommit.insert(sha, renames);
        }
        // value(path, path) keeps the name when this commit did not rename it. Example: m_filePath
        // is b.txt and commit 0 renamed a.txt to b.txt; pathIn(0) gives b.txt, and pathIn(1) maps
        // through commit 0 and gives a.txt.
        path = m_renamesByCommit.value(sha).value(path, path);
    }
    co_return path;
}

}  // namespace pallix
