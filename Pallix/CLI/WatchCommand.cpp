/*
 * Runs a RepositoryWatcher on the command's directory and prints a timestamped line when it starts
 * watching, on each change it reports, when it switches to polling and when the folder is removed.
 * The options are parsed first, then the signal handlers are connected before start() is awaited.
 * A local event loop keeps the command running until --count changes have been seen or the folder
 * is removed; without --count, only removal ends the loop.
 */
#include "Commands.h"

#include "CliServices.h"
#include "Structure/RepositoryWatcher.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QEventLoop>

namespace pallix::cli {

namespace {

QString timestamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A missing option gives the fallback. Text that is not a number, or is negative, is a usage
// error, and zero is accepted; for example "--latency 0.5" gives 0.5.
double takeSeconds(CliContext& context, const QString& option, double fallback)
{
    const std::optional<QString> text = context.takeOption(option);
    if (!text)
        return fallback;
    bool ok = false;
    const double seconds = text->toDouble(&ok);
    if (!ok || seconds < 0)
        throw UsageError(QStringLiteral("%1 needs a number of seconds").arg(option));
    return seconds;
}

}  // namespace

// Watches the repository as an open tab does and prints a line per change
// it reports, and one when it falls back to polling.
QCoro::Task<int> watchCommand(CliContext& context)
{
    const double latency = takeSeconds(context, QStringLiteral("--latency"), 1.0);
    const std::optional<int> count = context.takeIntOption(QStringLiteral("--count"));
    const std::optional<int> watchLimit = context.takeIntOption(QStringLiteral("--watch-limit"));
    const double pollInterval = takeSeconds(context, QStringLiteral("--poll-interval"), 5.0);
    context.expectNoMoreArguments();

    int changes = 0;
    QEventLoop finished;
    RepositoryWatcher watcher(GitShell(context.directory(), CliServices::instance().gitRunner()), latency, [&] {
        context.print(timestamp() + QStringLiteral(" change"));
        // The counter only advances when --count was given, and the loop quits once the count is
        // reached.
        if (count && ++changes >= *count)
            finished.quit();
    });
    watcher.setWatchLimit(watchLimit);
    // Seconds become whole milliseconds, truncated: 0.0005 gives 0, and 2.5 gives 2500.
    watcher.setPollInterval(std::chrono::milliseconds(qint64(pollInterval * 1000)));
    QObject::connect(&watcher, &RepositoryWatcher::started, &watcher, [&] {
        context.print(timestamp() + QStringLiteral(" watching ")
                      + QString::fromUtf8(watcher.layout()->watchedPaths().join(", ")));
    });
    QObject::connect(&watcher, &RepositoryWatcher::switchedToPolling, &watcher,
                     [&] { context.print(timestamp() + QStringLiteral(" polling")); });
    QObject::connect(&watcher, &RepositoryWatcher::folderRemoved, &watcher, [&] {
        context.print(timestamp() + QStringLiteral(" folder removed"));
        finished.quit();
    });
    co_await watcher.start();
    // start() leaves the layout null when the directory is not a repository, so this check has to
    // come after start() has finished.
    if (!watcher.layout())
        throw CliError(QStringLiteral("Not a git repository: %1").arg(context.directory()));
    // "--count 0" returns right after the watch has started, without waiting for any change.
    if (count && *count == 0)
        co_return 0;
    // The lambdas capture locals by reference, which works because the loop blocks here until one
    // of them quits it.
    finished.exec();
    co_return 0;
}

}  // namespace pallix::cli
