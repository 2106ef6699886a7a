/*
 * Keeps one inotify descriptor watching every folder under each root, and turns the kernel's event
 * queue into batches of changed paths. addRoot walks a tree and adds one watch per folder.
 * readInto drains the descriptor and hands each event to handleEvent, which watches new folders,
 * pairs moved-out and moved-in folders by cookie to rename their watches, and drops watches the
 * kernel has ignored. Two hashes, watch to path and path to watch, are kept in step by every one
 * of these changes.
 */
#include "Structure/InotifyTree.h"

#include "Structure/RepositoryLayout.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallix {

namespace {

// Close-write rather than every modification: a file being written fires one
// event when it is done instead of one per write call, and git replaces its
// own files by renaming.
constexpr quint32 watchMask = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
                              | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// Uses the d_type that readdir gives when the file system fills it in, so only DT_UNKNOWN costs an
// lstat. lstat does not follow symbolic links, so a link to a folder counts as no folder and is
// never descended into.
bool isFolder(const QByteArray& parent, const dirent* entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    const QByteArray path = parent + '/' + entry->d_name;
    // A failed lstat, for example because the entry vanished after readdir, counts as no folder.
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folders in `folder`; with `entries`, every entry's path is added there.
QList<QByteArray> subfolders(const QByteArray& folder, QList<QByteArray>* entries = nullptr)
{
    QList<QByteArray> folders;
    DIR* directory = ::opendir(folder.constData());
    // An unreadable or vanished folder gives an empty list and adds nothing to `entries`.
    if (!directory)
        return folders;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Paths keep the form of the root they came from: root "/r" and entry "a" give "/r/a".
        const QByteArray path = folder + '/' + entry->d_name;
        if (entries)
            entries->append(path);
        if (isFolder(folder, entry))
            folders.append(path);
    }
    ::closedir(directory);
    return folders;
}

}  // namespace

// inotify_init1 returns -1 on failure, which leaves isValid false. IN_NONBLOCK lets readInto's
// loop end when the queue is empty instead of blocking.
InotifyTree::InotifyTree(std::optional<int> watchLimit)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_watchLimit(watchLimit)
{
}

InotifyTree::~InotifyTree()
{
    // Closing the descriptor also releases every watch made on it.
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<int> InotifyTree::systemWatchLimit()
{
    QFile file(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // trimmed drops the file's trailing newline. An unreadable file or non-numeric content gives
    // nullopt, meaning no limit is known.
    const int limit = file.readAll().trimmed().toInt(&ok);
    return ok ? std::optional<int>(limit) : std::nullopt;
}

void InotifyTree::addRoot(const QByteArray& root)
{
    // The root is remembered so that its own deletion or move sets rootRemoved in a batch.
    m_roots.insert(root);
    addTree(root);
}

void InotifyTree::addTree(const QByteArray& root, QList<QByteArray>* found)
{
    // A stack rather than recursion: trees can be deep.
    QList<QByteArray> pending{root};
    // Depth-first, because takeLast pops the folder pushed most recently. Once the limit is
    // reached, folders still pending stay unwatched.
    while (!pending.isEmpty() && !m_reachedLimit) {
        const QByteArray folder = pending.takeLast();
        // An excluded folder, or one whose watch failed, is never listed, so nothing below it is
        // watched or reported as found.
        if (m_excluded.contains(folder) || !addWatch(folder))
            continue;
        pending.append(subfolders(folder, found));
    }
}

bool InotifyTree::addWatch(const QByteArray& folder)
{
    // With an explicit limit, the count is checked before asking the kernel: a limit of 3 with 3
    // watches sets m_reachedLimit without a system call. Without one, the kernel's ENOSPC plays
    // that role.
    if (m_watchLimit && watchCount() >= *m_watchLimit) {
        m_reachedLimit = true;
        return false;
    }
    const int watch = ::inotify_add_watch(m_fd, folder.constData(), watchMask);
    if (watch < 0) {
        if (errno == ENOSPC)
            m_reachedLimit = true;
        // Gone already, or not ours to read: nothing to watch.
        return false;
    }
    // The same folder reached again (a bind mount) keeps one watch.
    if (const QByteArray previous = m_pathByWatch.value(watch); !previous.isEmpty())
        m_watchByPath.remove(previous);
    // Inserting overwrites any older path held for the same watch number.
    m_pathByWatch.insert(watch, folder);
    m_watchByPath.insert(folder, watch);
    return true;
}

void InotifyTree::renameTree(const QByteArray& from, const QByteArray& to)
{
    // Matches are collected first and rewritten afterwards, so the hash is never changed while it
    // is being iterated.
    QList<std::pair<int, QByteArray>> moved;
    for (auto it = m_pathByWatch.cbegin(); it != m_pathByWatch.cend(); ++it) {
        if (isSameOrInside(it.value(), from))
            moved.append({it.key(), it.value()});
    }
    for (const auto& [watch, path] : moved) {
        // Each path keeps its tail below `from`: from "/r/a" to "/r/b" turns "/r/a/c" into
        // "/r/b/c". Watch numbers stay the same, because kernel watches follow the folder itself
        // rather than its name.
        const QByteArray renamed = to + path.mid(from.size());
        m_watchByPath.remove(path);
        m_pathByWatch.insert(watch, renamed);
        m_watchByPath.insert(renamed, watch);
    }
}

void InotifyTree::forgetTree(const QByteArray& folder)
{
    QList<int> watches;
    for (auto it = m_pathByWatch.cbegin(); it != m_pathByWatch.cend(); ++it) {
        if (isSameOrInside(it.value(), folder))
            watches.append(it.key());
    }
    for (const int watch : watches) {
        ::inotify_rm_watch(m_fd, watch);
        // The kernel later queues IN_IGNORED for these watches, and handleEvent drops those events
        // because it no longer finds a path for them.
        m_watchByPath.remove(m_pathByWatch.take(watch));
    }
}

void InotifyTree::readInto(Batch& batch)
{
    // The buffer is aligned so event headers can be read in place. Each record is a header
    // followed by `len` bytes of padded name, which is why the offset advances by both.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        // Reading ends at 0 or -1, and with a non-blocking descriptor an empty queue gives -1.
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // The name is NUL-padded, and QByteArray(const char*) stops at the first NUL.
            const QByteArray name = event->len ? QByteArray(event->name) : QByteArray();
            handleEvent(event->wd, event->mask, event->cookie, name, batch);
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    // A folder moved away with no arrival in this read left the tree.
    for (const QByteArray& folder : std::as_const(m_movedAway))
        forgetTree(folder);
    m_movedAway.clear();
}

void InotifyTree::handleEvent(int watch, quint32 mask, quint32 cookie, const QByteArray& name, Batch& batch)
{
    // An overflow event belongs to no watch and carries no path, so it only flags the batch.
    if (mask & IN_Q_OVERFLOW) {
        batch.overflowed = true;
        return;
    }
    const QByteArray folder = m_pathByWatch.value(watch);
    // Events still queued for a watch that was already forgotten find no path and are dropped
    // here.
    if (folder.isEmpty())
        return;
    // The kernel sends IN_IGNORED once a watch is gone, whether the folder was deleted or
    // inotify_rm_watch was called, so both maps drop it.
    if (mask & IN_IGNORED) {
        m_pathByWatch.remove(watch);
        m_watchByPath.remove(folder);
        return;
    }
    if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && m_roots.contains(folder))
        batch.rootRemoved = true;
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF))
        return;  // the parent's event names the folder
    // Events on the watched folder itself carry no name and report the folder's own path.
    const QByteArray path = name.isEmpty() ? folder : folder + '/' + name;
    if (mask & IN_ISDIR) {
        // What was written into a new folder before its watch existed is
        // reported as found.
        if (mask & IN_CREATE)
            addTree(path, &batch.paths);
        else if (mask & IN_MOVED_FROM)
            m_movedAway.insert(cookie, path);
        else if (mask & IN_MOVED_TO) {
            // A move out and a move in with the same cookie are the same folder renamed within the
            // watched trees, so its existing watches are kept. A folder arriving from elsewhere is
            // walked as a new tree.
            if (const auto from = m_movedAway.find(cookie); from != m_movedAway.end()) {
                renameTree(from.value(), path);
                m_movedAway.erase(from);
            } else {
                addTree(path, &batch.paths);
            }
        }
    }
    // Every event that reaches this point reports its path, whether it names a file or a folder.
    batch.paths.append(path);
}

}  // namespace pallix
