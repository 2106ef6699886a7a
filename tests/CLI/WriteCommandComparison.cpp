// The comparisons of WriteCommandComparison.h as parameterised tests: every
// case of every command file's table becomes a test of its own.
#include "CLI/WriteCommandComparison.h"

using namespace pallix::test;

TEST_P(SameAsGitTest, EndsInGitsState)
{
    expectSameAsGit(GetParam());
}

TEST_P(RefusedTest, FailsAndChangesNothing)
{
    expectRefused(GetParam());
}

TEST_P(StopsLikeGitTest, FailsWhereGitStops)
{
    expectStopsLikeGit(GetParam());
}
