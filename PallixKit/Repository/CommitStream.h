#pragma once

#include "Process/CancellationToken.h"
#include "Records/CommitInfo.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace pallix {

// A history listing that keeps running while its commits are handed out a
// batch at a time: one walk of the history serves every page. Lives on the
// interface thread; the listing's process and parsing run elsewhere.
//
// Whoever waits in next() holds the stream, so it goes away only once nobody
// waits; dropping the last holder, or stop(), ends the listing's process.
class CommitStream : public QObject, public std::enable_shared_from_this<CommitStream> {
    Q_OBJECT

public:
    // Takes commits in listing order; called from any thread.
    using CommitSink = std::function<void(QList<CommitInfo> commits)>;
    // Runs the listing, handing its commits to the sink as they become
    // whole, until it ends; fails with the listing's failure. Cancelling the
    // token ends it early.
    using Producer = std::function<QCoro::Task<void>(CommitSink sink, CancellationToken cancellation)>;

    static std::shared_ptr<CommitStream> start(Producer producer);
    ~CommitStream() override;

    // The next `count` commits as soon as that many have arrived, fewer only
    // when the listing has ended. The listing's failure is thrown once every
    // commit before it has been handed out.
    QCoro::Task<QList<CommitInfo>> next(int count);
    // Ends the listing's process; what has arrived can still be taken.
    void stop();

    // The listing has ended and every commit has been handed out.
    bool isFinished() const;
    qsizetype availableCount() const { return m_availableCount; }

private:
    struct Inbox;

    CommitStream();
    void collect();
    void wakeWaiters();
    auto arrival();
    static QCoro::Task<void> run(QPointer<CommitStream> self, std::shared_ptr<Inbox> inbox, Producer producer,
                                 CancellationToken cancellation);
    void end(std::exception_ptr failure);

    std::shared_ptr<Inbox> m_inbox;
    CancellationToken m_cancellation = CancellationToken::make();
    // The batches as they arrived, the first one partly handed out already:
    // a batch's memory goes as soon as it has all been taken, where one list
    // would keep room for everything ever read ahead.
    std::deque<QList<CommitInfo>> m_batches;
    qsizetype m_takenFromFirst = 0;
    qsizetype m_availableCount = 0;
    // Commits handed out since the memory of spent batches was last given back.
    qsizetype m_handedOutSinceReturn = 0;
    bool m_ended = false;
    bool m_stopped = false;
    std::exception_ptr m_failure;
    std::vector<std::coroutine_handle<>> m_waiters;
};

}  // namespace pallix
