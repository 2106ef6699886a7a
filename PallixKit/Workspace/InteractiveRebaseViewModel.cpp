#include "Workspace/InteractiveRebaseViewModel.h"

#include "Repository/SequenceEditorScript.h"

#include <algorithm>
#include <array>

namespace pallix {

InteractiveRebaseViewModel::InteractiveRebaseViewModel(CommitInfo base, const QList<CommitInfo>& commits,
                                                       QObject* parent)
    : QObject(parent), m_base(std::move(base))
{
    // Steps keep the given order with no message. A repeated id yields two steps, but the hash
    // keeps the last commit for it.
    for (const CommitInfo& commit : commits) {
        m_steps.append(RebaseStep{commit.id, RebaseAction::pick, std::nullopt});
        m_initialOrder.append(commit.id);
        m_commitsByID.insert(commit.id, commit);
    }
}

std::optional<CommitInfo> InteractiveRebaseViewModel::commit(const RebaseStep& step) const
{
    const auto found = m_commitsByID.constFind(step.sha);
    if (found == m_commitsByID.cend())
        return std::nullopt;
    return *found;
}

void InteractiveRebaseViewModel::move(QList<int> rows, int destination)
{
    // Sorting and deduplicating lets a row listed twice move once. Rows outside the list are never
    // visited, so they are ignored.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<RebaseStep> moved;
    QList<RebaseStep> rest;
    int before = 0;
    for (int row = 0; row < m_steps.size(); ++row) {
        if (rows.contains(row)) {
            moved.append(m_steps[row]);
            // destination counts rows of the original list, so moved rows above it shift the
            // insertion point up. For steps A B C D with rows {0,1} and destination 3, before is
            // 2, rest is C D, at is 1, and the result is C A B D.
            if (row < destination)
                ++before;
        } else {
            rest.append(m_steps[row]);
        }
    }
    if (moved.isEmpty())
        return;
    const qsizetype at = std::clamp<qsizetype>(destination - before, 0, rest.size());
    for (qsizetype i = 0; i < moved.size(); ++i)
        rest.insert(at + i, moved[i]);
    // Dropping a no-op move avoids a needless stepsChanged.
    if (rest == m_steps)
        return;
    m_steps = std::move(rest);
    Q_EMIT stepsChanged();
}

void InteractiveRebaseViewModel::setAction(int row, RebaseAction action)
{
    if (row < 0 || row >= m_steps.size() || m_steps[row].action == action)
        return;
    m_steps[row].action = action;
    Q_EMIT stepsChanged();
}

void InteractiveRebaseViewModel::setMessage(int row, std::optional<QString> message)
{
    if (row < 0 || row >= m_steps.size() || m_steps[row].message == message)
        return;
    m_steps[row].message = std::move(message);
    Q_EMIT stepsChanged();
}

bool InteractiveRebaseViewModel::hasChanges() const
{
    QStringList order;
    for (const RebaseStep& step : m_steps) {
        // Any non-pick action counts as a change. A message alone on a pick does not count.
        if (step.action != RebaseAction::pick)
            return true;
        order.append(step.sha);
    }
    return order != m_initialOrder;
}

QString InteractiveRebaseViewModel::todoText() const
{
    return SequenceEditorScript::todoText(m_steps, {});
}

std::optional<QString> InteractiveRebaseViewModel::validationError(const QList<RebaseStep>& steps)
{
    // Leading drops are skipped, so a squash after only dropped steps is still rejected. An empty
    // or all-dropped list passes this check.
    const auto firstKept = std::find_if(steps.cbegin(), steps.cend(),
                                        [](const RebaseStep& step) { return step.action != RebaseAction::drop; });
    if (firstKept != steps.cend()
        && (firstKept->action == RebaseAction::squash || firstKept->action == RebaseAction::fixup))
        return QStringLiteral("The first commit can't be squashed or fixed up; there's nothing before it to fold into.");
    for (const RebaseStep& step : steps) {
        // A message that is only whitespace counts as missing.
        if (step.action == RebaseAction::reword && (!step.message || step.message->trimmed().isEmpty()))
            return QStringLiteral("Reworded commits need a message.");
    }
    return std::nullopt;
}

QString InteractiveRebaseViewModel::summary(const QList<RebaseStep>& steps)
{
    static constexpr std::array order{RebaseAction::pick, RebaseAction::reword, RebaseAction::squash,
                                      RebaseAction::fixup, RebaseAction::drop, RebaseAction::edit};
    QStringList parts;
    for (const RebaseAction action : order) {
        const auto count = std::count_if(steps.cbegin(), steps.cend(),
                                         [action](const RebaseStep& step) { return step.action == action; });
        // Actions with no steps are left out, and the rest follow the fixed order above, not step
        // order.
        if (count > 0)
            parts.append(QString::number(count) + QLatin1Char(' ') + rebaseActionName(action));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace pallix
