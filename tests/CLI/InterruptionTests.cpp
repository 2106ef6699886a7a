// pallix-cli stopped by SIGINT, SIGTERM or SIGKILL at varied moments of a
// history rewrite, a stash or a pull: the repository is found either as it
// was or as the finished operation leaves it, never half-way, and no scratch
// file stays behind.
#include "support/CliProcess.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pallix;
using pallix::test::TempRepo;

namespace {

// One operation: a repository to run it on, and the command.
struct Operation {
    const char* name;
    std::function<void(TempRepo&)> prepare;
    std::function<QStringList(TempRepo&)> arguments;
};

struct InterruptionCase {
    Operation operation;
    int signal;
};

void PrintTo(const InterruptionCase& c, std::ostream* out)
{
    *out << c.operation.name << " " << strsignal(c.signal);
}

QString sha(const TempRepo& repo, const QString& revision)
{
    return QString::fromUtf8(repo.git({QStringLiteral("rev-parse"), revision}).trimmed());
}

// Three commits on main touching three files, and an untracked file that
// every operation must leave alone.
void threeCommits(TempRepo& repo)
{
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("A"));
    repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("B"));
    repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("C"));
    repo.writeFile(QStringLiteral("notes.txt"), "untracked work\n");
}

void withChanges(TempRepo& repo)
{
    threeCommits(repo);
    repo.writeFile(QStringLiteral("a.txt"), "a changed\n");
    repo.writeFile(QStringLiteral("b.txt"), "b staged\n");
    repo.git({QStringLiteral("add"), QStringLiteral("b.txt")});
}

void withStash(TempRepo& repo)
{
    withChanges(repo);
    repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--include-untracked")});
}

// main has a commit of its own, and the remote one more of its own.
void withRemoteWork(TempRepo& repo)
{
    threeCommits(repo);
    const QString remote = repo.addRemote();
    const QString other = repo.path() + QStringLiteral("-other");
    repo.gitIn(repo.path(), {QStringLiteral("clone"), QStringLiteral("-q"), remote, other});
    QFile file(other + QStringLiteral("/remote.txt"));
    file.open(QIODevice::WriteOnly);
    file.write("from the remote\n");
    file.close();
    repo.gitIn(other, {QStringLiteral("add"), QStringLiteral("remote.txt")});
    repo.gitIn(other, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("R")});
    repo.gitIn(other, {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")});
    QDir(other).removeRecursively();
    repo.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("D"));
}

const Operation operations[] = {
    {"reword", threeCommits,
     [](TempRepo& r) { return QStringList{QStringLiteral("reword"), sha(r, QStringLiteral("HEAD~1")),
                                          QStringLiteral("-m"), QStringLiteral("B again")}; }},
    {"squash", threeCommits,
     [](TempRepo& r) { return QStringList{QStringLiteral("squash"), sha(r, QStringLiteral("HEAD~1")),
                                          sha(r, QStringLiteral("HEAD")), QStringLiteral("-m"),
                                          QStringLiteral("B and C")}; }},
    {"drop", threeCommits,
     [](TempRepo& r) { return QStringList{QStringLiteral("drop"), sha(r, QStringLiteral("HEAD~1"))}; }},
    {"rebaseInteractive", threeCommits,
     [](TempRepo& r) {
         const QString todo = r.path() + QStringLiteral("-todo");
         QFile file(todo);
         file.open(QIODevice::WriteOnly);
         file.write(("pick " + sha(r, QStringLiteral("HEAD")) + "\nreword " + sha(r, QStringLiteral("HEAD~1"))
                     + " B moved up\n").toUtf8());
         return QStringList{QStringLiteral("rebase-interactive"), sha(r, QStringLiteral("HEAD~2")),
                            QStringLiteral("--todo"), todo};
     }},
    {"stashPush", withChanges,
     [](TempRepo&) { return QStringList{QStringLiteral("stash"), QStringLiteral("push"),
                                        QStringLiteral("--include-untracked")}; }},
    {"stashPop", withStash,
     [](TempRepo&) { return QStringList{QStringLiteral("stash"), QStringLiteral("pop")}; }},
    {"pullRebase", withRemoteWork,
     [](TempRepo&) { return QStringList{QStringLiteral("pull"), QStringLiteral("origin"), QStringLiteral("main"),
                                        QStringLiteral("--rebase")}; }},
    {"pullMerge", withRemoteWork,
     [](TempRepo&) { return QStringList{QStringLiteral("pull"), QStringLiteral("origin"), QStringLiteral("main"),
                                        QStringLiteral("--merge")}; }},
};

// What must be either as before or as after: the branch's commits (tree and
// subject), the stashes, the index and every file of the work tree. Paths of
// the temporary folders (a merge's message names the remote) are taken out.
QString signature(const TempRepo& repo)
{
    const QStringList log{QStringLiteral("log"), QStringLiteral("--format=%T %s"), QStringLiteral("main")};
    const QStringList stashes{QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%T %s")};
    QString text = QString::fromUtf8(repo.git(log)) + QString::fromUtf8(repo.git(stashes)) + repo.workTreeState();
    static const QRegularExpression temporaryPath(QStringLiteral("/\\S+/repo\\b"));
    text.replace(temporaryPath, QStringLiteral("<repo>"));
    return text;
}

// The repository is at rest: on its branch, no operation in progress, no
// lock and no note of ours.
void expectAtRest(const TempRepo& repo)
{
    EXPECT_EQ(repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD")}).trimmed(), "refs/heads/main");
    for (const char* leftover : {"rebase-merge", "rebase-apply", "MERGE_HEAD", "index.lock", "pallixkit/operation"})
        EXPECT_FALSE(QFileInfo::exists(repo.filePath(QStringLiteral(".git/") + QString::fromUtf8(leftover))))
            << leftover << " is left";
}

// Git runs this hook at every ref update, twice (prepared, committed): at its
// n-th call it sends the signal to pallix-cli, found up its chain of parents.
void installSignallingHook(const TempRepo& repo, int n, int signal, const QString& folder)
{
    const QByteArray script =
        "#!/bin/sh\n"
        "cat > /dev/null\n"
        "count=$(cat '" + folder.toUtf8() + "/count' 2>/dev/null || echo 0)\n"
        "count=$((count + 1))\n"
        "echo $count > '" + folder.toUtf8() + "/count'\n"
        "[ \"$count\" = " + QByteArray::number(n) + " ] || exit 0\n"
        "p=$PPID\n"
        "while [ \"$p\" -gt 1 ]; do\n"
        "  if [ \"$(cat /proc/$p/comm)\" = pallix-cli ]; then\n"
        // Noted before the signal: the signal may end this hook too (it is a
        // child of the network command that pallix-cli ends with itself).
        "    echo fired > '" + folder.toUtf8() + "/fired'\n"
        "    kill -" + QByteArray::number(signal) + " \"$p\"\n"
        "    exit 0\n"
        "  fi\n"
        "  p=$(cut -d ' ' -f 4 /proc/$p/stat)\n"
        "done\n";
    const QString hook = repo.filePath(QStringLiteral(".git/hooks/reference-transaction"));
    repo.writeFile(QStringLiteral(".git/hooks/reference-transaction"), script);
    QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Git children that pallix-cli left running when it was killed come to us
// (a child subreaper): wait until every one has ended.
void awaitOrphans()
{
    for (;;) {
        int status = 0;
        if (::waitpid(-1, &status, 0) > 0 || errno == EINTR)
            continue;
        return;
    }
}

class InterruptionTest : public testing::TestWithParam<InterruptionCase> {
protected:
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

    // Runs pallix-cli on `repo` with its temporary files in `temporary`.
    static test::CliRun run(const TempRepo& repo, const QStringList& arguments, const QString& temporary)
    {
        Environment environment = repo.isolatedEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        return test::runCli(QStringList{QStringLiteral("-C"), repo.path()} + arguments, environment);
    }
};

TEST_P(InterruptionTest, LeavesTheStartOrTheResult)
{
    const Operation& operation = GetParam().operation;
    QString finished;
    {
        TempRepo repo;
        operation.prepare(repo);
        QTemporaryDir temporary;
        const test::CliRun done = run(repo, operation.arguments(repo), temporary.path());
        ASSERT_EQ(done.status, 0) << done.err.toStdString();
        finished = signature(repo);
    }
    // Each pass signals one ref update later, until the operation ends before
    // the hook's call comes.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        TempRepo repo;
        operation.prepare(repo);
        const QString start = signature(repo);
        ASSERT_NE(start, finished);
        QTemporaryDir hookFolder;
        QTemporaryDir temporary;
        installSignallingHook(repo, n, GetParam().signal, hookFolder.path());

        run(repo, operation.arguments(repo), temporary.path());
        awaitOrphans();
        // Opening the repository again puts back what a killed run left.
        const test::CliRun opened = run(repo, {QStringLiteral("state")}, temporary.path());
        ASSERT_EQ(opened.status, 0) << opened.err.toStdString();

        const QString now = signature(repo);
        EXPECT_TRUE(now == start || now == finished) << now.toStdString() << "\n--- start:\n"
                                                      << start.toStdString() << "\n--- finished:\n"
                                                      << finished.toStdString();
        expectAtRest(repo);
        EXPECT_TRUE(QDir(temporary.path()).isEmpty())
            << QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' '))
                   .toStdString();
        if (!QFileInfo::exists(hookFolder.filePath(QStringLiteral("fired")))) {
            EXPECT_EQ(now, finished);
            break;
        }
        if (testing::Test::HasFailure())
            break;
    }
}

// A fetch whose remote never answers: its upload-pack tells the test, through
// a FIFO, the pids of pallix-cli and of git, then waits for git to go away.
class NetworkChildTest : public testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
};

TEST_P(NetworkChildTest, EndsWithPallix)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("A"));
    TempRepo remote(true);
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("pids"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString uploadPack = folder.filePath(QStringLiteral("upload-pack"));
    QFile script(uploadPack);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "git=$PPID\n"
                 "while [ \"$(cat /proc/$git/comm)\" != git ]; do git=$(cut -d ' ' -f 4 /proc/$git/stat); done\n"
                 "cli=$(cut -d ' ' -f 4 /proc/$git/stat)\n"
                 "echo \"$cli $git\" > '" + QFile::encodeName(fifo) + "'\n"
                 "cat > /dev/null\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), remote.path()});
    repo.git({QStringLiteral("config"), QStringLiteral("remote.origin.uploadpack"), uploadPack});

    test::CliRun result;
    std::thread cli([&] { result = test::cliIn(repo, {QStringLiteral("fetch"), QStringLiteral("origin")}); });
    QFile pids(fifo);
    ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
    const QList<QByteArray> words = pids.readLine().trimmed().split(' ');
    ASSERT_EQ(words.size(), 2);
    const pid_t pallix = pid_t(words[0].toInt());
    const pid_t git = pid_t(words[1].toInt());
    ASSERT_EQ(::kill(pallix, GetParam()), 0);
    cli.join();

    // git is ours now (or was already reaped by pallix-cli): it has ended,
    // by the SIGTERM it was sent.
    int status = 0;
    const pid_t waited = ::waitpid(git, &status, 0);
    if (waited == git)
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    else
        EXPECT_EQ(errno, ECHILD);
    EXPECT_NE(::kill(git, 0), 0) << "git still runs";
    awaitOrphans();
    EXPECT_EQ(result.status, 128 + GetParam()) << result.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, NetworkChildTest, testing::Values(SIGTERM, SIGKILL),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGKILL");
                         });

std::vector<InterruptionCase> allCases()
{
    std::vector<InterruptionCase> cases;
    for (const Operation& operation : operations) {
        for (const int signal : {SIGINT, SIGTERM, SIGKILL})
            cases.push_back({operation, signal});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, InterruptionTest, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<InterruptionCase>& info) {
                             const char* signal = info.param.signal == SIGINT    ? "SIGINT"
                                                  : info.param.signal == SIGTERM ? "SIGTERM"
                                                                                 : "SIGKILL";
                             return std::string(info.param.operation.name) + signal;
                         });

}  // namespace
