#pragma once

#include "Process/Environment.h"

#include <QMap>
#include <QString>

namespace pallix::OutputPins {

// Configuration that every git child runs with, whatever the user's or the
// repository's configuration says. Each key changes the shape of output that
// Pallix parses (signatures in front of commit ids, colour codes, path
// prefixes and quoting, submodule summaries instead of diffs, a root commit
// without files); none changes what a command writes. Keys whose value also
// steers a write (diff.renames is merge.renames' default) stay the user's,
// and the commands that parse the output say what they need on their own
// command line instead.
const QMap<QString, QString>& settings();

// `environment` with the pins added after the configuration it already
// carries (GIT_CONFIG_COUNT entries, and GIT_CONFIG_PARAMETERS when present,
// which git reads last), so that the pins win over every other source.
void pin(Environment& environment);

// `parameters` (the value of GIT_CONFIG_PARAMETERS) with `configuration`
// appended, each entry shell-quoted as git reads them.
QString appendedParameters(const QString& parameters, const QMap<QString, QString>& configuration);

}  // namespace pallix::OutputPins
