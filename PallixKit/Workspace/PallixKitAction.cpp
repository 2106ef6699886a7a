/*
 * Turns each action kind into the fixed lower-case name it is stored and reported under. A single
 * switch holds the whole mapping, so the text of a name never depends on the order or the numeric
 * values of the enumerators.
 */
#include "Workspace/PallixKitAction.h"

namespace pallix {

// Each case returns a literal. Camel-case enumerators become words joined by underscores:
// stageHunk gives "stage_hunk" and continueOperation gives "continue_operation". One-word
// enumerators such as commit or push keep their spelling.
QString pallixKitActionRawValue(PallixKitAction action)
{
    // The names are written out rather than derived from the enumerator text. Renaming an
    // enumerator therefore leaves its stored name unchanged, and changing a literal here changes
    // what older stored names match.
    switch (action) {
    case PallixKitAction::stage: return QStringLiteral("stage");
    case PallixKitAction::unstage: return QStringLiteral("unstage");
    case PallixKitAction::stageHunk: return QStringLiteral("stage_hunk");
    case PallixKitAction::unstageHunk: return QStringLiteral("unstage_hunk");
    case PallixKitAction::stageLines: return QStringLiteral("stage_lines");
    case PallixKitAction::unstageLines: return QStringLiteral("unstage_lines");
    case PallixKitAction::discard: return QStringLiteral("discard");
    case PallixKitAction::discardHunk: return QStringLiteral("discard_hunk");
    case PallixKitAction::discardLines: return QStringLiteral("discard_lines");
    case PallixKitAction::commit: return QStringLiteral("commit");
    case PallixKitAction::amend: return QStringLiteral("amend");
    case PallixKitAction::checkout: return QStringLiteral("checkout");
    case PallixKitAction::branchCreate: return QStringLiteral("branch_create");
    case PallixKitAction::branchRename: return QStringLiteral("branch_rename");
    case PallixKitAction::branchDelete: return QStringLiteral("branch_delete");
    case PallixKitAction::merge: return QStringLiteral("merge");
    case PallixKitAction::rebase: return QStringLiteral("rebase");
    case PallixKitAction::interactiveRebase: return QStringLiteral("interactive_rebase");
    case PallixKitAction::cherryPick: return QStringLiteral("cherry_pick");
    case PallixKitAction::revert: return QStringLiteral("revert");
    case PallixKitAction::reset: return QStringLiteral("reset");
    case PallixKitAction::reword: return QStringLiteral("reword");
    case PallixKitAction::squash: return QStringLiteral("squash");
    case PallixKitAction::drop: return QStringLiteral("drop");
    case PallixKitAction::stashApply: return QStringLiteral("stash_apply");
    case PallixKitAction::stashPop: return QStringLiteral("stash_pop");
    case PallixKitAction::stashDrop: return QStringLiteral("stash_drop");
    case PallixKitAction::tagDelete: return QStringLiteral("tag_delete");
    case PallixKitAction::resolveConflict: return QStringLiteral("resolve_conflict");
    case PallixKitAction::continueOperation: return QStringLiteral("continue_operation");
    case PallixKitAction::abortOperation: return QStringLiteral("abort_operation");
    case PallixKitAction::restoreFile: return QStringLiteral("restore_file");
    case PallixKitAction::fileAction: return QStringLiteral("file_action");
    case PallixKitAction::applyPatch: return QStringLiteral("apply_patch");
    case PallixKitAction::setUpstream: return QStringLiteral("set_upstream");
    case PallixKitAction::config: return QStringLiteral("config");
    case PallixKitAction::remote: return QStringLiteral("remote");
    case PallixKitAction::submodule: return QStringLiteral("submodule");
    case PallixKitAction::worktree: return QStringLiteral("worktree");
    case PallixKitAction::push: return QStringLiteral("push");
    case PallixKitAction::restack: return QStringLiteral("restack");
    case PallixKitAction::stackFold: return QStringLiteral("stack_fold");
    case PallixKitAction::stackRetarget: return QStringLiteral("stack_retarget");
    // The same rule holds for the last two enumerators: gitFlow becomes "git_flow", and svn stays
    // "svn".
    case PallixKitAction::gitFlow: return QStringLiteral("git_flow");
    case PallixKitAction::svn: return QStringLiteral("svn");
    }
    // This line is reached only for a value outside the listed enumerators, such as one cast from
    // an integer. It yields an empty string instead of a name.
    return {};
}

}  // namespace pallix
