/*
 * Maps commit ids to their rows in a commit list, most by a 64-bit number read from their first 16
 * hex digits and the rest by the whole id. A prefix match is confirmed against the list, so a
 * stale or shared prefix falls through to the whole-id table.
 */
#include "Workspace/CommitRowIndex.h"

#include <optional>

namespace pallix {

namespace {

std::optional<quint64> prefixOf(const QString& id)
{
    if (id.size() < 16)
        return std::nullopt;
    bool ok = false;
    // E.g. an id starting 0123456789abcdef keys as 0x0123456789abcdef; shorter ids or non-hex
    // digits go by the whole id.
    const quint64 prefix = QStringView(id).first(16).toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(prefix) : std::nullopt;
}

}  // namespace

void CommitRowIndex::clear()
{
    m_byPrefix.clear();
    m_byWholeId.clear();
}

void CommitRowIndex::addFrom(const QList<CommitInfo>& commits, qsizetype firstRow)
{
    for (qsizetype row = firstRow; row < commits.size(); ++row) {
        const QString& id = commits[row].id;
        const std::optional<quint64> prefix = prefixOf(id);
        const auto slot = prefix ? m_byPrefix.constFind(*prefix) : m_byPrefix.cend();
        // The first row wins in both tables; a later commit sharing a prefix but with a different
        // id is kept by its whole id, and a repeated id is skipped.
        if (prefix && slot == m_byPrefix.cend())
            m_byPrefix.insert(*prefix, row);
        else if ((!prefix || commits[slot.value()].id != id) && !m_byWholeId.contains(id))
            m_byWholeId.insert(id, row);
    }
}

qsizetype CommitRowIndex::rowOf(const QString& id, const QList<CommitInfo>& commits) const
{
    if (const std::optional<quint64> prefix = prefixOf(id)) {
        const qsizetype row = m_byPrefix.value(*prefix, -1);
        if (row >= 0 && row < commits.size() && commits[row].id == id)
            return row;
    }
    return m_byWholeId.value(id, -1);
}

}  // namespace pallix
