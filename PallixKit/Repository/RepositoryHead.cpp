/*
 * Tracks one repository's current branch and in-progress operation, and publishes them with a
 * signal only when they change. A read runs HEAD's branch lookup, a single git call parsed by
 * HeadParser with a three-call fallback, alongside an optional ahead/behind count, then checks
 * marker files in the git directory for the state. Each member read bumps a shared generation
 * counter, and a result is published only if no newer read began and close() was not called. After
 * state changes, rebase scratch folders remembered by keepScratchUntilRebaseEnds are deleted once
 * no rebase is in progress.
 */
#include "Repository/RepositoryHead.h"

#include "Core/Logging.h"
#include "Parsers/HeadParser.h"
#include "Parsers/RefParser.h"
#include "Repository/RebaseScratchFolders.h"

#include <QDir>

namespace pallix {

namespace {

// Text up to the first newline, or all of it when there is none: "abc\ndef" gives "abc".
QString firstLine(const ShellResult& result)
{
    const QString text = result.stdoutText();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

// In-progress operations leave these behind in the git directory; the first
// one present decides.
struct StateMarker {
    const char* name;
    RepositoryState state;
};
// The array order is the precedence: if both MERGE_HEAD and rebase-merge exist, the state is
// merge.
constexpr StateMarker stateMarkers[] = {
    {"MERGE_HEAD", RepositoryState::merge},
    {"rebase-merge", RepositoryState::rebase},
    {"rebase-apply", RepositoryState::rebase},
    {"REVERT_HEAD", RepositoryState::revert},
    {"CHERRY_PICK_HEAD", RepositoryState::cherrypick},
    {"BISECT_LOG", RepositoryState::bisect},
};

// UTF-8 bytes so the display name can be passed to the %s of the logging calls.
QByteArray stateName(RepositoryState state)
{
    return repositoryStateDisplayName(state).toUtf8();
}

}  // namespace

RepositoryHead::RepositoryHead(RepositoryContext context) : m_context(std::move(context)) {}

// A symbolic name of "HEAD" means detached or unresolved: id and name are "HEAD", not local, no
// upstream. Otherwise "refs/heads/" (11 characters) is stripped for the name, so "refs/heads/main"
// gives "main"; any other ref keeps its full name but is still marked local.
BranchInfo RepositoryHead::branchFrom(const HeadParser::HeadReading& reading)
{
    BranchInfo branch;
    branch.isHEAD = true;
    branch.targetSHA = reading.sha;
    if (reading.symbolicName == QLatin1String("HEAD")) {
        branch.id = QStringLiteral("HEAD");
        branch.name = QStringLiteral("HEAD");
        return branch;
    }
    branch.id = reading.symbolicName;
    branch.name = branch.id.startsWith(QLatin1String("refs/heads/")) ? branch.id.mid(11) : branch.id;
    branch.isLocal = true;
    branch.upstream = reading.upstream;
    return branch;
}

// Ahead/behind stay at their defaults unless there is a branch, it has an upstream, and a count
// came back.
void RepositoryHead::applyUpstreamCounts(std::optional<BranchInfo>& branch, const std::optional<AheadBehind>& counts)
{
    if (!branch || !branch->upstream || !counts)
        return;
    branch->ahead = counts->ahead;
    branch->behind = counts->behind;
}

QCoro::Task<std::optional<BranchInfo>> RepositoryHead::readCurrentBranch(GitShell shell, UpstreamCounting counting)
{
    // The count names the upstream itself, so it need not wait for the read.
    auto countRun = countUpstream(shell, counting);
    const ShellResult head = co_await shell.run(HeadParser::arguments(false));
    std::optional<BranchInfo> branch;
    // When the one-call output does not parse, the three separate calls below rebuild the same
    // reading.
    if (const std::optional<HeadParser::HeadReading> reading = HeadParser::parse(head.stdoutData, false))
        branch = branchFrom(*reading);
    else
        branch = co_await readCurrentBranchPiecewise(shell);
    // The count is awaited only now, after the branch read, so both git runs overlap.
    applyUpstreamCounts(branch, co_await std::move(countRun));
    co_return branch;
}

QCoro::Task<BranchInfo> RepositoryHead::readCurrentBranchPiecewise(GitShell shell)
{
    const QStringList symbolicRef{QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("HEAD")};
    const QStringList headSHA{QStringLiteral("rev-parse"), QStringLiteral("HEAD")};
    const QStringList upstreamArguments{QStringLiteral("rev-parse"), QStringLiteral("--symbolic-full-name"),
                                        QStringLiteral("@{u}")};
    // All three at once; the upstream is only used when HEAD is on a branch.
    auto symbolicRun = shell.run(symbolicRef);
    auto shaRun = shell.run(headSHA);
    auto upstreamRun = shell.run(upstreamArguments);
    // All three runs were started above, so awaiting them in turn does not serialise them.
    const ShellResult symbolic = co_await std::move(symbolicRun);
    const ShellResult sha = co_await std::move(shaRun);
    const ShellResult upstream = co_await std::move(upstreamRun);

    HeadParser::HeadReading reading;
    // An unborn branch has no commit yet: rev-parse fails (or, in a bare
    // repository, echoes "HEAD") and the SHA stays empty.
    const QString printed = firstLine(sha);
    reading.sha = sha.succeeded() && HeadParser::isObjectName(printed.toLatin1()) ? printed : QString();
    // symbolic-ref --quiet fails on a detached HEAD; falling back to "HEAD" makes branchFrom build
    // the detached form.
    reading.symbolicName = symbolic.succeeded() ? firstLine(symbolic) : QStringLiteral("HEAD");
    if (symbolic.succeeded() && upstream.succeeded() && !firstLine(upstream).isEmpty())
        reading.upstream = firstLine(upstream);
    co_return branchFrom(reading);
}

// Every failure, a non-zero exit or a thrown Error, becomes no counts, so counting can never fail
// a branch read.
QCoro::Task<std::optional<AheadBehind>> RepositoryHead::countUpstream(GitShell shell, UpstreamCounting counting)
{
    if (counting == UpstreamCounting::off)
        co_return std::nullopt;
    try {
        const ShellResult counts = co_await shell.run(
            RefParser::leftRightCountArguments(QStringLiteral("HEAD"), QStringLiteral("@{upstream}")));
        // Detached, unborn or without an upstream: nothing to count against.
        if (!counts.succeeded())
            co_return std::nullopt;
        co_return RefParser::parseLeftRightCount(counts.stdoutData);
    } catch (const Error&) {
        co_return std::nullopt;
    }
}

// Resolves the upstream's full name first; a failed lookup or empty output means no counts. Errors
// from the count itself are not caught here, unlike countUpstream.
QCoro::Task<std::optional<AheadBehind>> RepositoryHead::readUpstreamCounts(GitShell shell)
{
    const QStringList upstreamArguments{QStringLiteral("rev-parse"), QStringLiteral("--symbolic-full-name"),
                                        QStringLiteral("@{u}")};
    const ShellResult upstream = co_await shell.run(upstreamArguments);
    const QString upstreamRef = upstream.stdoutText().trimmed();
    if (!upstream.succeeded() || upstreamRef.isEmpty())
        co_return std::nullopt;
    co_return co_await countAgainst(shell, upstreamRef);
}

QCoro::Task<std::optional<AheadBehind>> RepositoryHead::countAgainst(GitShell shell, QString upstreamRef)
{
    const ShellResult counts =
        co_await shell.runChecked(RefParser::leftRightCountArguments(QStringLiteral("HEAD"), upstreamRef));
    co_return RefParser::parseLeftRightCount(counts.stdoutData);
}

// Markers are checked one at a time in array order, through the runner's fileExists. A
// rebase-merge folder holding an "interactive" file is an interactive rebase; rebase-apply is
// always a plain rebase. With no marker present the state is normal.
QCoro::Task<RepositoryState> RepositoryHead::readRepositoryState(std::shared_ptr<GitRunner> runner,
                                                                 QString gitDirectory)
{
    const QDir folder(gitDirectory);
    for (const StateMarker& marker : stateMarkers) {
        const QString name = QString::fromLatin1(marker.name);
        if (!co_await runner->fileExists(folder.filePath(name)))
            continue;
        if (marker.state == RepositoryState::rebase && name == QLatin1String("rebase-merge")
            && co_await runner->fileExists(folder.filePath(QStringLiteral("rebase-merge/interactive"))))
            co_return RepositoryState::rebaseInteractive;
        co_return marker.state;
    }
    co_return RepositoryState::normal;
}

QCoro::Task<RepositoryState> RepositoryHead::readState() const
{
    return readRepositoryState(m_context.shell.runner(), m_context.gitDirectory);
}

// A second call returns at once without reading. The mode is switched on before the refresh so
// that this refresh already counts.
QCoro::Task<void> RepositoryHead::startCountingUpstream()
{
    if (m_upstreamCounting == UpstreamCounting::on)
        co_return;
    m_upstreamCounting = UpstreamCounting::on;
    co_await refreshCurrentBranch();
}

void RepositoryHead::publishOpened(std::optional<BranchInfo> branch, RepositoryState state)
{
    publishCurrentBranch(std::move(branch));
    publishRepositoryState(state);
}

// alive keeps this object alive across the awaits. The generation is taken before reading, so any
// refresh, refreshCurrentBranch or redetect started meanwhile makes this result stale and it is
// dropped.
QCoro::Task<std::optional<RepositoryHead::Reading>> RepositoryHead::readCurrent()
{
    const auto alive = shared_from_this();
    const quint64 generation = ++m_generation;
    Reading reading;
    reading.branch = co_await readCurrentBranch(m_context.shell, m_upstreamCounting);
    reading.state = co_await readState();
    if (m_closed || generation != m_generation)
        co_return std::nullopt;
    co_return reading;
}

// The previous state is captured before publishing so callers can log old → new.
RepositoryState RepositoryHead::publish(Reading reading)
{
    const RepositoryState previous = m_repositoryState;
    publishCurrentBranch(std::move(reading.branch));
    publishRepositoryState(reading.state);
    return previous;
}

// Compared with ==, so re-publishing an identical branch emits nothing; the state below behaves
// the same way.
void RepositoryHead::publishCurrentBranch(std::optional<BranchInfo> branch)
{
    if (m_currentBranch == branch)
        return;
    m_currentBranch = std::move(branch);
    Q_EMIT currentBranchChanged();
}

void RepositoryHead::publishRepositoryState(RepositoryState state)
{
    if (m_repositoryState == state)
        return;
    m_repositoryState = state;
    Q_EMIT repositoryStateChanged();
}

QCoro::Task<void> RepositoryHead::refresh()
{
    const auto alive = shared_from_this();
    qCInfo(lcGitRepository, "Refreshing status for %s", m_context.logName().constData());
    std::optional<Reading> reading = co_await readCurrent();
    if (!reading)
        co_return;
    const RepositoryState previous = publish(std::move(*reading));
    if (previous != m_repositoryState)
        qCInfo(lcGitRepository, "%s state: %s → %s", m_context.logName().constData(), stateName(previous).constData(),
               stateName(m_repositoryState).constData());
}

// Shares the generation counter with readCurrent, so a branch-only read and a full read each
// invalidate the other's pending result.
QCoro::Task<void> RepositoryHead::refreshCurrentBranch()
{
    const auto alive = shared_from_this();
    const quint64 generation = ++m_generation;
    std::optional<BranchInfo> branch = co_await readCurrentBranch(m_context.shell, m_upstreamCounting);
    if (!m_closed && generation == m_generation)
        publishCurrentBranch(std::move(branch));
}

QCoro::Task<void> RepositoryHead::redetectStateAfter(QString operation)
{
    const auto alive = shared_from_this();
    std::optional<Reading> reading = co_await readCurrent();
    if (!reading)
        co_return;
    const RepositoryState previous = publish(std::move(*reading));
    // Runs after publish because it decides from the state just published.
    co_await removeScratchOfEndedRebase();
    qCInfo(lcGitRepository, "%s state after %s: %s → %s", m_context.logName().constData(),
           qUtf8Printable(operation), stateName(previous).constData(), stateName(m_repositoryState).constData());
}

QCoro::Task<void> RepositoryHead::redetectStateAfterAbort()
{
    const auto alive = shared_from_this();
    std::optional<Reading> reading = co_await readCurrent();
    if (!reading)
        co_return;
    const RepositoryState previous = publish(std::move(*reading));
    co_await removeScratchOfEndedRebase();
    qCInfo(lcGitRepository, "%s state: %s → normal", m_context.logName().constData(), stateName(previous).constData());
}

// Only records the folder against this git directory; nothing is removed here.
QCoro::Task<void> RepositoryHead::keepScratchUntilRebaseEnds(QString folder)
{
    RebaseScratchFolders::keep(m_context.gitDirectory, folder);
    co_return;
}

// While the published state is either kind of rebase, the folders stay. Otherwise release hands
// back the remembered folders for this git directory and each is deleted; a failed removal is
// ignored so the remaining ones are still tried.
QCoro::Task<void> RepositoryHead::removeScratchOfEndedRebase()
{
    if (m_repositoryState == RepositoryState::rebase || m_repositoryState == RepositoryState::rebaseInteractive)
        co_return;
    const std::shared_ptr<GitRunner> runner = m_context.shell.runner();
    const QStringList folders = RebaseScratchFolders::release(m_context.gitDirectory);
    for (const QString& folder : folders) {
        try {
            co_await runner->removeItem(folder);
        } catch (const Error&) {
            // Already gone, or the temporary directory was cleaned.
        }
    }
}

}  // namespace pallix
