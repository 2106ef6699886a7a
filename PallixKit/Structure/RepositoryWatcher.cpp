/*
 * Starts by asking git for the repository's layout, then counts the working tree's folders on a
 * worker thread and, for a large tree, asks git which folders it ignores so the file watcher skips
 * them. The file watcher then calls onChange for relevant events. Reaching the watch limit, or
 * failing to start, switches to polling: each interval, git status and every ref are hashed into a
 * fingerprint, and onChange is called when it differs from the last one. Each start and stop
 * raises the generation, so a coroutine resuming from git drops its result once it was superseded.
 */
#include "Structure/RepositoryWatcher.h"

#include "Core/Logging.h"
#include "Parsers/StatusParser.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <dirent.h>

namespace pallix {

namespace {

// Counts folders below `root` (not following links), stopping once `enough`
// were seen: a small tree is counted whole, a large one only up to the mark.
int countFolders(const QByteArray& root, int enough)
{
    // Depth-first walk over a stack of folders still to open; it ends when the stack is empty or
    // the count reaches enough.
    QList<QByteArray> pending{root};
    int count = 0;
    while (!pending.isEmpty() && count < enough) {
        const QByteArray folder = pending.takeLast();
        // Counted before opening, so the root counts and so does an unreadable folder; e.g. a root
        // with two subfolders and enough 10 gives 3.
        ++count;
        DIR* directory = ::opendir(folder.constData());
        if (!directory)
            continue;
        while (const dirent* entry = ::readdir(directory)) {
            const QByteArrayView name(entry->d_name);
            // Only entries reported as DT_DIR are followed, so links to folders are not entered,
            // and entries a file system reports as DT_UNKNOWN are not entered either.
            if (entry->d_type == DT_DIR && name != "." && name != "..")
                pending.append(folder + '/' + entry->d_name);
        }
        ::closedir(directory);
    }
    return count;
}

// The topmost folders git ignores, one per NUL-terminated entry ending in "/".
QStringList ignoredFoldersArguments()
{
    // With --directory, a folder that is wholly ignored is listed once with a trailing slash
    // instead of file by file; -z separates the entries with NUL.
    return {QStringLiteral("ls-files"), QStringLiteral("--others"), QStringLiteral("--ignored"),
            QStringLiteral("--exclude-standard"), QStringLiteral("--directory"), QStringLiteral("-z")};
}

QList<QByteArray> parseIgnoredFolders(const QByteArray& output, const QByteArray& workTree)
{
    QList<QByteArray> folders;
    // Ignored files, which have no trailing slash, are dropped, and so is the empty piece after
    // the last NUL; e.g. "build/\0a.log\0" gives only workTree/build.
    for (const QByteArray& entry : output.split('\0')) {
        if (entry.endsWith('/'))
            folders.append(workTree + '/' + entry.chopped(1));
    }
    return folders;
}

// What polling compares: the working tree's status and every ref.
QStringList pollStatusArguments()
{
    // The branch header too: a checkout between branches with the same files
    // changes nothing else.
    return StatusParser::arguments() << QStringLiteral("--branch");
}

// One line per ref with its object id, so a ref that moves, appears or goes away changes the
// output.
QStringList pollRefsArguments()
{
    return {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname) %(refname)")};
}

}  // namespace

RepositoryWatcher::RepositoryWatcher(GitShell shell, double latency, std::function<void()> onChange,
                                     QObject* parent)
    : QObject(parent), m_shell(std::move(shell)), m_latency(latency), m_onChange(std::move(onChange))
{
    m_pollTimer.setInterval(defaultPollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        // A pass still waiting on git when the timer fires again is not doubled; that tick is
        // skipped.
        if (!m_polling.isRunning())
            m_polling.join([this] { return poll(); });
    });
}

ChangeWatcherFactory RepositoryWatcher::factory(std::shared_ptr<GitRunner> runner, double latency)
{
    return [runner = std::move(runner), latency](const QString& folder, std::function<void()> onChange,
                                                 std::function<void()> onFolderRemoved) {
        // Each watcher runs git in its own folder through the runner that every watcher from this
        // factory shares.
        auto watcher = std::make_unique<RepositoryWatcher>(GitShell(folder, runner), latency, std::move(onChange));
        QObject::connect(watcher.get(), &RepositoryWatcher::folderRemoved, watcher.get(),
                         [onFolderRemoved = std::move(onFolderRemoved)] {
                             // The callback may be empty; the removal is then only signalled.
                             if (onFolderRemoved)
                                 onFolderRemoved();
                         });
        return std::unique_ptr<ChangeWatcher>(std::move(watcher));
    };
}

RepositoryWatcher::~RepositoryWatcher()
{
    stop();
}

QCoro::Task<void> RepositoryWatcher::start()
{
    // Raising the generation here makes an earlier start that is still waiting on git end without
    // effect.
    const int generation = ++m_generation;
    QPointer<RepositoryWatcher> self(this);
    const ShellResult result = co_await m_shell.run(RepositoryLayout::arguments());
    // QPointer turns null if the watcher was destroyed during the wait; a generation mismatch
    // means a stop or newer start came meanwhile.
    if (!self || generation != m_generation)
        co_return;
    const std::optional<RepositoryLayout> layout =
        result.exitCode == 0 ? RepositoryLayout::parse(result.stdoutData) : std::nullopt;
    // A nonzero exit or unreadable output leaves the watcher idle, with neither file watching nor
    // polling.
    if (!layout) {
        qCWarning(lcFileWatcher, "Not watching %s: git could not tell its layout",
                  qUtf8Printable(m_shell.workingDirectory()));
        co_return;
    }
    const QList<QByteArray> excluded = co_await ignoredLargeFolders(*layout);
    if (!self || generation != m_generation)
        co_return;
    startWatching(*layout, excluded);
}

// A large tree would spend thousands of watches on build output and
// dependencies; git knows which folders it ignores.
QCoro::Task<QList<QByteArray>> RepositoryWatcher::ignoredLargeFolders(const RepositoryLayout& layout)
{
    // Counting stops one past the mark, so reaching enough proves the tree exceeds it; e.g. a mark
    // of 20000 counts at most 20001 folders.
    const int enough = m_largeTreeFolderCount + 1;
    const int folders = co_await QtConcurrent::run(countFolders, layout.workTree, enough);
    if (folders < enough)
        co_return QList<QByteArray>{};
    const ShellResult result = co_await m_shell.run(ignoredFoldersArguments());
    // If git fails, nothing is excluded and the whole tree is watched.
    if (result.exitCode != 0)
        co_return QList<QByteArray>{};
    QList<QByteArray> ignored = parseIgnoredFolders(result.stdoutData, layout.workTree);
    qCInfo(lcFileWatcher, "Large working tree: not watching %lld folders git ignores", qint64(ignored.size()));
    co_return ignored;
}

void RepositoryWatcher::startWatching(const RepositoryLayout& layout, QList<QByteArray> excluded)
{
    m_layout = layout;
    // The layout's unwatched paths are excluded for every tree, large or small.
    excluded.append(layout.unwatchedPaths());
    auto isRelevant = [layout](const QByteArray& path) { return layout.isRelevant(path); };
    m_watch = std::make_unique<FileWatcher>(layout.watchedPaths(), m_latency, std::move(isRelevant),
                                            [this] { m_onChange(); });
    m_watch->setExcludedPaths(std::move(excluded));
    m_watch->setWatchLimit(m_watchLimit);
    if (m_debounceFactory)
        m_watch->setDebounce(m_debounceFactory());
    connect(m_watch.get(), &FileWatcher::ready, this, &RepositoryWatcher::started);
    connect(m_watch.get(), &FileWatcher::watchLimitReached, this, &RepositoryWatcher::switchToPolling);
    connect(m_watch.get(), &FileWatcher::rootRemoved, this, &RepositoryWatcher::checkFolderRemoved);
    // A watcher that cannot start falls back to polling right away.
    if (!m_watch->start())
        switchToPolling();
}

void RepositoryWatcher::stop()
{
    // Pending start, beginPolling and poll coroutines compare against this and discard their
    // results.
    ++m_generation;
    m_pollTimer.stop();
    // No later pass compares against a fingerprint taken before the stop.
    m_lastFingerprint.reset();
    m_watch.reset();
}

void RepositoryWatcher::switchToPolling()
{
    // A second limit signal, or one arriving after polling began, does nothing.
    if (m_polling.isRunning() || m_pollTimer.isActive())
        return;
    m_polling.join([this] { return beginPolling(); });
}

// Takes the fingerprint later passes compare with before saying that
// polling has begun, so no change after that goes unnoticed.
QCoro::Task<void> RepositoryWatcher::beginPolling()
{
    QPointer<RepositoryWatcher> self(this);
    const int generation = m_generation;
    const QByteArray baseline = co_await fingerprint();
    if (!self || generation != m_generation)
        co_return;
    // The baseline is stored before the timer starts, so the first timed pass already has
    // something to compare with.
    m_lastFingerprint = baseline;
    qCInfo(lcFileWatcher, "Polling %s for changes every %lld s", qUtf8Printable(m_shell.workingDirectory()),
           qint64(m_pollTimer.interval() / 1000));
    m_pollTimer.start();
    Q_EMIT switchedToPolling();
}

QCoro::Task<void> RepositoryWatcher::poll()
{
    QPointer<RepositoryWatcher> self(this);
    const int generation = m_generation;
    const QByteArray current = co_await fingerprint();
    if (!self || generation != m_generation)
        co_return;
    // Without a stored fingerprint a pass only records one; e.g. baseline A then a pass reading B
    // calls onChange once, and a further pass reading B does not.
    const bool changed = m_lastFingerprint && *m_lastFingerprint != current;
    m_lastFingerprint = current;
    if (changed)
        m_onChange();
}

QCoro::Task<QByteArray> RepositoryWatcher::fingerprint() const
{
    // The shell is copied into the coroutine frame, so both runs use that copy across their
    // suspensions.
    const GitShell shell = m_shell;
    const ShellResult status = co_await shell.run(pollStatusArguments());
    const ShellResult refs = co_await shell.run(pollRefsArguments());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(status.stdoutData);
    // A NUL between the two outputs keeps bytes that move from the end of one to the start of the
    // other from hashing the same.
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(refs.stdoutData);
    co_return hash.result();
}

void RepositoryWatcher::checkFolderRemoved()
{
    // A root-removed report is checked against the disk: folderRemoved is emitted only once a
    // layout is known and the work tree path no longer exists.
    if (m_layout && !QFileInfo::exists(QString::fromUtf8(m_layout->workTree)))
        Q_EMIT folderRemoved();
}

}  // namespace pallix
