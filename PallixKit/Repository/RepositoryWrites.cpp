/*
 * Tracks every running write by id, logs and signals its start and end, and reports busy changes.
 * A write begins with begin(), which hands back a WriteScope; that scope later calls finish() with
 * the outcome and any undo step. Undo steps from successful writes that are not replays go through
 * announce(). announce() either adds them to the most recently opened Group or emits them at once.
 * Replay and Group are scope objects that adjust the shared counters and lists while they live.
 */
#include "Repository/RepositoryWrites.h"

#include "Core/Logging.h"

#include <algorithm>

namespace pallix {

RepositoryWrites::RepositoryWrites(QByteArray logName) : m_logName(std::move(logName)) {}

WriteScope RepositoryWrites::begin(const QString& operation)
{
    const quint64 id = ++m_lastID;
    // Read before the insert, so busyChanged(true) fires only when the first concurrent write
    // starts.
    const bool wasBusy = isBusy();
    Running running;
    running.timer.start();
    // The replay flag is captured at start, so a write begun under a Replay stays unannounced even
    // if the Replay ends first.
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
    // take() removes the entry; an unknown id yields a default Running whose timer is invalid,
    // hence the isValid() check below.
    const Running running = m_running.take(id);
    const QElapsedTimer& timer = running.timer;
    qCDebug(lcGitRepository, "Write %llu %s: %s in %s (%lld ms)", static_cast<unsigned long long>(id),
            succeeded ? "finished" : "failed", qUtf8Printable(operation), m_logName.constData(),
            static_cast<long long>(timer.isValid() ? timer.elapsed() : 0));
    Q_EMIT writeFinished(id, operation, succeeded);
    if (succeeded && undo && !running.isReplay)
        announce(std::move(*undo));
    if (!isBusy())
        Q_EMIT busyChanged(false);
}

}  // namespace pallix

namespace pallix {

void RepositoryWrites::announce(UndoStep step)
{
    if (!m_groups.isEmpty()) {
        // Steps go to the innermost open group, the one appended last.
        m_groups.last().steps.push_back(std::move(step));
        return;
    }
    Q_EMIT undoableWriteFinished(step);
}

RepositoryWrites::Group::Group(std::shared_ptr<RepositoryWrites> writes, QString description)
    : m_writes(std::move(writes)), m_id(++m_writes->m_lastGroupID)
{
    m_writes->m_groups.append(OpenGroup{m_id, std::move(description), {}});
}

RepositoryWrites::Group::~Group()
{
    if (!m_writes)
        return;
    QList<OpenGroup>& groups = m_writes->m_groups;
    // Looked up by id rather than taken as last, because groups can end in any order.
    const qsizetype index = std::distance(
        groups.begin(), std::find_if(groups.begin(), groups.end(), [this](const OpenGroup& g) { return g.id == m_id; }));
    if (index >= groups.size())
        return;
    OpenGroup ended = groups.takeAt(index);
    if (ended.steps.empty())
        return;
    // A lone step keeps its own description unless the group gave one, e.g. group "" plus step
    // "Reword abc1234" stays "Reword abc1234".
    if (ended.steps.size() == 1) {
        UndoStep only = std::move(ended.steps.front());
        if (!ended.description.isEmpty())
            only.description = ended.description;
        m_writes->announce(std::move(only));
    }
    else
        m_writes->announce(UndoStep::group(std::move(ended.description), std::move(ended.steps)));
}

RepositoryWrites::Replay::Replay(std::shared_ptr<RepositoryWrites> writes) : m_writes(std::move(writes))
{
    // A counter rather than a flag, so nested Replays work; a moved-from Replay has no m_writes
    // and leaves the counter alone.
    ++m_writes->m_replays;
}

RepositoryWrites::Replay::~Replay()
{
    if (m_writes)
        --m_writes->m_replays;
}

}  // namespace pallix
