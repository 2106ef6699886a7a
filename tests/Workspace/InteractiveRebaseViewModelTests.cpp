// The rebase plan: its checks, summary and todo, reordering, and a plan run
// on a real repository against git's own interactive rebase of the same todo.
#include "Core/WaitFor.h"
#include "Git/GitRepositoryError.h"
#include "Repository/GitRepository.h"
#include "Workspace/InteractiveRebaseViewModel.h"

#include "support/CommitListing.h"
#include "support/TempRepo.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

using pallix::test::commitsWithIds;

struct PlanCase {
    const char* name;
    QList<RebaseStep> steps;
    std::optional<QString> validationError;
    QString summary;
    QString todo;
};

void PrintTo(const PlanCase& planCase, std::ostream* out)
{
    *out << planCase.name;
}

const QString firstSquashed =
    QStringLiteral("The first commit can't be squashed or fixed up; there's nothing before it to fold into.");
const QString needsMessage = QStringLiteral("Reworded commits need a message.");

// Builds a step from a Latin-1 commit id, an action and an optional reword message.
RebaseStep step(const char* sha, RebaseAction action, std::optional<QString> message = std::nullopt)
{
    return RebaseStep{QString::fromLatin1(sha), action, std::move(message)};
}

class RebasePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RebasePlan, ChecksSummarisesAndWritesTheTodo)
{
    // The commit list is built from the plan's own ids, so row n of the model holds the commit of
    // step n.
    QStringList ids;
    for (const RebaseStep& planStep : GetParam().steps)
        ids.append(planStep.sha);
    InteractiveRebaseViewModel model(CommitInfo(), commitsWithIds(ids));
    // Every row gets the case's action and message, including an absent message for steps that are
    // not rewords.
    for (int row = 0; row < GetParam().steps.size(); ++row) {
        model.setAction(row, GetParam().steps[row].action);
        model.setMessage(row, GetParam().steps[row].message);
    }
    EXPECT_EQ(model.validationError(), GetParam().validationError);
    EXPECT_EQ(model.summary(), GetParam().summary);
    EXPECT_EQ(model.todoText(), GetParam().todo);
}

using A = RebaseAction;

INSTANTIATE_TEST_SUITE_P(
    Plans, RebasePlan,
    ::testing::Values(
        PlanCase{"allDroppedIsNoop", {step("a", A::drop), step("b", A::drop)}, std::nullopt, QStringLiteral("2 drop"),
                 QStringLiteral("noop\n")},
        PlanCase{"empty", {}, std::nullopt, QString(), QStringLiteral("noop\n")},
        PlanCase{"firstKeptSquashes", {step("a", A::drop), step("b", A::squash), step("c", A::pick)}, firstSquashed,
                 QStringLiteral("1 pick \u00b7 1 squash \u00b7 1 drop"), QStringLiteral("squash b\npick c\n")},
        PlanCase{"firstFixesUp", {step("a", A::fixup)}, firstSquashed, QStringLiteral("1 fixup"),
                 QStringLiteral("fixup a\n")},
        PlanCase{"blankReword", {step("a", A::pick), step("b", A::reword, QStringLiteral("  \n\t"))}, needsMessage,
                 QStringLiteral("1 pick \u00b7 1 reword"), QStringLiteral("pick a\npick b\n")},
        PlanCase{"rewordWithoutMessage", {step("a", A::reword)}, needsMessage, QStringLiteral("1 reword"),
                 QStringLiteral("pick a\n")},
        PlanCase{"summaryInActionOrder",
                 {step("a", A::pick), step("b", A::drop), step("c", A::fixup), step("d", A::squash), step("e", A::pick),
                  step("f", A::reword, QStringLiteral("New"))},
                 std::nullopt, QStringLiteral("2 pick \u00b7 1 reword \u00b7 1 squash \u00b7 1 fixup \u00b7 1 drop"),
                 QStringLiteral("pick a\nfixup c\nsquash d\npick e\npick f\n")}));

// The destination indexes the list before the rows leave it, and the moved rows keep their
// relative order. Moving rows 3 and 1 of abcde to 0 gives bdace; moving row 0 of bdace to 5 (past
// the end) gives daceb. hasChanges compares order and actions with the starting plan, so moving
// back or restoring an action clears it.
TEST(RebasePlanOrder, MovesLikeAListAndBackMeansNoChange)
{
    InteractiveRebaseViewModel model(CommitInfo(), commitsWithIds({"a", "b", "c", "d", "e"}));
    EXPECT_FALSE(model.hasChanges());
    const auto order = [&model] {
        QString text;
        for (const RebaseStep& planStep : model.steps())
            text += planStep.sha;
        return text;
    };

    model.move({3, 1}, 0);
    EXPECT_EQ(order(), QStringLiteral("bdace"));
    EXPECT_TRUE(model.hasChanges());
    model.move({0}, 5);
    EXPECT_EQ(order(), QStringLiteral("daceb"));
    model.move({1, 4}, 2);
    EXPECT_EQ(order(), QStringLiteral("dabce"));
    model.move({0}, 4);
    EXPECT_EQ(order(), QStringLiteral("abcde"));
    EXPECT_FALSE(model.hasChanges());

    model.setAction(2, RebaseAction::drop);
    EXPECT_TRUE(model.hasChanges());
    model.setAction(2, RebaseAction::pick);
    EXPECT_FALSE(model.hasChanges());
    // commit() looks up the commit by the step's id.
    EXPECT_EQ(model.commit(model.steps()[1])->id, QStringLiteral("b"));
}

// Five commits on a base; the same history in each repository made this way.
QStringList makeHistory(TempRepo& repo)
{
    // The base commit is not in the returned list, only the five commits on top of it, oldest
    // first.
    repo.commitFile(QStringLiteral("base.txt"), "base\n", QStringLiteral("base"));
    QStringList ids;
    for (const char* name : {"one", "two", "three", "four", "five"})
        ids.append(repo.commitFile(QString::fromLatin1(name) + QStringLiteral(".txt"), QByteArray(name) + "\n",
                                   QString::fromLatin1(name)));
    return ids;
}

QString historyText(const TempRepo& repo)
{
    // Subject, body and tree of each commit; ids are left out, so the rewritten commits are
    // compared by content.
    return QString::fromUtf8(repo.git({QStringLiteral("log"), QStringLiteral("--format=%s|%b|%T")}));
}

TEST(RebasePlanRun, GivesTheHistoryGitGivesForTheSameTodo)
{
    TempRepo ours;
    const QStringList ids = makeHistory(ours);
    TempRepo theirs;
    ASSERT_EQ(makeHistory(theirs), ids);
    // The base is the parent of the first listed commit.
    const QString base = ours.git({QStringLiteral("rev-parse"), ids.first() + QStringLiteral("^")}).trimmed();

    const std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(ours.path(), ours.runner()));
    CommitInfo baseCommit;
    baseCommit.id = base;
    InteractiveRebaseViewModel model(baseCommit, commitsWithIds(ids));
    // one two three four five -> three, one (+ four squashed), five fixed up, two dropped.
    model.move({2}, 0);  // three one two four five
    model.move({3}, 2);  // three one four two five
    // four squashes into one, two is dropped, and five fixes up into the same group as one,
    // leaving one and three on the base.
    model.setAction(2, RebaseAction::squash);
    model.setAction(3, RebaseAction::drop);
    model.setAction(4, RebaseAction::fixup);
    ASSERT_EQ(model.validationError(), std::nullopt);
    waitForTask(repository->rewrite().rebaseInteractive(model.base().id, model.steps()));

    const QString todoPath = theirs.filePath(QStringLiteral("todo.txt"));
    QFile todo(todoPath);
    ASSERT_TRUE(todo.open(QIODevice::WriteOnly));
    todo.write(model.todoText().toUtf8());
    todo.close();
    const Environment editors{{QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("cp ") + todoPath},
                              {QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}};
    const ProcessRunner::Output rebased =
        theirs.gitIn(theirs.path(), {QStringLiteral("rebase"), QStringLiteral("-i"), base}, editors);
    ASSERT_EQ(rebased.status, 0) << rebased.stderrData.toStdString();
    QFile::remove(todoPath);

    // Both histories must match in subjects, bodies and trees; the log then reads one, three, base
    // from newest.
    EXPECT_EQ(historyText(ours), historyText(theirs));
    EXPECT_EQ(ours.git({QStringLiteral("log"), QStringLiteral("--format=%s")}), "one\nthree\nbase\n");
}

}  // namespace
