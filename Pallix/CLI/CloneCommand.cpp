// `clone URL DEST`: a background clone as the application runs it, its
// progress as it arrives, then the folder it bookmarked.
#include "Commands.h"
#include "WriteCommandSupport.h"

#include "CliServices.h"
#include "Repositories/CloneQueue.h"
#include "Repositories/RepositoryManager.h"

#include <QCoro/QCoroSignal>

#include <cstdio>
#include <unistd.h>

namespace pallix::cli {

namespace {

// Shown by requireArgument when URL or DEST is missing.
const char cloneUsage[] = "clone URL DEST";

QJsonObject progressJson(const CloneQueue::Job& job)
{
    // "status" is always present; phase and object counts appear only once progress exists, and
    // received bytes only when they are known.
    QJsonObject object{{QStringLiteral("status"), job.statusLabel()}};
    if (job.progress) {
        object.insert(QStringLiteral("phase"), clonePhaseCaseName(job.progress->phase));
        object.insert(QStringLiteral("receivedObjects"), job.progress->receivedObjects);
        object.insert(QStringLiteral("totalObjects"), job.progress->totalObjects);
        if (job.progress->receivedBytes)
            object.insert(QStringLiteral("receivedBytes"), *job.progress->receivedBytes);
    }
    return object;
}

// Prints the job's status each time it changes: one line per change, or one
// line rewritten in place on a terminal. Not with --json, whose output is
// the one final document.
class ProgressPrinter {
public:
    // Rewriting the line in place is used only when stdout is a terminal; piped output gets one
    // line per change.
    ProgressPrinter(CliContext& context) : m_context(context), m_live(isatty(STDOUT_FILENO) != 0) {}
    ~ProgressPrinter() { endLiveLine(); }

    void show(const CloneQueue::Job& job)
    {
        QString line = job.statusLabel();
        if (job.progress && job.progress->receivedBytes)
            line += QStringLiteral(", %1 bytes").arg(*job.progress->receivedBytes);
        // Repeated identical lines are skipped, and --json prints nothing here.
        if (line == m_last || m_context.json())
            return;
        m_last = line;
        if (!m_live) {
            m_context.print(line);
            return;
        }
        // "\r" returns to the line's start and "\033[K" clears to its end, so a shorter status
        // leaves no trailing characters.
        std::fprintf(stdout, "\r\033[K%s", qUtf8Printable(line));
        std::fflush(stdout);
        m_hasLiveLine = true;
    }

    void endLiveLine()
    {
        // Ends a rewritten line with a line break so that later output starts on its own line. It
        // can be called repeatedly; the destructor calls it as well.
        if (m_hasLiveLine)
            std::fputc('\n', stdout);
        m_hasLiveLine = false;
    }

private:
    CliContext& m_context;
    const bool m_live;
    bool m_hasLiveLine = false;
    QString m_last;
};

}  // namespace

QCoro::Task<int> cloneCommand(CliContext& context)
{
    const QString url = requireArgument(context, cloneUsage);
    const QString destination = RepositoryManager::standardizedPath(requireArgument(context, cloneUsage));
    context.expectNoMoreArguments();

    RepositoryManager manager(CliServices::instance().gitRunner(), PlistStore());
    CloneQueue queue(manager);
    // The destination is checked before anything is queued; the refusal sentence becomes the
    // error.
    if (const std::optional<QString> refusal = queue.validate(destination))
        throw CliError(*refusal);

    ProgressPrinter printer(context);
    QList<QJsonObject> reports;
    std::optional<QUuid> id;
    // Connected before enqueue so that no change is missed. Until `id` is set, signals are
    // ignored. Only running jobs are printed and recorded, and reports are collected in text mode
    // too, where they go unused.
    QObject::connect(&queue, &CloneQueue::jobsChanged, &queue, [&] {
        if (!id)
            return;
        if (const std::optional<CloneQueue::Job> job = queue.job(*id); job && job->isRunning()) {
            printer.show(*job);
            reports.append(progressJson(*job));
        }
    });
    id = queue.enqueue(url, destination);
    // Shows the job's state right after it is queued, before any change arrives.
    printer.show(*queue.job(*id));
    co_await queue.finished(*id);
    printer.endLiveLine();

    // A job still found under its id once finished is treated as a failure; its failure text is
    // used, or a fixed sentence when there is none.
    if (const std::optional<CloneQueue::Job> failed = queue.job(*id))
        throw CliError(failed->failure.value_or(QStringLiteral("The clone did not finish.")));
    const std::optional<RepositoryBookmarkData> bookmark = manager.bookmarkForPath(destination);
    if (context.json()) {
        QJsonArray progress;
        for (const QJsonObject& report : reports)
            progress.append(report);
        QJsonObject object{{QStringLiteral("path"), destination}, {QStringLiteral("progress"), progress}};
        // bookmarkID is omitted when no bookmark exists for the destination.
        if (bookmark)
            object.insert(QStringLiteral("bookmarkID"), plistUuidString(bookmark->id));
        context.printJson(object);
    } else {
        context.print(QStringLiteral("Bookmarked ") + destination);
    }
    co_return 0;
}

}  // namespace pallix::cli
