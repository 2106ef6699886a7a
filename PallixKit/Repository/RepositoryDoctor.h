#pragma once

#include "Git/GitShell.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace pallix {

// One thing that makes this repository slow to read, with what it cost when
// it was looked at.
struct DoctorFinding {
    enum class Kind {
        noCommitGraph,  // history in date order walks everything before its first commit
        staleIndexStat,  // every status re-reads files whose content did not change
        untrackedCacheOff,  // every status lists all folders for untracked files
        manyLooseObjects,  // objects not packed yet
    };

    Kind kind = Kind::noCommitGraph;
    QString description;
    qint64 costMilliseconds = 0;
    bool fixable = false;  // git's own maintenance removes it

    bool operator==(const DoctorFinding&) const = default;
};

// "noCommitGraph", ...
QString doctorFindingKindName(DoctorFinding::Kind kind);

// Looks for what makes reading a repository slow, and writes what git itself
// writes during maintenance to remove it: a commit-graph file and refreshed
// index stat data, nothing else.
class RepositoryDoctor {
public:
    explicit RepositoryDoctor(GitShell shell) : m_shell(std::move(shell)) {}

    // Loose objects above this many are worth packing (git's own gc.auto).
    static constexpr int looseObjectLimit = 6700;
    // A first page of history slower than this is worth speeding up.
    static constexpr qint64 slowHistoryMilliseconds = 300;

    QCoro::Task<QList<DoctorFinding>> examine() const;
    // Fixes the fixable findings; returns the git commands it ran.
    QCoro::Task<QStringList> fix(QList<DoctorFinding> findings) const;
    // No commit-graph, and the first commit of the history takes long.
    QCoro::Task<bool> historyLoadsSlowly() const;

    static QStringList commitGraphWriteArguments();
    static QStringList indexRefreshArguments();
    // The "count: N" of `git count-objects -v`.
    static QStringList countObjectsArguments();
    static int parseLooseObjectCount(const QByteArray& output);

private:
    QCoro::Task<bool> hasCommitGraph() const;
    QCoro::Task<qint64> firstCommitMilliseconds() const;

    GitShell m_shell;
};

}  // namespace pallix
