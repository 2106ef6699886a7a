#pragma once

#include "Process/GitRunner.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>

namespace pallix::test {

// A GitRunner that expects git calls in a fixed order and answers each with a
// canned result. An unexpected call, a call with other arguments, input or
// working directory, and an expected call that never came all fail the
// running test. File operations
// work on an in-memory file map.
class RecordingGitRunner : public GitRunner {
public:
    struct Expectation {
        QStringList arguments;
        ShellResult result;
        std::optional<QByteArray> input;  // checked when set
        Environment environment;          // these variables must be present with these values
        std::optional<QString> workingDirectory = std::nullopt;  // checked when set, else the runner's default is
    };

    // Where git must run when an expectation names no folder of its own.
    std::optional<QString> defaultWorkingDirectory;

    ~RecordingGitRunner() override;

    RecordingGitRunner& expect(QStringList arguments, QString stdoutText = {}, int exitCode = 0,
                               QString stderrText = {});
    RecordingGitRunner& expect(Expectation expectation);

    // Fails the test for every expectation not yet met.
    void verify();

    QList<GitInvocation> invocations() const;
    QHash<QString, QByteArray> files;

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

    QSet<QString> executableFiles;
    QSet<QString> directories;
    QSet<QString> symbolicLinks;

private:
    ShellResult answer(const GitInvocation& invocation);

    mutable QMutex m_mutex;
    QList<Expectation> m_expected;
    QList<GitInvocation> m_invocations;
    bool m_verified = false;
};

}  // namespace pallix::test
