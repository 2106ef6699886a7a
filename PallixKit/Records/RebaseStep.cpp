#include "Records/RebaseStep.h"

namespace pallix {

namespace {

struct ActionName {
    RebaseAction action;
    const char* name;
    const char* letter;
};

// The first row whose name or letter matches wins; no long name equals any row's letter, so the
// row order does not change results.
constexpr ActionName actionNames[] = {
    {RebaseAction::pick, "pick", "p"},     {RebaseAction::reword, "reword", "r"}, {RebaseAction::squash, "squash", "s"},
    {RebaseAction::fixup, "fixup", "f"},   {RebaseAction::drop, "drop", "d"},     {RebaseAction::edit, "edit", "e"},
};

}  // namespace

QString rebaseActionName(RebaseAction action)
{
    for (const ActionName& entry : actionNames) {
        if (entry.action == action)
            return QString::fromLatin1(entry.name);
    }
    // Empty only for a value outside the table.
    return {};
}

std::optional<RebaseAction> rebaseActionFromName(const QString& name)
{
    for (const ActionName& entry : actionNames) {
        // Matching is exact and case-sensitive, so "Pick" or "P" give no action.
        if (name == QLatin1String(entry.name) || name == QLatin1String(entry.letter))
            return entry.action;
    }
    return std::nullopt;
}

}  // namespace pallix
