// worktree, submodule, lfs, format-patch and archive through pallix-cli,
// each checked against git doing the same in an identical twin repository.
#include "Process/ProcessRunner.h"
#include "support/CliProcess.h"
#include "support/CommandWords.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pallix;
using namespace pallix::test;

namespace {

// Non-fatal check: a failed run is recorded with the CLI's stderr attached, and the test carries
// on so later comparisons still report.
void expectSuccess(const CliRun& run)
{
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
}

// Decodes git's raw stdout as UTF-8 so the outputs of several commands can be joined into one
// string and compared as a whole, as state() does.
QString gitText(const TempRepo& repo, const QStringList& arguments)
{
    return QString::fromUtf8(repo.git(arguments));
}

// Reads a whole file; when it cannot be opened the result is the text "(missing)", so two absent
// files compare equal while an absent file against a real one fails with readable output.
QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Probes with a throwaway repository through gitUnchecked and looks only at the exit status, so a
// machine without git-lfs gives false. Each call builds a new TempRepo.
bool lfsAvailable()
{
    TempRepo probe;
    return probe.gitUnchecked(words("lfs version")).status == 0;
}

// Patches and archives must match git's byte for byte, and an archive argument shaped like an
// option must be rejected as an unknown commit.
TEST(ExportCommands, FormatPatchAndArchiveWriteWhatGitWrites)
{
    TempRepo repo;
    const QString first = repo.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("First"));
    const QString second = repo.commitFile(QStringLiteral("dir/b.txt"), "two\n", QStringLiteral("Second"));
    repo.tag(QStringLiteral("v1"));

    // Commits are given newest first. The expected text is git's single-commit patch for second
    // followed by the one for first, so the CLI must write patches in argument order.
    const CliRun patches = cliIn(repo, {QStringLiteral("format-patch"), second, first});
    expectSuccess(patches);
    EXPECT_EQ(patches.out, repo.git({QStringLiteral("format-patch"), QStringLiteral("-1"), QStringLiteral("--stdout"),
                                     second})
                               + repo.git({QStringLiteral("format-patch"), QStringLiteral("-1"),
                                           QStringLiteral("--stdout"), first}));

    QTemporaryDir out;
    // The format is chosen only by the output file's extension. git archive --output infers it
    // from the name the same way, so ours.zip is compared with theirs.zip and ours.tar with
    // theirs.tar.
    for (const char* extension : {"zip", "tar"}) {
        const QString ours = out.filePath(QStringLiteral("ours.") + QLatin1String(extension));
        const QString theirs = out.filePath(QStringLiteral("theirs.") + QLatin1String(extension));
        expectSuccess(cliIn(repo, {QStringLiteral("archive"), QStringLiteral("v1"), ours}));
        repo.git({QStringLiteral("archive"), QStringLiteral("--output=") + theirs, QStringLiteral("v1")});
        // The extension goes into the failure message to show which format differed.
        EXPECT_EQ(fileContents(ours), fileContents(theirs)) << extension;
    }

    // The "--" makes "--remote=elsewhere" a positional argument. The CLI must therefore take it as
    // a commit name and fail with status 1 and exactly this message, rather than pass it on to git
    // archive as an option.
    const CliRun hostile = cliIn(repo, {QStringLiteral("archive"), QStringLiteral("--"),
                                        QStringLiteral("--remote=elsewhere"), out.filePath(QStringLiteral("x.zip"))});
    EXPECT_EQ(hostile.status, 1);
    EXPECT_EQ(hostile.err, QStringLiteral("Commit '--remote=elsewhere' not found.\n"));
}

// A worktree with a modified tracked file must refuse a plain remove and keep its folder. Under
// --force it must then go away, leaving the same traces as git leaves in the twin.
TEST(WorktreeCommand, RemoveEndsWhereGitEnds)
{
    TempRepo ours;
    TempRepo theirs;
    QTemporaryDir folders;
    // Maps a repository to its worktree folder by address: ours gets ours-wt and any other
    // repository gets theirs-wt. Both folders sit inside one temporary folder that outlives the
    // worktrees.
    const auto worktreeOf = [&](const TempRepo& repo) {
        return folders.filePath(&repo == &ours ? QStringLiteral("ours-wt") : QStringLiteral("theirs-wt"));
    };
    // Both twins get identical setup from git itself: a base commit, a worktree on the new branch
    // feature, and a.txt in that worktree overwritten.
    for (TempRepo* repo : {&ours, &theirs}) {
        repo->commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
        repo->git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
                   QStringLiteral("feature"), worktreeOf(*repo)});
        // Rewriting a tracked file inside the worktree is what makes it dirty; without this a
        // plain remove would succeed and the refusal could not be checked.
        QFile dirty(QDir(worktreeOf(*repo)).filePath(QStringLiteral("a.txt")));
        dirty.open(QIODevice::WriteOnly);
        dirty.write("dirty\n");
    }

    const CliRun refused = cliIn(ours, {QStringLiteral("worktree"), QStringLiteral("remove"), worktreeOf(ours)});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("contains modified or untracked files"))) << refused.err.toStdString();
    EXPECT_TRUE(QDir(worktreeOf(ours)).exists());

    expectSuccess(cliIn(ours, {QStringLiteral("worktree"), QStringLiteral("remove"), worktreeOf(ours),
                               QStringLiteral("--force")}));
    // git's side needs an explicit prune. The loop below then expects the CLI's remove alone to
    // leave no .git/worktrees folder, as git does after pruning.
    theirs.git({QStringLiteral("worktree"), QStringLiteral("remove"), QStringLiteral("--force"), worktreeOf(theirs)});
    theirs.git(words("worktree prune"));
    for (TempRepo* repo : {&ours, &theirs}) {
        EXPECT_FALSE(QDir(worktreeOf(*repo)).exists());
        EXPECT_FALSE(QDir(repo->filePath(QStringLiteral(".git/worktrees"))).exists());
    }
    // Removing a worktree keeps its branch, so feature must still be listed in both twins.
    EXPECT_EQ(gitText(ours, words("branch --list")), gitText(theirs, words("branch --list")));
}

// Twin superprojects that use one library repository as a submodule source.
class SubmoduleCommands : public ::testing::Test {
protected:
    // library's single commit is kept in libraryHead for later checks. Each twin allows the file
    // protocol in its own global config and gets a base commit, so the twins start identical.
    void SetUp() override
    {
        libraryHead = library.commitFile(QStringLiteral("lib.txt"), "v1\n", QStringLiteral("lib v1"));
        for (TempRepo* repo : {&ours, &theirs}) {
            // Local paths as submodule URLs need the file protocol.
            repo->appendGlobalConfig("[protocol \"file\"]\n\tallow = always\n");
            repo->commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
        }
    }

    // Adds and commits the submodule with git in both twins, for tests whose subject comes after
    // add and must not depend on the CLI's add.
    void addToBoth()
    {
        for (TempRepo* repo : {&ours, &theirs}) {
            repo->git({QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("--quiet"),
                       QStringLiteral("--"), library.path(), QStringLiteral("lib")});
            repo->commit(QStringLiteral("add lib"));
        }
    }

    // What a submodule operation can change in the superproject.
    QString state(const TempRepo& repo) const
    {
        // Joins index entries with stages, porcelain status, submodule status with its prefix
        // characters, the .gitmodules text or "(missing)", and markers for whether lib and
        // .git/modules/lib exist. Equal strings mean both twins ended in the same place.
        return gitText(repo, words("ls-files -s")) + gitText(repo, words("status --porcelain=v1"))
               + gitText(repo, words("submodule status"))
               + QString::fromUtf8(fileContents(repo.filePath(QStringLiteral(".gitmodules"))))
               + (QDir(repo.filePath(QStringLiteral("lib"))).exists() ? "lib folder\n" : "")
               + (QDir(repo.filePath(QStringLiteral(".git/modules/lib"))).exists() ? "lib repository\n" : "");
    }

    // Source repository the twins add as their submodule; its path serves as the submodule URL.
    TempRepo library;
    TempRepo ours;
    TempRepo theirs;
    // Id of library's first commit, the one each add records.
    QString libraryHead;
};

// Walks one submodule through add, init, update to the remote tip, update back to the recorded
// commit, and remove, comparing the twins after each step.
TEST_F(SubmoduleCommands, AddInitUpdateAndRemoveEndWhereGitEnds)
{
    expectSuccess(cliIn(ours, {QStringLiteral("submodule"), QStringLiteral("add"), library.path(), QStringLiteral("lib")}));
    theirs.git({QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("--"),
                library.path(), QStringLiteral("lib")});
    EXPECT_EQ(state(ours), state(theirs));
    EXPECT_TRUE(state(ours).contains(libraryHead));

    // Each twin commits the add and then git deinitializes it, so the init below starts from a
    // submodule that is registered but not checked out.
    for (TempRepo* repo : {&ours, &theirs}) {
        repo->commit(QStringLiteral("add lib"));
        repo->git(words("submodule deinit --quiet -f lib"));
    }
    // The CLI's init is compared with git's update --init, so it must also check the submodule
    // out, not only register it.
    expectSuccess(cliIn(ours, words("submodule init lib")));
    theirs.git(words("submodule update --quiet --init --recursive -- lib"));
    EXPECT_EQ(state(ours), state(theirs));

    const QString libraryNext = library.commitFile(QStringLiteral("lib.txt"), "v2\n", QStringLiteral("lib v2"));
    expectSuccess(cliIn(ours, words("submodule update lib --remote")));
    theirs.git(words("submodule update --quiet --init --recursive --remote -- lib"));
    EXPECT_EQ(state(ours), state(theirs));
    // A "+" prefix in submodule status marks a checked-out commit that differs from the
    // superproject's index. lib sits at the new commit while the recorded gitlink stays at the
    // first.
    EXPECT_TRUE(state(ours).contains(QStringLiteral("+") + libraryNext)) << state(ours).toStdString();

    expectSuccess(cliIn(ours, words("submodule update lib")));
    theirs.git(words("submodule update --quiet --init -- lib"));
    EXPECT_EQ(state(ours), state(theirs));
    // A plain update returns lib to the recorded commit, which submodule status prefixes with a
    // space.
    EXPECT_TRUE(state(ours).contains(QStringLiteral(" ") + libraryHead));

    // git needs three steps for what the CLI's remove does in one: deinit, rm, and deleting the
    // module repository under .git/modules by hand.
    expectSuccess(cliIn(ours, words("submodule remove lib")));
    theirs.git(words("submodule deinit --quiet -f -- lib"));
    theirs.git(words("rm --quiet -f -- lib"));
    QDir(theirs.filePath(QStringLiteral(".git/modules/lib"))).removeRecursively();
    EXPECT_EQ(state(ours), state(theirs));
    EXPECT_FALSE(state(ours).contains(QStringLiteral("lib repository")));
}

// A submodule fetch must update lib's remote-tracking refs without moving its checkout or changing
// anything that state() reads.
TEST_F(SubmoduleCommands, FetchBringsTheSubmodulesRemoteCommits)
{
    addToBoth();
    const QString libraryNext = library.commitFile(QStringLiteral("lib.txt"), "v2\n", QStringLiteral("lib v2"));
    expectSuccess(cliIn(ours, words("submodule fetch lib")));
    theirs.gitIn(theirs.filePath(QStringLiteral("lib")), words("fetch --quiet --all --prune"));
    for (TempRepo* repo : {&ours, &theirs}) {
        // In both twins, origin/main inside lib must now name the new library commit.
        const ProcessRunner::Output remoteTip =
            repo->gitIn(repo->filePath(QStringLiteral("lib")), words("rev-parse origin/main"));
        EXPECT_EQ(QString::fromUtf8(remoteTip.stdoutData).trimmed(), libraryNext);
    }
    EXPECT_EQ(state(ours), state(theirs));
}

// Only .gitattributes is read here: the .bin file is ordinary text, not a pointer, so the test
// needs no git-lfs.
TEST(LfsCommands, FilesAndStatusReadTheAttributes)
{
    TempRepo repo;
    repo.writeFile(QStringLiteral(".gitattributes"), "*.bin filter=lfs diff=lfs merge=lfs -text\n");
    repo.writeFile(QStringLiteral("a.txt"), "a\n");
    repo.writeFile(QStringLiteral("dir/x y.bin"), "not really a pointer\n");
    repo.commit(QStringLiteral("base"));

    const CliRun files = cliIn(repo, words("--json lfs files"));
    expectSuccess(files);
    // Only the path matched by *.bin is listed, with its folder and space kept as they are.
    EXPECT_EQ(QJsonDocument::fromJson(files.out).array(), QJsonArray{QStringLiteral("dir/x y.bin")});

    const CliRun status = cliIn(repo, words("--json lfs status"));
    expectSuccess(status);
    const QJsonObject object = QJsonDocument::fromJson(status.out).object();
    EXPECT_TRUE(object.value(QStringLiteral("usesLFS")).toBool());
    // isInstalled must follow whether git lfs runs on this machine, so the test passes with or
    // without it.
    EXPECT_EQ(object.value(QStringLiteral("isInstalled")).toBool(), lfsAvailable());
}

TEST(LfsCommands, TrackAndPullEndWhereGitEnds)
{
    if (!lfsAvailable())
        GTEST_SKIP() << "git-lfs is not installed (scripts/setup.sh installs it)";

    TempRepo source;
    source.git(words("lfs install --local"));
    const QString remote = source.addRemote(QStringLiteral("origin"), QString());
    TempRepo ours;
    TempRepo theirs;
    for (TempRepo* repo : {&ours, &theirs, &source})
        repo->appendGlobalConfig("[filter \"lfs\"]\n\tclean = git-lfs clean -- %f\n\tsmudge = git-lfs smudge -- %f\n"
                                 "\tprocess = git-lfs filter-process\n\trequired = true\n");

    // track: .gitattributes written and staged.
    for (TempRepo* repo : {&ours, &theirs})
        repo->commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
    // The CLI's track is compared with git's track followed by an add, so it must both write
    // .gitattributes and stage it.
    expectSuccess(cliIn(ours, words("lfs track *.psd")));
    theirs.git(words("lfs track *.psd"));
    theirs.git(words("add -- .gitattributes"));
    for (const QStringList& read : {words("ls-files -s"), words("status --porcelain=v1")})
        EXPECT_EQ(gitText(ours, read), gitText(theirs, read));

    // pull: clones made without LFS content get the real files.
    source.git(words("lfs track *.bin"));
    source.commitFile(QStringLiteral("big.bin"), QByteArray(3000, 'x'), QStringLiteral("big file"));
    source.git(words("push -q origin main"));
    QTemporaryDir clones;
    // GIT_LFS_SKIP_SMUDGE=1 makes git-lfs leave pointer files in the checkout, so the clones start
    // without the real content.
    const Environment skipSmudge{{QStringLiteral("GIT_LFS_SKIP_SMUDGE"), QStringLiteral("1")}};
    for (const char* name : {"ours", "theirs"}) {
        const ProcessRunner::Output cloned = source.gitIn(clones.path(),
                                                   {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("-b"),
                                                    QStringLiteral("main"), remote, QLatin1String(name)},
                                                   skipSmudge);
        ASSERT_EQ(cloned.status, 0) << cloned.stderrData.toStdString();
    }
    const QString ourClone = clones.filePath(QStringLiteral("ours"));
    const QString theirClone = clones.filePath(QStringLiteral("theirs"));
    // Guard: if the clone already held the content, the pull below would prove nothing.
    ASSERT_NE(fileContents(QDir(ourClone).filePath(QStringLiteral("big.bin"))), QByteArray(3000, 'x'));
    // The clone is not a TempRepo, so the CLI is pointed at it with -C and given source's
    // environment and config.
    const CliRun pulled =
        test::runCli({QStringLiteral("-C"), ourClone, QStringLiteral("lfs"), QStringLiteral("pull")},
                     source.isolatedEnvironment());
    expectSuccess(pulled);
    source.gitIn(theirClone, words("lfs pull"));
    EXPECT_EQ(fileContents(QDir(ourClone).filePath(QStringLiteral("big.bin"))), QByteArray(3000, 'x'));
    // After pulling, both clones must show the same status.
    EXPECT_EQ(source.gitIn(ourClone, words("status --porcelain=v1")).stdoutData,
              source.gitIn(theirClone, words("status --porcelain=v1")).stdoutData);
}

}  // namespace
