#include "CliCommand.h"
#include "Commands.h"

namespace pallix::cli {

const QList<CliCommand>& commandTable()
{
    static const QList<CliCommand> table = {
        {"version", "version", "the installed git's version", &versionCommand},
        {"message", "message --command NAME", "the sentence shown for git's standard error read from stdin",
         &messageCommand},
        {"demo", "demo [DIR]", "make the demo repository (default: a new temporary folder)", &demoCommand},
    };
    return table;
}

}  // namespace pallix::cli
