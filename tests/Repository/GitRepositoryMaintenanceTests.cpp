// Worktree removal, submodules, LFS and export: exact vectors on the recording
// runner, plus the LFS attribute lookup against real git.
#include "Git/GitRepositoryError.h"
#include "Git/GitShellError.h"
#include "support/OperationCases.h"
#include "support/TempRepo.h"

using namespace pallix;
using namespace pallix::test;

namespace {

// Shared by the add cases and RevisionsThatLookLikeOptionsNeverReachGit; it always appears as the
// single argument right after "--", ahead of the submodule path.
const QString url = QStringLiteral("https://example.com/lib.git");
// Expected environment for commands that take paths as pathspecs. With GIT_LITERAL_PATHSPECS set
// to 1, git matches wildcard characters in a path literally, so the ls-files, deinit and rm
// expectations carry it.
const Environment literal{{QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1")}};

// What "ls-files --stage -z" prints for a submodule at `path`.
QString gitlink(const QString& path)
{
    // Mode 160000 marks a gitlink index entry, the 40 'e' characters stand in for its object id,
    // and 0 is the stage; -z ends each entry with NUL. Example: gitlink("lib") gives "160000 eee…e
    // 0\tlib\0".
    return QStringLiteral("160000 ") + QString(40, QLatin1Char('e')) + QStringLiteral(" 0\t") + path + QChar(0);
}

// Each case gives a name, the operation, the runner calls expected in order and the log lines
// expected. A fifth element, where present, holds files that exist before the call, and a sixth
// the files expected afterwards. The archive case lists the old target and the partial file
// before, and afterwards only the target, now holding the partial's contents.
TEST(GitRepositoryMaintenance, VectorsAndLogLines)
{
    // Worktree removal is always followed by "worktree prune", with --force only when the flag is
    // true. Init is always recursive, and "-lib" follows "--" so git reads it as a path. Update
    // called with only a path adds neither --recursive nor --remote; false adds --recursive, true
    // adds both. Fetch first checks through ls-files that the path is a gitlink, then fetches
    // inside it with -C. lfsTrack puts "--" only before a pattern starting with '-', then stages
    // .gitattributes.
    runOperationCases({
        {"remove a worktree by force",
         [](GitRepository& r) { return r.worktree().removeWorktree(QStringLiteral("/w/feature"), true); },
         {{words("worktree remove --force /w/feature")}, {words("worktree prune")}},
         {QStringLiteral("Removing worktree '/w/feature' in r"), QStringLiteral("Worktree removed in r")}},
        {"remove a clean worktree",
         [](GitRepository& r) { return r.worktree().removeWorktree(QStringLiteral("/w/feature"), false); },
         {{words("worktree remove /w/feature")}, {words("worktree prune")}},
         {QStringLiteral("Removing worktree '/w/feature' in r"), QStringLiteral("Worktree removed in r")}},
        {"init", [](GitRepository& r) { return r.submodule().initSubmodule(QStringLiteral("-lib")); },
         {{words("submodule update --init --recursive -- -lib")}}, {QStringLiteral("Initializing submodule '-lib'")}},
        {"update", [](GitRepository& r) { return r.submodule().updateSubmodule(QStringLiteral("lib")); },
         {{words("submodule update --init -- lib")}},
         {QStringLiteral("Updating submodule 'lib' in r"), QStringLiteral("Submodule update complete in r")}},
        {"update recursively", [](GitRepository& r) { return r.submodule().updateSubmodule(QStringLiteral("lib"), false); },
         {{words("submodule update --init --recursive -- lib")}}, {QStringLiteral("Updating submodule 'lib'")}},
        {"update to the remote", [](GitRepository& r) { return r.submodule().updateSubmodule(QStringLiteral("lib"), true); },
         {{words("submodule update --init --recursive --remote -- lib")}},
         {QStringLiteral("Updating submodule 'lib' (remote)")}},
        {"fetch", [](GitRepository& r) { return r.submodule().fetchSubmodule(QStringLiteral("lib")); },
         {{words("ls-files --stage -z -- lib"), 0, gitlink(QStringLiteral("lib")), {}, literal},
          {words("-C lib fetch --all --prune")}},
         {}, {{QStringLiteral("/r/lib/.git"), "gitdir: ../.git/modules/lib\n"}}},
        {"add on a branch", [](GitRepository& r) { return r.submodule().addSubmodule(url, QStringLiteral("lib"), QStringLiteral("dev")); },
         {{{QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("-b"), QStringLiteral("dev"),
           QStringLiteral("--"), url, QStringLiteral("lib")}}},
         {QStringLiteral("Adding submodule ") + url + QStringLiteral(" at 'lib'")}},
        {"add", [](GitRepository& r) { return r.submodule().addSubmodule(url, QStringLiteral("lib"), std::nullopt); },
         {{{QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("--"), url, QStringLiteral("lib")}}},
         {QStringLiteral("Adding submodule ") + url + QStringLiteral(" at 'lib'")}},
        {"track with LFS", [](GitRepository& r) { return r.lfs().lfsTrack(QStringLiteral("*.psd")); },
         {{words("lfs track *.psd")}, {words("add -- .gitattributes")}}, {}},
        {"a pattern that looks like an option", [](GitRepository& r) { return r.lfs().lfsTrack(QStringLiteral("-x.bin")); },
         {{words("lfs track -- -x.bin")}, {words("add -- .gitattributes")}}, {}},
        {"pull LFS objects", [](GitRepository& r) { return r.lfs().lfsPull(); }, {{words("lfs pull")}},
         {QStringLiteral("Pulling LFS objects in r")}},
        // Written beside the file, under a name that keeps its ending, and moved over it.
        {"archive", [](GitRepository& r) { return r.history().archive(QStringLiteral("v1.0"), QStringLiteral("/out/a b.zip")); },
         {{{QStringLiteral("archive"), QStringLiteral("--output=/out/.pallixkit-partial-a b.zip"), QStringLiteral("v1.0")}}},
         {QStringLiteral("Archiving v1.0 in r")},
         {{QStringLiteral("/out/a b.zip"), "old"}, {QStringLiteral("/out/.pallixkit-partial-a b.zip"), "PK"}},
         {{QStringLiteral("/out/a b.zip"), "PK"}}},
    });
}

TEST(GitRepositoryMaintenance, FormatPatchesConcatenatesOnePatchPerCommitInOrder)
{
    // The recorder fails the test on any call not listed with expect, and on listed calls that
    // never run.
    RepositoryOnRecorder fixture;
    // Every commit is looked up before the first patch: one that is missing exports none.
    const QString bbb(40, QLatin1Char('b'));
    const QString aaa(40, QLatin1Char('a'));
    fixture.runner->expect(words("rev-parse --verify --end-of-options bbb^{commit}"), bbb + QLatin1Char('\n'));
    fixture.runner->expect(words("rev-parse --verify --end-of-options aaa^{commit}"), aaa + QLatin1Char('\n'));
    // "-1" limits format-patch to that one commit, so each listed revision yields exactly one
    // patch on stdout.
    fixture.runner->expect(words("format-patch -1 --stdout -M --no-textconv --no-ext-diff --binary") << bbb, QStringLiteral("From bbb\n"));
    fixture.runner->expect(words("format-patch -1 --stdout -M --no-textconv --no-ext-diff --binary") << aaa, QStringLiteral("From aaa\n"));
    RepositoryLog log;
    // The patches come back concatenated in the order the revisions were given, bbb before aaa,
    // not in any sorted order.
    EXPECT_EQ(waitForTask(fixture.repository->history().formatPatches({QStringLiteral("bbb"), QStringLiteral("aaa")})),
              QByteArray("From bbb\nFrom aaa\n"));
    // A single log line counts the patches; no line is written per commit.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Formatting 2 patches in r")});
}

TEST(GitRepositoryMaintenance, RevisionsThatLookLikeOptionsNeverReachGit)
{
    RepositoryOnRecorder fixture;
    // Each call must fail with GitRepositoryError because of its option-like argument, whether it
    // is a revision, an archive ref or a submodule branch.
    EXPECT_THROW(waitForTask(fixture.repository->history().formatPatches({QStringLiteral("aaa"), QStringLiteral("--output=x")})),
                 GitRepositoryError);
    EXPECT_THROW(waitForTask(fixture.repository->history().archive(QStringLiteral("--remote=evil"), QStringLiteral("/tmp/a.zip"))),
                 GitRepositoryError);
    EXPECT_THROW(waitForTask(fixture.repository->submodule().addSubmodule(url, QStringLiteral("lib"), QStringLiteral("--evil"))),
                 GitRepositoryError);
    // Nothing was registered with expect, so verify checks that none of the three rejected calls
    // ran git.
    fixture.runner->verify();
}

TEST(GitRepositoryMaintenance, RemovingASubmoduleDeletesOnlyItsOwnRepositoryFolder)
{
    struct RemovalCase {
        const char* name;
        QByteArray gitmodules;  // empty: no .gitmodules file
        QString path;
        QString folder;         // under /r
        // True when the module folder should be gone after removal; every case here expects
        // deletion.
        bool deleted;
    };
    // The folder comes from the .gitmodules section whose path matches, so "vendor" is deleted for
    // libs/lib. Without .gitmodules, the given path is normalized: "./libs//lib" becomes libs/lib.
    const RemovalCase cases[] = {
        {"named after its path", "[submodule \"libs/lib\"]\n\tpath = libs/lib\n\turl = u\n", QStringLiteral("libs/lib"),
         QStringLiteral("/r/.git/modules/libs/lib"), true},
        {"added under another name", "[submodule \"vendor\"]\n\tpath = libs/lib\n\turl = u\n",
         QStringLiteral("libs/lib"), QStringLiteral("/r/.git/modules/vendor"), true},
        {"named as given, without .gitmodules", {}, QStringLiteral("./libs//lib"),
         QStringLiteral("/r/.git/modules/libs/lib"), true},
    };
    for (const RemovalCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RepositoryOnRecorder fixture;
        if (!testCase.gitmodules.isEmpty())
            fixture.runner->files.insert(QStringLiteral("/r/.gitmodules"), testCase.gitmodules);
        fixture.runner->directories.insert(testCase.folder);
        // Every case checks the gitlink with the normalized path libs/lib, even when the caller
        // wrote "./libs//lib".
        fixture.runner->expect({words("ls-files --stage -z -- libs/lib"),
                                ShellResult::fromStrings(gitlink(QStringLiteral("libs/lib")), {}, 0), {}, literal});
        // deinit must come before rm; each expectation carries the literal-pathspec environment.
        fixture.runner->expect({words("submodule deinit -f -- libs/lib"), {}, {}, literal});
        fixture.runner->expect({words("rm -f -- libs/lib"), {}, {}, literal});
        RepositoryLog log;
        waitForTask(fixture.repository->submodule().removeSubmodule(testCase.path));
        fixture.runner->verify();
        EXPECT_EQ(fixture.runner->directories.contains(testCase.folder), !testCase.deleted);
        // The log line quotes the path exactly as the caller passed it, not the normalized one.
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Removing submodule '") + testCase.path + '\''});
    }
}

TEST(GitRepositoryMaintenance, MissingGitLfs)
{
    const QString notACommand = QStringLiteral("git: 'lfs' is not a git command. See 'git --help'.\n");
    {
        RepositoryOnRecorder fixture;
        // Exit code 1 with git's "not a git command" message must become GitShellError of kind
        // lfsNotInstalled, not a generic failure.
        fixture.runner->expect(words("lfs track *.psd"), {}, 1, notACommand);
        try {
            waitForTask(fixture.repository->lfs().lfsTrack(QStringLiteral("*.psd")));
            ADD_FAILURE() << "expected lfsNotInstalled";
        } catch (const GitShellError& error) {
            EXPECT_EQ(error.kind(), GitShellError::Kind::lfsNotInstalled);
        }
        fixture.runner->verify();
    }
    // Exit 0 from "lfs version" means installed; exit 1 with the same message means not installed,
    // so the task returns false rather than throwing.
    for (const int exitCode : {0, 1}) {
        RepositoryOnRecorder fixture;
        fixture.runner->expect(words("lfs version"), {}, exitCode, exitCode ? notACommand : QString());
        EXPECT_EQ(waitForTask(fixture.repository->lfs().isLFSInstalled()), exitCode == 0);
    }
}

TEST(GitRepositoryMaintenance, LfsFilesAskGitsAttributes)
{
    RepositoryOnRecorder fixture;
    // An empty path list returns an empty result without running git, which verify confirms.
    EXPECT_TRUE(waitForTask(fixture.repository->lfs().lfsFiles({})).isEmpty()) << "no paths, no git";
    fixture.runner->verify();

    TempRepo repo;
    // *.bin and everything under big/ get filter=lfs, but the later "big/keep.txt -filter" line
    // unsets the filter for that one file.
    repo.commitFile(QStringLiteral(".gitattributes"),
                    "*.bin filter=lfs diff=lfs merge=lfs -text\nbig/** filter=lfs\nbig/keep.txt -filter\n",
                    QStringLiteral("attributes"));
    const std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    // The names test a space, an embedded newline and non-ASCII bytes given as UTF-8 escapes, each
    // of which must survive the round trip through git unchanged.
    const QStringList paths = {QStringLiteral("a.txt"), QStringLiteral("x y.bin"), QStringLiteral("big/data.csv"),
                               QStringLiteral("big/keep.txt"), QStringLiteral("new\nline.bin"),
                               QString::fromUtf8("\xc3\xa9.bin")};
    // a.txt matches no rule and big/keep.txt has its filter unset, so both are left out; the rest
    // keep their input order.
    EXPECT_EQ(waitForTask(repository->lfs().lfsFiles(paths)),
              (QStringList{QStringLiteral("x y.bin"), QStringLiteral("big/data.csv"), QStringLiteral("new\nline.bin"),
                           QString::fromUtf8("\xc3\xa9.bin")}));
}

}  // namespace
