/*
 * Wraps a real LocalGitRunner and delegates every call to it. The only change is in run(): when
 * holding is set and the invocation's first argument equals the held name, the result is kept back
 * on the shared Gate after git has finished, until the test opens the gate. The counter is shared
 * through a pointer, so heldCount() sees suspended runs.
 */
#include "support/HoldingGitRunner.h"

namespace pallix::test {

HoldingGitRunner::HoldingGitRunner(std::shared_ptr<LocalGitRunner> inner, QString held, std::shared_ptr<Gate> gate)
    : m_inner(std::move(inner)), m_held(std::move(held)), m_gate(std::move(gate))
{
}

QCoro::Task<ShellResult> HoldingGitRunner::run(GitInvocation invocation)
{
    // value(0) yields an empty string for an argument list with no entries. Also, holding is read
    // before git runs, so setting it later does not affect this run.
    const bool hold = holding && invocation.arguments.value(0) == m_held;
    // Local copies of the shared pointers keep the gate and counter alive in the coroutine frame
    // while it is suspended.
    const std::shared_ptr<Gate> gate = m_gate;
    const std::shared_ptr<int> heldCount = m_heldCount;
    // Git runs to completion first, so its effect on the repository is already visible while the
    // result is held.
    ShellResult result = co_await m_inner->run(std::move(invocation));
    // A gate opened while git was still running lets the result through without suspending.
    if (hold && !gate->isOpen()) {
        ++*heldCount;
        co_await gate->wait();
        --*heldCount;
    }
    co_return result;
}

QCoro::Task<ShellResult> HoldingGitRunner::runStreaming(GitInvocation invocation, StderrHandler onStderr,
                                                        CancellationToken cancellation)
{
    // Streaming runs are never held, even for the held command.
    return m_inner->runStreaming(std::move(invocation), std::move(onStderr), std::move(cancellation));
}

QString HoldingGitRunner::temporaryDirectory() const
{
    return m_inner->temporaryDirectory();
}

QCoro::Task<std::optional<FileItemKind>> HoldingGitRunner::itemKind(QString path)
{
    return m_inner->itemKind(path);
}

QCoro::Task<QByteArray> HoldingGitRunner::contents(QString path)
{
    return m_inner->contents(path);
}

QCoro::Task<void> HoldingGitRunner::write(QByteArray data, QString path, bool executable)
{
    return m_inner->write(std::move(data), path, executable);
}

QCoro::Task<void> HoldingGitRunner::removeItem(QString path)
{
    return m_inner->removeItem(path);
}

QCoro::Task<void> HoldingGitRunner::createDirectory(QString path)
{
    return m_inner->createDirectory(path);
}

QCoro::Task<void> HoldingGitRunner::moveItem(QString from, QString to)
{
    return m_inner->moveItem(from, to);
}

QCoro::Task<QStringList> HoldingGitRunner::contentsOfDirectory(QString path)
{
    return m_inner->contentsOfDirectory(path);
}

QCoro::Task<void> HoldingGitRunner::trashItem(QString path)
{
    return m_inner->trashItem(path);
}

std::shared_ptr<GitRunner> HoldingGitRunner::withGitPath(const QString& gitPath) const
{
    // Returns the inner runner's variant, which no longer holds anything.
    return m_inner->withGitPath(gitPath);
}

}  // namespace pallix::test
