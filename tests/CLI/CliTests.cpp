/*
 * Runs the command-line tool as a separate process through cli(), which sets HOME to the temp
 * directory, turns off git's system and global configuration, and can feed standard input. Two
 * parameterised suites drive the tool. One feeds canned git stderr to message and checks the
 * sentence printed. The other checks that each malformed command line exits 2 with text on stderr.
 * The remaining tests check that help covers every command family, that version matches the
 * installed git, and that demo builds an identical repository each time it runs. gitIn runs git
 * directly with the same configuration switches to inspect what demo made.
 */
#include "Process/ProcessRunner.h"
#include "support/CliProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace pallix;

namespace {

// One finished run: exit status, stdout already decoded to text, and stderr. Tests in this file
// compare QStrings rather than bytes.
struct CliRun {
    int status;
    QString out;
    QString err;
};

CliRun cli(const QStringList& arguments, const std::optional<QByteArray>& input = QByteArray())
{
    // HOME points at the system temp directory. GIT_CONFIG_NOSYSTEM=1 and
    // GIT_CONFIG_GLOBAL=/dev/null keep machine-wide git settings out of every result. input
    // defaults to an empty byte array rather than std::nullopt.
    const test::CliRun run = test::runCli(arguments,
                                          {{QStringLiteral("HOME"), QDir::tempPath()},
                                           {QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1")},
                                           {QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null")}},
                                          input);
    return {run.status, run.outText(), run.err};
}

QString gitIn(const QString& directory, const QStringList& arguments)
{
    // Runs /usr/bin/git in directory, blocking, with the same two configuration switches, and
    // returns stdout as UTF-8. Exit status and stderr are dropped, so a failing git shows only as
    // unexpected output.
    ProcessRunner::Launch launch{QStringLiteral("/usr/bin/git"), arguments, directory,
                                 {{QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1")},
                                  {QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null")}}};
    return QString::fromUtf8(ProcessRunner::runBlocking(launch, std::nullopt).stdoutData);
}

// One message case. name labels the test instance, command goes to --command, stderrText is fed on
// standard input, and expected is the printed sentence without its trailing newline.
struct MessageCase {
    const char* name;
    const char* command;
    const char* stderrText;
    const char* expected;
};

// PrintToStringParamName prints the parameter through this overload, so each instance is named by
// its name field, for example
// Cases/CliMessage.PrintsTheSentenceForGitsStandardError/pushBehindTheRemote.
void PrintTo(const MessageCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// The merge row names four files, and its sentence lists the first three and then "and 1 more".
// The unknown row keeps git's lines but drops their "remote: " and "fatal: " prefixes. When only
// hint and progress lines arrive, or nothing at all, the row expects "git <command> failed."
const MessageCase messageCases[] = {
    {"pushBehindTheRemote", "push",
     "To host:o/r.git\n ! [rejected]        main -> main (fetch first)\nerror: failed to push some refs\n",
     "The remote has commits you don't have yet. Pull them first, then push again."},
    {"checkoutOverLocalChanges", "checkout",
     "error: Your local changes to the following files would be overwritten by checkout:\n\tREADME.md\n"
     "Please commit your changes or stash them before you switch branches.\nAborting\n",
     "Your uncommitted changes would be overwritten: README.md. Commit or stash them first."},
    {"mergeOverUntrackedFiles", "merge",
     "error: The following untracked working tree files would be overwritten by merge:\n\ta\n\tb\n\tc\n\td\n",
     "Untracked files would be overwritten: a, b, c and 1 more. Move or delete them first."},
    {"unknownSentenceCleanedUp", "push",
     "remote: Permission to o/r.git denied to u.\nfatal: unable to access 'https://h/o/r.git/': The requested URL "
     "returned error: 403\n",
     "Permission to o/r.git denied to u.\nunable to access 'https://h/o/r.git/': The requested URL returned error: 403"},
    {"onlyHintsAndProgress", "fetch", "hint: try again\nremote: Counting objects: 3, done.\n", "git fetch failed."},
    {"nothingOnStandardError", "pull", "", "git pull failed."},
};

struct Misuse {
    const char* name;
    QStringList arguments;
};

void PrintTo(const Misuse& misuse, std::ostream* out)
{
    *out << misuse.name;
}

// Rows cover no command at all, an unknown command, message with no --command, an unknown global
// option before a valid command, and a surplus word after one.
const Misuse misuses[] = {
    {"noArguments", {}},
    {"unknownCommand", {QStringLiteral("no-such-command")}},
    {"messageWithoutItsInput", {QStringLiteral("message")}},
    {"unknownOption", {QStringLiteral("--bogus"), QStringLiteral("version")}},
    {"extraArgument", {QStringLiteral("version"), QStringLiteral("extra")}},
};

}  // namespace

class CliMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(CliMessage, PrintsTheSentenceForGitsStandardError)
{
    const MessageCase& c = GetParam();
    const CliRun run = cli({QStringLiteral("message"), QStringLiteral("--command"), QString::fromUtf8(c.command)},
                           QByteArray(c.stderrText));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // Exactly one newline follows the sentence. On failure the raw stderr text is printed, to show
    // which input went wrong.
    EXPECT_EQ(run.out, QString::fromUtf8(c.expected) + QLatin1Char('\n')) << c.stderrText;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliMessage, testing::ValuesIn(messageCases), testing::PrintToStringParamName());

TEST(Cli, MessageAsJson)
{
    // The joined --command=pull form is accepted as well as the two-word form used above. With
    // --json the sentence comes back in a message field.
    const CliRun json = cli({QStringLiteral("--json"), QStringLiteral("message"), QStringLiteral("--command=pull")},
                            QByteArray("fatal: Need to specify how to reconcile divergent branches.\n"));
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("message")).toString(),
              QStringLiteral("Your branch and the remote have both moved on. Pull with merge or rebase to combine them."));
}

class CliUsage : public testing::TestWithParam<Misuse> {};

TEST_P(CliUsage, ErrorsExitTwo)
{
    const CliRun run = cli(GetParam().arguments);
    // Usage errors exit 2, which keeps them apart from command failures; those exit 1, as the demo
    // test shows below.
    EXPECT_EQ(run.status, 2) << GetParam().arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(run.err.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CliUsage, testing::ValuesIn(misuses), testing::PrintToStringParamName());

TEST(Cli, HelpListsEveryCommandFamily)
{
    const CliRun help = cli({QStringLiteral("help")});
    EXPECT_EQ(help.status, 0);
    // help and --help must print byte-identical text.
    EXPECT_EQ(cli({QStringLiteral("--help")}).out, help.out);
    for (const char* command : {"status", "diff-commit", "commit", "rebase-interactive", "stash", "archive", "env-vars"})
        EXPECT_TRUE(help.out.contains(QStringLiteral("\n  ") + QString::fromUtf8(command))) << command;
}

TEST(Cli, VersionMatchesGit)
{
    const QString gitSays = gitIn(QDir::tempPath(), {QStringLiteral("version")});
    // git version prints three space-separated words, the third being the dotted number. value()
    // returns an empty string when the reply is short, and toInt turns that into 0.
    const QStringList numbers = gitSays.split(QLatin1Char(' ')).value(2).split(QLatin1Char('.'));
    const CliRun json = cli({QStringLiteral("--json"), QStringLiteral("version")});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object.value(QStringLiteral("major")).toInt(), numbers.value(0).toInt());
    EXPECT_EQ(object.value(QStringLiteral("minor")).toInt(), numbers.value(1).toInt());
    // --json is accepted after the command too, with the same output. The plain form prints only
    // major and minor.
    EXPECT_EQ(cli({QStringLiteral("version"), QStringLiteral("--json")}).out, json.out);
    EXPECT_EQ(cli({QStringLiteral("version")}).out,
              QStringLiteral("git %1.%2\n").arg(numbers.value(0), numbers.value(1)));
}

TEST(Cli, DemoMakesTheSameRepositoryEveryTime)
{
    QTemporaryDir root;
    const QString first = root.filePath(QStringLiteral("first"));
    const QString second = root.filePath(QStringLiteral("second"));
    const CliRun made = cli({QStringLiteral("demo"), first});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_EQ(made.out, first + QLatin1Char('\n'));
    ASSERT_EQ(cli({QStringLiteral("demo"), second}).status, 0);

    const QStringList allRefs{QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname) %(objectname)")};
    // Two separate runs giving equal object names for every ref means the commits match byte for
    // byte, dates included.
    EXPECT_EQ(gitIn(first, allRefs), gitIn(second, allRefs));
    // The ref list fixes the demo's layout: five local branches, two remote-tracking branches, a
    // stash and two tags.
    EXPECT_EQ(gitIn(first, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)")}),
              QStringLiteral("refs/heads/feature/options\nrefs/heads/feature/options-docs\nrefs/heads/feature/options-tests\n"
                             "refs/heads/fix/typo\nrefs/heads/main\nrefs/remotes/origin/fix/typo\nrefs/remotes/origin/main\n"
                             "refs/stash\nrefs/tags/v1.0\nrefs/tags/v1.1-rc\n"));
    // One unstaged edit to Makefile, one staged edit to README.md, and one untracked file.
    EXPECT_EQ(gitIn(first, {QStringLiteral("status"), QStringLiteral("--porcelain")}),
              QStringLiteral(" M Makefile\nM  README.md\n?? NOTES.txt\n"));
    EXPECT_EQ(gitIn(first, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("main..feature/options-docs")}),
              QStringLiteral("3\n"));
    // "1\t0" means main has one commit origin/main lacks, and none the other way round.
    EXPECT_EQ(gitIn(first, {QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
                            QStringLiteral("main...origin/main")}),
              QStringLiteral("1\t0\n"));

    // -C makes the relative ./third/ resolve against root. The printed path is absolute, without
    // the trailing slash.
    const CliRun relative = cli({QStringLiteral("-C"), root.path(), QStringLiteral("demo"), QStringLiteral("./third/")});
    EXPECT_EQ(relative.out, root.filePath(QStringLiteral("third")) + QLatin1Char('\n'));

    const CliRun again = cli({QStringLiteral("demo"), first});
    // Running demo again into the now non-empty first folder fails with exit 1, and the message
    // quotes the path.
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, QStringLiteral("'") + first + QStringLiteral("' is not empty; the demo needs a new or empty folder.\n"));
}
