/*
 * Loads the comparison of two branches and, for a chosen file, its diff since the merge base,
 * publishing each value through its change signal. compare resets the file selection before asking
 * the history, and selectFile works only once a compared branch is set. Each has a request
 * counter, so an answer arriving after a newer request, or after clearFile, is dropped.
 */
#include "Workspace/BranchComparisonViewModel.h"

#include "Core/Error.h"
#include "Core/Published.h"
#include "Repository/GitRepositoryProtocol.h"

#include <QPointer>

namespace pallix {

BranchComparisonViewModel::BranchComparisonViewModel(std::shared_ptr<GitRepositoryProtocol> repository,
                                                     QObject* parent)
    : QObject(parent), m_repository(std::move(repository))
{
}

BranchComparisonViewModel::~BranchComparisonViewModel() = default;

QCoro::Task<void> BranchComparisonViewModel::compare(QString base, QString compared)
{
    const QPointer<BranchComparisonViewModel> self(this);
    // The repository pointer is held locally so it stays alive across the await even if this
    // object is destroyed.
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    const quint64 request = ++m_request;
    m_base = base;
    m_compared = compared;
    // Clearing also raises the file request counter, so a diff still loading for the previous
    // comparison is discarded.
    clearFile();
    publish(this, m_isLoading, true, &BranchComparisonViewModel::isLoadingChanged);
    publish(this, m_errorMessage, std::nullopt, &BranchComparisonViewModel::errorMessageChanged);
    std::optional<BranchComparison> comparison;
    std::optional<QString> failure;
    try {
        comparison = co_await repository->history().compareBranches(base, compared);
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    // Only the latest request's answer is shown.
    if (!self || request != m_request)
        co_return;
    publish(this, m_isLoading, false, &BranchComparisonViewModel::isLoadingChanged);
    if (failure)
        publish(this, m_errorMessage, failure, &BranchComparisonViewModel::errorMessageChanged);
    // On failure the comparison is empty, so the previous comparison is replaced by none alongside
    // the error.
    publish(this, m_comparison, std::move(comparison), &BranchComparisonViewModel::comparisonChanged);
}

QCoro::Task<void> BranchComparisonViewModel::selectFile(QString path)
{
    // Nothing happens before a comparison, or when the same file is chosen again; e.g. clicking
    // the selected file twice does not reload it.
    if (m_compared.isEmpty() || m_selectedFile == path)
        co_return;
    const QPointer<BranchComparisonViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    const quint64 request = ++m_fileRequest;
    publish(this, m_selectedFile, std::optional<QString>(path), &BranchComparisonViewModel::selectedFileChanged);
    publish(this, m_fileDiffError, std::nullopt, &BranchComparisonViewModel::fileDiffErrorChanged);
    publish(this, m_isLoadingDiff, true, &BranchComparisonViewModel::isLoadingDiffChanged);
    std::optional<DiffResult> diff;
    std::optional<QString> failure;
    try {
        // Reads the branches as they are now; a compare started meanwhile raises the file counter
        // through clearFile, so this answer is dropped.
        diff = co_await repository->diff().diffSinceMergeBase(m_base, m_compared, path);
    } catch (const std::exception& error) {
        failure = Error::describe(error);
    }
    if (!self || request != m_fileRequest)
        co_return;
    publish(this, m_isLoadingDiff, false, &BranchComparisonViewModel::isLoadingDiffChanged);
    publish(this, m_fileDiffError, failure, &BranchComparisonViewModel::fileDiffErrorChanged);
    publish(this, m_fileDiff, std::move(diff), &BranchComparisonViewModel::fileDiffChanged);
}

void BranchComparisonViewModel::clearFile()
{
    // Raising the counter makes any diff still loading be dropped when it arrives.
    ++m_fileRequest;
    publish(this, m_selectedFile, std::nullopt, &BranchComparisonViewModel::selectedFileChanged);
    publish(this, m_fileDiff, std::nullopt, &BranchComparisonViewModel::fileDiffChanged);
    publish(this, m_fileDiffError, std::nullopt, &BranchComparisonViewModel::fileDiffErrorChanged);
    publish(this, m_isLoadingDiff, false, &BranchComparisonViewModel::isLoadingDiffChanged);
}

}  // namespace pallix
