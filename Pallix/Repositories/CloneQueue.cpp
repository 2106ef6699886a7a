/*
 * Runs background clones and keeps the job list they report into. enqueue lists a job, and start
 * gives it a Run, a cancellation token and a shared task kept in m_tasks by id. runClone awaits
 * the manager's clone and passes progress to setProgress; when the clone ends, it drops the job,
 * marks it failed or deletes a cancelled partial clone. Each list change edits a copy and hands it
 * to setJobs. A Run is erased through forget one event-loop turn later, and only while its job is
 * unlisted.
 */
#include "Repositories/CloneQueue.h"

#include "Core/Error.h"
#include "Core/Published.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

namespace pallix {

namespace {

Q_LOGGING_CATEGORY(lcCloneQueue, "pallix.CloneQueue")

QString phaseLabel(ClonePhase phase)
{
    switch (phase) {
    case ClonePhase::fetching:
        return QStringLiteral("Downloading");
    case ClonePhase::indexing:
        return QStringLiteral("Resolving");
    case ClonePhase::checkingOut:
        return QStringLiteral("Checking out");
    }
    return {};
}

QCoro::Task<void> nothingToWaitFor()
{
    co_return;
}

}  // namespace

QString CloneQueue::Job::statusLabel() const
{
    // A failure message takes precedence, so a failed job shows its error rather than its last
    // progress.
    if (failure)
        return *failure;
    if (!progress)
        return QStringLiteral("Connecting");
    return phaseLabel(progress->phase) + QLatin1Char(' ') + QString::number(progress->receivedObjects)
           + QLatin1Char('/') + QString::number(progress->totalObjects);
}

CloneQueue::CloneQueue(RepositoryManager& manager, QObject* parent) : QObject(parent), m_manager(manager) {}

CloneQueue::~CloneQueue()
{
    // A clone outliving its queue would leave a folder nobody knows of.
    for (const auto& [id, run] : m_tasks)
        run->cancellation.cancel();
}

std::optional<CloneQueue::Job> CloneQueue::job(const QUuid& id) const
{
    const qsizetype index = indexOf(id);
    return index < 0 ? std::nullopt : std::optional<Job>(m_jobs[index]);
}

qsizetype CloneQueue::indexOf(const QUuid& id) const
{
    for (qsizetype index = 0; index < m_jobs.size(); ++index) {
        if (m_jobs[index].id == id)
            return index;
    }
    return -1;
}

void CloneQueue::setJobs(QList<Job> jobs)
{
    publish(this, m_jobs, std::move(jobs), &CloneQueue::jobsChanged);
}

QString CloneQueue::abbreviatedPath(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The "/" in the test keeps "/home/user2" whole when home is "/home/user";
    // "/home/user/src/app" becomes "~/src/app".
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString CloneQueue::summary(qsizetype runningJobs)
{
    return QStringLiteral("Cloning %1 %2")
        .arg(runningJobs)
        .arg(runningJobs == 1 ? QStringLiteral("repository") : QStringLiteral("repositories"));
}

std::optional<QString> CloneQueue::validate(const QString& destination) const
{
    const QString path = RepositoryManager::standardizedPath(destination);
    // Destinations compare after standardizedPath, so two spellings of one folder collide; a
    // failed job still listed holds its destination too.
    for (const Job& job : m_jobs) {
        if (RepositoryManager::standardizedPath(job.destination) == path)
            return QFileInfo(path).fileName() + QStringLiteral(" is already being cloned there.");
    }
    const QFileInfo target(path);
    // isSymLink adds a dangling link, which exists() reports as missing.
    if (target.exists() || target.isSymLink())
        return abbreviatedPath(path) + QStringLiteral(" already exists. Pick another name or location.");
    return std::nullopt;
}

QUuid CloneQueue::enqueue(const QString& url, const QString& destination)
{
    const Job added{QUuid::createUuid(), url, RepositoryManager::standardizedPath(destination), std::nullopt,
                    std::nullopt};
    QList<Job> jobs = m_jobs;
    jobs.append(added);
    setJobs(std::move(jobs));
    start(added.id);
    return added.id;
}

void CloneQueue::start(const QUuid& id)
{
    const Job& job = m_jobs[indexOf(id)];
    auto run = std::make_unique<Run>();
    run->cancellation = CancellationToken::make();
    Run& started = *run;
    // Assigning replaces an earlier Run for the id, as when a failed job is retried.
    m_tasks[id] = std::move(run);
    started.task.join([&] { return runClone(id, job.url, job.destination, started.cancellation); });
}

QCoro::Task<void> CloneQueue::runClone(QUuid id, QString url, QString destination, CancellationToken cancellation)
{
    // The QPointer shows, after the clone's suspension, whether the queue was destroyed meanwhile.
    const QPointer<CloneQueue> self(this);
    // Checked before git runs, so a cancel deletes only a folder this clone created.
    const bool existedBefore = QFileInfo::exists(destination);
    std::optional<QString> failure;
    // Named, not a temporary of the co_await expression: g++ 12 may destroy
    // such temporaries twice.
    const RepositoryManager::CloneProgressHandler onProgress = [self, id](const CloneProgress& progress) {
        if (self)
            self->setProgress(id, progress);
    };
    try {
        QCoro::Task<void> clone = m_manager.clone(url, destination, onProgress, cancellation);
        co_await clone;
    } catch (const Error& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // A cancel cleans up only when the clone also ended with an error; a clone that completed
    // anyway takes the paths below.
    if (cancellation.isCancelled() && failure) {
        // git is gone by now; what it wrote is half a repository.
        if (!existedBefore)
            QDir(destination).removeRecursively();
        if (self)
            forget(id);
        co_return;
    }
    if (!self)
        co_return;
    const qsizetype index = indexOf(id);
    if (index < 0) {
        // Cancelled too late: the clone is whole and bookmarked; it stays.
        forget(id);
        co_return;
    }
    QList<Job> jobs = m_jobs;
    if (failure) {
        qCWarning(lcCloneQueue, "Background clone failed: %s", qUtf8Printable(*failure));
        // The failed job keeps its Run, so finished can still await it and retry replaces it.
        jobs[index].failure = failure;
        setJobs(std::move(jobs));
        co_return;
    }
    jobs.removeAt(index);
    setJobs(std::move(jobs));
    forget(id);
    // onFinished is called only after the job has left the list and its Run has been scheduled for
    // removal.
    if (onFinished)
        onFinished(destination);
}

void CloneQueue::forget(const QUuid& id)
{
    // Called from inside the job's own task, which must not be destroyed
    // while it runs; its waiters have all been resumed by the next turn.
    QTimer::singleShot(0, this, [this, id] {
        if (indexOf(id) < 0)
            m_tasks.erase(id);
    });
}

void CloneQueue::setProgress(const QUuid& id, const CloneProgress& progress)
{
    const qsizetype index = indexOf(id);
    // Progress for a job that was cancelled or has already failed is ignored, so a late report
    // cannot overwrite its state.
    if (index < 0 || !m_jobs[index].isRunning())
        return;
    QList<Job> jobs = m_jobs;
    jobs[index].progress = progress;
    setJobs(std::move(jobs));
}

void CloneQueue::cancel(const QUuid& id)
{
    // The job leaves the list at once; runClone deals with the folder and the Run once the clone
    // ends.
    const auto run = m_tasks.find(id);
    if (run != m_tasks.end())
        run->second->cancellation.cancel();
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    QList<Job> jobs = m_jobs;
    jobs.removeAt(index);
    setJobs(std::move(jobs));
}

void CloneQueue::retry(const QUuid& id)
{
    const qsizetype index = indexOf(id);
    // Only a failed job restarts; a running one already has a live task.
    if (index < 0 || m_jobs[index].isRunning())
        return;
    QList<Job> jobs = m_jobs;
    jobs[index].failure.reset();
    jobs[index].progress.reset();
    setJobs(std::move(jobs));
    start(id);
}

void CloneQueue::remove(const QUuid& id)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || m_jobs[index].isRunning())
        return;
    QList<Job> jobs = m_jobs;
    jobs.removeAt(index);
    setJobs(std::move(jobs));
    m_tasks.erase(id);
}

QCoro::Task<void> CloneQueue::finished(const QUuid& id) const
{
    const auto run = m_tasks.find(id);
    // Without a Run, the job never started or its task is gone, so the wait completes immediately.
    if (run == m_tasks.end())
        return nothingToWaitFor();
    return run->second->task.wait();
}

}  // namespace pallix
