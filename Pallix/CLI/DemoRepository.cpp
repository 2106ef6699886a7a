/*
 * Builds the demo repository from a fixed script of steps run in order, each of which may write a
 * file, advance a clock and run git through a GitShell rooted at the new folder. create checks and
 * makes the folder, and then a private instance runs build. m_clock is the state that build and
 * pinnedEnvironment share: build advances it, and pinnedEnvironment turns it into the author and
 * committer dates of every git call. A bare repository inside .git serves as origin.
 */
#include "DemoRepository.h"

#include "CliContext.h"
#include "Process/LocalGitRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pallix::cli {

namespace {

CliError demoFolderInUse(const QString& path)
{
    return CliError(QStringLiteral("'") + path + QStringLiteral("' is not empty; the demo needs a new or empty folder."));
}

CliError demoFileUnwritable(const QString& path)
{
    return CliError(QStringLiteral("Could not write '") + path + QStringLiteral("'."));
}

const QDateTime demoEpoch = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);

}  // namespace

DemoRepository::DemoRepository(const QString& path)
    : m_path(path), m_shell(path, std::make_shared<LocalGitRunner>())
{
}

QCoro::Task<void> DemoRepository::create(QString path)
{
    const QDir folder(path);
    // Hidden and system entries count too, so a folder that holds only a .git directory is
    // refused.
    if (folder.exists() && !folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        throw demoFolderInUse(path);
    if (!QDir().mkpath(path))
        throw demoFileUnwritable(path);
    DemoRepository demo(QDir(path).absolutePath());
    co_await demo.build();
}

// The user's own configuration may ask for signing or carry hooks; neither
// belongs in a reproducible demo.
Environment DemoRepository::pinnedEnvironment() const
{
    // Example: when m_clock is 2, both dates are two hours after demoEpoch, in ISO form.
    // GIT_CONFIG_COUNT must match the three KEY/VALUE pairs that follow, which git reads as
    // configuration on top of the user's files.
    const QString date = demoEpoch.addSecs(qint64(m_clock) * 3600).toString(Qt::ISODate);
    return {
        {QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Pallix Demo")},
        {QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("demo@pallix.invalid")},
        {QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Pallix Demo")},
        {QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("demo@pallix.invalid")},
        {QStringLiteral("GIT_AUTHOR_DATE"), date},
        {QStringLiteral("GIT_COMMITTER_DATE"), date},
        {QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("3")},
        {QStringLiteral("GIT_CONFIG_KEY_0"), QStringLiteral("commit.gpgSign")},
        {QStringLiteral("GIT_CONFIG_VALUE_0"), QStringLiteral("false")},
        {QStringLiteral("GIT_CONFIG_KEY_1"), QStringLiteral("tag.gpgSign")},
        {QStringLiteral("GIT_CONFIG_VALUE_1"), QStringLiteral("false")},
        {QStringLiteral("GIT_CONFIG_KEY_2"), QStringLiteral("core.hooksPath")},
        {QStringLiteral("GIT_CONFIG_VALUE_2"), QStringLiteral("/dev/null")},
    };
}

void DemoRepository::writeFile(const QString& relativePath, const QByteArray& content) const
{
    const QString target = QDir(m_path).filePath(relativePath);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    // A file that cannot be opened, or that is written short, ends the build with an error naming
    // that file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw demoFileUnwritable(target);
}

namespace {

QStringList gitArguments(std::initializer_list<const char*> words)
{
    QStringList arguments;
    for (const char* word : words)
        arguments.append(QString::fromUtf8(word));
    return arguments;
}

}  // namespace

QList<DemoRepository::Step> DemoRepository::script(const QString& remote)
{
    QList<Step> steps;
    // Each helper appends a Step in the field order file, content, git, tick. Only the commit
    // steps and the stash step set tick, so tags and pushes reuse the last date.
    const auto git = [&](std::initializer_list<const char*> words) { steps.append({{}, {}, gitArguments(words), false}); };
    const auto write = [&](const char* file, const char* content) {
        steps.append({QString::fromUtf8(file), QByteArray(content), {}, false});
    };
    // A stage step both writes the file and adds it, because build writes a step's file before
    // running its git arguments.
    const auto stage = [&](const char* file, const char* content) {
        steps.append({QString::fromUtf8(file), QByteArray(content), gitArguments({"add", "--", file}), false});
    };
    const auto commit = [&](const char* file, const char* content, const char* message) {
        stage(file, content);
        steps.append({{}, {}, gitArguments({"commit", "--quiet", "-m", message}), true});
    };

    git({"init", "--quiet", "-b", "main"});
    steps.append({{}, {}, QStringList{QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
                                      QStringLiteral("-b"), QStringLiteral("main"), remote}, false});
    steps.append({{}, {}, QStringList{QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), remote},
                  false});

    commit("README.md", "# Greeter\n\nSays hello.\n", "Initial commit");
    commit("src/greeter.c", "#include <stdio.h>\n\nint main(void)\n{\n    puts(\"Hello\");\n    return 0;\n}\n",
           "Add the greeter");
    git({"tag", "-a", "v1.0", "-m", "First release"});
    commit("Makefile", "greeter: src/greeter.c\n\tcc -o $@ $<\n", "Add a Makefile\n\nBuilds the greeter with the system compiler.");
    git({"tag", "v1.1-rc"});
    // Only main and v1.0 are pushed, so origin never receives v1.1-rc or the feature branches made
    // later.
    git({"push", "--quiet", "-u", "origin", "main", "v1.0"});

    // A stack of three branches, each built on the one before.
    git({"switch", "--quiet", "-c", "feature/options"});
    commit("src/options.c", "int verbose = 0;\n", "Parse command-line options");
    git({"switch", "--quiet", "-c", "feature/options-tests"});
    commit("tests/options_test.c", "int main(void) { return 0; }\n", "Test option parsing");
    git({"switch", "--quiet", "-c", "feature/options-docs"});
    commit("docs/options.md", "# Options\n\n-v: verbose\n", "Document the options");

    git({"switch", "--quiet", "main"});
    git({"switch", "--quiet", "-c", "fix/typo"});
    commit("README.md", "# Greeter\n\nSays hello, politely.\n", "Fix a typo");
    git({"push", "--quiet", "-u", "origin", "fix/typo"});

    // main moves on after its last push, so it is ahead of origin/main.
    git({"switch", "--quiet", "main"});
    // Tracing the clock: Initial commit is hour 1, Add the greeter is hour 2 (the v1.0 tag shares
    // it), Add a Makefile is hour 3, and this changelog commit is hour 8.
    commit("CHANGELOG.md", "## 1.1\n\n- Makefile\n", "Start a changelog");

    write("src/greeter.c",
          "#include <stdio.h>\n\nint main(void)\n{\n    puts(\"\\033[32mHello\\033[0m\");\n    return 0;\n}\n");
    steps.append({{}, {}, gitArguments({"stash", "push", "--quiet", "-m", "Try coloured output"}), true});

    // Left in the working copy: one staged, one unstaged and one untracked change.
    stage("README.md", "# Greeter\n\nSays hello.\n\nRun `make` to build it.\n");
    write("Makefile", "CC ?= cc\n\ngreeter: src/greeter.c\n\t$(CC) -o $@ $<\n");
    write("NOTES.txt", "Ideas: a --name option.\n");
    return steps;
}

QCoro::Task<void> DemoRepository::build()
{
    // The origin path lies under .git, which git never lists in status, so the remote does not
    // appear among the untracked changes.
    const QList<Step> steps = script(QDir(m_path).filePath(QStringLiteral(".git/demo-origin.git")));
    for (const Step& step : steps) {
        if (!step.file.isEmpty())
            writeFile(step.file, step.content);
        if (step.tick)
            ++m_clock;
        // pinnedEnvironment is built anew for each call, so it carries the clock as it stands at
        // that step.
        if (!step.git.isEmpty())
            co_await m_shell.runChecked(step.git, pinnedEnvironment());
    }
}

}  // namespace pallix::cli
