/*
 * Holds the static table of commands, each with the name typed, a usage synopsis, a one-line
 * summary and the function that runs it. The list is built once, on the first call, and the same
 * instance is returned afterwards. Its order is the order the help lists the commands in.
 */
#include "CliCommand.h"
#include "Commands.h"

namespace pallix::cli {

const QList<CliCommand>& commandTable()
{
    // Fields follow CliCommand's order: name, usage, summary, run. Defaults named in the
    // summaries, such as "100", are only text, so changing a command's default means editing its
    // summary here too.
    static const QList<CliCommand> table = {
        {"version", "version", "the installed git's version", &versionCommand},
        {"message", "message --command NAME", "the sentence shown for git's standard error read from stdin",
         &messageCommand},
        {"demo", "demo [DIR]", "make the demo repository (default: a new temporary folder)", &demoCommand},
        {"status", "status", "changed, untracked and conflicted files", &statusCommand},
        {"log", "log [--max N] [--skip N] [--branch B]", "commits, newest first (default: 100 from HEAD)",
         &logCommand},
        {"show", "show SHA", "one commit in detail", &showCommand},
        {"branches", "branches", "every ref with its upstream and ahead/behind counts", &branchesCommand},
        {"remote-branches", "remote-branches", "the remote-tracking branches", &remoteBranchesCommand},
        {"tags", "tags", "tags, newest first", &tagsCommand},
        {"remotes", "remotes", "remotes with their fetch and push URLs", &remotesCommand},
        {"stashes", "stashes", "the stash list", &stashesCommand},
        {"reflog", "reflog [--max N]", "HEAD's reflog (default: 100 entries)", &reflogCommand},
        {"worktrees", "worktrees", "the main and the linked worktrees", &worktreesCommand},
        {"submodules", "submodules", "submodules and their state", &submodulesCommand},
        {"state", "state", "the current branch and any operation in progress", &stateCommand},
        {"ahead-behind", "ahead-behind [--base BRANCH]",
         "the current branch against its upstream, or every local branch against BRANCH", &aheadBehindCommand},
        {"compare", "compare BASE COMPARE", "commits on one side only, and the changed files", &compareCommand},
        {"tracked-files", "tracked-files", "every file in the index", &trackedFilesCommand},
        {"env", "env [PATH]", "the variables Pallix adds to git's environment in PATH (secrets masked)", &envCommand},
        {"env-vars", "env-vars list|set NAME VALUE|unset NAME [--repo PATH]",
         "edit the variables given to git, for all repositories or for one", &envVarsCommand},
        {"signing-config", "signing-config", "how this repository signs commits and tags", &signingConfigCommand},
        {"signing-test", "signing-test", "sign a throw-away commit and say what git thinks of it", &signingTestCommand},
    };
    // A reference to the function-local static, which lives until the program exits.
    return table;
}

}  // namespace pallix::cli
