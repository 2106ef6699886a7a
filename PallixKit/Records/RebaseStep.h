#pragma once

#include <QString>

#include <optional>

namespace pallix {

// What an interactive rebase does with one commit. The first five are the
// actions of the history screen's rebase plan, in the order its summary lists
// them; `edit` stops after replaying the commit so the user can change it.
enum class RebaseAction { pick, reword, squash, fixup, drop, edit };

// The raw value, which is also git's todo verb: "pick", "reword", ...
QString rebaseActionName(RebaseAction action);
// The action for a todo verb, long or one-letter ("p", "r", "e", "s", "f", "d").
std::optional<RebaseAction> rebaseActionFromName(const QString& name);

// One commit of an interactive rebase plan, in replay order.
struct RebaseStep {
    QString sha;  // full hash
    RebaseAction action = RebaseAction::pick;
    std::optional<QString> message;  // the new message of a reword step

    bool operator==(const RebaseStep&) const = default;
};

}  // namespace pallix
