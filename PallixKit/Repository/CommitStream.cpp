#include "Repository/CommitStream.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <mutex>

namespace pallix {

// What the listing's thread hands over. The stream unhooks itself here when
// it goes away, under the lock, so a wake-up is never posted to a stream that
// is gone; one that is pending when it goes is dropped by Qt with it.
struct CommitStream::Inbox {
    std::mutex mutex;
    CommitStream* receiver = nullptr;
    QList<CommitInfo> commits;
    bool wakeUpPosted = false;

    void deliver(QList<CommitInfo> arrived)
    {
        const std::lock_guard lock(mutex);
        commits += std::move(arrived);
        if (!receiver || wakeUpPosted)
            return;
        wakeUpPosted = true;
        CommitStream* const target = receiver;
        QMetaObject::invokeMethod(target, [target] { target->collect(); }, Qt::QueuedConnection);
    }

    QList<CommitInfo> take()
    {
        const std::lock_guard lock(mutex);
        wakeUpPosted = false;
        return std::exchange(commits, {});
    }
};

CommitStream::CommitStream() : m_inbox(std::make_shared<Inbox>())
{
    m_inbox->receiver = this;
}

CommitStream::~CommitStream()
{
    stop();
    const std::lock_guard lock(m_inbox->mutex);
    m_inbox->receiver = nullptr;
}

std::shared_ptr<CommitStream> CommitStream::start(Producer producer)
{
    std::shared_ptr<CommitStream> stream(new CommitStream);
    run(stream.get(), stream->m_inbox, std::move(producer), stream->m_cancellation);
    return stream;
}

// Does not hold the stream: dropping it must end the listing, not wait for it.
QCoro::Task<void> CommitStream::run(QPointer<CommitStream> self, std::shared_ptr<Inbox> inbox, Producer producer,
                                    CancellationToken cancellation)
{
    std::exception_ptr failure;
    // Named on purpose: g++ 12 frees the captures of a lambda made inside a
    // co_await expression one time too many.
    CommitSink sink = [inbox](QList<CommitInfo> commits) { inbox->deliver(std::move(commits)); };
    try {
        co_await producer(std::move(sink), std::move(cancellation));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->end(failure);
}

void CommitStream::collect()
{
    QList<CommitInfo> commits = m_inbox->take();
    if (commits.isEmpty())
        return;
    m_buffer += std::move(commits);
    wakeWaiters();
}

// From a fresh turn of the event loop: a waiter that finishes may drop the
// last hold on the stream, which must not happen inside its own calls.
void CommitStream::wakeWaiters()
{
    for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
}

auto CommitStream::arrival()
{
    struct Awaiter {
        CommitStream& stream;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { stream.m_waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    return Awaiter{*this};
}

void CommitStream::end(std::exception_ptr failure)
{
    collect();
    m_ended = true;
    if (!m_stopped)
        m_failure = failure;
    wakeWaiters();
}

void CommitStream::stop()
{
    m_stopped = true;
    m_cancellation.cancel();
}

bool CommitStream::isFinished() const
{
    return m_ended && m_buffer.isEmpty() && !m_failure;
}

QCoro::Task<QList<CommitInfo>> CommitStream::next(int count)
{
    const std::shared_ptr<CommitStream> keep = shared_from_this();
    while (m_buffer.size() < count && !m_ended)
        co_await arrival();
    const qsizetype taken = std::min<qsizetype>(count, m_buffer.size());
    // Moved out, not copied: a full history passes through here.
    QList<CommitInfo> commits;
    commits.reserve(taken);
    std::move(m_buffer.begin(), m_buffer.begin() + taken, std::back_inserter(commits));
    m_buffer.remove(0, taken);
    if (commits.isEmpty() && m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    co_return commits;
}

}  // namespace pallix
