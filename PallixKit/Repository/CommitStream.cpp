#include "Repository/CommitStream.h"

#include "Core/FreedMemory.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <mutex>

namespace pallix {

namespace {

// About 4 MB of spent commit records.
constexpr qsizetype commitsPerMemoryReturn = 20'000;

}  // namespace

// What the listing's thread hands over. The stream unhooks itself here when
// it goes away, under the lock, so a wake-up is never posted to a stream that
// is gone; one that is pending when it goes is dropped by Qt with it.
struct CommitStream::Inbox {
    std::mutex mutex;
    CommitStream* receiver = nullptr;
    std::deque<QList<CommitInfo>> batches;
    bool wakeUpPosted = false;

    void deliver(QList<CommitInfo> arrived)
    {
        if (arrived.isEmpty())
            return;
        const std::lock_guard lock(mutex);
        batches.push_back(std::move(arrived));
        if (!receiver || wakeUpPosted)
            return;
        wakeUpPosted = true;
        CommitStream* const target = receiver;
        QMetaObject::invokeMethod(target, [target] { target->collect(); }, Qt::QueuedConnection);
    }

    std::deque<QList<CommitInfo>> take()
    {
        const std::lock_guard lock(mutex);
        wakeUpPosted = false;
        return std::exchange(batches, {});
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
    std::deque<QList<CommitInfo>> arrived = m_inbox->take();
    if (arrived.empty())
        return;
    for (QList<CommitInfo>& batch : arrived) {
        m_availableCount += batch.size();
        m_batches.push_back(std::move(batch));
    }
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
    return m_ended && m_availableCount == 0 && !m_failure;
}

QCoro::Task<QList<CommitInfo>> CommitStream::next(int count)
{
    const std::shared_ptr<CommitStream> keep = shared_from_this();
    while (m_availableCount < count && !m_ended)
        co_await arrival();
    // Moved out, not copied: a full history passes through here.
    QList<CommitInfo> commits;
    commits.reserve(std::min<qsizetype>(count, m_availableCount));
    while (commits.size() < count && !m_batches.empty()) {
        QList<CommitInfo>& first = m_batches.front();
        const qsizetype taken = std::min(count - commits.size(), first.size() - m_takenFromFirst);
        const auto from = first.begin() + m_takenFromFirst;
        std::move(from, from + taken, std::back_inserter(commits));
        m_takenFromFirst += taken;
        m_availableCount -= taken;
        if (m_takenFromFirst == first.size()) {
            m_handedOutSinceReturn += first.size();
            m_batches.pop_front();
            m_takenFromFirst = 0;
        }
    }
    // The batches were made on the listing's thread: what they held stays
    // with it unless given back.
    if (m_handedOutSinceReturn >= commitsPerMemoryReturn) {
        m_handedOutSinceReturn = 0;
        returnFreedMemory();
    }
    if (commits.isEmpty() && m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    co_return commits;
}

}  // namespace pallix
