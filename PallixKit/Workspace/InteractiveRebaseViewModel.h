#pragma once

#include "Records/CommitInfo.h"
#include "Records/RebaseStep.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

namespace pallix {

// The plan of an interactive rebase while the user edits it: the commits
// above `base` in replay order, each to keep, reword, squash or fix up into
// the one before, or drop. Lives on the interface thread while the editor is
// open; the plan runs through the repository's interactive rebase.
class InteractiveRebaseViewModel : public QObject {
    Q_OBJECT

public:
    // One pick step per commit, in the given (replay) order.
    InteractiveRebaseViewModel(CommitInfo base, const QList<CommitInfo>& commits, QObject* parent = nullptr);

    const CommitInfo& base() const { return m_base; }
    const QList<RebaseStep>& steps() const { return m_steps; }
    const QHash<QString, CommitInfo>& commitsByID() const { return m_commitsByID; }
    const QStringList& initialOrder() const { return m_initialOrder; }
    std::optional<CommitInfo> commit(const RebaseStep& step) const;

    // Moves the rows, keeping their order, to just before the row that is at
    // `destination` now (the end when it is the number of steps).
    void move(QList<int> rows, int destination);
    void setAction(int row, RebaseAction action);
    void setMessage(int row, std::optional<QString> message);

    // False exactly when every step is a pick and the order is the first one.
    bool hasChanges() const;
    std::optional<QString> validationError() const { return validationError(m_steps); }
    QString summary() const { return summary(m_steps); }
    // The todo git is given; reworded messages go in files beside it, so
    // here a reword replays its commit unchanged.
    QString todoText() const;

    // The first refusal of the plan, if any.
    static std::optional<QString> validationError(const QList<RebaseStep>& steps);
    // "3 pick · 1 squash": counts per action, in the actions' own order.
    static QString summary(const QList<RebaseStep>& steps);

Q_SIGNALS:
    void stepsChanged();

private:
    CommitInfo m_base;
    QList<RebaseStep> m_steps;
    QHash<QString, CommitInfo> m_commitsByID;
    QStringList m_initialOrder;
};

}  // namespace pallix
