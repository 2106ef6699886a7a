/*
 * Declares one coroutine per command-line command, each taking the CliContext it reads its
 * arguments from and prints through, and resolving to an int. In the definitions shown, a command
 * takes its flags and options first and its positionals next, calls expectNoMoreArguments before
 * opening the repository, and ends with co_return 0. A failure leaves by throwing CliError or a
 * usage error rather than by returning another number. The context also decides whether output is
 * JSON or text.
 */
#pragma once

#include "CliContext.h"

#include <QCoro/QCoroTask>

namespace pallix::cli {

QCoro::Task<int> helpCommand(CliContext& context);
QCoro::Task<int> versionCommand(CliContext& context);
QCoro::Task<int> messageCommand(CliContext& context);
QCoro::Task<int> demoCommand(CliContext& context);

// Reading a repository
QCoro::Task<int> statusCommand(CliContext& context);
QCoro::Task<int> logCommand(CliContext& context);
QCoro::Task<int> showCommand(CliContext& context);
QCoro::Task<int> branchesCommand(CliContext& context);
QCoro::Task<int> remoteBranchesCommand(CliContext& context);
QCoro::Task<int> tagsCommand(CliContext& context);
QCoro::Task<int> remotesCommand(CliContext& context);
QCoro::Task<int> stashesCommand(CliContext& context);
QCoro::Task<int> reflogCommand(CliContext& context);
QCoro::Task<int> worktreesCommand(CliContext& context);
QCoro::Task<int> submodulesCommand(CliContext& context);
QCoro::Task<int> stateCommand(CliContext& context);
QCoro::Task<int> aheadBehindCommand(CliContext& context);
QCoro::Task<int> compareCommand(CliContext& context);
QCoro::Task<int> trackedFilesCommand(CliContext& context);

// The structure the screens share
QCoro::Task<int> refsCommand(CliContext& context);
QCoro::Task<int> branchTreeCommand(CliContext& context);
// Takes no arguments and reports the conflicted, staged and unstaged files, the commit button's
// title and whether committing is possible; it never commits.
QCoro::Task<int> changesCommand(CliContext& context);
QCoro::Task<int> autoFetchCommand(CliContext& context);
QCoro::Task<int> hunksCommand(CliContext& context);
QCoro::Task<int> stageHunkCommand(CliContext& context);
QCoro::Task<int> unstageHunkCommand(CliContext& context);
QCoro::Task<int> discardHunkCommand(CliContext& context);
QCoro::Task<int> stageLinesCommand(CliContext& context);
QCoro::Task<int> unstageLinesCommand(CliContext& context);
QCoro::Task<int> discardLinesCommand(CliContext& context);
QCoro::Task<int> savePatchCommand(CliContext& context);
QCoro::Task<int> historyCommand(CliContext& context);
// Examines the repository first; only with --fix does it run the fixes, and it then prints the
// commands that ran.
QCoro::Task<int> doctorCommand(CliContext& context);
QCoro::Task<int> watchCommand(CliContext& context);

// The repository list, sessions and clones
QCoro::Task<int> bookmarksCommand(CliContext& context);
QCoro::Task<int> cloneCommand(CliContext& context);
QCoro::Task<int> sessionCommand(CliContext& context);
// Diffs
QCoro::Task<int> diffCommand(CliContext& context);
// Takes a SHA and an optional path: with the path only that file's diff in the commit is shown,
// otherwise the whole commit's.
QCoro::Task<int> diffCommitCommand(CliContext& context);
QCoro::Task<int> filesInCommitCommand(CliContext& context);
// Its single argument must parse as an integer stash index, or a usage error is thrown.
QCoro::Task<int> stashDiffCommand(CliContext& context);
// Needs at least one path; text mode writes the patch bytes unchanged, and JSON mode wraps them as
// a UTF-8 string under "patch".
QCoro::Task<int> patchCommand(CliContext& context);
// Like shortstatCommand, this takes exactly one RANGE argument and prints what the diff service
// returns for it.
QCoro::Task<int> numstatCommand(CliContext& context);
QCoro::Task<int> shortstatCommand(CliContext& context);

// Takes an optional path, where '.' means the context's directory, and prints the variables for it
// sorted by name, with credential secrets masked.
QCoro::Task<int> envCommand(CliContext& context);
// Dispatches on list, set or unset; --repo PATH switches from the global list to a repository's
// list.
QCoro::Task<int> envVarsCommand(CliContext& context);
QCoro::Task<int> signingConfigCommand(CliContext& context);
// Runs the signing test with an empty extra environment and prints the verdict SigningTest
// returns.
QCoro::Task<int> signingTestCommand(CliContext& context);

// Commits
QCoro::Task<int> commitCommand(CliContext& context);

// Branches, tags, remotes, configuration
QCoro::Task<int> branchCommand(CliContext& context);
QCoro::Task<int> checkoutCommand(CliContext& context);
QCoro::Task<int> tagCommand(CliContext& context);
QCoro::Task<int> remoteCommand(CliContext& context);
QCoro::Task<int> configCommand(CliContext& context);

// Working tree and index
QCoro::Task<int> stageCommand(CliContext& context);
QCoro::Task<int> unstageCommand(CliContext& context);
QCoro::Task<int> discardCommand(CliContext& context);
QCoro::Task<int> applyPatchCommand(CliContext& context);
QCoro::Task<int> stopTrackingCommand(CliContext& context);
QCoro::Task<int> moveCommand(CliContext& context);
QCoro::Task<int> restoreCommand(CliContext& context);
QCoro::Task<int> ignoreCommand(CliContext& context);
QCoro::Task<int> cleanCommand(CliContext& context);
QCoro::Task<int> resetCommand(CliContext& context);
QCoro::Task<int> conflictCommand(CliContext& context);

// Stashes and snapshots
QCoro::Task<int> stashCommand(CliContext& context);
QCoro::Task<int> snapshotCommand(CliContext& context);

// Worktrees, submodules, LFS, export
QCoro::Task<int> worktreeCommand(CliContext& context);
QCoro::Task<int> submoduleCommand(CliContext& context);
QCoro::Task<int> lfsCommand(CliContext& context);
QCoro::Task<int> formatPatchCommand(CliContext& context);
QCoro::Task<int> archiveCommand(CliContext& context);

// Remotes
QCoro::Task<int> fetchCommand(CliContext& context);
QCoro::Task<int> fastForwardCommand(CliContext& context);
QCoro::Task<int> pullCommand(CliContext& context);
QCoro::Task<int> pushCommand(CliContext& context);
QCoro::Task<int> publishCommand(CliContext& context);
QCoro::Task<int> syncCommand(CliContext& context);
QCoro::Task<int> pushTagCommand(CliContext& context);
QCoro::Task<int> pushTagsCommand(CliContext& context);
QCoro::Task<int> remoteHeadCommand(CliContext& context);
QCoro::Task<int> remoteBranchExistsCommand(CliContext& context);
QCoro::Task<int> pullStrategyCommand(CliContext& context);

// Merge, rebase, cherry-pick, revert, bisect
QCoro::Task<int> mergeCommand(CliContext& context);
QCoro::Task<int> rebaseCommand(CliContext& context);
QCoro::Task<int> cherryPickCommand(CliContext& context);
QCoro::Task<int> revertCommand(CliContext& context);
QCoro::Task<int> continueCommand(CliContext& context);
QCoro::Task<int> abortCommand(CliContext& context);
QCoro::Task<int> bisectCommand(CliContext& context);

// Rewriting history
QCoro::Task<int> rewordCommand(CliContext& context);
QCoro::Task<int> squashCommand(CliContext& context);
QCoro::Task<int> dropCommand(CliContext& context);
QCoro::Task<int> rebaseInteractiveCommand(CliContext& context);
QCoro::Task<int> rebasePlanCommand(CliContext& context);

}  // namespace pallix::cli
