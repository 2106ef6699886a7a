#pragma once

#include "Records/CommitInfo.h"
#include "Structure/GraphNode.h"

#include <QList>
#include <QString>

#include <optional>

namespace pallix {

// Lays out commits listed newest first, one batch after another, as if they
// had been given in one piece: the state after a batch is exactly what the
// next batch continues from. Only ids and parent ids are read.
class CommitGraphBuilder {
public:
    // A column's expectation: the next commit to appear in it, and its colour.
    struct Lane {
        QString sha;
        int colorIndex = 0;

        bool operator==(const Lane&) const = default;
    };

    GraphNode place(const CommitInfo& commit);
    // Places each commit in order and widens maxColumn() to every column the
    // nodes touch.
    QList<GraphNode> build(const QList<CommitInfo>& commits);

    const QList<std::optional<Lane>>& lanes() const { return m_lanes; }
    int nextColor() const { return m_nextColor; }
    int maxColumn() const { return m_maxColumn; }
    // How many lanes the drawing needs room for.
    int columnCount() const { return m_maxColumn + 1; }

    bool operator==(const CommitGraphBuilder&) const = default;

private:
    int firstFreeSlot() const;
    int occupy(Lane lane);
    void trim();
    void widenTo(const GraphNode& node);

    QList<std::optional<Lane>> m_lanes;
    int m_nextColor = 0;
    int m_maxColumn = 0;
};

}  // namespace pallix
