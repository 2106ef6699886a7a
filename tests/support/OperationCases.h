#pragma once

// Tables of repository operations run on the recording runner: the exact git
// calls each one makes, in order, and the log lines it writes.
#include "Core/WaitFor.h"
#include "Repository/GitRepository.h"
#include "support/RepositoryLog.h"
#include "support/RepositoryOnRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace pallix::test {

inline QStringList args(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

// One expected git call and its answer; `environment` must be among the
// call's variables.
struct Call {
    QStringList arguments;
    int exitCode = 0;
    QString output = {};
    QString error = {};
    Environment environment = {};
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
            call.arguments, ShellResult::fromStrings(call.output, call.error, call.exitCode), std::nullopt,
            call.environment});
    }
}

struct OperationCase {
    const char* name;
    std::function<QCoro::Task<void>(GitRepository&)> operation;
    QList<Call> calls;
    QStringList logLines;
};

inline void runOperationCases(const QList<OperationCase>& cases)
{
    for (const OperationCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RepositoryOnRecorder fixture;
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
    }
}

}  // namespace pallix::test
