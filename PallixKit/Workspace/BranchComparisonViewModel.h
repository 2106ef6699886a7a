#pragma once

#include "Records/BranchComparison.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace pallix {

class GitRepositoryProtocol;

// What sets two branches apart: the commits only on each side, how many
// changes both sides hold as equivalent commits, and the files changed on
// the compared side since the two met. Lives on the interface thread.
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

    QCoro::Task<void> compare(QString base, QString compared);

Q_SIGNALS:
    void comparisonChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    std::shared_ptr<GitRepositoryProtocol> m_repository;
    QString m_base;
    QString m_compared;
    std::optional<BranchComparison> m_comparison;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    quint64 m_request = 0;
};

}  // namespace pallix
