#pragma once

// Running a pallix-cli command that changes a repository next to the git
// commands that make the same change in an identical twin repository, and
// comparing what the two repositories, and their remote "origin", hold
// afterwards; also for commands that stop (a conflict, a refusal). Each
// command file instantiates the parameterised tests below with its table of
// cases; the tests themselves are in WriteCommandComparison.cpp.
#include "support/CliProcess.h"
#include "support/CommandWords.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace pallix::test {

// Which operation git has in progress, by the files it leaves in .git.
inline QString operationInProgress(const TempRepo& repo)
{
    QString markers;
    for (const char* name : {"MERGE_HEAD", "rebase-merge", "rebase-apply", "REVERT_HEAD", "CHERRY_PICK_HEAD", "BISECT_LOG"}) {
        if (QFileInfo::exists(repo.filePath(QStringLiteral(".git/") + QString::fromLatin1(name))))
            markers += QString::fromLatin1(name) + QLatin1Char(' ');
    }
    return markers;
}

// Everything a command could have changed: HEAD, refs and upstreams, the
// repository's settings, the index, the status (ignored files too), the
// work tree's unstaged content, the content of untracked files, the
// operation in progress, and the refs of the remote "origin" as the server
// has them (nothing without one). Temporary folders are masked, so twins
// with remotes compare equal.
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
    state += QStringLiteral("--- in progress: ") + operationInProgress(repo);
    state += QStringLiteral("\n--- origin\n") + text(words("ls-remote origin"));
    static const QRegularExpression temporary(QRegularExpression::escape(QDir::tempPath()) + QStringLiteral("/[^/\\s]+"));
    state.replace(temporary, QStringLiteral("<tmp>"));
    return state;
}

// A case's description as a test name, which may hold only letters, digits
// and underscores: "push git's tags" becomes "pushGitsTags".
inline std::string testNameOf(const char* description)
{
    std::string name;
    bool startsWord = false;
    for (const char* c = description; *c != '\0'; ++c) {
        const auto letter = static_cast<unsigned char>(*c);
        if (letter == '\'')
            continue;
        if (!std::isalnum(letter)) {
            startsWord = !name.empty();
            continue;
        }
        name += static_cast<char>(startsWord ? std::toupper(letter) : letter);
        startsWord = false;
    }
    return name;
}

// One command and the git commands that must reach the same state.
struct SameAsGit {
    const char* name;
    std::function<void(TempRepo&)> setup;
    QStringList command;
    QList<QStringList> git;
    std::optional<QByteArray> input = QByteArray();
};

// A case prints as its name, which names its test too: CTest names each test
// after GoogleTest's listing, which shows the printed value.
inline void PrintTo(const SameAsGit& testCase, std::ostream* out)
{
    *out << testNameOf(testCase.name);
}

class SameAsGitTest : public testing::TestWithParam<SameAsGit> {};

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

// A command that must fail with exactly `sentence` (any sentence when there
// is none) and leave everything as it was.
struct Refused {
    const char* name;
    std::function<void(TempRepo&)> setup;
    QStringList command;
    std::optional<QString> sentence;
};

inline void PrintTo(const Refused& testCase, std::ostream* out)
{
    *out << testNameOf(testCase.name);
}

class RefusedTest : public testing::TestWithParam<Refused> {};

inline void expectRefused(const Refused& testCase)
{
    SCOPED_TRACE(testCase.name);
    TempRepo repo;
    testCase.setup(repo);
    const QString before = repositoryState(repo);
    const CliRun run = cliIn(repo, testCase.command);
    EXPECT_EQ(run.status, 1);
    if (testCase.sentence) {
        EXPECT_EQ(run.err.trimmed(), *testCase.sentence);
    }
    EXPECT_EQ(repositoryState(repo).toStdString(), before.toStdString());
}

// A command that fails with `sentence` and leaves the repository (and the
// remote) where git's own commands leave it; the last of them may fail.
struct StopsLikeGit {
    const char* name;
    std::function<void(TempRepo&)> setup;
    QStringList command;
    QList<QStringList> git;
    QString sentence;
};

inline void PrintTo(const StopsLikeGit& testCase, std::ostream* out)
{
    *out << testNameOf(testCase.name);
}

class StopsLikeGitTest : public testing::TestWithParam<StopsLikeGit> {};

inline void expectStopsLikeGit(const StopsLikeGit& testCase)
{
    SCOPED_TRACE(testCase.name);
    TempRepo viaCli;
    TempRepo viaGit;
    testCase.setup(viaCli);
    testCase.setup(viaGit);
    const CliRun run = cliIn(viaCli, testCase.command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.trimmed().toStdString(), testCase.sentence.toStdString());
    for (const QStringList& arguments : testCase.git)
        viaGit.gitUnchecked(arguments);
    EXPECT_EQ(repositoryState(viaCli).toStdString(), repositoryState(viaGit).toStdString());
}

}  // namespace pallix::test
