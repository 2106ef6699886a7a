#include "Repository/RepositoryWrites.h"

#include "Core/Logging.h"

namespace pallix {

RepositoryWrites::RepositoryWrites(QByteArray logName) : m_logName(std::move(logName)) {}

WriteScope RepositoryWrites::begin(const QString& operation)
{
    const quint64 id = ++m_lastID;
    const bool wasBusy = isBusy();
    QElapsedTimer timer;
    timer.start();
    m_running.insert(id, timer);
    qCDebug(lcGitRepository, "Write %llu started: %s in %s", static_cast<unsigned long long>(id),
            qUtf8Printable(operation), m_logName.constData());
    Q_EMIT writeStarted(id, operation);
    if (!wasBusy)
        Q_EMIT busyChanged(true);
    return WriteScope(shared_from_this(), id, operation);
}

void RepositoryWrites::finish(quint64 id, const QString& operation, bool succeeded)
{
    const QElapsedTimer timer = m_running.take(id);
    qCDebug(lcGitRepository, "Write %llu %s: %s in %s (%lld ms)", static_cast<unsigned long long>(id),
            succeeded ? "finished" : "failed", qUtf8Printable(operation), m_logName.constData(),
            static_cast<long long>(timer.isValid() ? timer.elapsed() : 0));
    Q_EMIT writeFinished(id, operation, succeeded);
    if (!isBusy())
        Q_EMIT busyChanged(false);
}

}  // namespace pallix
