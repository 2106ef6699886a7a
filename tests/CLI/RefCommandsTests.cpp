// branch, checkout, tag, remote and config through pallix-cli against the
// same change made by git on a twin repository.
#include "CLI/WriteCommandComparison.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace pallix;
using namespace pallix::test;

namespace {

// main with two commits, a merged branch "old", an unmerged "dev" changing
// a.txt, a tag v0, and a remote whose "feature" branch has no local twin.
void refs(TempRepo& repo)
{
    // Two commits on main, so HEAD~1 names the first one for the start-point and tag cases.
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("one"));
    repo.commitFile(QStringLiteral("b.txt"), "2\n", QStringLiteral("two"));
    // "old" points at main's tip, so it counts as merged and "branch -d old" succeeds without
    // forcing.
    repo.createBranch(QStringLiteral("old"));
    // "dev" starts at the same commit but gets its own commit below, which is why deleting it
    // needs --force on the CLI side and -D on git's.
    repo.createBranch(QStringLiteral("dev"));
    repo.checkout(QStringLiteral("dev"));
    repo.commitFile(QStringLiteral("a.txt"), "dev\n", QStringLiteral("dev"));
    repo.checkout(QStringLiteral("main"));
    // v0 marks main's second commit, because main is checked out again before tagging.
    repo.tag(QStringLiteral("v0"));
    repo.addRemote();
    // "feature" starts at the first commit, so the checkout cases land on a different tree than
    // main.
    repo.createBranch(QStringLiteral("feature"), QStringLiteral("HEAD~1"));
    repo.git(words("push --quiet origin feature dev"));
    // Removing the local branch after the push leaves only the remote-tracking ref, so "checkout
    // feature" must resolve through the remote.
    repo.git(words("branch -D feature"));
}

// Each entry gives a case name, the setup run on both twins, the pallix-cli arguments, and the git
// commands whose result the CLI's change must match. Checking out origin/feature or plain feature
// must match git's "checkout feature", which makes a local branch rather than detaching. A tag
// message turns "tag create" into "tag -a". That entry is spelled out word by word because words
// would split "Release one" at the space. After "--", a key such as "-odd.key" is stored as a key
// and not read as an option.
const SameAsGit sameAsGit[] = {
    {"branch create", &refs, words("branch create topic"), {words("branch topic")}},
    {"branch create at a start point and check out", &refs, words("branch create topic --from HEAD~1 --checkout"),
     {words("checkout -b topic HEAD~1")}},
    {"branch create tracking", &refs, words("branch create topic --from origin/dev --track"),
     {words("branch --track topic origin/dev")}},
    {"checkout a local branch", &refs, words("checkout dev"), {words("checkout dev")}},
    {"checkout a remote branch", &refs, words("checkout origin/feature"), {words("checkout feature")}},
    {"checkout a tag", &refs, words("checkout v0"), {words("checkout v0")}},
    {"checkout a remote branch by its own name", &refs, words("checkout feature"), {words("checkout feature")}},
    {"branch delete", &refs, words("branch delete old"), {words("branch -d old")}},
    {"branch delete unmerged", &refs, words("branch delete dev --force"), {words("branch -D dev")}},
    {"branch rename", &refs, words("branch rename old older"), {words("branch -m old older")}},
    {"branch rename the current one", &refs, words("branch rename main trunk"), {words("branch -m main trunk")}},
    {"branch upstream", &refs, words("branch upstream dev origin/dev"), {words("branch --set-upstream-to=origin/dev dev")}},
    {"branch upstream unset", &refs, words("branch upstream main --unset"), {words("branch --unset-upstream main")}},
    {"tag create lightweight", &refs, words("tag create v1"), {words("tag v1")}},
    {"a tag message makes it annotated", &refs, {QStringLiteral("tag"), QStringLiteral("create"), QStringLiteral("v1"),
                                                QStringLiteral("--at"), QStringLiteral("HEAD~1"), QStringLiteral("-m"),
                                                QStringLiteral("Release one")},
     {{QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v1"), QStringLiteral("-m"), QStringLiteral("Release one"),
       QStringLiteral("HEAD~1")}}},
    {"tag delete", &refs, words("tag delete v0"), {words("tag -d v0")}},
    {"remote add", &refs, words("remote add up https://example.com/up.git"),
     {words("remote add up https://example.com/up.git")}},
    {"remote set-url", &refs, words("remote set-url origin https://example.com/o.git"),
     {words("remote set-url origin https://example.com/o.git")}},
    {"remote remove", &refs, words("remote remove origin"), {words("remote remove origin")}},
    {"config set", &refs, {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("branch.dev.pallixkit-parent"), QStringLiteral("main")},
     {words("config branch.dev.pallixkit-parent main")}},
    {"config unset", &refs, words("config unset branch.main.merge"), {words("config --unset branch.main.merge")}},
    {"config set a key starting with a dash", &refs, words("config set -- -odd.key -v"),
     {words("config -- -odd.key -v")}},
};

// Each entry expects the CLI to refuse the command with exactly this message. Main is checked out,
// so deleting it is refused even with --force. For the config keys, the refusal names the dashed
// word as a key without a section, which shows it was read as a key and not as a git config
// option.
const Refused refusals[] = {
    {"deleting the current branch", &refs, words("branch delete main --force"),
     QStringLiteral("Cannot delete the currently checked-out branch.")},
    {"an invalid branch name", &refs, words("branch create a..b"), QStringLiteral("'a..b' is not a valid branch name")},
    {"checking out over local changes",
     [](TempRepo& repo) {
         // dev also changes a.txt, so switching to dev would overwrite this uncommitted edit.
         refs(repo);
         repo.writeFile(QStringLiteral("a.txt"), "local\n");
     },
     words("checkout dev"),
     QStringLiteral("Your uncommitted changes would be overwritten: a.txt. Commit or stash them first.")},
    {"checking out a file's name",
     [](TempRepo& repo) {
         // a.txt is a tracked, modified file, yet the CLI only resolves commits, branches and
         // tags, so the name is reported as not found.
         refs(repo);
         repo.writeFile(QStringLiteral("a.txt"), "local\n");
     },
     words("checkout a.txt"), QStringLiteral("No commit, branch or tag named 'a.txt' was found.")},
    {"a key that is an option of git config", &refs, words("config set -- --unset branch.main.merge"),
     QStringLiteral("Key does not contain a section: --unset")},
    {"a key that would remove a section", &refs, words("config set -- --remove-section remote.origin"),
     QStringLiteral("Key does not contain a section: --remove-section")},
};

}  // namespace

// Test names come from each parameter's printed form.
INSTANTIATE_TEST_SUITE_P(RefCommands, SameAsGitTest, testing::ValuesIn(sameAsGit), testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(RefCommands, RefusedTest, testing::ValuesIn(refusals), testing::PrintToStringParamName());

TEST(RefCommands, ReadingSettings)
{
    TempRepo repo;
    refs(repo);
    // The keys are written with git itself, so reading is checked apart from the CLI's own
    // writing.
    repo.git(words("config branch.dev.pallixkit-parent main"));
    // The branch name "v1.0" holds a dot, so the branch has to be taken from between the first and
    // last dots of the key: "branch.v1.0.pallixkit-parent" gives "v1.0".
    repo.git(words("config branch.v1.0.pallixkit-parent dev"));
    EXPECT_EQ(cliIn(repo, words("config get branch.dev.pallixkit-parent")).outText(), QStringLiteral("main\n"));
    // "old" has no such key, so this reads a missing setting.
    const CliRun unset = cliIn(repo, words("config get branch.old.pallixkit-parent"));
    EXPECT_EQ(unset.status, 1);
    // A missing key gives exit status 1 with nothing printed on either stream.
    EXPECT_TRUE(unset.out.isEmpty() && unset.err.isEmpty());
    // Unsetting a key that was never set still exits with 0.
    EXPECT_EQ(cliIn(repo, words("config unset branch.old.pallixkit-parent")).status, 0);

    // The values come back keyed by branch name. Only dev and v1.0 have the setting, and the exact
    // object comparison rules out any extra entry.
    const CliRun parents = cliIn(repo, words("--json config branches pallixkit-parent"));
    EXPECT_EQ(QJsonDocument::fromJson(parents.out).object(),
              (QJsonObject{{QStringLiteral("dev"), QStringLiteral("main")}, {QStringLiteral("v1.0"), QStringLiteral("dev")}}));
}

TEST(RefCommands, TagPushReachesTheRemote)
{
    TempRepo repo;
    refs(repo);
    // The -m makes v1 an annotated tag.
    ASSERT_EQ(cliIn(repo, words("tag create v1 -m Release")).status, 0);
    const CliRun run = cliIn(repo, words("tag push v1"));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // ls-remote prints "<id>\t<ref>", so field 0 is the remote's id. For an annotated tag,
    // rev-parse gives the tag object's id, so equality shows the tag object itself reached origin.
    EXPECT_EQ(repo.git(words("ls-remote --tags origin v1")).split('\t').value(0), repo.git(words("rev-parse v1")).trimmed());
}
