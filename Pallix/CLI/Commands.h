#pragma once

#include "CliContext.h"

#include <QCoro/QCoroTask>

namespace pallix::cli {

QCoro::Task<int> versionCommand(CliContext& context);
QCoro::Task<int> messageCommand(CliContext& context);
QCoro::Task<int> demoCommand(CliContext& context);

}  // namespace pallix::cli
