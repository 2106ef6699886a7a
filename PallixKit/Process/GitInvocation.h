#pragma once

#include "Process/Environment.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace pallix {

// One git call as data: what to run, where, with which variables and input.
struct GitInvocation {
    QStringList arguments;           // without the executable; normally starts with the sub-command
    QString workingDirectory;        // absolute path of the child's current directory
    Environment shellEnvironment;    // repository-wide extra variables of the shell
    Environment environment;         // variables for this one call
    std::optional<QByteArray> input; // written to standard input, which is then closed
    // Reads ahead of what is shown (the history read on while the interface
    // is in use): after its first output git runs at a lower priority, so
    // that on a busy machine the interface keeps the processor.
    bool background = false;

    bool operator==(const GitInvocation&) const = default;
};

}  // namespace pallix
