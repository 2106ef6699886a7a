#pragma once

#include <QList>
#include <QSet>

#include <optional>

namespace pallix {

// The selected rows of a list, with the row keyboard movement starts from
// (`focus`) and the fixed end of a range extension (`anchor`).
template <typename Row>
struct ListSelection {
    QSet<Row> rows;
    std::optional<Row> focus;
    std::optional<Row> anchor;

    static ListSelection single(const Row& row) { return {{row}, row, row}; }

    bool isEmpty() const { return rows.isEmpty(); }

    // A click with the toggle modifier: the row joins or leaves; focus and
    // anchor move to it.
    ListSelection toggled(const Row& row) const
    {
        ListSelection next = *this;
        if (!next.rows.remove(row))
            next.rows.insert(row);
        next.focus = row;
        next.anchor = row;
        return next;
    }

    // A click with the range modifier: every row from the anchor to `row`
    // in the list's order; the anchor stays, focus moves to `row`.
    ListSelection extended(const Row& row, const QList<Row>& order) const
    {
        if (!anchor)
            return single(row);
        const qsizetype from = order.indexOf(*anchor);
        const qsizetype to = order.indexOf(row);
        if (from < 0 || to < 0)
            return single(row);
        ListSelection next;
        for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
            next.rows.insert(order[i]);
        next.focus = row;
        next.anchor = anchor;
        return next;
    }

    bool operator==(const ListSelection&) const = default;
};

}  // namespace pallix
