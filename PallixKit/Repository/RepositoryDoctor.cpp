/*
 * Checks a repository for states that make git slow, times the git commands they slow down, and
 * runs the repairs for two of them. examine runs its probes in a fixed order: whether a
 * commit-graph exists, whether index entries have stale stat data, whether the untracked cache is
 * on, and how many loose objects there are. It returns one DoctorFinding per problem found,
 * carrying the measured cost and a flag that is true exactly for the two kinds fix handles. The
 * timed runs and the status read pass GIT_OPTIONAL_LOCKS=0, so probing does not rewrite the index.
 * historyLoadsSlowly reuses the commit-graph check and the first-commit timing to give a single
 * yes or no.
 */
#include "Repository/RepositoryDoctor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

namespace pallix {

namespace {

// Reads that leave the index as it is: looking must not fix anything.
const Environment readOnly{{QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0")}};

// Splits git output into lines, drops empty ones and decodes each as UTF-8. Repeated lines
// collapse into one set element.
QSet<QString> lineSet(const QByteArray& output)
{
    QSet<QString> lines;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty())
            lines.insert(QString::fromUtf8(line));
    }
    return lines;
}

// The paths of `git status --porcelain` whose work tree differs from the index.
QSet<QString> changedInWorkTree(const QByteArray& output)
{
    // Porcelain lines read "XY path", where column 1 is the work-tree state. " M a.txt" yields
    // "a.txt"; "M  a.txt", changed only in the index, is skipped. Lines of three bytes or fewer
    // are skipped. The caller turns renames off, so no "old -> new" form reaches here.
    QSet<QString> paths;
    for (const QByteArray& line : output.split('\n')) {
        if (line.size() > 3 && line[1] != ' ')
            paths.insert(QString::fromUtf8(line.mid(3)));
    }
    return paths;
}

// One git run's result together with how long it took, measured from just before the run until its
// result came back.
struct Timed {
    ShellResult result;
    qint64 milliseconds = 0;
};

// Always runs with readOnly. The timer spans the whole awaited run, git's start-up included.
QCoro::Task<Timed> timed(GitShell shell, QStringList arguments)
{
    QElapsedTimer timer;
    timer.start();
    Timed run;
    run.result = co_await shell.run(std::move(arguments), readOnly);
    run.milliseconds = timer.elapsed();
    co_return run;
}

}  // namespace

// A value outside the four enumerators falls out of the switch and gives an empty string.
QString doctorFindingKindName(DoctorFinding::Kind kind)
{
    switch (kind) {
    case DoctorFinding::Kind::noCommitGraph: return QStringLiteral("noCommitGraph");
    case DoctorFinding::Kind::staleIndexStat: return QStringLiteral("staleIndexStat");
    case DoctorFinding::Kind::untrackedCacheOff: return QStringLiteral("untrackedCacheOff");
    case DoctorFinding::Kind::manyLooseObjects: return QStringLiteral("manyLooseObjects");
    }
    return {};
}

// --reachable builds the graph from every ref's history. --changed-paths also stores the
// changed-path Bloom filters that git uses to speed up path-limited logs.
QStringList RepositoryDoctor::commitGraphWriteArguments()
{
    return {QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
            QStringLiteral("--changed-paths")};
}

QStringList RepositoryDoctor::indexRefreshArguments()
{
    // --refresh rewrites the stat data of entries whose content still matches; -q keeps files that
    // really changed from being reported as errors.
    return {QStringLiteral("update-index"), QStringLiteral("-q"), QStringLiteral("--refresh")};
}

QStringList RepositoryDoctor::countObjectsArguments()
{
    return {QStringLiteral("count-objects"), QStringLiteral("-v")};
}

// Reads the loose-object count from count-objects -v output: "count: 123" gives 123. The 7 is the
// length of "count: ". If that line is missing, or its number does not parse, the result is 0,
// which is never above the limit.
int RepositoryDoctor::parseLooseObjectCount(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("count: "))
            return line.mid(7).trimmed().toInt();
    }
    return 0;
}

QCoro::Task<bool> RepositoryDoctor::hasCommitGraph() const
{
    // Named: g++ 12 cannot build a coroutine with a braced list in a co_await.
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--git-path"),
                                QStringLiteral("objects/info/commit-graph"), QStringLiteral("--git-path"),
                                QStringLiteral("objects/info/commit-graphs/commit-graph-chain")};
    // rev-parse --git-path prints both candidate paths, possibly relative to the shell's working
    // directory. filePath resolves them against that directory and leaves absolute ones as they
    // are. Either a single graph file or a split-graph chain counts as having a graph.
    const ShellResult paths = co_await m_shell.runChecked(arguments);
    const QDir top(m_shell.workingDirectory());
    for (const QString& path : paths.stdoutText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (QFileInfo::exists(top.filePath(path)))
            co_return true;
    }
    co_return false;
}

// The wait for the first commit of the history in the order the history
// screen lists it.
QCoro::Task<qint64> RepositoryDoctor::firstCommitMilliseconds() const
{
    // Times the whole git run for one commit in the same order the history screen uses. The
    // measured cost is returned; the output is not read.
    const QStringList arguments{QStringLiteral("log"), QStringLiteral("--author-date-order"), QStringLiteral("-1"),
                                QStringLiteral("--format=%H")};
    const Timed first = co_await timed(m_shell, arguments);
    co_return first.milliseconds;
}

QCoro::Task<QList<DoctorFinding>> RepositoryDoctor::examine() const
{
    QList<DoctorFinding> findings;
    // Awaited on their own: g++ 12 miscompiles co_await inside conditions.
    const bool graphed = co_await hasCommitGraph();
    // The first-commit timing is taken only when there is no graph, so a healthy repository pays
    // no extra run here.
    if (!graphed) {
        const qint64 cost = co_await firstCommitMilliseconds();
        findings.append({DoctorFinding::Kind::noCommitGraph,
                         QStringLiteral("No commit-graph file: the history waits %1 ms for its first commit.").arg(cost),
                         cost, true});
    }

    // Entries whose stat data differs but whose content does not.
    const QStringList statArguments{QStringLiteral("diff-files"), QStringLiteral("--name-only")};
    // `git diff` would write the refreshed index; status with optional locks
    // off does not.
    const QStringList contentArguments{QStringLiteral("status"), QStringLiteral("--porcelain"),
                                       QStringLiteral("--untracked-files=no"), QStringLiteral("--no-renames")};
    const QStringList trackedStatus{QStringLiteral("status"), QStringLiteral("--porcelain"),
                                    QStringLiteral("--untracked-files=no")};
    const QStringList fullStatus{QStringLiteral("status"), QStringLiteral("--porcelain"),
                                 QStringLiteral("--untracked-files=all")};
    const QStringList cacheSetting{QStringLiteral("config"), QStringLiteral("--bool"),
                                   QStringLiteral("core.untrackedCache")};
    const Timed statOnly = co_await timed(m_shell, statArguments);
    const ShellResult changed = co_await m_shell.run(contentArguments, readOnly);
    // Stale entries are those diff-files lists minus those status shows as changed in the work
    // tree. Example: diff-files lists a, b and c, and status shows " M b"; stale is then 2 (a and
    // c).
    const int stale = int((lineSet(statOnly.result.stdoutData) - changedInWorkTree(changed.stdoutData)).size());
    if (stale > 0) {
        // The cost reported is a tracked-only status, which is the run that re-reads the stale
        // files.
        const Timed status = co_await timed(m_shell, trackedStatus);
        findings.append({DoctorFinding::Kind::staleIndexStat,
                         QStringLiteral("%1 files have stale stat data in the index: each status re-reads them "
                                        "(%2 ms).")
                             .arg(stale)
                             .arg(status.milliseconds),
                         status.milliseconds, true});
    }

    const ShellResult untrackedCache = co_await m_shell.run(cacheSetting);
    // Any output other than "true" counts as off, including the empty output of an unset key or a
    // failed config run.
    if (untrackedCache.stdoutText().trimmed() != QLatin1String("true")) {
        const Timed status = co_await timed(m_shell, fullStatus);
        findings.append({DoctorFinding::Kind::untrackedCacheOff,
                         QStringLiteral("The untracked cache is off: each status lists every folder (%1 ms).")
                             .arg(status.milliseconds),
                         status.milliseconds, false});
    }

    const Timed count = co_await timed(m_shell, countObjectsArguments());
    const int loose = parseLooseObjectCount(count.result.stdoutData);
    // Strictly greater: a count equal to looseObjectLimit is not reported.
    if (loose > looseObjectLimit) {
        findings.append({DoctorFinding::Kind::manyLooseObjects,
                         QStringLiteral("%1 loose objects: counting them took %2 ms.").arg(loose).arg(count.milliseconds),
                         count.milliseconds, false});
    }
    co_return findings;
}

QCoro::Task<QStringList> RepositoryDoctor::fix(QList<DoctorFinding> findings) const
{
    QStringList ran;
    // Findings are handled in the order given; a kind listed twice runs twice. Kinds other than
    // these two are ignored, so the list that comes back names only what actually ran.
    for (const DoctorFinding& finding : std::as_const(findings)) {
        if (finding.kind == DoctorFinding::Kind::noCommitGraph) {
            // A failed graph write stops the loop, and the findings after it are not handled.
            co_await m_shell.runChecked(commitGraphWriteArguments());
            ran.append(QStringLiteral("git ") + commitGraphWriteArguments().join(QLatin1Char(' ')));
        } else if (finding.kind == DoctorFinding::Kind::staleIndexStat) {
            // Exits 1 when files really changed; their entries stay as they are.
            co_await m_shell.run(indexRefreshArguments());
            // The command is recorded after it has run, whatever its exit code was.
            ran.append(QStringLiteral("git ") + indexRefreshArguments().join(QLatin1Char(' ')));
        }
    }
    co_return ran;
}

// When a graph exists this returns false without timing anything. Otherwise the wait must be
// strictly above slowHistoryMilliseconds to count as slow.
QCoro::Task<bool> RepositoryDoctor::historyLoadsSlowly() const
{
    const bool graphed = co_await hasCommitGraph();
    if (graphed)
        co_return false;
    const qint64 wait = co_await firstCommitMilliseconds();
    co_return wait > slowHistoryMilliseconds;
}

}  // namespace pallix
