#pragma once

#include "Process/Environment.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace pallix::test {

// One run of the built pallix-cli binary.
struct CliRun {
    int status = 0;
    QByteArray out;
    QString err;

    QString outText() const { return QString::fromUtf8(out); }
};

class TempRepo;

// Runs pallix-cli with exactly `environment` (plus a PATH) and `input` on
// standard input; nothing of the test's own environment leaks in.
CliRun runCli(const QStringList& arguments, Environment environment,
              const std::optional<QByteArray>& input = QByteArray());

// `pallix-cli -C <repo> arguments...` with the repository's isolated variables.
CliRun cliIn(const TempRepo& repo, const QStringList& arguments, const std::optional<QByteArray>& input = QByteArray());

}  // namespace pallix::test
