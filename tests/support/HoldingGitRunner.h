#pragma once

#include "Process/LocalGitRunner.h"
#include "support/Gate.h"

#include <memory>

namespace pallix::test {

// A real runner that holds back the result of git runs whose first argument
// is `held` while `holding` is set and the gate is shut: git has already run
// and changed or read the repository, the caller just hears of it later.
class HoldingGitRunner : public GitRunner {
public:
    HoldingGitRunner(std::shared_ptr<LocalGitRunner> inner, QString held, std::shared_ptr<Gate> gate);

    bool holding = false;
    // How many runs are held back now.
    int heldCount() const { return *m_heldCount; }

    QCoro::Task<ShellResult> run(GitInvocation invocation) override;
    QCoro::Task<ShellResult> runStreaming(GitInvocation invocation, StderrHandler onStderr,
                                          CancellationToken cancellation) override;
    QString temporaryDirectory() const override;
    QCoro::Task<std::optional<FileItemKind>> itemKind(QString path) override;
    QCoro::Task<QByteArray> contents(QString path) override;
    QCoro::Task<void> write(QByteArray data, QString path, bool executable) override;
    QCoro::Task<void> removeItem(QString path) override;
    QCoro::Task<void> createDirectory(QString path) override;
    QCoro::Task<void> moveItem(QString from, QString to) override;
    QCoro::Task<QStringList> contentsOfDirectory(QString path) override;
    QCoro::Task<void> trashItem(QString path) override;
    std::shared_ptr<GitRunner> withGitPath(const QString& gitPath) const override;

private:
    std::shared_ptr<LocalGitRunner> m_inner;
    QString m_held;
    std::shared_ptr<Gate> m_gate;
    std::shared_ptr<int> m_heldCount = std::make_shared<int>(0);
};

}  // namespace pallix::test
