#pragma once

#include "Core/SharedTask.h"
#include "Records/CommitIdentity.h"
#include "Records/CommitInfo.h"
#include "Records/ConflictSide.h"
#include "Records/ConflictVersions.h"
#include "Records/DiffResult.h"
#include "Records/HunkAction.h"
#include "Records/StatusEntry.h"
#include "Repository/GitRepositoryProtocol.h"
#include "Settings/Defaults.h"
#include "Workspace/DiffSide.h"
#include "Workspace/FileViewMode.h"
#include "Workspace/OperationContext.h"
#include "Workspace/PatchApplyRequest.h"
#include "Workspace/PallixKitAction.h"
#include "Workspace/WorkingDiffCache.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pallix {

class GitUndoManager;

// A discard of a hunk or of lines, waiting for the user's confirmation.
struct PendingHunkDiscard {
    HunkAction action = HunkAction::discardHunk;
    HunkData hunk;
    QList<DiffLine> lines;  // empty for the whole hunk
    QString path;
    DiffResult diff;  // the diff the hunk was shown in, which the patch is built from

    // "Discard this hunk?" or "Discard the selected lines?".
    QString title() const;

    bool operator==(const PendingHunkDiscard&) const = default;
};

// The working-copy screen: the changed files in staged, unstaged and
// conflicted groups, the selected file and its diff, staging, unstaging and
// discarding whole files, resolving conflicts, and the commit composer.
// Lives on the interface thread and talks to git only through its
// repository; every value is published only when it changes.
class WorkingCopyViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasLoadedStatus READ hasLoadedStatus NOTIFY hasLoadedStatusChanged)
    Q_PROPERTY(QString commitSubject READ commitSubject WRITE setCommitSubject NOTIFY commitSubjectChanged)
    Q_PROPERTY(QString commitBody READ commitBody WRITE setCommitBody NOTIFY commitBodyChanged)
    Q_PROPERTY(bool isAmend READ isAmend NOTIFY isAmendChanged)
    Q_PROPERTY(bool isCommitting READ isCommitting NOTIFY isCommittingChanged)
    Q_PROPERTY(bool isDiffLoading READ isDiffLoading NOTIFY isDiffLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)

public:
    using AmendPrefill = std::pair<QString, QString>;  // subject, body

    // The repository is kept for as long as the model lives; `undoManager`
    // (the window's) follows its write path, which records this model's
    // stages, unstages and commits.
    explicit WorkingCopyViewModel(std::shared_ptr<GitRepositoryProtocol> repository,
                                  GitUndoManager* undoManager = nullptr, QObject* parent = nullptr);
    ~WorkingCopyViewModel() override;

    // When set, awaited after every change instead of this model's own
    // refresh: the owner then reloads every screen.
    std::function<QCoro::Task<void>()> onRepositoryChanged;
    std::function<void(PallixKitAction, bool succeeded)> onAction;
    GitUndoManager* undoManager() const { return m_undoManager; }

    const QList<StatusEntry>& statusEntries() const { return m_statusEntries; }
    const QStringList& allTrackedFiles() const { return m_allTrackedFiles; }
    bool trackedFilesAreStale() const { return m_trackedFilesAreStale; }
    const std::optional<QString>& selectedPath() const { return m_selectedPath; }
    DiffSide selectedSide() const { return m_selectedSide; }
    const QSet<FileRow>& fileSelection() const { return m_fileSelection; }
    const std::optional<DiffResult>& currentDiff() const { return m_currentDiff; }
    bool isDiffLoading() const { return m_isDiffLoading; }
    qint64 diffLoadCount() const { return m_diffLoadCount; }
    const std::optional<ConflictVersions>& conflictVersions() const { return m_conflictVersions; }
    const WorkingDiffCache& diffCache() const { return m_diffCache; }
    FileViewMode fileViewMode() const { return m_fileViewMode; }
    bool ignoreWhitespace() const { return m_ignoreWhitespace; }
    bool showOnlyConflicts() const { return m_showOnlyConflicts; }
    const QString& commitSubject() const { return m_commitSubject; }
    const QString& commitBody() const { return m_commitBody; }
    bool isAmend() const { return m_isAmend; }
    bool signOff() const { return m_signOff; }
    bool signCommit() const { return m_signCommit; }
    bool isSigningAvailable() const { return m_isSigningAvailable; }
    const std::optional<CommitIdentity>& identity() const { return m_identity; }
    bool isCommitting() const { return m_isCommitting; }
    const std::optional<AmendPrefill>& amendPrefill() const { return m_amendPrefill; }
    bool didPrefillGitTemplate() const { return m_didPrefillGitTemplate; }
    const std::optional<OperationContext>& operationContext() const { return m_operationContext; }
    bool isRunningOperation() const { return m_isRunningOperation; }
    const QList<CommitInfo>& cachedRecentCommits() const { return m_cachedRecentCommits; }
    bool hasLoadedStatus() const { return m_hasLoadedStatus; }
    const std::optional<QList<StatusEntry>>& pendingDiscard() const { return m_pendingDiscard; }
    const std::optional<PendingHunkDiscard>& pendingHunkDiscard() const { return m_pendingHunkDiscard; }
    bool isChoosingPatch() const { return m_isChoosingPatch; }
    const std::optional<PatchApplyRequest>& patchApply() const { return m_patchApply; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }

    // The three groups, in status order. A file changed in the index and in
    // the work tree is in both the staged and the unstaged group; a
    // conflicted file only in the conflicted one.
    QList<StatusEntry> stagedFiles() const;
    QList<StatusEntry> unstagedFiles() const;
    QList<StatusEntry> conflictedFiles() const;
    // The rows as the lists show them, top to bottom: conflicts, then staged,
    // then unstaged (tree mode: each group as its folder tree is walked).
    QList<FileRow> visibleOrder() const;

    bool hasSubject() const;
    bool canCommit() const;
    // "Commit", "Commit 1 File", "Commit 3 Files" or "Amend Commit".
    QString commitButtonTitle() const;

    // Reads the status again, then what the composer shows, then the diff of
    // the selected file. Refreshes asked for while one runs share it.
    QCoro::Task<void> refresh();
    // Selects a file; without a side, its unstaged change when it has one.
    QCoro::Task<void> select(StatusEntry entry, std::optional<DiffSide> side = std::nullopt);
    void setFileSelection(QSet<FileRow> rows);
    QCoro::Task<void> loadDiff();

    // Stages and unstages in one action (one undo entry).
    QCoro::Task<void> stageAndUnstage(QStringList toStage, QStringList toUnstage);
    QCoro::Task<void> stage(QStringList paths) { return stageAndUnstage(std::move(paths), {}); }
    QCoro::Task<void> unstage(QStringList paths) { return stageAndUnstage({}, std::move(paths)); }

    // Discarding asks first: the request is parked until confirmed or cancelled.
    void requestDiscard(QList<StatusEntry> entries);
    QCoro::Task<void> confirmDiscard();
    void cancelDiscard();

    QCoro::Task<void> resolveConflict(QString path, ConflictSide side);

    // The preferences store that holds "warnOnHunkDiscard"; without one the
    // model asks before every discard.
    void setDefaults(Defaults* defaults) { m_defaults = defaults; }
    // "warnOnHunkDiscard": missing or not a boolean reads as true.
    bool warnsOnHunkDiscard() const;
    // Stages, unstages or discards a hunk of the shown diff, or lines of it
    // (none given: every changed line). A discard waits for confirmation
    // while the preference asks for one.
    QCoro::Task<void> performHunkAction(HunkAction action, HunkData hunk, QList<DiffLine> lines);
    // `stopAsking` writes false under "warnOnHunkDiscard".
    QCoro::Task<void> confirmHunkDiscard(bool stopAsking);
    void cancelHunkDiscard();

    // Applying a patch file: the view offers a file picker while choosing; a
    // chosen file is checked at once (and again when the target changes),
    // and applied only once it is known to apply.
    void startChoosingPatch();
    QCoro::Task<void> choosePatchFile(QString file);
    QCoro::Task<void> setPatchTargetIsIndex(bool toIndex);
    QCoro::Task<void> applyChosenPatch();
    void dismissPatchApply();

    // "<file>.patch" for one file, else "<branch>.patch" ("/" as "-"), or
    // "changes.patch" without a branch.
    QString suggestedPatchName(const QStringList& paths, const std::optional<QString>& branch) const;
    // Writes the patch of `paths` on `side` to `file`, whole or not at all.
    // Returns whether it was written; errorMessage says why not.
    QCoro::Task<bool> savePatch(QStringList paths, DiffSide side, QString file);

    void setCommitSubject(const QString& subject);
    void setCommitBody(const QString& body);
    // Turning amend on with no subject typed fills the composer from HEAD;
    // turning it off takes that text away again unless it was edited.
    QCoro::Task<void> setAmend(bool amend);
    void setSignOff(bool signOff);
    void setSignCommit(bool sign);
    QCoro::Task<void> setIgnoreWhitespace(bool ignore);
    QCoro::Task<void> setFileViewMode(FileViewMode mode);
    void setShowOnlyConflicts(bool only);
    QCoro::Task<void> commit();
    void dismissError();

Q_SIGNALS:
    void statusEntriesChanged();
    void allTrackedFilesChanged();
    void selectionChanged();
    void fileSelectionChanged();
    void currentDiffChanged();
    void isDiffLoadingChanged();
    void conflictVersionsChanged();
    void fileViewModeChanged();
    void ignoreWhitespaceChanged();
    void showOnlyConflictsChanged();
    void commitSubjectChanged();
    void commitBodyChanged();
    void isAmendChanged();
    void signOffChanged();
    void signCommitChanged();
    void isSigningAvailableChanged();
    void identityChanged();
    void isCommittingChanged();
    void operationContextChanged();
    void cachedRecentCommitsChanged();
    void hasLoadedStatusChanged();
    void pendingDiscardChanged();
    void pendingHunkDiscardChanged();
    void patchApplyChanged();
    void isChoosingPatchChanged();
    void errorMessageChanged();

private:
    // A change to the repository: it runs, is reported and the model reloads.
    using Change = std::function<QCoro::Task<void>(GitRepositoryProtocol&)>;
    QCoro::Task<void> performChange(PallixKitAction action, Change change);
    static QCoro::Task<void> stageThenUnstage(GitRepositoryProtocol& repository, QStringList toStage,
                                              QStringList toUnstage);
    QCoro::Task<void> runHunkAction(PendingHunkDiscard request);
    QCoro::Task<void> checkChosenPatch();
    void updatePatchApply(const std::function<void(PatchApplyRequest&)>& change);
    QCoro::Task<void> runRefresh();
    QCoro::Task<void> loadComposerContext();
    QCoro::Task<std::optional<OperationContext>> readOperationContext();
    void revalidateSelection();
    QCoro::Task<void> loadConflictVersions(StatusEntry entry);
    std::optional<StatusEntry> entryAt(const QString& path) const;
    bool hasRow(const FileRow& row) const;
    // Shows `diff` as the diff of `key` (none: nothing shown).
    void applyDiff(std::optional<DiffResult> diff, std::optional<WorkingDiffCache::Key> key);
    // After a change: the owner's reload, or this model's own.
    QCoro::Task<void> reloadAfterChange();
    void report(PallixKitAction action, bool succeeded);
    void fail(const std::exception& error);

    std::shared_ptr<GitRepositoryProtocol> m_repository;
    GitUndoManager* m_undoManager = nullptr;

    QList<StatusEntry> m_statusEntries;
    QStringList m_allTrackedFiles;
    bool m_trackedFilesAreStale = true;
    std::optional<QString> m_selectedPath;
    DiffSide m_selectedSide = DiffSide::unstaged;
    QSet<FileRow> m_fileSelection;
    std::optional<DiffResult> m_currentDiff;
    std::optional<WorkingDiffCache::Key> m_currentDiffKey;  // what m_currentDiff is the diff of
    bool m_isDiffLoading = false;
    qint64 m_diffLoadCount = 0;
    std::optional<ConflictVersions> m_conflictVersions;
    WorkingDiffCache m_diffCache;
    FileViewMode m_fileViewMode = FileViewMode::flatModified;
    bool m_ignoreWhitespace = false;
    bool m_showOnlyConflicts = false;
    QString m_commitSubject;
    QString m_commitBody;
    bool m_isAmend = false;
    bool m_signOff = false;
    bool m_signCommit = false;
    bool m_isSigningAvailable = false;
    std::optional<CommitIdentity> m_identity;
    bool m_isCommitting = false;
    std::optional<AmendPrefill> m_amendPrefill;
    bool m_didPrefillGitTemplate = false;
    std::optional<OperationContext> m_operationContext;
    bool m_isRunningOperation = false;
    QList<CommitInfo> m_cachedRecentCommits;
    bool m_hasLoadedStatus = false;
    std::optional<QList<StatusEntry>> m_pendingDiscard;
    std::optional<PendingHunkDiscard> m_pendingHunkDiscard;
    Defaults* m_defaults = nullptr;
    bool m_isChoosingPatch = false;
    std::optional<PatchApplyRequest> m_patchApply;
    std::optional<QString> m_errorMessage;

    SharedTask m_refreshRun;
};

}  // namespace pallix
