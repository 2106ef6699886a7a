/*
 * Watches folder trees through an inotify tree on a reading thread of its own and turns raw events
 * into debounced handler calls on the owner's thread. start resolves the paths, builds an
 * immutable FileEventFilter and hands it with the tree to the thread; readEvents gathers a batch
 * for the latency, deliver counts relevant paths and posts plain counts back, and receive emits
 * signals and schedules the handler. stop ends the thread through an eventfd and joins it before
 * closing that descriptor.
 */
#include "Structure/FileWatcher.h"

#include "Core/Logging.h"

#include <QFileInfo>
#include <QMetaObject>

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pallix {

namespace {

using Clock = std::chrono::steady_clock;

QString describe(const QList<QByteArray>& paths)
{
    QStringList names;
    for (const QByteArray& path : paths)
        names.append(QString::fromUtf8(path));
    return names.join(QStringLiteral(", "));
}

// Falls back to the path as given when realpath fails, e.g. for a missing folder; the buffer
// realpath allocates is released with free.
QByteArray resolved(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return path;
    QByteArray result(real);
    std::free(real);
    return result;
}

}  // namespace

// Latency in seconds becomes whole milliseconds, truncated: 0.25 gives 250 ms.
FileWatcher::FileWatcher(QList<QByteArray> paths, double latency, Predicate isRelevant,
                         std::function<void()> handler, QObject* parent)
    : QObject(parent),
      m_paths(std::move(paths)),
      m_latency(std::chrono::milliseconds(qint64(latency * 1000))),
      m_isRelevant(std::move(isRelevant)),
      m_handler(std::move(handler)),
      m_debounce(std::make_unique<DelayedCall>())
{
}

FileWatcher::~FileWatcher()
{
    stop();
}

QList<std::pair<QByteArray, QByteArray>> FileWatcher::resolvedPaths() const
{
    QList<std::pair<QByteArray, QByteArray>> pairs;
    for (const QByteArray& path : m_paths)
        pairs.append({resolved(path), path});
    return pairs;
}

bool FileWatcher::start()
{
    if (isRunning())
        return true;
    qCInfo(lcFileWatcher, "Starting file watcher for paths: %s", qUtf8Printable(describe(m_paths)));
    auto tree = std::make_shared<InotifyTree>(m_watchLimit);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!tree->isValid() || m_wakeFd < 0) {
        qCWarning(lcFileWatcher, "FSEventStreamCreate failed for paths: %s", qUtf8Printable(describe(m_paths)));
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
        m_wakeFd = -1;
        return false;
    }
    // Exclusions are resolved the same way as the roots so they compare with the tree's resolved
    // paths.
    QSet<QByteArray> excluded;
    for (const QByteArray& path : std::as_const(m_excludedPaths))
        excluded.insert(resolved(path));
    tree->setExcluded(std::move(excluded));
    const QList<std::pair<QByteArray, QByteArray>> watched = resolvedPaths();
    FileEventFilter filter(watched, m_isRelevant);
    // The thread holds its own share of the tree and its own filter copy; ready is queued so it is
    // emitted on the owner's thread.
    m_reader = std::thread([this, tree, filter = std::move(filter), watched, wakeFd = m_wakeFd] {
        for (const auto& pair : watched)
            tree->addRoot(pair.first);
        QMetaObject::invokeMethod(this, [this] { Q_EMIT ready(); }, Qt::QueuedConnection);
        reportWatchLimit(*tree);
        readEvents(tree, filter, wakeFd);
    });
    qCInfo(lcFileWatcher, "File watcher started");
    return true;
}

void FileWatcher::stop()
{
    if (!isRunning())
        return;
    qCInfo(lcFileWatcher, "Stopping file watcher");
    const quint64 one = 1;
    // Writing to the eventfd makes it readable, which ends readEvents; joining before close keeps
    // the thread from polling a closed descriptor.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    m_reader.join();
    ::close(m_wakeFd);
    m_wakeFd = -1;
    // Cancelling keeps a pending handler call from running after stop.
    m_debounce->cancel();
    qCInfo(lcFileWatcher, "File watcher stopped");
}

// Runs on the reading thread until stop() wakes it: events are gathered for
// the latency, counted from the first event of a batch, then delivered.
void FileWatcher::readEvents(std::shared_ptr<InotifyTree> tree, const FileEventFilter& filter, int wakeFd)
{
    InotifyTree::Batch batch;
    std::optional<Clock::time_point> deadline;
    pollfd sources[2] = {{tree->fileDescriptor(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        // With no batch waiting, poll blocks without a timeout; otherwise it waits the
        // milliseconds left, never below zero.
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            timeout = int(std::max<qint64>(0, left.count()));
        }
        if (::poll(sources, 2, timeout) < 0 && errno != EINTR)
            return;
        if (sources[1].revents & POLLIN)
            return;
        if (sources[0].revents & POLLIN) {
            // Read before readInto so the limit is reported only when this read first reaches it,
            // not again on later reads.
            const bool hadReachedLimit = tree->hasReachedWatchLimit();
            tree->readInto(batch);
            if (!hadReachedLimit)
                reportWatchLimit(*tree);
            // The deadline is set by the first event and not moved by later ones: with a 1 s
            // latency, events at 0 and 0.8 s are delivered together at 1 s.
            if (!deadline && !batch.isEmpty())
                deadline = Clock::now() + m_latency;
        }
        if (deadline && Clock::now() >= *deadline) {
            deliver(filter, batch);
            batch = {};
            deadline.reset();
        }
    }
}

void FileWatcher::reportWatchLimit(const InotifyTree& tree)
{
    if (!tree.hasReachedWatchLimit())
        return;
    // A limit set for tests takes precedence over the system's; -1 is logged when neither is
    // known.
    const std::optional<int> limit = m_watchLimit ? m_watchLimit : InotifyTree::systemWatchLimit();
    qCWarning(lcFileWatcher,
              "Reached the limit of %d inotify watches after watching %d folders of %s; changes elsewhere are "
              "found by polling. Raise the limit with: sysctl fs.inotify.max_user_watches=524288",
              limit.value_or(-1), tree.watchCount(), qUtf8Printable(describe(m_paths)));
    QMetaObject::invokeMethod(this, [this] { Q_EMIT watchLimitReached(); }, Qt::QueuedConnection);
}

void FileWatcher::deliver(const FileEventFilter& filter, const InotifyTree::Batch& batch)
{
    // An overflowed queue counts as one event and as relevant, since lost events may have
    // mattered: 3 paths plus overflow give 4 events.
    int relevant = batch.overflowed ? 1 : 0;
    for (const QByteArray& path : batch.paths) {
        if (filter.isRelevant(filter.translate(path)))
            ++relevant;
    }
    const int events = int(batch.paths.size()) + (batch.overflowed ? 1 : 0);
    if (relevant > 0)
        qCDebug(lcFileWatcher, "FSEvents callback fired: %ld event(s)", long(events));
    const bool rootRemoved = batch.rootRemoved;
    QMetaObject::invokeMethod(
        this, [this, events, relevant, rootRemoved] { receive(events, relevant, rootRemoved); },
        Qt::QueuedConnection);
}

void FileWatcher::receive(int events, int relevant, bool lostRoot)
{
    // Drops counts posted before a stop that arrive after it.
    if (!isRunning())
        return;
    Q_EMIT batchObserved(events, relevant);
    if (lostRoot)
        Q_EMIT rootRemoved();
    if (relevant == 0)
        return;
    m_debounce->schedule(debounceInterval, [this] {
        if (isRunning())
            m_handler();
    });
}

}  // namespace pallix
