#pragma once

#include <QStringList>

namespace pallix {

// The sub-command of a git argument vector, after git's own options
// ("-c name=value", "-C folder", "--literal-pathspecs", ...).
struct GitSubcommand {
    // Global options before the sub-command that take the next argument as value.
    static bool takesSeparateValue(const QString& globalOption);
    // The sub-command's index; the vector's size when it has none.
    static qsizetype indexIn(const QStringList& arguments);
    // Whether the command only reads, whatever its other arguments: cut short,
    // it leaves nothing half-done.
    static bool onlyReads(const QStringList& arguments);
};

}  // namespace pallix
