#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/BranchCommands.h"
#include "Repository/ConfigCommands.h"
#include "Repository/DiffCommands.h"
#include "Repository/GitRepositoryProtocol.h"
#include "Repository/HistoryCommands.h"
#include "Repository/LfsCommands.h"
#include "Repository/MergeCommands.h"
#include "Repository/RemoteCommands.h"
#include "Repository/RewriteCommands.h"
#include "Repository/StashCommands.h"
#include "Repository/SubmoduleCommands.h"
#include "Repository/TagCommands.h"
#include "Repository/WorkingTreeCommands.h"
#include "Repository/WorktreeCommands.h"

#include <QObject>

#include <memory>

namespace pallix {

// One open repository: publishes its current branch and the operation in
// progress on the interface thread, and hands out its commands by feature
// area. Closing it (destroying it) while operations run is safe: they keep
// what they use alive and their results are no longer published.
class GitRepository : public QObject, public GitRepositoryProtocol {
    Q_OBJECT
    Q_PROPERTY(std::optional<pallix::BranchInfo> currentBranch READ currentBranch NOTIFY currentBranchChanged)
    Q_PROPERTY(pallix::RepositoryState repositoryState READ repositoryState NOTIFY repositoryStateChanged)

public:
    // Fails with GitRepositoryError::notAGitRepository when `path` is not in a repository.
    // With counting on, the current branch carries its ahead/behind counts
    // from the start (see startCountingUpstream).
    static QCoro::Task<std::unique_ptr<GitRepository>> open(QString path, std::shared_ptr<GitRunner> runner,
                                                            GitNaming naming = GitNaming(),
                                                            UpstreamCounting counting = UpstreamCounting::off);
    ~GitRepository() override;

    const RepositoryContext& context() const { return m_parts.context; }
    const QString& path() const { return m_parts.context.path; }
    const QString& displayName() const { return m_parts.context.displayName; }
    const QString& gitDirectory() const { return m_parts.context.gitDirectory; }
    const GitShell& shell() const { return m_parts.context.shell; }
    const GitNaming& naming() const { return m_parts.context.naming; }
    const std::optional<BranchInfo>& currentBranch() const { return m_parts.head->currentBranch(); }
    RepositoryState repositoryState() const override { return m_parts.head->repositoryState(); }
    // The path every write takes: for the undo journal, the watcher and the busy state.
    RepositoryWrites& writes() const override { return *m_parts.writes; }

    WorkingTreeCommands& workingTree() override { return *m_workingTree; }
    HistoryCommands& history() override { return *m_history; }
    BranchCommands& branch() override { return *m_branch; }
    TagCommands& tag() override { return *m_tag; }
    RemoteCommands& remote() override { return *m_remote; }
    ConfigCommands& config() override { return *m_config; }
    DiffCommands& diff() override { return *m_diff; }
    StashCommands& stash() override { return *m_stash; }
    MergeCommands& merge() override { return *m_merge; }
    RewriteCommands& rewrite() override { return *m_rewrite; }
    SubmoduleCommands& submodule() override { return *m_submodule; }
    WorktreeCommands& worktree() override { return *m_worktree; }
    LfsCommands& lfs() override { return *m_lfs; }

    // For when something starts showing the current branch's ahead/behind
    // counts: they are counted now and at every later read.
    QCoro::Task<void> startCountingUpstream();

    QCoro::Task<void> refreshState() override;
    QCoro::Task<std::optional<GitVersion>> gitVersion() override;

Q_SIGNALS:
    void currentBranchChanged();
    void repositoryStateChanged();

private:
    explicit GitRepository(RepositoryContext context);

    RepositoryParts m_parts;
    std::shared_ptr<WorkingTreeCommands> m_workingTree;
    std::shared_ptr<HistoryCommands> m_history;
    std::shared_ptr<BranchCommands> m_branch;
    std::shared_ptr<TagCommands> m_tag;
    std::shared_ptr<RemoteCommands> m_remote;
    std::shared_ptr<ConfigCommands> m_config;
    std::shared_ptr<DiffCommands> m_diff;
    std::shared_ptr<StashCommands> m_stash;
    std::shared_ptr<MergeCommands> m_merge;
    std::shared_ptr<RewriteCommands> m_rewrite;
    std::shared_ptr<SubmoduleCommands> m_submodule;
    std::shared_ptr<WorktreeCommands> m_worktree;
    std::shared_ptr<LfsCommands> m_lfs;
};

}  // namespace pallix
