// Branches, tags, remotes and configuration: exact vectors, probes and log
// lines on the recording runner; pre-checks; a few behaviours on real git.
#include "Git/GitRepositoryError.h"
#include "Git/GitShellError.h"
#include "support/OperationCases.h"
#include "support/TempRepo.h"

using namespace pallix;
using namespace pallix::test;

namespace {

// Drives the branch, tag, remote and config operations of GitRepository through runOperationCases.
// Each case gives the git argument vectors the recording runner expects, in order, with an
// optional exit code and output, and the log lines the operation must write. ReadingSettings
// scripts the runner by hand to show how config reads treat whitespace, missing keys and other
// exit codes. RefusedBeforeGitRuns checks that option-like names, and deleting the current branch,
// fail with a typed error before any git call. The last test uses a real repository with a remote
// for git's own name checks and for the published current branch. sha is a 40-character hex id
// that successful probes print.
const QString sha(40, QLatin1Char('b'));

}  // namespace

// Only creating with checkout, checking out, and renaming the current branch end with branchRead.
// The other operations leave the published current branch untouched.
TEST(GitRepositoryBranches, BranchVectors)
{
    // Creating and renaming run check-ref-format --branch on the new name first. Deleting first
    // probes refs/heads/<name> and, when the probe succeeds, passes -d, or -D when forced. Setting
    // and clearing an upstream run with no probe.
    const QString feature = QStringLiteral("feature");
    // For origin/feature the local branch is named feature, as the probe of refs/heads/feature and
    // the -b argument show.
    const QString remoteFeature = QStringLiteral("origin/feature");
    // Checkout resolves its target with probes in this order: refs/heads/<name>, then
    // refs/remotes/<name>, then <name>^{commit}, where exit 1 means absent. A remote branch with
    // no local branch of its short name becomes checkout -b with --track. If that local branch
    // exists, it is checked out instead. A tag found by the commit probe is checked out as given.
    // A name that matches nothing gets a trailing -- so that git reads it as a ref, not a path.
    // Renaming main re-reads the current branch but renaming old does not, which means main is the
    // fixture's current branch.
    runOperationCases({
        {"create without checkout", [](GitRepository& r) { return r.branch().createBranch(QStringLiteral("feature"), {}, false, false); },
         {{words("check-ref-format --branch feature")}, {words("branch feature")}},
         {QStringLiteral("Creating branch feature in r")}},
        {"create at a commit", [&](GitRepository& r) { return r.branch().createBranch(feature, sha, false, false); },
         {{words("check-ref-format --branch feature")}, {QStringList{QStringLiteral("branch"), feature, sha}}},
         {QStringLiteral("Creating branch feature in r")}},
        {"create, check out and track",
         [&](GitRepository& r) { return r.branch().createBranch(feature, remoteFeature, true, true); },
         {{words("check-ref-format --branch feature")}, {words("checkout -b feature --track origin/feature")}, branchRead},
         {QStringLiteral("Creating branch feature in r")}},
        {"check out a local branch", [](GitRepository& r) { return r.branch().checkout(QStringLiteral("dev")); },
         {{words("rev-parse --verify --quiet refs/heads/dev"), 0, sha}, {words("checkout dev")}, branchRead},
         {QStringLiteral("Checking out dev in r")}},
        {"a remote branch becomes a new tracking branch",
         [&](GitRepository& r) { return r.branch().checkout(remoteFeature); },
         {{words("rev-parse --verify --quiet refs/heads/origin/feature"), 1},
          {words("rev-parse --verify --quiet refs/remotes/origin/feature"), 0, sha},
          {words("rev-parse --verify --quiet refs/heads/feature"), 1},
          {words("check-ref-format --branch feature")},
          {words("checkout -b feature --track origin/feature")},
          branchRead},
         {QStringLiteral("Creating branch feature in r")}},
        {"a remote branch with a local one checks out the local one",
         [&](GitRepository& r) { return r.branch().checkout(remoteFeature); },
         {{words("rev-parse --verify --quiet refs/heads/origin/feature"), 1},
          {words("rev-parse --verify --quiet refs/remotes/origin/feature"), 0, sha},
          {words("rev-parse --verify --quiet refs/heads/feature"), 0, sha},
          {words("checkout feature")},
          branchRead},
         {QStringLiteral("Checking out feature in r")}},
        {"a tag is checked out as it is", [](GitRepository& r) { return r.branch().checkout(QStringLiteral("v1.0")); },
         {{words("rev-parse --verify --quiet refs/heads/v1.0"), 1},
          {words("rev-parse --verify --quiet refs/remotes/v1.0"), 1},
          {words("rev-parse --verify --quiet v1.0^{commit}"), 0, sha},
          {words("checkout v1.0")},
          branchRead},
         {QStringLiteral("Checking out v1.0 in r")}},
        {"a name that is no commit is never taken for a file",
         [](GitRepository& r) { return r.branch().checkout(QStringLiteral("a.txt")); },
         {{words("rev-parse --verify --quiet refs/heads/a.txt"), 1},
          {words("rev-parse --verify --quiet refs/remotes/a.txt"), 1},
          {words("rev-parse --verify --quiet a.txt^{commit}"), 1},
          {words("checkout a.txt --")},
          branchRead},
         {QStringLiteral("Checking out a.txt in r")}},
        {"delete", [](GitRepository& r) { return r.branch().deleteBranch(QStringLiteral("old"), false); },
         {{words("rev-parse --verify --quiet refs/heads/old")}, {words("branch -d old")}}, {QStringLiteral("Deleting branch old in r")}},
        {"delete forced", [](GitRepository& r) { return r.branch().deleteBranch(QStringLiteral("old"), true); },
         {{words("rev-parse --verify --quiet refs/heads/old")}, {words("branch -D old")}}, {QStringLiteral("Deleting branch old in r")}},
        {"rename another branch", [](GitRepository& r) { return r.branch().renameBranch(QStringLiteral("old"), QStringLiteral("new")); },
         {{words("check-ref-format --branch new")}, {words("branch -m old new")}},
         {QStringLiteral("Renaming branch old to new in r")}},
        {"rename the current branch re-reads it",
         [](GitRepository& r) { return r.branch().renameBranch(QStringLiteral("main"), QStringLiteral("trunk")); },
         {{words("check-ref-format --branch trunk")}, {words("branch -m main trunk")}, branchRead},
         {QStringLiteral("Renaming branch main to trunk in r")}},
        {"set upstream", [](GitRepository& r) { return r.branch().setUpstream(QStringLiteral("main"), QStringLiteral("origin/main")); },
         {{words("branch --set-upstream-to=origin/main main")}},
         {QStringLiteral("Setting upstream of main to origin/main in r")}},
        {"clear upstream", [](GitRepository& r) { return r.branch().unsetUpstream(QStringLiteral("main")); },
         {{words("branch --unset-upstream main")}}, {QStringLiteral("Clearing upstream of main in r")}},
    });
}

TEST(GitRepositoryBranches, TagRemoteAndConfigVectors)
{
    const QString tag = QStringLiteral("tag"), v1 = QStringLiteral("v1"), m = QStringLiteral("-m");
    const QString head = QStringLiteral("HEAD");
    const QString release = QStringLiteral("Release 1");
    // Every createTag case below must write this same log line.
    const QStringList created{QStringLiteral("Creating tag v1 in r")};
    // With no message and no signing, the tag is lightweight: tag name target. A message adds -a
    // and -m <message>, with the target last. Signing uses -s in place of -a and always passes -m,
    // with an empty string when there is no message. Config writes always use --local. A key
    // beginning with - goes after --, placed after --unset when unsetting, so that git cannot read
    // it as an option. A value like "-A B" needs no --, since it follows the key. Unsetting a key
    // that is not set exits 5 and still counts as success.
    runOperationCases({
        {"lightweight tag", [&](GitRepository& r) { return r.tag().createTag(v1, head, {}, false); },
         {{{tag, v1, head}}}, created},
        {"a message makes it annotated", [&](GitRepository& r) { return r.tag().createTag(v1, sha, release, false); },
         {{{tag, QStringLiteral("-a"), v1, m, release, sha}}}, created},
        {"signed with a message", [&](GitRepository& r) { return r.tag().createTag(v1, head, release, true); },
         {{{tag, QStringLiteral("-s"), v1, m, release, head}}}, created},
        {"signing implies annotation", [&](GitRepository& r) { return r.tag().createTag(v1, head, {}, true); },
         {{{tag, QStringLiteral("-s"), v1, m, QString(), head}}}, created},
        {"delete tag", [&](GitRepository& r) { return r.tag().deleteTag(v1); }, {{words("tag -d v1")}},
         {QStringLiteral("Deleting tag v1 in r")}},
        {"add remote", [](GitRepository& r) { return r.remote().addRemote(QStringLiteral("up"), QStringLiteral("https://h/r.git")); },
         {{words("remote add up https://h/r.git")}}, {QStringLiteral("Adding remote up in r")}},
        {"change remote URL",
         [](GitRepository& r) { return r.remote().setRemoteURL(QStringLiteral("up"), QStringLiteral("git@h:r.git")); },
         {{words("remote set-url up git@h:r.git")}}, {QStringLiteral("Changing the URL of remote up in r")}},
        {"remove remote", [](GitRepository& r) { return r.remote().removeRemote(QStringLiteral("up")); },
         {{words("remote remove up")}}, {QStringLiteral("Removing remote up in r")}},
        {"set a value", [](GitRepository& r) { return r.config().setConfigValue(QStringLiteral("user.name"), QStringLiteral("-A B")); },
         {{{QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("user.name"), QStringLiteral("-A B")}}},
         {QStringLiteral("Setting user.name in r")}},
        {"unset a value", [](GitRepository& r) { return r.config().unsetConfigValue(QStringLiteral("x.y")); },
         {{words("config --local --unset x.y")}}, {QStringLiteral("Unsetting x.y in r")}},
        {"a key that looks like an option comes after --",
         [](GitRepository& r) { return r.config().setConfigValue(QStringLiteral("--unset"), QStringLiteral("user.name")); },
         {{words("config --local -- --unset user.name")}}, {QStringLiteral("Setting --unset in r")}},
        {"unsetting such a key",
         [](GitRepository& r) { return r.config().unsetConfigValue(QStringLiteral("--remove-section")); },
         {{words("config --local --unset -- --remove-section")}}, {QStringLiteral("Unsetting --remove-section in r")}},
        {"unsetting a key that is not set is no failure", [](GitRepository& r) { return r.config().unsetConfigValue(QStringLiteral("x.y")); },
         {{words("config --local --unset x.y"), 5}}, {QStringLiteral("Unsetting x.y in r")}},
    });
}

TEST(GitRepositoryBranches, ReadingSettings)
{
    RepositoryOnRecorder fixture;
    GitRepository& repository = *fixture.repository;
    // Only the trailing newline is dropped. The leading spaces and the space before the newline
    // stay, so "  two words \n" reads back as "  two words ".
    fixture.runner->expect(words("config --local --get a.b"), QStringLiteral("  two words \n"));
    EXPECT_EQ(waitForTask(repository.config().configValue(QStringLiteral("a.b"))), QStringLiteral("  two words "));
    // Exit 1, meaning the key is absent, gives nullopt rather than an error.
    fixture.runner->expect(words("config --local --get a.b"), {}, 1);
    EXPECT_EQ(waitForTask(repository.config().configValue(QStringLiteral("a.b"))), std::nullopt);
    // Here too a key starting with - is placed after --, and the value's newline is dropped.
    fixture.runner->expect(words("config --local --get -- -a.b"), QStringLiteral("v\n"));
    EXPECT_EQ(waitForTask(repository.config().configValue(QStringLiteral("-a.b"))), QStringLiteral("v"));

    // One call lists every branch.<name>.pallixkit-parent key in the local config.
    const QStringList everyBranch = words("config --local --get-regexp ^branch\\..*\\.pallixkit-parent$");
    // A branch name is what lies between "branch." and ".pallixkit-parent", so dots inside it
    // survive: release.1.0 maps to feature. The value is the text after the space.
    fixture.runner->expect(everyBranch, QStringLiteral("branch.feature.pallixkit-parent main\n"
                                                       "branch.release.1.0.pallixkit-parent feature\n"));
    const QHash<QString, QString> parents = waitForTask(repository.config().branchConfigValues(QStringLiteral("pallixkit-parent")));
    EXPECT_EQ(parents, (QHash<QString, QString>{{QStringLiteral("feature"), QStringLiteral("main")},
                                                {QStringLiteral("release.1.0"), QStringLiteral("feature")}}));
    // Exit 1, meaning no key matched, gives an empty hash.
    fixture.runner->expect(everyBranch, {}, 1);
    EXPECT_TRUE(waitForTask(repository.config().branchConfigValues(QStringLiteral("pallixkit-parent"))).isEmpty());

    // Any other failure is one.
    fixture.runner->expect(everyBranch, {}, 3, QStringLiteral("error: invalid config file .git/config\n"));
    EXPECT_THROW(waitForTask(repository.config().branchConfigValues(QStringLiteral("pallixkit-parent"))), GitShellError);
    fixture.runner->expect(words("config --local --unset x.y"), {}, 3, QStringLiteral("error: invalid config file\n"));
    EXPECT_THROW(waitForTask(repository.config().unsetConfigValue(QStringLiteral("x.y"))), GitShellError);
    fixture.runner->verify();
}

// Each of these fails before git runs.
TEST(GitRepositoryBranches, RefusedBeforeGitRuns)
{
    using Kind = GitRepositoryError::Kind;
    // One operation together with the error kind and exact text it must fail with.
    struct Refusal {
        const char* name;
        std::function<QCoro::Task<void>(GitRepository&)> operation;
        Kind kind;
        QString text;
    };
    const QString dash = QStringLiteral("--orphan");
    // Each name starts with -- and would be parsed by git as an option. The error kind follows the
    // argument's role: checkout, delete and upstream give branchNotFound, start point and tag
    // target give commitNotFound, and tag name gives tagNotFound. Deleting main fails even when
    // forced, because main is the fixture's current branch.
    const Refusal cases[] = {
        {"deleting the current branch", [](GitRepository& r) { return r.branch().deleteBranch(QStringLiteral("main"), true); },
         Kind::cannotDeleteCurrentBranch, QStringLiteral("Cannot delete the currently checked-out branch.")},
        {"option as checkout target", [&](GitRepository& r) { return r.branch().checkout(dash); }, Kind::branchNotFound,
         QStringLiteral("Branch '--orphan' not found.")},
        {"option as start point", [&](GitRepository& r) { return r.branch().createBranch(QStringLiteral("x"), dash, true, false); },
         Kind::commitNotFound, QStringLiteral("Commit '--orphan' not found.")},
        {"option as tag name", [&](GitRepository& r) { return r.tag().createTag(dash, QStringLiteral("HEAD"), {}, false); },
         Kind::tagNotFound, QStringLiteral("Tag '--orphan' not found.")},
        {"option as tag target", [&](GitRepository& r) { return r.tag().createTag(QStringLiteral("v1"), dash, {}, false); },
         Kind::commitNotFound, QStringLiteral("Commit '--orphan' not found.")},
        {"option as branch to delete", [&](GitRepository& r) { return r.branch().deleteBranch(dash, false); }, Kind::branchNotFound,
         QStringLiteral("Branch '--orphan' not found.")},
        {"option as upstream", [&](GitRepository& r) { return r.branch().setUpstream(QStringLiteral("main"), dash); },
         Kind::branchNotFound, QStringLiteral("Branch '--orphan' not found.")},
    };
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        // A fresh fixture for each case keeps one refusal's runner calls from counting toward the
        // next.
        RepositoryOnRecorder fixture;
        expectRepositoryError(*fixture.repository, refusal.operation, refusal.kind, refusal.text);
        fixture.runner->verify();
    }
}

// What the recorder cannot show: git's own verdict on names, and the
// published current branch following checkouts and renames.
TEST(GitRepositoryBranches, RealGitNamesAndCurrentBranch)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("base"));
    // feature is pushed to origin and then deleted locally. Only refs/remotes/origin/feature is
    // left, so checkout must turn it into a tracking branch.
    repo.addRemote();
    repo.createBranch(QStringLiteral("feature"));
    repo.git(words("push --quiet origin feature"));
    repo.git(words("branch -D feature"));
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));

    // Consecutive dots, a leading dash and a space are each rejected by git's check-ref-format.
    // The error is a GitShellError carrying git's wording, not a pre-check.
    for (const QString& bad : {QStringLiteral("a..b"), QStringLiteral("-x"), QStringLiteral("has space")}) {
        try {
            waitForTask(repository->branch().createBranch(bad, {}, false, false));
            ADD_FAILURE() << "created " << bad.toStdString();
        } catch (const GitShellError& error) {
            EXPECT_EQ(error.description(), QStringLiteral("'") + bad + QStringLiteral("' is not a valid branch name"));
        }
    }
    // After the three attempts only main exists, so none of them created a ref.
    EXPECT_EQ(repo.git(words("for-each-ref --format=%(refname) refs/heads")), "refs/heads/main\n");

    // Checking out origin/feature creates a local feature tracking it. currentBranch then
    // publishes the short name and the upstream's full ref.
    waitForTask(repository->branch().checkout(QStringLiteral("origin/feature")));
    ASSERT_TRUE(repository->currentBranch());
    EXPECT_EQ(repository->currentBranch()->name, QStringLiteral("feature"));
    EXPECT_EQ(repository->currentBranch()->upstream, QStringLiteral("refs/remotes/origin/feature"));

    // Renaming the current branch updates the published name. Deleting it afterwards, even when
    // forced, fails as deleting the current branch.
    waitForTask(repository->branch().renameBranch(QStringLiteral("feature"), QStringLiteral("topic")));
    EXPECT_EQ(repository->currentBranch()->name, QStringLiteral("topic"));
    EXPECT_THROW(waitForTask(repository->branch().deleteBranch(QStringLiteral("topic"), true)), GitRepositoryError);
}
