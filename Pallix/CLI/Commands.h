#pragma once

#include "CliContext.h"

#include <QCoro/QCoroTask>

namespace pallix::cli {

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

QCoro::Task<int> envCommand(CliContext& context);
QCoro::Task<int> envVarsCommand(CliContext& context);
QCoro::Task<int> signingConfigCommand(CliContext& context);
QCoro::Task<int> signingTestCommand(CliContext& context);

}  // namespace pallix::cli
