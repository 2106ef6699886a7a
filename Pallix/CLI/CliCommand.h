#pragma once

#include "CliContext.h"

#include <QCoro/QCoroTask>

namespace pallix::cli {

// One entry of the command table.
struct CliCommand {
    const char* name;
    const char* usage;
    const char* summary;
    QCoro::Task<int> (*run)(CliContext& context);
};

// Every command, in the order the help lists them.
const QList<CliCommand>& commandTable();
// The synopsis and every command with its summary.
QString usageText();

}  // namespace pallix::cli
