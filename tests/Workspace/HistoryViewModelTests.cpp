// The history screen's model on real repositories (listing order, pages,
// graph, filter, labels, marks against the upstream, a rewrite with its undo
// entry) and on a fake source (details cache, dropped results, failures).
#include "Core/WaitFor.h"
#include "Process/ProcessError.h"
#include "Repository/GitRepository.h"
#include "Structure/GitRepositoryRefsSource.h"
#include "Structure/GitUndoManager.h"
#include "Workspace/ExportName.h"
#include "Workspace/GitRepositoryHistorySource.h"
#include "Workspace/HistoryViewModel.h"

#include "support/Gate.h"
#include "support/ImportedHistory.h"
#include "support/TempRepo.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace pallix;
using namespace pallix::test;

namespace {

// Ids in listing order, for comparing with git's own output.
QStringList idsOf(const QList<CommitInfo>& commits)
{
    QStringList ids;
    for (const CommitInfo& commit : commits)
        ids.append(commit.id);
    return ids;
}

// A repository, its refs snapshot and a history model on them.
struct HistoryFixture : ::testing::Test {
    TempRepo repo;
    std::unique_ptr<GitRepository> repository;
    std::unique_ptr<RepositoryRefs> refs;
    std::unique_ptr<HistoryViewModel> model;

    void open()
    {
        repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
        // refs is refreshed before the model is built so labels and upstream marks exist from the
        // start.
        refs = std::make_unique<RepositoryRefs>(std::make_shared<GitRepositoryRefsSource>(*repository), false);
        waitForTask(refs->refresh());
        // The model gets a raw pointer to refs; refs is declared before model, so it is destroyed
        // after it.
        model = std::make_unique<HistoryViewModel>(std::make_shared<GitRepositoryHistorySource>(*repository),
                                                   refs.get());
    }

    QStringList gitOrder(const QString& revision) const
    {
        // Git's own author-date order for a revision; SkipEmptyParts drops the empty part left
        // after the last newline.
        const QByteArray output = repo.git({QStringLiteral("log"), QStringLiteral("--author-date-order"),
                                            QStringLiteral("--format=%H"), revision});
        return QString::fromLatin1(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The first page comes from load, and loadMore runs until hasMore turns false.
    void loadAll()
    {
        waitForTask(model->load());
        while (model->hasMore())
            waitForTask(model->loadMore());
    }
};

TEST_F(HistoryFixture, PagesFollowGitsOrderForHeadAndABranchWithTheirGraph)
{
    const QList<HistoryCommit> history = generatedHistory(230);
    const QHash<QString, QString> ids = importHistory(repo, history);
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), ids.value(history.last().name)});
    open();

    waitForTask(model->load());
    // The first page holds 100 commits; the ASSERT_GT below makes sure at least one more page was
    // needed.
    EXPECT_EQ(model->commits().size(), 100);
    EXPECT_TRUE(model->hasMore());
    EXPECT_TRUE(model->hasLoaded());
    loadAll();
    const QStringList headOrder = gitOrder(QStringLiteral("HEAD"));
    ASSERT_GT(headOrder.size(), 100);
    EXPECT_EQ(idsOf(model->commits()), headOrder);
    EXPECT_FALSE(model->hasMore());

    // The graph is the one the whole listing gives.
    CommitGraphBuilder whole;
    // A graph built in one pass over the whole listing must match, node for node and in column
    // count, the one the model built page by page.
    const QList<GraphNode> nodes = whole.build(model->commits());
    for (const GraphNode& node : nodes)
        ASSERT_EQ(model->graphNode(node.id), node);
    EXPECT_EQ(model->maxGraphColumns(), whole.columnCount());

    // After filtering to one branch, the listing and the revisions asked of git follow that branch
    // alone.
    waitForTask(model->setFilterBranch(QStringLiteral("c150")));
    loadAll();
    EXPECT_EQ(idsOf(model->commits()), gitOrder(QStringLiteral("c150")));
    EXPECT_EQ(model->revisions(), QStringList{QStringLiteral("c150")});
}

TEST_F(HistoryFixture, FilterMatchesHashPrefixMessageAuthorAndEmail)
{
    const QString first = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Fix the Parser"));
    // An empty commit with another author and email, so the two commits differ in every field the
    // filter looks at.
    repo.git({QStringLiteral("commit"), QStringLiteral("--allow-empty"), QStringLiteral("--author"),
              QStringLiteral("Grace Hopper <grace@navy.example>"), QStringLiteral("-m"), QStringLiteral("Compile")});
    open();
    waitForTask(model->load());
    ASSERT_EQ(model->commits().size(), 2);
    // Newest first, so the empty commit heads the list.
    const QString second = model->commits().first().id;

    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {QString(), {second, first}},
        {QStringLiteral("  "), {second, first}},
        {first.left(6), {first}},
        {first.left(6).toUpper(), {first}},
        {QStringLiteral("PARSER"), {first}},
        {QStringLiteral("grace hop"), {second}},
        {QStringLiteral("NAVY.example"), {second}},
        {QStringLiteral("nothing like it"), {}},
    };
    for (const auto& filterCase : cases) {
        model->setSearchText(filterCase.query);
        EXPECT_EQ(idsOf(model->filteredCommits()), filterCase.expected) << filterCase.query.toStdString();
    }
}

TEST_F(HistoryFixture, LabelsMarksAndTheForcePushWarning)
{
    const QString pushed = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("pushed"));
    // The remote is added after pushed, so only local is ahead of origin/main.
    repo.addRemote();
    const QString local = repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("local"));
    repo.tag(QStringLiteral("v1"));
    open();
    waitForTask(model->load());
    waitForTask(model->settled());
    // False because the refs have not changed since the model read them.
    EXPECT_FALSE(model->applyRefsIfChanged());

    EXPECT_EQ(model->upstreamName(), QStringLiteral("origin/main"));
    EXPECT_EQ(model->outgoingSHAs(), QSet<QString>{local});
    EXPECT_TRUE(model->incomingSHAs().isEmpty());
    ASSERT_EQ(model->tagsBySHA().value(local).size(), 1);
    EXPECT_EQ(model->tagsBySHA().value(local).first().name, QStringLiteral("v1"));
    QStringList onPushed;
    for (const BranchInfo& branch : model->branchesBySHA().value(pushed))
        onPushed.append(branch.name);
    EXPECT_EQ(onPushed, QStringList{QStringLiteral("origin/main")});

    const QList<CommitInfo> both = model->commits();
    // both[0] is local, newest first, which is not upstream yet: no warning. The full selection
    // includes pushed, so the count is 1.
    EXPECT_EQ(model->forcePushWarning({both[0]}), std::nullopt);
    EXPECT_EQ(model->forcePushWarning(both),
              QStringLiteral("1 of these commit is already on origin/main; pushing afterwards needs a force push."));

    // Without an upstream nothing counts as pushed, so the same selection gives no warning.
    repo.git({QStringLiteral("branch"), QStringLiteral("--unset-upstream")});
    waitForTask(refs->refresh());
    waitForTask(model->settled());
    EXPECT_EQ(model->upstreamName(), std::nullopt);
    EXPECT_EQ(model->forcePushWarning(both), std::nullopt);
}

TEST_F(HistoryFixture, ARewordIsUndoableAndTheHistoryReloads)
{
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    // The misspelt message is what the reword below corrects.
    const QString second = repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("secnod"));
    open();
    GitUndoManager undo;
    undo.follow(*repository);
    int changes = 0;
    model->onRepositoryChanged = [&changes]() -> QCoro::Task<void> {
        ++changes;
        co_return;
    };
    waitForTask(model->load());

    // The pending action's identity is the kind joined to the commit's full id.
    model->requestAction(HistoryAction::forCommit(HistoryAction::Kind::reword, model->commits().first()));
    EXPECT_EQ(model->pendingAction()->identity(), QStringLiteral("reword-") + second);
    HistoryActionInput input;
    input.message = QStringLiteral("second");
    waitForTask(model->performAction(input));

    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(changes, 1);
    // The history reloaded after the rewrite, and onRepositoryChanged ran once.
    EXPECT_EQ(model->commits().first().summary, QStringLiteral("second"));
    ASSERT_EQ(undo.undoStack().size(), 1);
    // The undo entry names the commit by its first 7 characters.
    EXPECT_EQ(undo.undoStack().first().description, QStringLiteral("Reword ") + second.left(7));
    waitForTask(undo.undo());
    // Undoing moves HEAD back to the original commit.
    EXPECT_EQ(repo.head(), second);
}

TEST_F(HistoryFixture, RevealingACommitOutsideTheHistorySaysWhose)
{
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    repo.createBranch(QStringLiteral("side"));
    const QString elsewhere = repo.commitFileOn(QStringLiteral("side"), QStringLiteral("s.txt"), "s\n",
                                                QStringLiteral("side"));
    open();
    waitForTask(model->load());
    // The commit lives only on side, so revealing it in main's history fails and the message names
    // the branch.
    EXPECT_FALSE(waitForTask(model->reveal(elsewhere)));
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("Commit ") + elsewhere.left(7) + QStringLiteral(" isn't in main's history."));

    waitForTask(model->setFilterBranch(QStringLiteral("side")));
    // Once side is the filter, a 10-character prefix resolves to the full id and selects it.
    EXPECT_TRUE(waitForTask(model->reveal(elsewhere.left(10))));
    ASSERT_TRUE(model->selectedCommit());
    EXPECT_EQ(model->selectedCommit()->id, elsewhere);
}

// ---------------------------------------------------------------------------

struct ExportNameCase {
    const char* name;
    QString summary;
    QString expected;
};

// Makes gtest print the case's name instead of the bytes of the struct.
void PrintTo(const ExportNameCase& exportCase, std::ostream* out)
{
    *out << exportCase.name;
}

class PatchFileName : public ::testing::TestWithParam<ExportNameCase> {};

TEST_P(PatchFileName, HashSubjectAndExtension)
{
    CommitInfo commit;
    // 16 characters, of which the file name keeps the first 7.
    commit.id = QStringLiteral("0123456789abcdef");
    commit.summary = GetParam().summary;
    EXPECT_EQ(ExportName::patchFileName({commit}), GetParam().expected);
}

// Spaces, brackets and colons between words become one dash, dashes typed by the user stay: "add
// -- a/b" gives "add----a-b"; edges and "!" are trimmed, and 60 characters are cut to 50.
INSTANTIATE_TEST_SUITE_P(
    Subjects, PatchFileName,
    ::testing::Values(
        ExportNameCase{"plain", QStringLiteral("Fix the parser"), QStringLiteral("0123456-Fix-the-parser.patch")},
        ExportNameCase{"runsOfOthersBecomeOneDash", QStringLiteral("  feat(ui): add -- a/b!  "),
                       QStringLiteral("0123456-feat-ui-add----a-b.patch")},
        ExportNameCase{"keptCharacters", QStringLiteral("v1.2_rc-3 ready"), QStringLiteral("0123456-v1.2_rc-3-ready.patch")},
        ExportNameCase{"cutAtFifty", QString(60, QLatin1Char('x')),
                       QStringLiteral("0123456-") + QString(50, QLatin1Char('x')) + QStringLiteral(".patch")},
        ExportNameCase{"lettersOfAnyScript", QStringLiteral("été über"), QStringLiteral("0123456-été-über.patch")}));

TEST(ExportName, SeveralCommits)
{
    // With more than one commit the name is only the count; the empty ids are never read.
    EXPECT_EQ(ExportName::patchFileName({CommitInfo(), CommitInfo(), CommitInfo()}), QStringLiteral("3-commits.patch"));
}

// ---------------------------------------------------------------------------

// Serves a fixed listing; commit diffs wait at a gate and are counted.
class FakeHistorySource : public HistorySource {
public:
    QList<CommitInfo> listing;
    QHash<QString, int> diffReads;
    Gate diffGate;
    bool slow = false;
    int speedUps = 0;
    bool failExports = false;

    // The revision is ignored; the listing is copied at the call and sent in one batch.
    std::shared_ptr<CommitStream> logStream(std::optional<QString>) override
    {
        const QList<CommitInfo> commits = listing;
        return CommitStream::start([commits](CommitStream::CommitSink sink, CancellationToken) -> QCoro::Task<void> {
            sink(commits);
            co_return;
        });
    }
    QCoro::Task<CommitInfo> commitDetail(QString sha) override
    {
        CommitInfo commit;
        commit.id = sha;
        // Only "b" is signed, which is what selectedSignature must show for it.
        commit.isSigned = sha == QLatin1String("b");
        co_return commit;
    }
    QCoro::Task<QList<FileDiff>> commitDiffs(QString sha) override
    {
        // Counted before waiting, so a read still held at the gate is counted too.
        ++diffReads[sha];
        co_await diffGate.wait();
        FileDiff diff;
        diff.path = sha + QStringLiteral("/file.txt");
        co_return QList<FileDiff>{diff};
    }
    QCoro::Task<QStringList> treeFiles(QString) override { co_return QStringList{}; }
    QCoro::Task<QStringList> commitIDs(QString, QString) override { co_return QStringList{}; }
    QCoro::Task<void> exportPatches(QStringList, QString file) override
    {
        // Thrown so the model's export path meets a FileSystemError.
        if (failExports)
            throw FileSystemError(QStringLiteral("write"), file, QStringLiteral("Permission denied"));
        co_return;
    }
    QCoro::Task<void> exportFiles(QString, QString) override { co_return; }
    QCoro::Task<void> perform(HistoryAction, HistoryActionInput) override { co_return; }
    QCoro::Task<bool> historyLoadsSlowly() override { co_return slow; }
    QCoro::Task<void> speedUpHistory() override
    {
        ++speedUps;
        co_return;
    }
};

// Each commit's only parent is the next id and the last has none: a, b, c give a → b → c.
QList<CommitInfo> chain(const QStringList& ids)
{
    QList<CommitInfo> commits;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        CommitInfo commit;
        commit.id = ids[i];
        if (i + 1 < ids.size())
            commit.parentIDs = {ids[i + 1]};
        commits.append(commit);
    }
    return commits;
}

TEST(HistoryDetails, CachedPrefetchedAndStaleResultsDropped)
{
    const auto source = std::make_shared<FakeHistorySource>();
    source->listing = chain({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    HistoryViewModel model(source, nullptr);
    waitForTask(model.load());
    EXPECT_FALSE(model.hasMore());

    // "a" is still being read when "b" is selected: a's result must not show.
    auto selectingA = model.select(QStringLiteral("a"));
    // a's diff is held at the gate, so the model is still loading when b is chosen.
    EXPECT_TRUE(model.isLoadingDiff());
    auto selectingB = model.select(QStringLiteral("b"));
    source->diffGate.open();
    waitForTask(std::move(selectingA));
    waitForTask(std::move(selectingB));
    ASSERT_EQ(model.commitDiffs().size(), 1);
    EXPECT_EQ(model.commitDiffs().first().path, QStringLiteral("b/file.txt"));
    // b is the one signed commit in the fake source.
    EXPECT_EQ(model.selectedSignature(), SignatureStatus::verified);
    EXPECT_FALSE(model.isLoadingDiff());
    // Lets the read-ahead of the commit below the selection start.
    QCoreApplication::processEvents();

    // a and b were read once; c, below b, was read ahead.
    EXPECT_TRUE(model.detailCache().contains(QStringLiteral("c")));
    waitForTask(model.select(QStringLiteral("a")));
    waitForTask(model.select(QStringLiteral("c")));
    // Choosing a again came from the cache, and c was read once, by the read-ahead.
    EXPECT_EQ(source->diffReads.value(QStringLiteral("a")), 1);
    EXPECT_EQ(source->diffReads.value(QStringLiteral("b")), 1);
    EXPECT_EQ(source->diffReads.value(QStringLiteral("c")), 1);
    EXPECT_EQ(model.commitDiffs().first().path, QStringLiteral("c/file.txt"));
}

TEST(HistoryOffers, ExportFailureAndTheSpeedUpOfferedOnce)
{
    const auto source = std::make_shared<FakeHistorySource>();
    source->listing = chain({QStringLiteral("a")});
    source->slow = true;
    source->failExports = true;
    HistoryViewModel model(source, nullptr);
    waitForTask(model.load());
    // Lets the check whether the history loads slowly finish so the offer appears.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.speedUpOffer(), QStringLiteral("This repository's history loads slowly. Speed it up?"));

    // The fake throws whatever the path is, so the message comes from its FileSystemError.
    waitForTask(model.exportPatch(model.commits(), QStringLiteral("/nowhere/a.patch")));
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Couldn't save the patch: ")));

    // Accepting runs speedUpHistory once and takes the offer away.
    waitForTask(model.acceptSpeedUp());
    EXPECT_EQ(source->speedUps, 1);
    EXPECT_EQ(model.speedUpOffer(), std::nullopt);
    waitForTask(model.reload());
    QCoreApplication::processEvents();
    // The source still reports slow, yet a reload does not offer again.
    EXPECT_EQ(model.speedUpOffer(), std::nullopt);
}

}  // namespace
