#pragma once

// Tables of repository operations run on the recording runner: the exact git
// calls each one makes, in order, and the log lines it writes.
#include "Core/WaitFor.h"
#include "Git/GitRepositoryError.h"
#include "Repository/GitRepository.h"
#include "support/CommandWords.h"
#include "support/RepositoryLog.h"
#include "support/RepositoryOnRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace pallix::test {

// One expected git call and its answer; `environment` must be among the
// call's variables, and `input`, when set, is what the call must be given.
struct Call {
    QStringList arguments;
    int exitCode = 0;
    QString output = {};
    QString error = {};
    Environment environment = {};
    std::optional<QByteArray> input = std::nullopt;
};

// Stands for the re-read of the current branch ("main", no upstream).
inline const Call branchRead{{QStringLiteral("<current branch read>")}};

inline void expectCalls(RepositoryOnRecorder& fixture, const QList<Call>& calls)
{
    for (const Call& call : calls) {
        if (call.arguments == branchRead.arguments) {
            fixture.expectCurrentBranchRead();
            continue;
        }
        fixture.runner->expect(RecordingGitRunner::Expectation{
            call.arguments, ShellResult::fromStrings(call.output, call.error, call.exitCode), call.input,
            call.environment});
    }
}

// An operation, the git calls it must make in order, and the log lines it
// must write. Files of the runner's in-memory file system can be laid out
// before and checked after (those named in `filesAfter` only).
struct OperationCase {
    const char* name;
    std::function<QCoro::Task<void>(GitRepository&)> operation;
    QList<Call> calls;
    QStringList logLines;
    QHash<QString, QByteArray> filesBefore = {};
    QHash<QString, QByteArray> filesAfter = {};
};

// Runs `operation`, which must fail with a GitRepositoryError of `kind` and,
// when given, exactly `description`.
inline void expectRepositoryError(GitRepository& repository,
                                  const std::function<QCoro::Task<void>(GitRepository&)>& operation,
                                  GitRepositoryError::Kind kind, const std::optional<QString>& description = std::nullopt)
{
    try {
        waitForTask(operation(repository));
        ADD_FAILURE() << "went through";
    } catch (const GitRepositoryError& error) {
        EXPECT_EQ(error.kind(), kind);
        if (description) {
            EXPECT_EQ(error.description(), *description);
        }
    }
}

inline void runOperationCases(const QList<OperationCase>& cases)
{
    for (const OperationCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RepositoryOnRecorder fixture;
        for (auto it = testCase.filesBefore.cbegin(); it != testCase.filesBefore.cend(); ++it)
            fixture.runner->files.insert(it.key(), it.value());
        expectCalls(fixture, testCase.calls);
        RepositoryLog log;
        try {
            waitForTask(testCase.operation(*fixture.repository));
        } catch (const Error& error) {
            ADD_FAILURE() << "failed: " << error.description().toStdString();
        }
        fixture.runner->verify();
        EXPECT_EQ(log.lines().join(QLatin1Char('\n')).toStdString(),
                  testCase.logLines.join(QLatin1Char('\n')).toStdString());
        for (auto it = testCase.filesAfter.cbegin(); it != testCase.filesAfter.cend(); ++it) {
            EXPECT_EQ(fixture.runner->files.value(it.key()).toStdString(), it.value().toStdString())
                << it.key().toStdString();
        }
    }
}

}  // namespace pallix::test
