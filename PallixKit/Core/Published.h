#pragma once

#include <QObject>

#include <utility>

namespace pallix {

// How a model publishes one of its values: the value is stored and `changed`
// emitted only when it differs from what is there, so that observers redraw
// for real changes only. Returns whether it changed.
//
//     publish(this, m_tags, std::move(tags), &RepositoryRefs::tagsChanged);
template <typename Owner, typename Field, typename Value>
bool publish(Owner* owner, Field& field, Value&& value, void (Owner::*changed)())
{
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    Q_EMIT(owner->*changed)();
    return true;
}

}  // namespace pallix
