// Commands given a path outside the work tree, a path through a committed
// symbolic link or into .git, a rules line that would be two, a name that is a
// pattern or a full ref name, or a word that names no commit: each is refused
// with its sentence and exit status 1, and leaves the repository, its remote
// and a folder beside the work tree as they were.
#include "CLI/WriteCommandComparison.h"

#include <QDirIterator>
#include <QFile>

#include <unistd.h>

using namespace pallix;
using namespace pallix::test;

namespace {

const QString outsideMark = QStringLiteral("{outside}");

// The folder beside the work tree that no command may touch.
QString outsideOf(const TempRepo& repo)
{
    return QDir::cleanPath(repo.path() + QStringLiteral("/../outside"));
}

QString withOutside(QString text, const TempRepo& repo)
{
    return text.replace(outsideMark, outsideOf(repo));
}

void link(const TempRepo& repo, const QString& target, const QString& name)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(repo.filePath(name)).constData()), 0)
        << name.toStdString();
}

// Every item under `folder`: files with their content, links with their
// target, folders by name.
QString folderState(const QString& folder)
{
    QStringList items;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        QString item = info.filePath();
        if (info.isSymLink()) {
            item += QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isFile()) {
            QFile file(info.filePath());
            item += QStringLiteral(": ") + (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
        }
        items.append(item);
    }
    items.sort();
    return items.join(QLatin1Char('\n'));
}

// a.txt and docs/readme committed twice over, a change to a.txt staged;
// beside the work tree a folder "outside" holding "victim"; committed links
// "linkdir" to that folder and "evil" to the victim.
void trapTree(TempRepo& repo)
{
    QDir().mkpath(outsideOf(repo));
    QFile victim(outsideOf(repo) + QStringLiteral("/victim"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("sentinel\n");
    victim.close();
    repo.writeFile(QStringLiteral("docs/readme"), "r\n");
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("one"));
    link(repo, QStringLiteral("../outside"), QStringLiteral("linkdir"));
    link(repo, QStringLiteral("../outside/victim"), QStringLiteral("evil"));
    repo.commitFile(QStringLiteral("a.txt"), "a2\n", QStringLiteral("two"));
    repo.writeFile(QStringLiteral("a.txt"), "staged\n");
    repo.git(words("add a.txt"));
}

// The same, with a rules file committed as a link to the victim.
void linkedRulesFile(TempRepo& repo, const QString& name)
{
    trapTree(repo);
    link(repo, QStringLiteral("../outside/victim"), name);
    repo.git({QStringLiteral("add"), QStringLiteral("--"), name});
    repo.git(words("commit --quiet -m rules"));
}

// A repository of its own for submodules to come from.
QString makeLibrary(const TempRepo& repo)
{
    const QString library = QDir::cleanPath(repo.path() + QStringLiteral("/../library"));
    QDir().mkpath(library);
    repo.gitIn(library, words("init --quiet -b main"));
    repo.gitIn(library, words("commit --quiet --allow-empty -m lib"));
    return library;
}

// Submodules "lib" and "vendor" from one library; .gitmodules, as committed,
// names "vendor" `vendorName`. The remote "origin" has a branch that is gone,
// whose remote-tracking branch a prune would delete.
void submodules(TempRepo& repo, const QString& vendorName)
{
    trapTree(repo);
    repo.git(words("commit --quiet -m staged"));
    repo.addRemote();
    repo.git(words("update-ref refs/remotes/origin/gone HEAD"));
    // Local paths as submodule URLs need the file protocol.
    repo.appendGlobalConfig("[protocol \"file\"]\n\tallow = always\n");
    const QString library = makeLibrary(repo);
    for (const char* path : {"lib", "vendor"})
        repo.git({QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("--"),
                  library, QString::fromLatin1(path)});
    repo.writeFile(QStringLiteral(".gitmodules"),
                   QStringLiteral("[submodule \"lib\"]\n\tpath = lib\n\turl = %1\n[submodule \"%2\"]\n\tpath = vendor\n\turl = %1\n")
                       .arg(library, vendorName)
                       .toUtf8());
    repo.git(words("add .gitmodules"));
    repo.git(words("commit --quiet -m submodules"));
}

// Tags t1 and t2; origin has main and t1.
void taggedRemote(TempRepo& repo)
{
    trapTree(repo);
    repo.git(words("commit --quiet -m staged"));
    repo.tag(QStringLiteral("t1"));
    repo.tag(QStringLiteral("t2"));
    repo.addRemote();
    repo.git(words("push --quiet origin t1"));
}

struct Trap {
    const char* name;
    std::function<void(TempRepo&)> setup;
    QStringList command;  // "{outside}" stands for the folder beside the work tree
    QString sentence;     // likewise
};

std::string trapName(const testing::TestParamInfo<Trap>& info)
{
    return info.param.name;
}

// Everything a refused command could have changed.
QString everything(const TempRepo& repo)
{
    return repositoryState(repo) + QStringLiteral("\n--- modules\n")
           + folderState(repo.filePath(QStringLiteral(".git/modules"))) + QStringLiteral("\n--- info\n")
           + folderState(repo.filePath(QStringLiteral(".git/info"))) + QStringLiteral("\n--- outside\n")
           + folderState(outsideOf(repo));
}

class Refused : public testing::TestWithParam<Trap> {};

TEST_P(Refused, WithItsSentenceAndNothingChanged)
{
    const Trap& trap = GetParam();
    TempRepo repo;
    trap.setup(repo);
    const QString before = everything(repo);
    QStringList command;
    for (const QString& word : trap.command)
        command.append(withOutside(word, repo));
    const CliRun run = cliIn(repo, command);
    EXPECT_EQ(run.status, 1) << run.outText().toStdString();
    EXPECT_EQ(run.err.trimmed().toStdString(), withOutside(trap.sentence, repo).toStdString());
    EXPECT_EQ(everything(repo).toStdString(), before.toStdString());
}

const Trap pathTraps[] = {
    {"RestoreToAnAbsolutePath", &trapTree, words("restore {outside}/victim --from HEAD --old-path a.txt"),
     QStringLiteral("'{outside}/victim' is outside the repository.")},
    {"RestoreUpAndOut", &trapTree, words("restore ../outside/victim --from HEAD --old-path a.txt"),
     QStringLiteral("'../outside/victim' is outside the repository.")},
    {"RestoreDownAndUpAndOut", &trapTree, words("restore docs/../../outside/victim --from HEAD"),
     QStringLiteral("'docs/../../outside/victim' is outside the repository.")},
    {"RestoreIntoALinkedFolder", &trapTree, words("restore linkdir/victim --from HEAD --old-path a.txt"),
     QStringLiteral("'linkdir/victim' leads through a symbolic link.")},
    {"RestoreIntoGitsFolder", &trapTree, words("restore .git/hooks/post-checkout --from HEAD --old-path a.txt"),
     QStringLiteral("'.git/hooks/post-checkout' is part of Git's own folder.")},
    {"MoveToAnAbsolutePath", &trapTree, words("move a.txt {outside}/moved"),
     QStringLiteral("'{outside}/moved' is outside the repository.")},
    {"MoveUpAndOut", &trapTree, words("move a.txt ../outside/moved"),
     QStringLiteral("'../outside/moved' is outside the repository.")},
    {"MoveAnOutsideFileIn", &trapTree, words("move ../outside/victim stolen"),
     QStringLiteral("'../outside/victim' is outside the repository.")},
    {"MoveIntoALinkedFolder", &trapTree, words("move a.txt linkdir/moved"),
     QStringLiteral("'linkdir/moved' leads through a symbolic link.")},
    {"MoveOutOfALinkedFolder", &trapTree, words("move linkdir/victim stolen"),
     QStringLiteral("'linkdir/victim' leads through a symbolic link.")},
    {"MoveGitItself", &trapTree, words("move .git moved"), QStringLiteral("'.git' is part of Git's own folder.")},
    {"MoveIntoGitsHooks", &trapTree, words("move a.txt .git/hooks/post-checkout"),
     QStringLiteral("'.git/hooks/post-checkout' is part of Git's own folder.")},
    {"IgnoreIntoALinkedGitignore", [](TempRepo& repo) { linkedRulesFile(repo, QStringLiteral(".gitignore")); },
     words("ignore *.log"), QStringLiteral("'.gitignore' is not a regular file.")},
    {"IgnoreIntoALinkedExclude",
     [](TempRepo& repo) {
         trapTree(repo);
         QFile::remove(repo.filePath(QStringLiteral(".git/info/exclude")));
         link(repo, QStringLiteral("../../../outside/victim"), QStringLiteral(".git/info/exclude"));
     },
     words("ignore --local *.log"), QStringLiteral("'.git/info/exclude' is not a regular file.")},
    {"IgnoreANameHoldingALineBreak", &trapTree, {QStringLiteral("ignore"), QStringLiteral("--paths"), QStringLiteral("a\n*")},
     QStringLiteral("The pattern '/a\n\\*' contains a line break.")},
    {"IgnoreAPatternHoldingACarriageReturn", &trapTree, {QStringLiteral("ignore"), QStringLiteral("x\r")},
     QStringLiteral("The pattern 'x\r' contains a line break.")},
    {"LfsTrackAPatternHoldingALineBreak", &trapTree,
     {QStringLiteral("lfs"), QStringLiteral("track"), QStringLiteral("*.bin\n*")},
     QStringLiteral("The pattern '*.bin\n*' contains a line break.")},
    {"LfsTrackIntoALinkedGitattributes",
     [](TempRepo& repo) { linkedRulesFile(repo, QStringLiteral(".gitattributes")); }, words("lfs track *.bin"),
     QStringLiteral("'.gitattributes' is not a regular file.")},
};
INSTANTIATE_TEST_SUITE_P(PathsStayInTheWorkTree, Refused, testing::ValuesIn(pathTraps), trapName);

const Trap submoduleTraps[] = {
    {"RemoveANameLeadingIntoAnotherSubmodule",
     [](TempRepo& repo) { submodules(repo, QStringLiteral("vendor/../lib")); }, words("submodule remove vendor"),
     QStringLiteral("'vendor/../lib' is not a valid submodule name.")},
    {"RemoveANameSpellingAnotherSubmodule", [](TempRepo& repo) { submodules(repo, QStringLiteral("./lib")); },
     words("submodule remove vendor"), QStringLiteral("'./lib' is not a valid submodule name.")},
    {"RemoveARepositoryBeside", [](TempRepo& repo) { submodules(repo, QStringLiteral("vendor")); },
     words("submodule remove ../library"), QStringLiteral("'../library' is outside the repository.")},
    {"RemoveAPattern", [](TempRepo& repo) { submodules(repo, QStringLiteral("vendor")); }, words("submodule remove *"),
     QStringLiteral("'*' is not a submodule of this repository.")},
    {"FetchTheRepositoryItself", [](TempRepo& repo) { submodules(repo, QStringLiteral("vendor")); },
     words("submodule fetch ."), QStringLiteral("'.' is not a submodule of this repository.")},
    {"FetchAFolderOfFiles", [](TempRepo& repo) { submodules(repo, QStringLiteral("vendor")); },
     words("submodule fetch docs"), QStringLiteral("'docs' is not a submodule of this repository.")},
    {"FetchARepositoryBeside", [](TempRepo& repo) { submodules(repo, QStringLiteral("vendor")); },
     words("submodule fetch ../library"), QStringLiteral("'../library' is outside the repository.")},
    {"FetchASubmoduleNotCheckedOut",
     [](TempRepo& repo) {
         submodules(repo, QStringLiteral("vendor"));
         repo.git(words("submodule deinit --quiet -f lib"));
     },
     words("submodule fetch lib"), QStringLiteral("Submodule 'lib' is not initialized.")},
};
INSTANTIATE_TEST_SUITE_P(SubmodulesAreThisRepositorys, Refused, testing::ValuesIn(submoduleTraps), trapName);

// a.txt is a file, and no commit: git would take it for a path.
const Trap revisionTraps[] = {
    {"Reset", &trapTree, words("reset a.txt"), QStringLiteral("Commit 'a.txt' not found.")},
    {"ResetHard", &trapTree, words("reset a.txt --hard"), QStringLiteral("Commit 'a.txt' not found.")},
    {"FormatPatch", &trapTree, words("format-patch HEAD a.txt"), QStringLiteral("Commit 'a.txt' not found.")},
    {"FilesInCommit", &trapTree, words("files-in-commit a.txt"), QStringLiteral("Commit 'a.txt' not found.")},
    {"DiffCommit", &trapTree, words("diff-commit a.txt"), QStringLiteral("Commit 'a.txt' not found.")},
    {"DiffCommitOfAPath", &trapTree, words("diff-commit a.txt a.txt"), QStringLiteral("Commit 'a.txt' not found.")},
    {"Numstat", &trapTree, words("numstat a.txt"), QStringLiteral("Commit 'a.txt' not found.")},
    {"NumstatFrom", &trapTree, words("numstat a.txt..HEAD"), QStringLiteral("Commit 'a.txt' not found.")},
    {"NumstatSymmetric", &trapTree, words("numstat HEAD...a.txt"), QStringLiteral("Commit 'a.txt' not found.")},
    {"Compare", &trapTree, words("compare main a.txt"), QStringLiteral("Branch 'a.txt' not found.")},
};
INSTANTIATE_TEST_SUITE_P(RevisionsAreCommits, Refused, testing::ValuesIn(revisionTraps), trapName);

const Trap nameTraps[] = {
    {"PushATagPattern", &taggedRemote, words("push-tag *"), QStringLiteral("'*' is not a valid tag name.")},
    {"PushAFullTagName", &taggedRemote, words("push-tag refs/tags/t2"),
     QStringLiteral("'refs/tags/t2' is not a valid tag name.")},
    {"DeleteATagAsABranch", &taggedRemote, words("push origin --delete refs/tags/t1"),
     QStringLiteral("'refs/tags/t1' is not a valid branch name.")},
    {"DeleteABranchPattern", &taggedRemote, words("push origin --delete *"),
     QStringLiteral("'*' is not a valid branch name.")},
    {"PushToARefspec", &taggedRemote, words("push origin --branch main:t3"),
     QStringLiteral("'main:t3' is not a valid branch name.")},
    {"PushToAShorthand", &taggedRemote, {QStringLiteral("push"), QStringLiteral("origin"), QStringLiteral("--branch"),
                                         QStringLiteral("@{-1}")},
     QStringLiteral("'@{-1}' is not a valid branch name.")},
};
INSTANTIATE_TEST_SUITE_P(NamesAreNames, Refused, testing::ValuesIn(nameTraps), trapName);

// A short name is no longer matched against the remote's tags: deleting the
// branch "t1" where only a tag of that name exists deletes nothing.
TEST(WriteSafety, DeletingABranchNeverDeletesATag)
{
    TempRepo repo;
    taggedRemote(repo);
    cliIn(repo, words("push origin --delete t1"));
    EXPECT_TRUE(QString::fromUtf8(repo.git(words("ls-remote --tags origin"))).contains(QStringLiteral("refs/tags/t1")));
}

// A committed link in the file's place is replaced by the file, whichever
// way it is restored, and the file it pointed at keeps its content. A link
// that is moved moves as a link.
TEST(WriteSafety, RestoreReplacesALinkAndMoveMovesIt)
{
    const struct {
        QStringList command;
        QByteArray content;
    } restores[] = {
        {words("restore evil --from HEAD~1 --old-path a.txt"), "a\n"},
        {words("restore evil --from HEAD~2"), "plain\n"},
    };
    for (const auto& restore : restores) {
        SCOPED_TRACE(restore.command.join(QLatin1Char(' ')).toStdString());
        TempRepo repo;
        // "evil" was a plain file before a commit made it a link.
        repo.commitFile(QStringLiteral("evil"), "plain\n", QStringLiteral("zero"));
        QFile::remove(repo.filePath(QStringLiteral("evil")));
        trapTree(repo);
        const QString outside = folderState(outsideOf(repo));
        const CliRun run = cliIn(repo, restore.command);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(folderState(outsideOf(repo)), outside);
        EXPECT_FALSE(QFileInfo(repo.filePath(QStringLiteral("evil"))).isSymLink());
        QFile restored(repo.filePath(QStringLiteral("evil")));
        ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
        EXPECT_EQ(restored.readAll(), restore.content);
    }

    TempRepo repo;
    trapTree(repo);
    const QString outside = folderState(outsideOf(repo));
    const CliRun run = cliIn(repo, words("move evil moved"));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(folderState(outsideOf(repo)), outside);
    EXPECT_TRUE(QFileInfo(repo.filePath(QStringLiteral("moved"))).isSymLink());
}

// An archive that fails leaves the file it was to replace as it was; one
// that works replaces it, a link in its place included.
TEST(WriteSafety, ArchiveReplacesItsFileOnlyOnSuccess)
{
    TempRepo repo;
    trapTree(repo);
    const QString victim = outsideOf(repo) + QStringLiteral("/victim");
    const CliRun failed = cliIn(repo, {QStringLiteral("archive"), QStringLiteral("nope"), victim});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(folderState(outsideOf(repo)), outsideOf(repo) + QStringLiteral("/victim: sentinel\n"));

    const QString archive = outsideOf(repo) + QStringLiteral("/a.zip");
    ASSERT_EQ(::symlink("victim", QFile::encodeName(archive).constData()), 0);
    const CliRun run = cliIn(repo, {QStringLiteral("archive"), QStringLiteral("HEAD"), archive});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo(archive).isSymLink());
    QFile zip(archive);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    EXPECT_TRUE(zip.readAll().startsWith("PK")) << "not a zip archive";
    EXPECT_EQ(QDir(outsideOf(repo)).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("a.zip"), QStringLiteral("victim")}));
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "sentinel\n");
}

}  // namespace
