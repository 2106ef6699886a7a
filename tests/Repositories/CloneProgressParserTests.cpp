// Reading git clone's progress: the last line of a chunk that names a phase
// and carries a count wins; anything else changes nothing.
#include "Repositories/CloneProgressParser.h"

#include <gtest/gtest.h>

using namespace pallix;

namespace {

// One row of the parameterised table. name becomes the test's suffix through the name generator at
// the end of the suite. chunk is raw stderr text with \r and \n line ends. expected is nullopt
// when nothing in the chunk parses.
struct ProgressCase {
    const char* name;
    const char* chunk;
    std::optional<CloneProgress> expected;
};

class CloneProgressParsing : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(CloneProgressParsing, ReadsTheLastLineThatParses)
{
    // Compares the whole optional. A case expecting nullopt fails if any progress comes back, and
    // a progress case checks the phase, both counts and the byte size.
    EXPECT_EQ(parseCloneProgress(QString::fromUtf8(GetParam().chunk)), GetParam().expected);
}

constexpr qint64 mebibyte = 1024 * 1024;

// Receiving maps to fetching, Resolving to indexing, and both Updating files and Checking out
// files to checkingOut; a size is expected only where the line carries one. Each failing row
// breaks the "(done/total)" count in one way: missing, three parts, an empty part, a non-digit or
// a sign. The "remote:" line names no known phase.
INSTANTIATE_TEST_SUITE_P(
    Clone, CloneProgressParsing,
    ::testing::Values(
        ProgressCase{"ReceivingThenResolving",
                     "Receiving objects:  45% (450/1000)\rResolving deltas:  10% (1/10)\r",
                     CloneProgress{ClonePhase::indexing, 1, 10, std::nullopt}},
        ProgressCase{"ResolvingThenAnUnparsableLine", "Resolving deltas:  10% (1/10)\rremote: Total 3\n",
                     CloneProgress{ClonePhase::indexing, 1, 10, std::nullopt}},
        ProgressCase{"ReceivedSizeAndRate",
                     "Receiving objects:  45% (450/1000), 1.23 MiB | 2.00 MiB/s\r",
                     CloneProgress{ClonePhase::fetching, 450, 1000, qint64(1.23 * mebibyte + 0.5)}},
        ProgressCase{"ReceivedBytesWhenDone", "Receiving objects: 100% (6/6), 688 bytes | 688.00 KiB/s, done.\n",
                     CloneProgress{ClonePhase::fetching, 6, 6, 688}},
        ProgressCase{"UpdatingFiles", "Updating files:  50% (2/4)\r",
                     CloneProgress{ClonePhase::checkingOut, 2, 4, std::nullopt}},
        ProgressCase{"CheckingOutFiles", "Checking out files: 100% (4/4), done.\n",
                     CloneProgress{ClonePhase::checkingOut, 4, 4, std::nullopt}},
        ProgressCase{"NoParenthesisedCount", "Receiving objects: 45%\r", std::nullopt},
        ProgressCase{"ThreeNumbers", "Receiving objects: (1/2/3)\r", std::nullopt},
        ProgressCase{"EmptyPart", "Resolving deltas: (/10)\r", std::nullopt},
        ProgressCase{"NotANumber", "Resolving deltas: (one/10)\r", std::nullopt},
        ProgressCase{"SignedNumber", "Resolving deltas: (+1/10)\r", std::nullopt},
        ProgressCase{"NoPhase", "remote: Counting objects:  33% (1/3)\r", std::nullopt},
        ProgressCase{"OnlySeparators", "\r\n\r", std::nullopt}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

}  // namespace
