#pragma once

#include "Records/BranchComparison.h"
#include "Records/DiffResult.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace pallix {

class GitRepositoryProtocol;

// What sets two branches apart: the commits only on each side, how many
// changes both sides hold as equivalent commits, and the files changed on
// the compared side since the two met, each with its diff. Lives on the
// interface thread.
class BranchComparisonViewModel : public QObject {
    Q_OBJECT

public:
    explicit BranchComparisonViewModel(std::shared_ptr<GitRepositoryProtocol> repository, QObject* parent = nullptr);
    ~BranchComparisonViewModel() override;

    const QString& base() const { return m_base; }
    const QString& compared() const { return m_compared; }
    const std::optional<BranchComparison>& comparison() const { return m_comparison; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& selectedFile() const { return m_selectedFile; }
    // The chosen file's change on the compared branch since it met the base.
    const std::optional<DiffResult>& fileDiff() const { return m_fileDiff; }
    bool isLoadingDiff() const { return m_isLoadingDiff; }
    // Why the chosen file's change could not be read; the comparison stands.
    const std::optional<QString>& fileDiffError() const { return m_fileDiffError; }

    QCoro::Task<void> compare(QString base, QString compared);
    QCoro::Task<void> selectFile(QString path);

Q_SIGNALS:
    void comparisonChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void selectedFileChanged();
    void fileDiffChanged();
    void isLoadingDiffChanged();
    void fileDiffErrorChanged();

private:
    void clearFile();

    std::shared_ptr<GitRepositoryProtocol> m_repository;
    QString m_base;
    QString m_compared;
    std::optional<BranchComparison> m_comparison;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_selectedFile;
    std::optional<DiffResult> m_fileDiff;
    bool m_isLoadingDiff = false;
    std::optional<QString> m_fileDiffError;
    // Only the latest comparison's answer shows, and only the diff of the
    // file chosen last in it.
    quint64 m_request = 0;
    quint64 m_fileRequest = 0;
};

}  // namespace pallix
