#pragma once

#include <QByteArray>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <type_traits>

namespace pallix {

// Parses output that can be large (logs, status of big trees) on a worker
// thread; the awaiting coroutine resumes on its own thread with the result.
// Parsers are pure and never throw.
template <typename Parse>
QCoro::Task<std::invoke_result_t<Parse, const QByteArray&>> parseInBackground(QByteArray output, Parse parse)
{
    // The future is named on purpose: g++ 12 frees the captures of a lambda
    // made inside a co_await expression one time too many.
    auto parsing = QtConcurrent::run([output = std::move(output), parse = std::move(parse)] {
        return parse(output);
    });
    co_return co_await parsing;
}

}  // namespace pallix
