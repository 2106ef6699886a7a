#pragma once

#include "Core/SharedTask.h"
#include "Process/CancellationToken.h"
#include "Repositories/CloneProgress.h"
#include "Repositories/RepositoryManager.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pallix {

// The clones running in the background, one job per request: each runs as
// its own task, shows git's progress, and on success leaves the list with
// its folder bookmarked; a failed one stays with its message until it is
// retried or removed. Lives on the interface thread; the manager must
// outlive it.
class CloneQueue : public QObject {
    Q_OBJECT

public:
    struct Job {
        QUuid id;
        QString url;          // as typed
        QString destination;  // absolute folder path
        std::optional<QString> failure;  // none while running
        std::optional<CloneProgress> progress;

        bool isRunning() const { return !failure.has_value(); }
        // "Connecting", then "Downloading 450/1000", "Resolving 1/10",
        // "Checking out 3/3"; a failed job's message.
        QString statusLabel() const;

        bool operator==(const Job&) const = default;
    };

    explicit CloneQueue(RepositoryManager& manager, QObject* parent = nullptr);
    ~CloneQueue() override;

    const QList<Job>& jobs() const { return m_jobs; }
    std::optional<Job> job(const QUuid& id) const;

    // Nothing when a clone into `destination` may start, else the sentence
    // the dialog shows.
    std::optional<QString> validate(const QString& destination) const;
    // Appends a running job and starts its clone.
    QUuid enqueue(const QString& url, const QString& destination);
    // Ends git and drops the job; the folder goes too when the clone made it.
    void cancel(const QUuid& id);
    // Starts a failed job again with the same URL and destination.
    void retry(const QUuid& id);
    // Drops a failed job.
    void remove(const QUuid& id);
    // Waits until the job's clone has ended, its folder cleaned up after a
    // cancel included.
    QCoro::Task<void> finished(const QUuid& id) const;

    // "Cloning 1 repository", "Cloning 2 repositories".
    static QString summary(qsizetype runningJobs);
    // The path with the home folder written as "~".
    static QString abbreviatedPath(const QString& path);

    // Called with the new folder's path after each successful clone.
    std::function<void(const QString& path)> onFinished;

Q_SIGNALS:
    void jobsChanged();

private:
    struct Run {
        CancellationToken cancellation;
        SharedTask task;
    };

    void start(const QUuid& id);
    QCoro::Task<void> runClone(QUuid id, QString url, QString destination, CancellationToken cancellation);
    void setProgress(const QUuid& id, const CloneProgress& progress);
    // Drops the finished task of a job no longer listed.
    void forget(const QUuid& id);
    void setJobs(QList<Job> jobs);
    qsizetype indexOf(const QUuid& id) const;

    RepositoryManager& m_manager;
    QList<Job> m_jobs;
    std::map<QUuid, std::unique_ptr<Run>> m_tasks;
};

}  // namespace pallix
