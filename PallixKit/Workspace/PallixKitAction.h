#pragma once

#include <QString>

namespace pallix {

// What a screen model reports through its onAction hook when an action
// finished, with whether it succeeded.
enum class PallixKitAction {
    stage, unstage, stageHunk, unstageHunk, stageLines, unstageLines, discard, discardHunk, discardLines,
    commit, amend, checkout, branchCreate, branchRename, branchDelete, merge, rebase, interactiveRebase,
    cherryPick, revert, reset, reword, squash, drop, stashApply, stashPop, stashDrop, tagDelete,
    resolveConflict, continueOperation, abortOperation, restoreFile, fileAction, applyPatch, setUpstream,
    config, remote, submodule, worktree, push, restack, stackFold, stackRetarget, gitFlow, svn,
};

// The action's stored name: "stage_hunk", "checkout", ...
QString pallixKitActionRawValue(PallixKitAction action);

}  // namespace pallix
