/*
 * Flattens a diff's hunks into one vector of rows, a header followed by the hunk's lines, and
 * records where each header sits. The same single pass also records the widest line and the
 * largest line number, which the view uses for its scroll range and gutter width.
 */
#include "UI/DiffRows.h"

#include <algorithm>

namespace pallix::ui {

DiffRows::DiffRows(const DiffResult& diff)
{
    qsizetype lineCount = 0;
    // Each hunk adds one header row on top of its lines.
    for (const HunkData& hunk : diff.hunks)
        lineCount += hunk.lines.size() + 1;
    m_rows.reserve(size_t(lineCount));
    m_hunkStarts.reserve(size_t(diff.hunks.size()));
    for (int hunkIndex = 0; hunkIndex < diff.hunks.size(); ++hunkIndex) {
        const HunkData& hunk = diff.hunks[hunkIndex];
        // The header's index is taken before it is pushed, so it equals its own row.
        m_hunkStarts.push_back(int(m_rows.size()));
        m_rows.push_back(DiffRow{hunkIndex, -1});
        // The end of each side's range bounds the line numbers: oldStart 10 with oldCount 5 gives
        // 15.
        m_largestLineNumber =
            std::max({m_largestLineNumber, hunk.oldStart + hunk.oldCount, hunk.newStart + hunk.newCount});
        for (int line = 0; line < hunk.lines.size(); ++line) {
            m_rows.push_back(DiffRow{hunkIndex, line});
            const DiffLine& diffLine = hunk.lines[line];
            const int tabs = int(diffLine.raw.count('\t'));
            // Each tab is counted at tabWidth columns, the most it can expand to, so a content
            // length of 3 with one tab is taken as 6.
            m_widestLine = std::max(m_widestLine, int(diffLine.contentLength()) + tabs * (tabWidth - 1));
        }
    }
}

int DiffRows::hunkEnd(int hunk) const
{
    // The last hunk runs to the end of all rows.
    return hunk + 1 < hunkCount() ? headerRow(hunk + 1) : size();
}

}  // namespace pallix::ui
