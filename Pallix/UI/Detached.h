#pragma once

#include <QCoro/QCoroTask>

namespace pallix::ui {

// Starts a model's coroutine from an event handler and lets it run on its
// own: a dropped QCoro task finishes by itself, and the models check after
// every await that they still exist, so a closed tab ends its work quietly.
inline void detach(QCoro::Task<void> task)
{
    Q_UNUSED(task);
}

}  // namespace pallix::ui
