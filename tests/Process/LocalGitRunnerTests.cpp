/*
 * Checks LocalGitRunner's static helpers and how it behaves when it runs processes. Table-driven
 * suites give rebuildPath and locateGit fixed inputs, and locateGit gets a predicate instead of
 * real file checks. childEnvironment is checked for the order in which its layers override one
 * another. run is driven against /bin/sh or a script written to a temporary folder, so the exact
 * argument vector, environment, working directory and raw bytes the child received can be read
 * back. The remaining tests cover the file helpers, private scratch files, and which invocations
 * tieFor lets outlive the caller.
 */
#include "Core/WaitFor.h"
#include "Git/GitShellError.h"
#include "Git/OutputPins.h"
#include "Process/GitLocale.h"
#include "Process/LocalGitRunner.h"
#include "Process/ProcessError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include <sys/stat.h>

using namespace pallix;

namespace {

// One rebuildPath case. For path, std::nullopt means PATH is unset and an empty QString means it
// is set but empty; expected is the exact string rebuildPath must return.
struct PathCase {
    const char* name;
    std::optional<QString> path;
    QString expected;
};

// gtest finds this overload by argument-dependent lookup, and PrintToStringParamName uses its
// output as the instance suffix, so each name must be a unique run of letters, digits or
// underscores.
void PrintTo(const PathCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// Together these fix the rule: existing entries keep their order with empty ones dropped, then
// /opt/homebrew/bin and /usr/local/bin are appended, in that order, if absent. For example,
// '/usr/bin::/bin' becomes '/usr/bin:/bin:/opt/homebrew/bin:/usr/local/bin'. An unset PATH starts
// from /usr/bin:/bin:/usr/sbin:/sbin, while an empty one gets only the two extras.
const PathCase pathCases[] = {
    {"missingFoldersAppended", QStringLiteral("/opt/homebrew/bin:/usr/bin"),
     QStringLiteral("/opt/homebrew/bin:/usr/bin:/usr/local/bin")},
    {"emptyEntryDropped", QStringLiteral("/usr/bin::/bin"),
     QStringLiteral("/usr/bin:/bin:/opt/homebrew/bin:/usr/local/bin")},
    {"nothingMissing", QStringLiteral("/usr/local/bin:/opt/homebrew/bin"),
     QStringLiteral("/usr/local/bin:/opt/homebrew/bin")},
    {"unsetStartsFromTheSystemFolders", std::nullopt,
     QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin:/usr/local/bin")},
    {"emptyGetsOnlyTheExtraFolders", QString(), QStringLiteral("/opt/homebrew/bin:/usr/local/bin")},
};

class LocalGitRunnerPath : public testing::TestWithParam<PathCase> {};

TEST_P(LocalGitRunnerPath, IsRebuilt)
{
    EXPECT_EQ(LocalGitRunner::rebuildPath(GetParam().path), GetParam().expected);
}

// Instance names come from PrintTo above, for example
// Cases/LocalGitRunnerPath.IsRebuilt/emptyEntryDropped.
INSTANTIATE_TEST_SUITE_P(Cases, LocalGitRunnerPath, testing::ValuesIn(pathCases), testing::PrintToStringParamName());

// present lists the paths the injected existence check answers true for; expected is the path
// locateGit must pick.
struct LocateCase {
    const char* name;
    QStringList present;
    QString expected;
};

void PrintTo(const LocateCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// The preference order is /usr/bin/git, then /usr/local/bin/git, then /opt/homebrew/bin/git.
// /usr/bin/git is returned even when no candidate is present.
const LocateCase locateCases[] = {
    {"systemBeforeLocal", {QStringLiteral("/usr/bin/git"), QStringLiteral("/usr/local/bin/git")},
     QStringLiteral("/usr/bin/git")},
    {"localBeforeHomebrew", {QStringLiteral("/opt/homebrew/bin/git"), QStringLiteral("/usr/local/bin/git")},
     QStringLiteral("/usr/local/bin/git")},
    {"homebrewOnly", {QStringLiteral("/opt/homebrew/bin/git")}, QStringLiteral("/opt/homebrew/bin/git")},
    {"noneFallsBackToSystem", {}, QStringLiteral("/usr/bin/git")},
};

class LocalGitRunnerLocate : public testing::TestWithParam<LocateCase> {};

TEST_P(LocalGitRunnerLocate, FindsGitInTheUsualPlacesInOrder)
{
    const QStringList& present = GetParam().present;
    // The lambda replaces the file-system check, so the result depends only on the listed paths
    // and not on what this machine has installed.
    EXPECT_EQ(LocalGitRunner::locateGit([&](const QString& path) { return present.contains(path); }),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalGitRunnerLocate, testing::ValuesIn(locateCases),
                         testing::PrintToStringParamName());

}  // namespace

// Layers, later winning: process < fixed < PATH rebuild < shell < provider < call.
TEST(LocalGitRunner, BuildsTheEnvironmentInLayers)
{
    // The empty PATH entry and the German LANG let the result show both the PATH rebuild and the
    // locale override at work.
    const Environment process = {{QStringLiteral("HOME"), QStringLiteral("/home/u")},
                                 {QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8")},
                                 {QStringLiteral("PATH"), QStringLiteral("/usr/bin::/bin")}};
    // SHARED is set by both the shell layer and the provider, and BOTH by both the provider and
    // the call, so each pair shows which of two adjacent layers wins.
    GitInvocation invocation;
    invocation.shellEnvironment = {{QStringLiteral("SHELL_ONLY"), QStringLiteral("s")},
                                   {QStringLiteral("SHARED"), QStringLiteral("shell")}};
    invocation.environment = {{QStringLiteral("CALL"), QStringLiteral("c")},
                              {QStringLiteral("BOTH"), QStringLiteral("call")}};
    invocation.workingDirectory = QStringLiteral("/repo");
    QString providerSawDirectory;
    QString providerSawShared;
    // The provider records what it was given. This proves it receives the invocation itself and
    // the environment built so far, shell layer included, before its own values are merged.
    const auto provider = [&](const GitInvocation& seen, const Environment& soFar) {
        providerSawDirectory = seen.workingDirectory;
        providerSawShared = soFar.value(QStringLiteral("SHARED"));
        return Environment{{QStringLiteral("SHARED"), QStringLiteral("provider")},
                           {QStringLiteral("BOTH"), QStringLiteral("provider")}};
    };

    const Environment child = LocalGitRunner::childEnvironment(process, invocation, provider);
    // HOME survives from the process layer, the process's LANG is replaced by GitLocale's value,
    // PATH is the rebuilt one, SHARED ends as 'provider' and BOTH ends as 'call'.
    Environment expected = {
        {QStringLiteral("HOME"), QStringLiteral("/home/u")},
        {QStringLiteral("LANG"), GitLocale::forChildren()},
        {QStringLiteral("LC_ALL"), GitLocale::forChildren()},
        {QStringLiteral("GIT_PAGER"), QStringLiteral("cat")},
        {QStringLiteral("PAGER"), QStringLiteral("cat")},
        {QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
        {QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/opt/homebrew/bin:/usr/local/bin")},
        {QStringLiteral("SHELL_ONLY"), QStringLiteral("s")},
        {QStringLiteral("SHARED"), QStringLiteral("provider")},
        {QStringLiteral("CALL"), QStringLiteral("c")},
        {QStringLiteral("BOTH"), QStringLiteral("call")},
    };
    // The output pins go on top of every layer (their placement has tests of its own).
    OutputPins::pin(expected);
    EXPECT_EQ(child, expected);
    EXPECT_EQ(providerSawDirectory, QStringLiteral("/repo"));
    // The provider saw 'shell', not 'provider', so it ran after the shell layer had been applied
    // and before its own result was merged.
    EXPECT_EQ(providerSawShared, QStringLiteral("shell"));
}

TEST(LocalGitRunner, AnyLayerCanOverrideTheLocale)
{
    // Each of the three upper layers, used alone, must replace the LANG that the fixed layer sets.
    // The process environment is empty so nothing else can supply the value.
    const QString lang = QStringLiteral("LANG");
    const Environment french = {{lang, QStringLiteral("fr_FR.UTF-8")}};
    GitInvocation viaShell;
    viaShell.shellEnvironment = french;
    GitInvocation viaCall;
    viaCall.environment = french;
    const auto viaProvider = [&](const GitInvocation&, const Environment&) { return french; };

    // The provider is passed as {}, an empty callable, so childEnvironment has to cope with there
    // being none.
    EXPECT_EQ(LocalGitRunner::childEnvironment({}, viaShell, {}).value(lang), QStringLiteral("fr_FR.UTF-8"));
    EXPECT_EQ(LocalGitRunner::childEnvironment({}, GitInvocation{}, viaProvider).value(lang),
              QStringLiteral("fr_FR.UTF-8"));
    EXPECT_EQ(LocalGitRunner::childEnvironment({}, viaCall, {}).value(lang), QStringLiteral("fr_FR.UTF-8"));
}

// A stand-in git that prints its arguments and one variable shows what the
// child really received.
TEST(LocalGitRunner, ChildGetsTheExactVectorAndEnvironment)
{
    QTemporaryDir directory;
    const QString script = directory.filePath(QStringLiteral("fake-git"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script prints each argument followed by a NUL, so spaces and a leading dash stay
    // visible. It writes LC_ALL, X and the physical working directory to stderr separated by '|',
    // then copies standard input to standard output with cat.
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done\nprintf '%s|%s|%s' \"$LC_ALL\" \"$X\" "
               "\"$(pwd -P)\" >&2\ncat\n");
    file.close();
    // Owner read and execute only; without the execute bit the runner could not start the script.
    file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    const auto provider = [](const GitInvocation&, const Environment&) {
        return Environment{{QStringLiteral("X"), QStringLiteral("from provider")}};
    };
    // withGitPath points the runner at the script and returns it as a shared GitRunner.
    const std::shared_ptr<GitRunner> runner = LocalGitRunner(std::nullopt, provider).withGitPath(script);
    // '-odd name' after '--' must arrive as one untouched argument, neither split at its space nor
    // treated as an option.
    const QStringList arguments = {QStringLiteral("log"), QStringLiteral("--format=%H %s"), QStringLiteral("--"),
                                   QStringLiteral("-odd name")};
    // The last GitInvocation member is written to the child's standard input, which cat echoes
    // after the NUL-separated arguments.
    const ShellResult result = waitForTask(runner->run(
        GitInvocation{arguments, directory.path(), {}, {}, QByteArray("piped input")}));

    QByteArray expected;
    for (const QString& argument : arguments)
        expected += argument.toUtf8() + '\0';
    EXPECT_EQ(result.stdoutData, expected + "piped input");
    // canonicalFilePath matches pwd -P because both resolve any links in the temporary path.
    EXPECT_EQ(result.stderrText, GitLocale::forChildren() + QStringLiteral("|from provider|")
                                     + QFileInfo(directory.path()).canonicalFilePath());
}

TEST(LocalGitRunner, RejectsAMissingWorkingDirectory)
{
    LocalGitRunner runner;
    try {
        // A folder that does not exist must surface as a GitShellError of kind
        // invalidWorkingDirectory whose description quotes the path.
        waitForTask(runner.run(GitInvocation{{QStringLiteral("status")}, QStringLiteral("/no/such/folder"), {}, {}, {}}));
        // Reached only if run returned without throwing.
        FAIL() << "expected a failure";
    } catch (const GitShellError& error) {
        EXPECT_EQ(error.kind(), GitShellError::Kind::invalidWorkingDirectory);
        EXPECT_EQ(error.description(), QStringLiteral("The path '/no/such/folder' is not a valid working directory."));
    }
}

TEST(LocalGitRunner, KeepsBytesThatAreNotUtf8)
{
    QTemporaryDir directory;
    // Using /bin/sh as the git path lets a -c script emit exactly the bytes wanted.
    const std::shared_ptr<GitRunner> runner = LocalGitRunner().withGitPath(QStringLiteral("/bin/sh"));
    const ShellResult result = waitForTask(runner->run(GitInvocation{
        {QStringLiteral("-c"), QStringLiteral("printf '\\377\\376ok'; printf '\\377' >&2")}, directory.path(), {}, {}, {}}));
    // stdoutData keeps the raw bytes, while stdoutText and stderrText come back empty because 0xff
    // is not valid UTF-8.
    EXPECT_EQ(result.stdoutData, QByteArray("\xff\xfeok"));
    EXPECT_TRUE(result.stdoutText().isEmpty());
    EXPECT_TRUE(result.stderrText.isEmpty());
}

TEST(LocalGitRunner, FileOperations)
{
    QTemporaryDir directory;
    LocalGitRunner runner;
    // The two parent folders do not exist yet, so writeString must create them.
    const QString script = directory.filePath(QStringLiteral("deep/er/hook.sh"));

    // The final true asks for an executable file; the stat below expects mode 0755.
    waitForTask(runner.writeString(QStringLiteral("#!/bin/sh\n"), script, true));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(script).constData(), &status), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_EQ(waitForTask(runner.contentsAsString(script)), QStringLiteral("#!/bin/sh\n"));
    // A lone 0xff byte is not valid UTF-8, so contentsAsString returns std::nullopt, as it does
    // for a missing file. contents, by contrast, throws FileSystemError for the missing file.
    waitForTask(runner.write(QByteArray("\xff"), script, false));
    EXPECT_EQ(waitForTask(runner.contentsAsString(script)), std::nullopt);
    EXPECT_EQ(waitForTask(runner.contentsAsString(directory.filePath(QStringLiteral("missing")))), std::nullopt);
    EXPECT_THROW(waitForTask(runner.contents(directory.filePath(QStringLiteral("missing")))), FileSystemError);

    EXPECT_EQ(waitForTask(runner.itemKind(script)), FileItemKind::file);
    EXPECT_EQ(waitForTask(runner.itemKind(directory.filePath(QStringLiteral("deep")))), FileItemKind::directory);
    EXPECT_FALSE(waitForTask(runner.fileExists(directory.filePath(QStringLiteral("nothing")))));
    // A link is reported as a link, whether it leads to a folder or nowhere.
    for (const char* target : {"deep", "nothing"}) {
        const QString link = directory.filePath(QStringLiteral("link-to-") + QLatin1String(target));
        ASSERT_TRUE(QFile::link(directory.filePath(QLatin1String(target)), link));
        EXPECT_EQ(waitForTask(runner.itemKind(link)), FileItemKind::symbolicLink) << target;
        // removeItem on a link must delete only the link; the check after the loop confirms that
        // 'deep' survived.
        waitForTask(runner.removeItem(link));
    }
    EXPECT_TRUE(QFileInfo(directory.filePath(QStringLiteral("deep"))).isDir()) << "removing a link removed its folder";

    const QString moved = directory.filePath(QStringLiteral("deep/moved.sh"));
    waitForTask(runner.moveItem(script, moved));
    // Moving onto an existing folder must throw rather than replace it or move into it.
    EXPECT_THROW(waitForTask(runner.moveItem(moved, directory.filePath(QStringLiteral("deep")))), FileSystemError);
    // The listing order is not relied on, so the names are sorted before comparing.
    QStringList names = waitForTask(runner.contentsOfDirectory(directory.filePath(QStringLiteral("deep"))));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("er"), QStringLiteral("moved.sh")}));

    // Creating a folder that already exists must not throw.
    waitForTask(runner.createDirectory(directory.filePath(QStringLiteral("deep/er"))));
    // removeItem takes 'deep' away together with its contents; a second removal of the same path
    // throws FileSystemError.
    waitForTask(runner.removeItem(directory.filePath(QStringLiteral("deep"))));
    EXPECT_FALSE(QFileInfo::exists(directory.filePath(QStringLiteral("deep"))));
    EXPECT_THROW(waitForTask(runner.removeItem(directory.filePath(QStringLiteral("deep")))), FileSystemError);
}

// Commit messages wait in scratch files while a rebase runs: nobody else may
// read them, and the folder goes with the operation.
TEST(LocalGitRunner, ScratchFilesArePrivate)
{
    QTemporaryDir temporary;
    // TMPDIR points at a temporary folder only around createScratchFolder and is restored right
    // after. The parent check below therefore proves the scratch folder was placed using TMPDIR.
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    LocalGitRunner runner;
    const QString folder = waitForTask(runner.createScratchFolder());
    qputenv("TMPDIR", savedTemporary);
    const QString message = QDir(folder).filePath(QStringLiteral("msg"));
    waitForTask(runner.writePrivate("a message\n", message));

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // 0700: only the owner may list or enter the folder.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    // absolutePath gives the folder's parent, which must be the TMPDIR that was set.
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(temporary.path()).absoluteFilePath());
    ASSERT_EQ(::stat(QFile::encodeName(message).constData(), &status), 0);
    // 0600: only the owner may read or write the message.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    QFile written(message);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "a message\n");
    // A file already there, or a link planted at the name, is never written through.
    EXPECT_THROW(waitForTask(runner.writePrivate("other", message)), FileSystemError);
}

// Local commands run to their end on their own; a command that talks to a
// remote ends with us.
TEST(LocalGitRunner, OnlyNetworkCommandsEndWithUs)
{
    // Wraps the arguments in an invocation so that only the argument vector varies between checks.
    const auto tieOf = [](QStringList arguments) {
        return LocalGitRunner::tieFor(GitInvocation{std::move(arguments), QStringLiteral("/r"), {}, {}, {}});
    };
    // rebase and stash work on the local repository only, so the child runs to completion.
    EXPECT_EQ(tieOf({QStringLiteral("rebase"), QStringLiteral("-i"), QStringLiteral("HEAD~2")}),
              ProcessRunner::ChildTie::runsToCompletion);
    EXPECT_EQ(tieOf({QStringLiteral("stash"), QStringLiteral("push")}), ProcessRunner::ChildTie::runsToCompletion);
    // pull talks to a remote even with --rebase.
    EXPECT_EQ(tieOf({QStringLiteral("pull"), QStringLiteral("--rebase")}), ProcessRunner::ChildTie::endsWithUs);
    // The subcommand is found after the global option -C and its value, so fetch here still counts
    // as a network command.
    EXPECT_EQ(tieOf({QStringLiteral("-C"), QStringLiteral("sub"), QStringLiteral("fetch")}),
              ProcessRunner::ChildTie::endsWithUs);
}
