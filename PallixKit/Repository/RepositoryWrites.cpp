#include "Repository/RepositoryWrites.h"

#include "Core/Logging.h"

namespace pallix {

RepositoryWrites::RepositoryWrites(QByteArray logName) : m_logName(std::move(logName)) {}

WriteScope RepositoryWrites::begin(const QString& operation)
{
    const quint64 id = ++m_lastID;
    const bool wasBusy = isBusy();
    Running running;
    running.timer.start();
    running.isReplay = m_replays > 0;
    m_running.insert(id, running);
    qCDebug(lcGitRepository, "Write %llu started: %s in %s", static_cast<unsigned long long>(id),
            qUtf8Printable(operation), m_logName.constData());
    Q_EMIT writeStarted(id, operation);
    if (!wasBusy)
        Q_EMIT busyChanged(true);
    return WriteScope(shared_from_this(), id, operation);
}

void RepositoryWrites::finish(quint64 id, const QString& operation, bool succeeded, std::optional<UndoStep> undo)
{
    const Running running = m_running.take(id);
    const QElapsedTimer& timer = running.timer;
    qCDebug(lcGitRepository, "Write %llu %s: %s in %s (%lld ms)", static_cast<unsigned long long>(id),
            succeeded ? "finished" : "failed", qUtf8Printable(operation), m_logName.constData(),
            static_cast<long long>(timer.isValid() ? timer.elapsed() : 0));
    Q_EMIT writeFinished(id, operation, succeeded);
    if (succeeded && undo && !running.isReplay)
        Q_EMIT undoableWriteFinished(*undo);
    if (!isBusy())
        Q_EMIT busyChanged(false);
}

}  // namespace pallix

namespace pallix {

RepositoryWrites::Replay::Replay(std::shared_ptr<RepositoryWrites> writes) : m_writes(std::move(writes))
{
    ++m_writes->m_replays;
}

RepositoryWrites::Replay::~Replay()
{
    if (m_writes)
        --m_writes->m_replays;
}

}  // namespace pallix
