#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

#include <concepts>
#include <utility>

namespace pallix::ui {

// Starts a model's coroutine from an event handler and lets it run on its
// own: a dropped QCoro task finishes by itself, and the models guard their
// own lifetime after every await.
inline void detach(QCoro::Task<void> task)
{
    Q_UNUSED(task);
}

// Starts `makeTask(owner)` and calls `then(owner)` once it finished, unless
// the owner went away while it ran.
template <typename Owner, typename MakeTask, typename Then>
    requires std::derived_from<Owner, QObject>
void detach(Owner* owner, MakeTask makeTask, Then then)
{
    auto run = [](QPointer<Owner> guard, MakeTask make, Then next) -> QCoro::Task<void> {
        QCoro::Task<void> task = make(*guard);
        co_await std::move(task);
        if (guard)
            next(*guard);
    };
    detach(run(QPointer<Owner>(owner), std::move(makeTask), std::move(then)));
}

}  // namespace pallix::ui
