#include "CliCommand.h"

#include "Core/LosslessUtf8.h"
#include "Core/WaitFor.h"
#include "Git/RedactedURL.h"
#include "Process/Interruption.h"
#include "Settings/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>

using namespace pallix;
using namespace pallix::cli;

namespace {

void printError(const QString& text)
{
    QByteArray bytes = LosslessUtf8::encode(text);
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

const CliCommand* findCommand(const QString& name)
{
    for (const CliCommand& command : commandTable()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

int runCli(QStringList arguments)
{
    QString directory = QDir::currentPath();
    bool json = false;
    while (!arguments.isEmpty() && arguments.first().startsWith(QLatin1Char('-'))) {
        const QString option = arguments.takeFirst();
        if (option == QLatin1String("--json")) {
            json = true;
        } else if (option == QLatin1String("-C") && !arguments.isEmpty()) {
            directory = QDir(directory).absoluteFilePath(arguments.takeFirst());
        } else if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
            QTextStream(stdout) << usageText();
            return 0;
        } else {
            throw UsageError(QStringLiteral("Unknown option '") + option + QStringLiteral("'.\n") + usageText());
        }
    }
    if (arguments.isEmpty())
        throw UsageError(usageText());
    const QString name = arguments.takeFirst();
    const CliCommand* command = findCommand(name);
    if (!command)
        throw UsageError(QStringLiteral("Unknown command '") + name + QStringLiteral("'.\n") + usageText());
    // Scripts often put --json last ("pallix-cli version --json"); after "--"
    // every word belongs to the command.
    for (qsizetype i = 0; i < arguments.size() && arguments[i] != QLatin1String("--");) {
        if (arguments[i] == QLatin1String("--json")) {
            json = true;
            arguments.remove(i);
        } else {
            ++i;
        }
    }
    CliContext context(QDir::cleanPath(directory), json, arguments);
    return waitForTask(command->run(context));
}

}  // namespace

// Stopped by SIGINT or SIGTERM: whatever the command reached, the shell sees
// the usual status of a program ended by that signal.
int statusAfter(int status)
{
    return Interruption::isRequested() ? 128 + Interruption::signal() : status;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // ^C or SIGTERM lets the running operation finish or put the repository
    // back, and the program end normally: nothing is left half-way and the
    // askpass script is removed on the way out.
    Interruption::installSignalHandlers();
    // The application and pallix-cli share plain preference keys.
    Defaults::setModulePrefix(QString());
    // Standard error carries only the failure sentence; the library's log
    // lines can be turned back on with QT_LOGGING_RULES="pallixkit.*=true" (and "pallix.*=true").
    QLoggingCategory::setFilterRules(QStringLiteral("pallixkit.*=false\npallix.*=false"));
    installLogRedaction();
    // Arguments are decoded from the bytes the shell passed, so a path that is
    // not UTF-8 reaches git exactly as the user named it.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(LosslessUtf8::decode(QByteArrayView(argv[i])));
    try {
        return statusAfter(runCli(arguments));
    } catch (const UsageError& error) {
        printError(error.description());
        return statusAfter(2);
    } catch (const Error& error) {
        printError(error.description());
        return statusAfter(1);
    }
}
