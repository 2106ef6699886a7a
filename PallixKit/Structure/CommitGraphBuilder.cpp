/*
 * Gives each commit, taken newest first, a column and the line segments drawn in its row, using a
 * list of lanes in which each filled slot waits for one commit id. place() takes every lane
 * waiting for the commit, passes the others straight through, gives the first parent the commit's
 * own column, and puts each further parent in a lane already waiting for it or in the lowest free
 * column. build() calls place() for each commit and widens maxColumn. The lanes persist between
 * calls, so one batch continues the next.
 */
#include "Structure/CommitGraphBuilder.h"

#include <QVarLengthArray>

#include <algorithm>

namespace pallix {

const char* graphLineKindName(GraphLine::Kind kind)
{
    switch (kind) {
    case GraphLine::Kind::passThrough:
        return "passThrough";
    case GraphLine::Kind::incoming:
        return "incoming";
    case GraphLine::Kind::outgoing:
        return "outgoing";
    }
    // Reached only for a value outside the enumerators.
    return "passThrough";
}

int CommitGraphBuilder::firstFreeSlot() const
{
    for (int i = 0; i < m_lanes.size(); ++i) {
        if (!m_lanes[i])
            return i;
    }
    // With no gap, the free slot is one past the end: a new column.
    return int(m_lanes.size());
}

// Puts the lane into the lowest free column and returns that column.
int CommitGraphBuilder::occupy(Lane lane)
{
    const int slot = firstFreeSlot();
    if (slot == m_lanes.size())
        m_lanes.append(std::move(lane));
    else
        m_lanes[slot] = std::move(lane);
    return slot;
}

void CommitGraphBuilder::trim()
{
    // Only trailing empty slots go; inner gaps stay so the lanes after them keep their columns.
    while (!m_lanes.isEmpty() && !m_lanes.last())
        m_lanes.removeLast();
}

GraphNode CommitGraphBuilder::place(const CommitInfo& commit)
{
    GraphNode node;
    node.id = commit.id;
    node.isMerge = commit.parentIDs.size() > 1;

    // More than one lane can wait for the same commit: a first parent does
    // not look for lanes that already expect it, they converge here.
    QVarLengthArray<int, 8> matching;
    for (int i = 0; i < m_lanes.size(); ++i) {
        if (m_lanes[i] && m_lanes[i]->sha == commit.id)
            matching.append(i);
    }

    // A row draws at most a line per lane and one per parent: one allocation.
    node.lines.reserve(m_lanes.size() + commit.parentIDs.size());
    // Lanes converging here merge into the leftmost one, whose colour the commit continues.
    if (!matching.isEmpty()) {
        node.column = matching.first();
        node.colorIndex = m_lanes[node.column]->colorIndex;
    } else {
        // No lane expected this commit, so it starts a new line: a fresh colour and the lowest
        // free column, which may be one past the end.
        node.colorIndex = m_nextColor++;
        node.column = firstFreeSlot();
    }

    for (const int i : matching) {
        node.lines.append({GraphLine::Kind::incoming, i, node.column, m_lanes[i]->colorIndex});
        // Freed slots are skipped by the pass-through loop and can be reused by later parents.
        m_lanes[i].reset();
    }
    for (int i = 0; i < m_lanes.size(); ++i) {
        if (m_lanes[i])
            node.lines.append({GraphLine::Kind::passThrough, i, i, m_lanes[i]->colorIndex});
    }

    for (qsizetype k = 0; k < commit.parentIDs.size(); ++k) {
        const QString& parent = commit.parentIDs[k];
        int target = 0;
        int color = 0;
        if (k == 0) {
            const Lane lane{parent, node.colorIndex};
            // The column is one past the end when the commit opened a new column at the end, as
            // for the first commit with lanes still empty.
            if (node.column == m_lanes.size())
                m_lanes.append(lane);
            else
                m_lanes[node.column] = lane;
            target = node.column;
            color = node.colorIndex;
        } else {
            // Example: lanes [C, C], commit C with parents P1 and P2: both lanes come in to column
            // 0 and are freed, P1 takes lane 0, and P2, not awaited, takes slot 1 with a new
            // colour.
            const auto waiting = std::find_if(m_lanes.cbegin(), m_lanes.cend(), [&](const std::optional<Lane>& lane) {
                return lane && lane->sha == parent;
            });
            // A parent some lane already waits for gets no new lane; the merge line just joins
            // that lane.
            if (waiting != m_lanes.cend()) {
                target = int(waiting - m_lanes.cbegin());
                color = (*waiting)->colorIndex;
            } else {
                color = m_nextColor++;
                target = occupy(Lane{parent, color});
            }
        }
        node.lines.append({GraphLine::Kind::outgoing, node.column, target, color});
    }

    // A commit without parents leaves its column empty, and if it was the last column it goes
    // here.
    trim();
    return node;
}

void CommitGraphBuilder::widenTo(const GraphNode& node)
{
    // The commit's own column counts even when its row draws no lines.
    m_maxColumn = std::max(m_maxColumn, node.column);
    for (const GraphLine& line : node.lines)
        m_maxColumn = std::max({m_maxColumn, line.fromColumn, line.toColumn});
}

QList<GraphNode> CommitGraphBuilder::build(const QList<CommitInfo>& commits)
{
    QList<GraphNode> nodes;
    nodes.reserve(commits.size());
    for (const CommitInfo& commit : commits) {
        nodes.append(place(commit));
        widenTo(nodes.last());
    }
    return nodes;
}

}  // namespace pallix
