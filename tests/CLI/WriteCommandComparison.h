#pragma once

// Running a pallix-cli command that changes a repository next to the git
// commands that make the same change in an identical twin repository, and
// comparing what the two repositories hold afterwards.
#include "support/CliProcess.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace pallix::test {

inline QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

inline CliRun cliIn(const TempRepo& repo, const QStringList& arguments,
                    const std::optional<QByteArray>& input = QByteArray())
{
    return runCli(QStringList{QStringLiteral("-C"), repo.path()} + arguments, repo.isolatedEnvironment(), input);
}

// Everything a command could have changed: HEAD, refs and upstreams, the
// repository's settings, the index, the status (ignored files too), the
// work tree's unstaged content and the content of untracked files.
// Temporary folders are masked, so twins with remotes compare equal.
inline QString repositoryState(const TempRepo& repo)
{
    const auto text = [&](const QStringList& arguments) { return QString::fromUtf8(repo.gitUnchecked(arguments).stdoutData); };
    QString state;
    state += QStringLiteral("HEAD ") + text(words("symbolic-ref -q HEAD")) + text(words("rev-parse -q --verify HEAD"));
    state += text({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname) %(objectname) %(upstream)")});
    state += text(words("config --local --list"));
    state += text(words("ls-files -s"));
    state += text(words("status --porcelain -uall --ignored"));
    state += text(words("diff --binary"));
    const QStringList untracked = text(words("ls-files --others -z")).split(QChar(0), Qt::SkipEmptyParts);
    for (const QString& path : untracked)
        state += path + QLatin1Char(' ') + text({QStringLiteral("hash-object"), QStringLiteral("--"), path});
    static const QRegularExpression temporary(QRegularExpression::escape(QDir::tempPath()) + QStringLiteral("/[^/\\s]+"));
    state.replace(temporary, QStringLiteral("<tmp>"));
    return state;
}

// One command and the git commands that must reach the same state.
struct SameAsGit {
    const char* name;
    std::function<void(TempRepo&)> setup;
    QStringList command;
    QList<QStringList> git;
    std::optional<QByteArray> input = QByteArray();
};

inline void expectSameAsGit(const SameAsGit& testCase)
{
    SCOPED_TRACE(testCase.name);
    TempRepo viaCli;
    TempRepo viaGit;
    testCase.setup(viaCli);
    testCase.setup(viaGit);
    const QString before = repositoryState(viaCli);
    const CliRun run = cliIn(viaCli, testCase.command, testCase.input);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    for (const QStringList& arguments : testCase.git)
        viaGit.git(arguments, testCase.input);
    const QString after = repositoryState(viaCli);
    EXPECT_NE(after, before) << "the command changed nothing";
    EXPECT_EQ(after.toStdString(), repositoryState(viaGit).toStdString());
}

// A command that must fail with exactly `sentence` and leave everything as it was.
struct Refused {
    const char* name;
    std::function<void(TempRepo&)> setup;
    QStringList command;
    QString sentence;
};

inline void expectRefused(const Refused& testCase)
{
    SCOPED_TRACE(testCase.name);
    TempRepo repo;
    testCase.setup(repo);
    const QString before = repositoryState(repo);
    const CliRun run = cliIn(repo, testCase.command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.trimmed(), testCase.sentence);
    EXPECT_EQ(repositoryState(repo).toStdString(), before.toStdString());
}

}  // namespace pallix::test
