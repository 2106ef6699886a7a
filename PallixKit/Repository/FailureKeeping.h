#pragma once

#include "Git/GitErrorMessage.h"
#include "Git/GitShell.h"

#include <QCoro/QCoroTask>

#include <exception>

namespace pallix {

// A failure held back for a moment. (A task cannot return a bare
// std::exception_ptr: the task keeps its own in the same variant.)
struct KeptFailure {
    std::exception_ptr error;

    explicit operator bool() const { return bool(error); }
    void rethrowIfAny() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

// Runs git and hands back its failure instead of throwing it, so that the
// caller can still await something (re-detecting the repository state after
// git stopped on a conflict) before it rethrows. A coroutine cannot await
// inside a catch block.
//
// For the operations that can stop on a conflict: merge, revert and pull
// report the conflict ("CONFLICT (content): ...", "Automatic merge failed")
// on standard output, so when standard error alone says nothing recognised,
// the sentence is judged from both.
inline QCoro::Task<KeptFailure> runKeepingFailure(GitShell shell, GitArgs arguments, Environment environment = {},
                                                  std::optional<QByteArray> input = std::nullopt)
{
    KeptFailure failure;
    const QString command = arguments.arguments().value(0);
    std::optional<ShellResult> result;
    try {
        result = co_await shell.run(arguments, std::move(environment), std::move(input));
    } catch (...) {
        failure.error = std::current_exception();
        co_return failure;
    }
    if (result->succeeded())
        co_return failure;
    ShellResult judged = *result;
    if (!GitErrorMessage::known(judged.stderrText) && GitErrorMessage::known(judged.stdoutText()))
        judged.stderrText += QLatin1Char('\n') + judged.stdoutText();
    failure.error = std::make_exception_ptr(GitShell::failureFor(command, judged));
    co_return failure;
}

}  // namespace pallix
