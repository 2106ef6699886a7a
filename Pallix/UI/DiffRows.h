#pragma once

#include "Records/DiffResult.h"

#include <vector>

namespace pallix::ui {

// One row of the diff view: a hunk's header (line -1) or one of its lines.
struct DiffRow {
    int hunk = 0;
    int line = -1;

    bool isHeader() const { return line < 0; }
    bool operator==(const DiffRow&) const = default;
};

// A diff laid out as the rows the diff view scrolls through, with what its
// columns need to know. Built once per diff, in one pass over the lines.
class DiffRows {
public:
    DiffRows() = default;
    explicit DiffRows(const DiffResult& diff);

    int size() const { return int(m_rows.size()); }
    const DiffRow& at(int row) const { return m_rows[size_t(row)]; }
    int hunkCount() const { return int(m_hunkStarts.size()); }
    // The row of a hunk's header; its lines follow it.
    int headerRow(int hunk) const { return m_hunkStarts[size_t(hunk)]; }
    // One past the hunk's last line.
    int hunkEnd(int hunk) const;
    int rowOf(int hunk, int line) const { return headerRow(hunk) + 1 + line; }
    // The longest line in character columns, tabs expanded.
    int widestLine() const { return m_widestLine; }
    // The largest line number either side shows.
    int largestLineNumber() const { return m_largestLineNumber; }

    static constexpr int tabWidth = 4;

private:
    std::vector<DiffRow> m_rows;
    std::vector<int> m_hunkStarts;
    int m_widestLine = 0;
    int m_largestLineNumber = 0;
};

}  // namespace pallix::ui
