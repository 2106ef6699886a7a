#pragma once

#include <QString>

#include <optional>

namespace pallix {

struct SubmoduleInfo {
    enum class State {
        upToDate,
        uninitialized,
        modified,
        conflicted,
    };

    QString name;
    QString path;
    std::optional<QString> url;
    std::optional<QString> sha;
    State state = State::uninitialized;

    bool operator==(const SubmoduleInfo&) const = default;
};

// The case name ("upToDate"), as written to JSON.
QString submoduleStateName(SubmoduleInfo::State state);

}  // namespace pallix
