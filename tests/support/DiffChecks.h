#pragma once

#include "Parsers/DiffParser.h"
#include "Records/DiffResult.h"

#include <gtest/gtest.h>

#include <set>

namespace pallix::test {

// What every hunk the diff parser returns must satisfy: the header's numbers
// are the hunk's, counting its lines reproduces the header's counts, the line
// numbers run on from the starts without a gap, only context and deletions
// have an old number and only context and additions a new one, no "\ No
// newline" marker became a line, and ids are unique within the file.
// Returns the number of hunks checked.
inline int expectConsistentHunks(const DiffResult& file)
{
    SCOPED_TRACE(file.filePath.toStdString());
    std::set<QString> ids;
    int additions = 0;
    int deletions = 0;
    for (const HunkData& hunk : file.hunks) {
        EXPECT_EQ(DiffParser::parseHunkHeader(hunk.header.toUtf8()),
                  (DiffParser::HunkHeader{hunk.oldStart, hunk.oldCount, hunk.newStart, hunk.newCount}));
        EXPECT_TRUE(ids.insert(hunk.id).second) << "hunk id " << hunk.id.toStdString();
        int oldNext = hunk.oldStart;
        int newNext = hunk.newStart;
        for (const DiffLine& line : hunk.lines) {
            EXPECT_TRUE(ids.insert(line.id()).second) << "line id " << line.id().toStdString();
            EXPECT_FALSE(line.raw.startsWith(" No newline at end of file"));
            EXPECT_EQ(line.oldLineNumber.has_value(), line.type != DiffLineType::addition);
            EXPECT_EQ(line.newLineNumber.has_value(), line.type != DiffLineType::deletion);
            if (line.oldLineNumber) {
                EXPECT_EQ(*line.oldLineNumber, oldNext++) << hunk.header.toStdString();
            }
            if (line.newLineNumber) {
                EXPECT_EQ(*line.newLineNumber, newNext++) << hunk.header.toStdString();
            }
            additions += line.type == DiffLineType::addition ? 1 : 0;
            deletions += line.type == DiffLineType::deletion ? 1 : 0;
        }
        EXPECT_EQ(oldNext - hunk.oldStart, hunk.oldCount) << hunk.header.toStdString();
        EXPECT_EQ(newNext - hunk.newStart, hunk.newCount) << hunk.header.toStdString();
    }
    EXPECT_EQ(file.stats, (DiffStats{additions, deletions}));
    return int(file.hunks.size());
}

}  // namespace pallix::test
