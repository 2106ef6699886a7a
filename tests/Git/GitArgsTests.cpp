#include "Core/WaitFor.h"
#include "Git/GitArgs.h"
#include "Git/GitShell.h"
#include "support/RecordingGitRunner.h"
#include "support/TempRepo.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pallix;
using Kind = GitRepositoryError::Kind;

namespace {

const QString literalSwitch = QStringLiteral("GIT_LITERAL_PATHSPECS");

struct RefusedRevision {
    const char* name;
    QString revision;
    GitArgs::NotFound notFound;
    Kind kind;
};

void PrintTo(const RefusedRevision& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class GitArgsRefusesRevision : public testing::TestWithParam<RefusedRevision> {};

// What the refusal reports; fails the test when nothing was refused.
std::optional<GitRepositoryError> refusalOf(const std::function<void()>& build)
{
    try {
        build();
    } catch (const GitRepositoryError& error) {
        return error;
    }
    ADD_FAILURE() << "the revision was taken";
    return std::nullopt;
}

}  // namespace

// A revision that is empty or reads as an option never becomes a word; the
// caller's "not found" names it.
TEST_P(GitArgsRefusesRevision, WithTheNamedErrorBeforeAnyWordIsAdded)
{
    const RefusedRevision& refusal = GetParam();
    GitArgs arguments({QStringLiteral("show")});
    const std::optional<GitRepositoryError> added =
        refusalOf([&] { arguments.revision(refusal.revision, refusal.notFound); });
    ASSERT_TRUE(added);
    EXPECT_EQ(added->kind(), refusal.kind);
    EXPECT_EQ(added->name(), refusal.revision);
    EXPECT_EQ(arguments.arguments(), QStringList{QStringLiteral("show")});

    const std::optional<GitRepositoryError> checked =
        refusalOf([&] { GitArgs::checkedRevision(refusal.revision, refusal.notFound); });
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->kind(), refusal.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GitArgsRefusesRevision,
    testing::Values(RefusedRevision{"empty", QString(), &GitRepositoryError::commitNotFound, Kind::commitNotFound},
                    RefusedRevision{"short_option", QStringLiteral("-x"), &GitRepositoryError::branchNotFound,
                                    Kind::branchNotFound},
                    RefusedRevision{"long_option_with_value", QStringLiteral("--output=f"),
                                    &GitRepositoryError::tagNotFound, Kind::tagNotFound},
                    RefusedRevision{"lone_dash", QStringLiteral("-"), &GitRepositoryError::commitNotFound,
                                    Kind::commitNotFound}),
    [](const testing::TestParamInfo<RefusedRevision>& info) { return std::string(info.param.name); });

namespace {

struct BuiltVector {
    const char* name;
    std::function<void(GitArgs&)> build;
    QStringList expected;
    bool literal;
};

void PrintTo(const BuiltVector& built, std::ostream* out)
{
    *out << built.name;
}

class GitArgsBuilds : public testing::TestWithParam<BuiltVector> {};

}  // namespace

// Words stay in the order given; paths come after "--" and switch literal
// pathspecs on for the run, pathspecs keep git's reading of them.
TEST_P(GitArgsBuilds, TheVectorAndItsEnvironment)
{
    const BuiltVector& built = GetParam();
    GitArgs arguments({QStringLiteral("git-command")});
    built.build(arguments);
    EXPECT_EQ(arguments.arguments(), QStringList{QStringLiteral("git-command")} + built.expected);
    const Environment expected = built.literal ? Environment{{literalSwitch, QStringLiteral("1")}} : Environment();
    EXPECT_EQ(arguments.environment(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GitArgsBuilds,
    testing::Values(
        BuiltVector{"revisions_with_a_dash_inside",
                    [](GitArgs& a) {
                        a.revision(QStringLiteral("topic-x")).revision(QStringLiteral("main..HEAD~1"));
                    },
                    {QStringLiteral("topic-x"), QStringLiteral("main..HEAD~1")}, false},
        BuiltVector{"words_as_given",
                    [](GitArgs& a) {
                        a.add(QStringLiteral("-m")).add({QStringLiteral("-x"), QString()});
                        a.addIf(false, QStringLiteral("-f"));
                    },
                    {QStringLiteral("-m"), QStringLiteral("-x"), QString()}, false},
        BuiltVector{"paths_after_the_separator",
                    [](GitArgs& a) {
                        a.revision(QStringLiteral("HEAD")).paths({QStringLiteral("-a file"), QStringLiteral(":x")});
                    },
                    {QStringLiteral("HEAD"), QStringLiteral("--"), QStringLiteral("-a file"), QStringLiteral(":x")},
                    true},
        BuiltVector{"pathspecs_after_the_separator",
                    [](GitArgs& a) { a.addIf(true, QStringLiteral("-u")).pathspecs({QStringLiteral(":(glob)*.c")}); },
                    {QStringLiteral("-u"), QStringLiteral("--"), QStringLiteral(":(glob)*.c")}, false}),
    [](const testing::TestParamInfo<BuiltVector>& info) { return std::string(info.param.name); });

// The run gets the builder's environment under the caller's: a variable the
// caller sets wins.
TEST(GitArgs, EnvironmentJoinsTheRunsWithTheCallersWinning)
{
    auto runner = std::make_shared<test::RecordingGitRunner>();
    const GitShell shell(QStringLiteral("/repo"), runner);
    GitArgs arguments({QStringLiteral("add")});
    arguments.paths({QStringLiteral("f")});
    const Environment editor{{QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}};
    const Environment overridden{{literalSwitch, QStringLiteral("0")}};
    runner->expect(arguments.arguments());
    runner->expect(arguments.arguments());
    waitForTask(shell.runChecked(arguments, editor));
    waitForTask(shell.run(arguments, overridden));
    runner->verify();

    const QList<GitInvocation> runs = runner->invocations();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].environment, (Environment{{literalSwitch, QStringLiteral("1")},
                                                {QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}}));
    EXPECT_EQ(runs[1].environment, overridden);
}

// Against git itself: a path matches only the file of that name, while a
// pathspec keeps its wildcard.
TEST(GitArgs, PathsAreLiteralToGitAndPathspecsAreNot)
{
    test::TempRepo repo;
    repo.writeFile(QStringLiteral("f?"), "question\n");
    repo.writeFile(QStringLiteral("fa"), "a\n");
    repo.commit(QStringLiteral("two files"));
    const GitShell shell(repo.path(), repo.runner());
    const auto listed = [&shell](const GitArgs& arguments) {
        return waitForTask(shell.runChecked(arguments)).stdoutText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    GitArgs literal({QStringLiteral("ls-files")});
    literal.paths({QStringLiteral("f?")});
    EXPECT_EQ(listed(literal), QStringList{QStringLiteral("f?")});

    GitArgs magic({QStringLiteral("ls-files")});
    magic.pathspecs({QStringLiteral("f?")});
    EXPECT_EQ(listed(magic), (QStringList{QStringLiteral("f?"), QStringLiteral("fa")}));
}
