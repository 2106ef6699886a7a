/*
 * Backs the working-copy screen. It keeps git's status entries and derives conflicted, staged and
 * unstaged groups from them on each call. It tracks the selected file and side and loads that
 * file's diff, or its conflict versions, with newer loads superseding older ones. It also runs
 * staging, discarding, hunk, patch and commit writes. A refresh proceeds in a fixed order: read
 * the state and status, invalidate the diff cache, publish, load the composer context, revalidate
 * the selection, then load the diff. Writes report through onAction and then reload, through the
 * owner's onRepositoryChanged hook or through refresh. After every await, a QPointer check stops
 * the work if the model was destroyed.
 */
#include "Workspace/WorkingCopyViewModel.h"

#include "Core/Error.h"
#include "Core/Logging.h"
#include "Core/Published.h"
#include "Core/WholeFile.h"
#include "Git/GitRepositoryError.h"

#include <QPointer>

#include <algorithm>
#include <map>

namespace pallix {

namespace {

// A conflict on either side puts the file only in the conflicted group, because isStaged and
// isUnstaged both exclude it.
bool isConflicted(const StatusEntry& entry)
{
    return entry.indexStatus == FileStatus::conflicted || entry.workdirStatus == FileStatus::conflicted;
}

// Being staged and being unstaged are tested independently. A file with changes in both the index
// and the working directory therefore appears in both groups, once per side.
bool isStaged(const StatusEntry& entry)
{
    return !isConflicted(entry) && entry.indexStatus != FileStatus::unmodified;
}

bool isUnstaged(const StatusEntry& entry)
{
    return !isConflicted(entry) && entry.workdirStatus != FileStatus::unmodified;
}

QString trimmedText(const QString& text)
{
    return text.trimmed();
}

// A group's paths in the order of a depth-first walk of their folder tree:
// at each level the folders first, then the files, each by name.
struct PathTree {
    // std::map keeps folder names sorted, so the walk visits folders in name order without a
    // separate sort.
    std::map<QString, PathTree> folders;
    QStringList files;

    // The path is split at its first slash and the remainder recurses. "src/ui/a.cpp" descends
    // into src, then ui, and a.cpp lands in ui's file list.
    void add(const QString& path)
    {
        const qsizetype slash = path.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            files.append(path);
            return;
        }
        folders[path.left(slash)].add(path.mid(slash + 1));
    }

    // Folders come before files at every level. For "b.txt", "a/z.txt" and "a/b/c.txt" the walk
    // yields "a/b/c.txt", then "a/z.txt", then "b.txt".
    void walk(const QString& prefix, QStringList& out) const
    {
        for (const auto& [name, folder] : folders)
            folder.walk(prefix + name + QLatin1Char('/'), out);
        QStringList sortedFiles = files;
        // QString's operator< compares UTF-16 code units, so the sort is case-sensitive: "B.txt"
        // comes before "a.txt".
        std::sort(sortedFiles.begin(), sortedFiles.end());
        for (const QString& file : std::as_const(sortedFiles))
            out.append(prefix + file);
    }
};

QStringList inTreeOrder(const QList<StatusEntry>& entries)
{
    PathTree tree;
    for (const StatusEntry& entry : entries)
        tree.add(entry.path);
    QStringList ordered;
    tree.walk(QString(), ordered);
    return ordered;
}

QStringList pathsOf(const QList<StatusEntry>& entries)
{
    QStringList paths;
    for (const StatusEntry& entry : entries)
        paths.append(entry.path);
    return paths;
}

// Each hunk action maps to the action kind of the same name. The final return is reached only for
// a value outside the enumerators.
PallixKitAction reportedAs(HunkAction action)
{
    switch (action) {
    case HunkAction::stageHunk: return PallixKitAction::stageHunk;
    case HunkAction::unstageHunk: return PallixKitAction::unstageHunk;
    case HunkAction::discardHunk: return PallixKitAction::discardHunk;
    case HunkAction::stageLines: return PallixKitAction::stageLines;
    case HunkAction::unstageLines: return PallixKitAction::unstageLines;
    case HunkAction::discardLines: return PallixKitAction::discardLines;
    }
    return PallixKitAction::stageHunk;
}

// Settings key for the hunk-discard confirmation. warnsOnHunkDiscard reads it and
// confirmHunkDiscard writes false to it.
const QString warnOnHunkDiscardKey = QStringLiteral("warnOnHunkDiscard");

// Why a patch does not apply: git's own words when it gave some, without
// the sentence around them.
QString patchFailureText(const std::exception& error)
{
    // Git's own text is used only for an applyPatchFailed error that carries a non-empty message.
    // Any other exception, or an empty message, falls back to Error::describe.
    if (const auto* repositoryError = dynamic_cast<const GitRepositoryError*>(&error)) {
        if (repositoryError->kind() == GitRepositoryError::Kind::applyPatchFailed
            && !repositoryError->message().isEmpty())
            return repositoryError->message();
    }
    return Error::describe(error);
}

}  // namespace

QString PendingHunkDiscard::title() const
{
    // Only discardLines gets the wording about lines; every other action gets the hunk wording.
    return action == HunkAction::discardLines ? QStringLiteral("Discard the selected lines?")
                                              : QStringLiteral("Discard this hunk?");
}

WorkingCopyViewModel::WorkingCopyViewModel(std::shared_ptr<GitRepositoryProtocol> repository,
                                           GitUndoManager* undoManager, QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_undoManager(undoManager)
{
}

WorkingCopyViewModel::~WorkingCopyViewModel() = default;

QList<StatusEntry> WorkingCopyViewModel::stagedFiles() const
{
    QList<StatusEntry> files;
    // The group is recomputed from the full status list on every call and keeps git's order.
    // Nothing is cached between calls.
    std::copy_if(m_statusEntries.cbegin(), m_statusEntries.cend(), std::back_inserter(files), isStaged);
    return files;
}

QList<StatusEntry> WorkingCopyViewModel::unstagedFiles() const
{
    QList<StatusEntry> files;
    std::copy_if(m_statusEntries.cbegin(), m_statusEntries.cend(), std::back_inserter(files), isUnstaged);
    return files;
}

QList<StatusEntry> WorkingCopyViewModel::conflictedFiles() const
{
    QList<StatusEntry> files;
    std::copy_if(m_statusEntries.cbegin(), m_statusEntries.cend(), std::back_inserter(files), isConflicted);
    return files;
}

// The order is conflicted rows first, then staged, then unstaged. Conflicted files always use the
// unstaged side, matching hasRow. In tree mode each group is ordered by inTreeOrder; otherwise it
// keeps status order.
QList<FileRow> WorkingCopyViewModel::visibleOrder() const
{
    const auto ordered = [this](const QList<StatusEntry>& group) {
        return m_fileViewMode == FileViewMode::treeModified ? inTreeOrder(group) : pathsOf(group);
    };
    QList<FileRow> rows;
    for (const QString& path : ordered(conflictedFiles()))
        rows.append(FileRow{path, DiffSide::unstaged});
    // With only conflicts shown, the staged and unstaged groups are left out entirely.
    if (m_showOnlyConflicts)
        return rows;
    for (const QString& path : ordered(stagedFiles()))
        rows.append(FileRow{path, DiffSide::staged});
    for (const QString& path : ordered(unstagedFiles()))
        rows.append(FileRow{path, DiffSide::unstaged});
    return rows;
}

bool WorkingCopyViewModel::hasSubject() const
{
    // A subject made only of spaces counts as no subject.
    return !trimmedText(m_commitSubject).isEmpty();
}

bool WorkingCopyViewModel::canCommit() const
{
    // Amending may proceed with nothing staged, but a plain commit needs at least one staged file.
    // Any conflicted file, or a commit already running, blocks both.
    return hasSubject() && (m_isAmend || !stagedFiles().isEmpty()) && conflictedFiles().isEmpty() && !m_isCommitting;
}

// Amend always reads "Amend Commit", whatever is staged. Otherwise 0 staged files gives "Commit",
// 1 gives "Commit 1 File" and 3 gives "Commit 3 Files".
QString WorkingCopyViewModel::commitButtonTitle() const
{
    if (m_isAmend)
        return QStringLiteral("Amend Commit");
    const qsizetype staged = stagedFiles().size();
    if (staged == 0)
        return QStringLiteral("Commit");
    return QStringLiteral("Commit ") + QString::number(staged)
           + (staged == 1 ? QStringLiteral(" File") : QStringLiteral(" Files"));
}

QCoro::Task<void> WorkingCopyViewModel::refresh()
{
    // Every refresh goes through m_refreshRun's join, which is handed runRefresh as the work to
    // run.
    return m_refreshRun.join([this] { return runRefresh(); });
}

QCoro::Task<void> WorkingCopyViewModel::runRefresh()
{
    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    QList<StatusEntry> statuses;
    // If either read fails, the error is shown and nothing is published, so the previous status
    // and selection stay on screen.
    try {
        co_await repository->refreshState();
        statuses = co_await repository->workingTree().status();
    } catch (const std::exception& error) {
        if (self)
            fail(error);
        co_return;
    }
    if (!self)
        co_return;

    // The cache is matched to the new statuses before they are published, so a diff lookup made in
    // reaction to the status signal sees the updated cache.
    m_diffCache.invalidate(statuses);
    publish(this, m_statusEntries, std::move(statuses), &WorkingCopyViewModel::statusEntriesChanged);
    publish(this, m_hasLoadedStatus, true, &WorkingCopyViewModel::hasLoadedStatusChanged);
    // Every refresh marks the tracked-file list stale. It is reread only in all-files mode, either
    // below or later by setFileViewMode.
    m_trackedFilesAreStale = true;

    // The selection is revalidated only after the new status is published and the composer context
    // loaded, because hasRow and entryAt read m_statusEntries.
    co_await loadComposerContext();
    if (!self)
        co_return;
    revalidateSelection();
    co_await loadDiff();
}

// What the composer and the lists show beside the status, read at once and
// applied as each arrives.
QCoro::Task<void> WorkingCopyViewModel::loadComposerContext()
{
    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    auto signing = repository->config().isSigningConfigured();
    auto recent = repository->history().log(10, 0, std::nullopt);
    auto name = repository->config().effectiveConfigValue(QStringLiteral("user.name"));
    auto email = repository->config().effectiveConfigValue(QStringLiteral("user.email"));
    auto context = readOperationContext();
    std::optional<QCoro::Task<QStringList>> tracked;
    // The stale flag is cleared before the read starts, so a mode switch during these awaits does
    // not start a second tracked-file read.
    if (m_fileViewMode == FileViewMode::allFiles && m_trackedFilesAreStale) {
        m_trackedFilesAreStale = false;
        tracked.emplace(repository->workingTree().listTrackedFiles());
    }

    bool signingAvailable = false;
    try {
        // A failed signing check counts as signing being unavailable. It shows no error.
        signingAvailable = co_await std::move(signing);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    publish(this, m_isSigningAvailable, signingAvailable, &WorkingCopyViewModel::isSigningAvailableChanged);

    QList<CommitInfo> commits;
    try {
        commits = co_await std::move(recent);
    } catch (const std::exception&) {
        // Only suggestions come from these: without them there are none.
    }
    if (!self)
        co_return;
    publish(this, m_cachedRecentCommits, std::move(commits), &WorkingCopyViewModel::cachedRecentCommitsChanged);

    std::optional<CommitIdentity> identity;
    try {
        const std::optional<QString> userName = co_await std::move(name);
        const std::optional<QString> userEmail = co_await std::move(email);
        // An identity exists when either the name or the email is set; the missing one becomes an
        // empty string. If no read fails and neither is set, the identity is published as none.
        if (userName || userEmail)
            identity = CommitIdentity{userName.value_or(QString()), userEmail.value_or(QString())};
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    publish(this, m_identity, std::move(identity), &WorkingCopyViewModel::identityChanged);

    // This await is not wrapped in a try because readOperationContext already falls back to the
    // revision text for each label.
    std::optional<OperationContext> operation = co_await std::move(context);
    if (!self)
        co_return;
    publish(this, m_operationContext, std::move(operation), &WorkingCopyViewModel::operationContextChanged);

    if (tracked) {
        QStringList files;
        try {
            // If the read fails, files stays empty and is published that way, so the list empties
            // rather than keeping its old contents.
            files = co_await std::move(*tracked);
        } catch (const std::exception& error) {
            if (self)
                fail(error);
        }
        if (!self)
            co_return;
        publish(this, m_allTrackedFiles, std::move(files), &WorkingCopyViewModel::allTrackedFilesChanged);
    }
}

// The names of the two sides while an operation that can conflict is in
// progress: ours is where HEAD is, theirs the commit being brought in.
QCoro::Task<std::optional<OperationContext>> WorkingCopyViewModel::readOperationContext()
{
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    QString incoming;
    // Only merge, the two rebase states, cherry-pick and revert have an incoming side. Any other
    // state returns no context.
    switch (repository->repositoryState()) {
    case RepositoryState::merge: incoming = QStringLiteral("MERGE_HEAD"); break;
    case RepositoryState::rebase:
    case RepositoryState::rebaseInteractive: incoming = QStringLiteral("REBASE_HEAD"); break;
    case RepositoryState::cherrypick: incoming = QStringLiteral("CHERRY_PICK_HEAD"); break;
    case RepositoryState::revert: incoming = QStringLiteral("REVERT_HEAD"); break;
    default: co_return std::nullopt;
    }
    // A failed lookup, or one that finds no name, gives back the revision text itself, such as
    // "MERGE_HEAD".
    const auto nameOf = [&repository](const QString& revision) -> QCoro::Task<QString> {
        try {
            co_return (co_await repository->history().nameRelativeToRefs(revision)).value_or(revision);
        } catch (const std::exception&) {
            co_return revision;
        }
    };
    // Both lookups are created before either is awaited, and the labels are then read in
    // ours-then-theirs order.
    auto ours = nameOf(QStringLiteral("HEAD"));
    auto theirs = nameOf(incoming);
    OperationContext context;
    context.oursLabel = co_await std::move(ours);
    context.theirsLabel = co_await std::move(theirs);
    co_return context;
}

std::optional<StatusEntry> WorkingCopyViewModel::entryAt(const QString& path) const
{
    // A linear scan that returns the first entry whose path matches exactly.
    for (const StatusEntry& entry : m_statusEntries) {
        if (entry.path == path)
            return entry;
    }
    return std::nullopt;
}

bool WorkingCopyViewModel::hasRow(const FileRow& row) const
{
    const std::optional<StatusEntry> entry = entryAt(row.path);
    if (!entry)
        return false;
    // A conflicted file has only its unstaged row, so a staged row for it counts as gone.
    if (isConflicted(*entry))
        return row.side == DiffSide::unstaged;
    return row.side == DiffSide::staged ? isStaged(*entry) : isUnstaged(*entry);
}

// After a reload: a selected file that left the lists is unselected; one that
// is only on the other side now moves there.
void WorkingCopyViewModel::revalidateSelection()
{
    QSet<FileRow> rows;
    // Rows in the multi-selection are only kept or dropped. Unlike the single selected file, they
    // are not moved to the other side.
    for (const FileRow& row : std::as_const(m_fileSelection)) {
        if (hasRow(row))
            rows.insert(row);
    }
    setFileSelection(std::move(rows));

    if (!m_selectedPath)
        return;
    const std::optional<StatusEntry> entry = entryAt(*m_selectedPath);
    // When the selected file has left the status entirely, the selection, its diff and its
    // conflict versions are all cleared together.
    if (!entry) {
        m_selectedPath.reset();
        Q_EMIT selectionChanged();
        applyDiff(std::nullopt, std::nullopt);
        publish(this, m_conflictVersions, std::nullopt, &WorkingCopyViewModel::conflictVersionsChanged);
        return;
    }
    // If the file now exists only on the other side, the side flips. For example, a file selected
    // as unstaged and then fully staged moves to staged.
    if (!hasRow(FileRow{*m_selectedPath, m_selectedSide})) {
        m_selectedSide = m_selectedSide == DiffSide::staged ? DiffSide::unstaged : DiffSide::staged;
        Q_EMIT selectionChanged();
    }
}

QCoro::Task<void> WorkingCopyViewModel::select(StatusEntry entry, std::optional<DiffSide> side)
{
    // Without a given side, a file with working-directory changes opens on the unstaged side, and
    // otherwise on the staged side. The diff reloads even when the selection did not change.
    const DiffSide chosen =
        side.value_or(entry.workdirStatus != FileStatus::unmodified ? DiffSide::unstaged : DiffSide::staged);
    if (m_selectedPath != entry.path || m_selectedSide != chosen) {
        m_selectedPath = entry.path;
        m_selectedSide = chosen;
        Q_EMIT selectionChanged();
    }
    return loadDiff();
}

void WorkingCopyViewModel::setFileSelection(QSet<FileRow> rows)
{
    publish(this, m_fileSelection, std::move(rows), &WorkingCopyViewModel::fileSelectionChanged);
}

void WorkingCopyViewModel::applyDiff(std::optional<DiffResult> diff, std::optional<WorkingDiffCache::Key> key)
{
    // A key is kept only together with a diff, so clearing the diff also forgets which file it
    // belonged to. loadDiff compares against this key.
    m_currentDiffKey = diff ? std::move(key) : std::nullopt;
    publish(this, m_currentDiff, std::move(diff), &WorkingCopyViewModel::currentDiffChanged);
}

QCoro::Task<void> WorkingCopyViewModel::loadDiff()
{
    if (!m_selectedPath)
        co_return;
    const std::optional<StatusEntry> entry = entryAt(*m_selectedPath);
    if (!entry)
        co_return;
    // The load number is taken before the conflict branch, so a conflict load also supersedes a
    // diff load still running, and vice versa.
    const qint64 load = ++m_diffLoadCount;
    if (isConflicted(*entry)) {
        co_await loadConflictVersions(*entry);
        co_return;
    }
    publish(this, m_conflictVersions, std::nullopt, &WorkingCopyViewModel::conflictVersionsChanged);

    const WorkingDiffCache::Key key{entry->path, m_selectedSide, m_ignoreWhitespace};
    // On a hit, the cached diff shows at once. A current hit ends the load here; a stale one stays
    // visible while a fresh diff is read.
    if (const std::optional<WorkingDiffCache::Hit> hit = m_diffCache.lookup(key)) {
        applyDiff(hit->diff, key);
        if (hit->isCurrent) {
            publish(this, m_isDiffLoading, false, &WorkingCopyViewModel::isDiffLoadingChanged);
            co_return;
        }
    } else if (m_currentDiffKey != key) {
        // Never another file's diff under this selection while this one loads.
        applyDiff(std::nullopt, std::nullopt);
    }

    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    // The cache generation is read before the request, so the stored entry carries the generation
    // it was read under rather than a later one.
    const qint64 generation = m_diffCache.generation();
    publish(this, m_isDiffLoading, true, &WorkingCopyViewModel::isDiffLoadingChanged);
    std::optional<DiffResult> diff;
    try {
        // A failed diff is only logged. diff stays empty, nothing is stored, and a still-current
        // selection shows no diff rather than an error message.
        diff = co_await repository->diff().diff(*entry, key.side == DiffSide::staged, key.ignoreWhitespace);
    } catch (const std::exception& error) {
        qCWarning(lcGitRepository, "Diff of %s failed: %s", qUtf8Printable(key.path),
                  qUtf8Printable(Error::describe(error)));
    }
    if (!self)
        co_return;
    // The result is stored even when the selection has moved on, so returning to that file can hit
    // the cache.
    if (diff)
        m_diffCache.store(WorkingDiffCache::Entry{*diff, *entry, generation}, key);
    // Only the newest load of the selection that is still current shows.
    const bool stillSelected = m_selectedPath == key.path && m_selectedSide == key.side
                               && m_ignoreWhitespace == key.ignoreWhitespace && load == m_diffLoadCount;
    if (!stillSelected)
        co_return;
    applyDiff(std::move(diff), key);
    publish(this, m_isDiffLoading, false, &WorkingCopyViewModel::isDiffLoadingChanged);
}

QCoro::Task<void> WorkingCopyViewModel::loadConflictVersions(StatusEntry entry)
{
    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    // This reuses the load number loadDiff just took rather than taking a new one, so a newer
    // loadDiff call makes this result stale.
    const qint64 load = m_diffLoadCount;
    applyDiff(std::nullopt, std::nullopt);
    publish(this, m_isDiffLoading, true, &WorkingCopyViewModel::isDiffLoadingChanged);
    std::optional<ConflictVersions> versions;
    try {
        versions = co_await repository->workingTree().conflictVersions(entry.path);
    } catch (const std::exception& error) {
        if (self)
            fail(error);
    }
    // The result is dropped if a newer load began or the selection moved to another path. On
    // failure, versions stays empty and a current selection publishes none.
    if (!self || load != m_diffLoadCount || m_selectedPath != entry.path)
        co_return;
    publish(this, m_conflictVersions, std::move(versions), &WorkingCopyViewModel::conflictVersionsChanged);
    publish(this, m_isDiffLoading, false, &WorkingCopyViewModel::isDiffLoadingChanged);
}

QCoro::Task<void> WorkingCopyViewModel::stageAndUnstage(QStringList toStage, QStringList toUnstage)
{
    if (toStage.isEmpty() && toUnstage.isEmpty())
        co_return;
    // A call that both stages and unstages is reported as stage; only a pure unstage is reported
    // as unstage.
    const PallixKitAction action = toStage.isEmpty() ? PallixKitAction::unstage : PallixKitAction::stage;
    Change change = [toStage, toUnstage](GitRepositoryProtocol& repository) {
        return stageThenUnstage(repository, toStage, toUnstage);
    };
    co_await performChange(action, std::move(change));
}

// One undo entry for both halves; a single file keeps the write's own title.
QCoro::Task<void> WorkingCopyViewModel::stageThenUnstage(GitRepositoryProtocol& repository, QStringList toStage,
                                                         QStringList toUnstage)
{
    // Two files to stage and one to unstage give a group titled "Stage and Unstage 3 Files". A
    // single file passes an empty title. The group is held until both writes finish.
    const qsizetype files = toStage.size() + toUnstage.size();
    const RepositoryWrites::Group group = repository.writes().grouping(
        files == 1 ? QString() : QStringLiteral("Stage and Unstage %1 Files").arg(files));
    // Staging runs before unstaging. If staging throws, the unstage step does not run.
    if (!toStage.isEmpty())
        co_await repository.workingTree().stage(toStage);
    if (!toUnstage.isEmpty())
        co_await repository.workingTree().unstage(toUnstage);
}

void WorkingCopyViewModel::requestDiscard(QList<StatusEntry> entries)
{
    std::optional<QList<StatusEntry>> pending;
    // An empty list clears any pending request instead of asking to discard nothing.
    if (!entries.isEmpty())
        pending = std::move(entries);
    publish(this, m_pendingDiscard, std::move(pending), &WorkingCopyViewModel::pendingDiscardChanged);
}

void WorkingCopyViewModel::cancelDiscard()
{
    publish(this, m_pendingDiscard, std::nullopt, &WorkingCopyViewModel::pendingDiscardChanged);
}

QCoro::Task<void> WorkingCopyViewModel::confirmDiscard()
{
    if (!m_pendingDiscard)
        co_return;
    // The paths are taken and the request cleared before the write, so a second confirm during the
    // write finds nothing pending and returns.
    const QStringList paths = pathsOf(*m_pendingDiscard);
    cancelDiscard();
    Change change = [paths](GitRepositoryProtocol& repository) {
        return repository.workingTree().discardChanges(paths);
    };
    co_await performChange(PallixKitAction::discard, std::move(change));
}

QCoro::Task<void> WorkingCopyViewModel::resolveConflict(QString path, ConflictSide side)
{
    Change change = [path, side](GitRepositoryProtocol& repository) {
        return repository.workingTree().resolveConflict(path, side);
    };
    co_await performChange(PallixKitAction::resolveConflict, std::move(change));
}

// The change, then its report and the reload, whether or not it worked: the
// lists always show what git actually did.
QCoro::Task<void> WorkingCopyViewModel::performChange(PallixKitAction action, Change change)
{
    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    bool succeeded = true;
    try {
        // The error is shown before the report, and the reload follows even after a failure.
        co_await change(*repository);
    } catch (const std::exception& error) {
        succeeded = false;
        if (self)
            fail(error);
    }
    if (!self)
        co_return;
    report(action, succeeded);
    co_await reloadAfterChange();
}

bool WorkingCopyViewModel::warnsOnHunkDiscard() const
{
    // With no defaults store or no stored value, the warning is on. A Bool value is used as it is;
    // any other value turns the warning off only as the exact word "false", so "0" or "no" leave
    // it on.
    if (!m_defaults)
        return true;
    const std::optional<QVariant> stored = m_defaults->value(Defaults::moduleKey(warnOnHunkDiscardKey));
    if (!stored)
        return true;
    if (stored->typeId() == QMetaType::Bool)
        return stored->toBool();
    // A settings file keeps booleans as the words "true" and "false".
    const QString word = stored->toString();
    if (word == QLatin1String("false"))
        return false;
    return true;
}

QCoro::Task<void> WorkingCopyViewModel::performHunkAction(HunkAction action, HunkData hunk, QList<DiffLine> lines)
{
    // This needs a selected file still present in the status and a diff on screen; otherwise the
    // call is ignored.
    if (!m_selectedPath || !entryAt(*m_selectedPath) || !m_currentDiff)
        co_return;
    // The request captures the path and the current diff, so a diff that changes before
    // confirmation does not change what gets applied.
    PendingHunkDiscard request{action, std::move(hunk), std::move(lines), *m_selectedPath, *m_currentDiff};
    // Non-discard actions, and discards with the warning turned off, run at once without asking.
    if (isDiscard(action) && warnsOnHunkDiscard()) {
        publish(this, m_pendingHunkDiscard, std::optional<PendingHunkDiscard>(std::move(request)),
                &WorkingCopyViewModel::pendingHunkDiscardChanged);
        co_return;
    }
    co_await runHunkAction(std::move(request));
}

QCoro::Task<void> WorkingCopyViewModel::confirmHunkDiscard(bool stopAsking)
{
    if (!m_pendingHunkDiscard)
        co_return;
    // The request is moved out and cleared before running, so confirming twice runs it only once.
    PendingHunkDiscard request = std::move(*m_pendingHunkDiscard);
    cancelHunkDiscard();
    // Storing false makes warnsOnHunkDiscard return false from then on. Without a defaults store,
    // the choice is not kept.
    if (stopAsking && m_defaults)
        m_defaults->setValue(Defaults::moduleKey(warnOnHunkDiscardKey), false);
    co_await runHunkAction(std::move(request));
}

void WorkingCopyViewModel::cancelHunkDiscard()
{
    publish(this, m_pendingHunkDiscard, std::nullopt, &WorkingCopyViewModel::pendingHunkDiscardChanged);
}

QCoro::Task<void> WorkingCopyViewModel::runHunkAction(PendingHunkDiscard request)
{
    // The hunk is found by id in the captured diff. If ids repeat, the last match wins; if none
    // matches, the index stays -1 and is passed on as it is.
    qsizetype hunkIndex = -1;
    for (qsizetype i = 0; i < request.diff.hunks.size(); ++i) {
        if (request.diff.hunks[i].id == request.hunk.id)
            hunkIndex = i;
    }
    QSet<QString> lineIds;
    // The selected lines are passed as a set of ids, so their order and any duplicates do not
    // matter.
    for (const DiffLine& line : std::as_const(request.lines))
        lineIds.insert(line.id());
    Change change = [action = request.action, diff = request.diff, hunkIndex, lineIds](GitRepositoryProtocol& repository) {
        return repository.workingTree().applyHunk(action, diff, hunkIndex, lineIds);
    };
    co_await performChange(reportedAs(request.action), std::move(change));
}

void WorkingCopyViewModel::startChoosingPatch()
{
    publish(this, m_isChoosingPatch, true, &WorkingCopyViewModel::isChoosingPatchChanged);
}

void WorkingCopyViewModel::updatePatchApply(const std::function<void(PatchApplyRequest&)>& change)
{
    // This does nothing when no patch request exists. Otherwise it edits a copy and publishes it,
    // so observers see one change per update.
    if (!m_patchApply)
        return;
    PatchApplyRequest changed = *m_patchApply;
    change(changed);
    publish(this, m_patchApply, std::optional<PatchApplyRequest>(std::move(changed)),
            &WorkingCopyViewModel::patchApplyChanged);
}

QCoro::Task<void> WorkingCopyViewModel::choosePatchFile(QString file)
{
    publish(this, m_isChoosingPatch, false, &WorkingCopyViewModel::isChoosingPatchChanged);
    // A new request starts with the working-tree target, a pending check, no failure and no apply
    // running.
    PatchApplyRequest request;
    request.file = std::move(file);
    publish(this, m_patchApply, std::optional<PatchApplyRequest>(std::move(request)),
            &WorkingCopyViewModel::patchApplyChanged);
    co_await checkChosenPatch();
}

QCoro::Task<void> WorkingCopyViewModel::setPatchTargetIsIndex(bool toIndex)
{
    // Choosing the target that is already set triggers no recheck.
    if (!m_patchApply || m_patchApply->toIndex == toIndex)
        co_return;
    updatePatchApply([toIndex](PatchApplyRequest& request) { request.toIndex = toIndex; });
    co_await checkChosenPatch();
}

QCoro::Task<void> WorkingCopyViewModel::checkChosenPatch()
{
    if (!m_patchApply)
        co_return;
    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    // The request is captured before it is reset to checking, so the result can be matched against
    // exactly what was checked. The check makes the same call as applyChosenPatch, with its last
    // argument true instead of false.
    const PatchApplyRequest checked = *m_patchApply;
    updatePatchApply([](PatchApplyRequest& request) {
        request.check = PatchApplyRequest::Check::checking;
        request.failure.clear();
    });
    std::optional<QString> failure;
    try {
        co_await repository->workingTree().applyPatch(checked.file, checked.toIndex, true);
    } catch (const std::exception& error) {
        failure = patchFailureText(error);
    }
    // A check for a file or target that is no longer the chosen one says nothing.
    if (!self || !m_patchApply || m_patchApply->file != checked.file || m_patchApply->toIndex != checked.toIndex)
        co_return;
    updatePatchApply([&failure](PatchApplyRequest& request) {
        request.check = failure ? PatchApplyRequest::Check::fails : PatchApplyRequest::Check::applies;
        request.failure = failure.value_or(QString());
    });
}

QCoro::Task<void> WorkingCopyViewModel::applyChosenPatch()
{
    // The patch is applied only after a passing check and never while an apply is running, so a
    // repeated request runs once.
    if (!m_patchApply || m_patchApply->check != PatchApplyRequest::Check::applies || m_patchApply->isApplying)
        co_return;
    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    const PatchApplyRequest request = *m_patchApply;
    updatePatchApply([](PatchApplyRequest& changed) { changed.isApplying = true; });
    std::optional<QString> failure;
    try {
        co_await repository->workingTree().applyPatch(request.file, request.toIndex, false);
    } catch (const std::exception& error) {
        failure = patchFailureText(error);
    }
    if (!self)
        co_return;
    // On failure the request stays open with the reason and is marked as failing, so applying is
    // unavailable until a new check passes. Success closes the request.
    if (failure) {
        updatePatchApply([&failure](PatchApplyRequest& changed) {
            changed.isApplying = false;
            changed.check = PatchApplyRequest::Check::fails;
            changed.failure = *failure;
        });
    } else {
        dismissPatchApply();
    }
    // The result is reported and the lists reloaded in both cases.
    report(PallixKitAction::applyPatch, !failure);
    co_await reloadAfterChange();
}

void WorkingCopyViewModel::dismissPatchApply()
{
    publish(this, m_patchApply, std::nullopt, &WorkingCopyViewModel::patchApplyChanged);
    publish(this, m_isChoosingPatch, false, &WorkingCopyViewModel::isChoosingPatchChanged);
}

QString WorkingCopyViewModel::suggestedPatchName(const QStringList& paths, const std::optional<QString>& branch) const
{
    // With one path, the file's own name is used: "src/app/main.cpp" gives "main.cpp.patch".
    // Otherwise the branch name is used with slashes turned into dashes, so "feature/login" gives
    // "feature-login.patch"; with no branch the name is "changes.patch". Zero paths take the
    // branch case.
    if (paths.size() == 1)
        return paths.first().section(QLatin1Char('/'), -1) + QStringLiteral(".patch");
    QString name = branch.value_or(QStringLiteral("changes"));
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name + QStringLiteral(".patch");
}

QCoro::Task<bool> WorkingCopyViewModel::savePatch(QStringList paths, DiffSide side, QString file)
{
    // Returns true only when a non-empty patch was written. Every false result first sets an error
    // message, except when the model was destroyed.
    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    QByteArray text;
    try {
        text = co_await repository->diff().patch(paths, side == DiffSide::staged);
    } catch (const std::exception& error) {
        if (self)
            fail(error);
        co_return false;
    }
    if (!self)
        co_return false;
    if (text.isEmpty()) {
        publish(this, m_errorMessage,
                std::optional<QString>(QStringLiteral("The selected files have no textual changes to put in a patch.")),
                &WorkingCopyViewModel::errorMessageChanged);
        co_return false;
    }
    // The patch keeps the files' own bytes; written whole or not at all.
    if (std::optional<QString> failure = writeWholeFile(file, text)) {
        publish(this, m_errorMessage, std::move(failure), &WorkingCopyViewModel::errorMessageChanged);
        co_return false;
    }
    co_return true;
}

void WorkingCopyViewModel::setCommitSubject(const QString& subject)
{
    publish(this, m_commitSubject, subject, &WorkingCopyViewModel::commitSubjectChanged);
}

void WorkingCopyViewModel::setCommitBody(const QString& body)
{
    publish(this, m_commitBody, body, &WorkingCopyViewModel::commitBodyChanged);
}

QCoro::Task<void> WorkingCopyViewModel::setAmend(bool amend)
{
    publish(this, m_isAmend, amend, &WorkingCopyViewModel::isAmendChanged);
    // Turning amend off clears the composer only if it still holds exactly the prefilled text;
    // anything the user edited stays.
    if (!amend) {
        if (m_amendPrefill && m_commitSubject == m_amendPrefill->first && m_commitBody == m_amendPrefill->second) {
            setCommitSubject(QString());
            setCommitBody(QString());
        }
        m_amendPrefill.reset();
        co_return;
    }
    // Turning amend on prefills from HEAD only when no subject has been typed.
    if (hasSubject())
        co_return;
    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    std::optional<CommitInfo> head;
    try {
        head = co_await repository->history().commitDetail(QStringLiteral("HEAD"));
    } catch (const std::exception& error) {
        if (self)
            fail(error);
    }
    // Typed meanwhile, or turned off again: the composer is the user's.
    if (!self || !head || !m_isAmend || hasSubject())
        co_return;
    const QString body = head->body().value_or(QString());
    setCommitSubject(head->summary);
    setCommitBody(body);
    // The prefill is remembered so that turning amend off can tell whether the text is still
    // untouched.
    m_amendPrefill = AmendPrefill{head->summary, body};
}

void WorkingCopyViewModel::setSignOff(bool signOff)
{
    publish(this, m_signOff, signOff, &WorkingCopyViewModel::signOffChanged);
}

void WorkingCopyViewModel::setSignCommit(bool sign)
{
    publish(this, m_signCommit, sign, &WorkingCopyViewModel::signCommitChanged);
}

QCoro::Task<void> WorkingCopyViewModel::setIgnoreWhitespace(bool ignore)
{
    // The diff reloads only when the flag actually changed, because the cache key includes it.
    if (publish(this, m_ignoreWhitespace, ignore, &WorkingCopyViewModel::ignoreWhitespaceChanged))
        co_await loadDiff();
}

QCoro::Task<void> WorkingCopyViewModel::setFileViewMode(FileViewMode mode)
{
    if (!publish(this, m_fileViewMode, mode, &WorkingCopyViewModel::fileViewModeChanged))
        co_return;
    // Only a switch into all-files mode with a stale list reads the tracked files. A failed read
    // publishes an empty list.
    if (mode != FileViewMode::allFiles || !m_trackedFilesAreStale)
        co_return;
    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    // The flag is cleared before the read, so an overlapping refresh or mode switch does not read
    // the list again.
    m_trackedFilesAreStale = false;
    QStringList files;
    try {
        files = co_await repository->workingTree().listTrackedFiles();
    } catch (const std::exception& error) {
        if (self)
            fail(error);
    }
    if (self)
        publish(this, m_allTrackedFiles, std::move(files), &WorkingCopyViewModel::allTrackedFilesChanged);
}

void WorkingCopyViewModel::setShowOnlyConflicts(bool only)
{
    publish(this, m_showOnlyConflicts, only, &WorkingCopyViewModel::showOnlyConflictsChanged);
}

QCoro::Task<void> WorkingCopyViewModel::commit()
{
    // Only a missing subject gets a message. A commit blocked by nothing staged, by conflicts or
    // by one already running returns silently.
    if (!canCommit()) {
        if (!hasSubject())
            publish(this, m_errorMessage, std::optional<QString>(QStringLiteral("Please enter a commit subject.")),
                    &WorkingCopyViewModel::errorMessageChanged);
        co_return;
    }
    const QPointer<WorkingCopyViewModel> self(this);
    const std::shared_ptr<GitRepositoryProtocol> repository = m_repository;
    publish(this, m_isCommitting, true, &WorkingCopyViewModel::isCommittingChanged);
    // Amend mode is captured before the await, so the report and the reset below refer to the mode
    // the commit actually ran with.
    const bool amend = m_isAmend;
    const PallixKitAction action = amend ? PallixKitAction::amend : PallixKitAction::commit;
    // Subject and body are trimmed, so surrounding blank lines and spaces never reach the commit.
    const QString subject = trimmedText(m_commitSubject);
    const QString body = trimmedText(m_commitBody);
    bool succeeded = true;
    try {
        co_await repository->history().commit(subject, body, amend, m_signCommit, m_signOff);
    } catch (const std::exception& error) {
        succeeded = false;
        if (self)
            fail(error);
    }
    if (!self)
        co_return;
    publish(this, m_isCommitting, false, &WorkingCopyViewModel::isCommittingChanged);
    report(action, succeeded);
    // On failure the composer text and amend mode stay for a retry, and no reload runs.
    if (!succeeded)
        co_return;
    setCommitSubject(QString());
    setCommitBody(QString());
    publish(this, m_isAmend, false, &WorkingCopyViewModel::isAmendChanged);
    m_amendPrefill.reset();
    m_didPrefillGitTemplate = false;
    co_await reloadAfterChange();
}

void WorkingCopyViewModel::dismissError()
{
    publish(this, m_errorMessage, std::nullopt, &WorkingCopyViewModel::errorMessageChanged);
}

QCoro::Task<void> WorkingCopyViewModel::reloadAfterChange()
{
    // The owner's hook replaces the model's own refresh rather than running in addition to it.
    if (onRepositoryChanged)
        co_await onRepositoryChanged();
    else
        co_await refresh();
}

void WorkingCopyViewModel::report(PallixKitAction action, bool succeeded)
{
    if (onAction)
        onAction(action, succeeded);
}

void WorkingCopyViewModel::fail(const std::exception& error)
{
    // Each failure replaces the previous message, so only the latest error is shown.
    publish(this, m_errorMessage, std::optional<QString>(Error::describe(error)),
            &WorkingCopyViewModel::errorMessageChanged);
}

}  // namespace pallix
