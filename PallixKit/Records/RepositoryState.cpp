/*
 * Gives each repository state two spellings: a hyphenated one for log lines and the camel-case
 * enumerator name for JSON. The two differ only for rebaseInteractive and cherrypick, so a new
 * state needs a case in both functions.
 */
#include "Records/RepositoryState.h"

namespace pallix {

QString repositoryStateDisplayName(RepositoryState state)
{
    switch (state) {
    case RepositoryState::normal: return QStringLiteral("normal");
    case RepositoryState::merge: return QStringLiteral("merge");
    case RepositoryState::rebase: return QStringLiteral("rebase");
    // Hyphenated for logs, unlike the JSON name "rebaseInteractive" below.
    case RepositoryState::rebaseInteractive: return QStringLiteral("rebase-interactive");
    case RepositoryState::revert: return QStringLiteral("revert");
    case RepositoryState::cherrypick: return QStringLiteral("cherry-pick");
    case RepositoryState::bisect: return QStringLiteral("bisect");
    }
    // Only a value outside the enumeration reaches this; it gets an empty string.
    return {};
}

QString repositoryStateName(RepositoryState state)
{
    switch (state) {
    case RepositoryState::normal: return QStringLiteral("normal");
    case RepositoryState::merge: return QStringLiteral("merge");
    case RepositoryState::rebase: return QStringLiteral("rebase");
    case RepositoryState::rebaseInteractive: return QStringLiteral("rebaseInteractive");
    case RepositoryState::revert: return QStringLiteral("revert");
    // No hyphen here, matching the enumerator, unlike the log name "cherry-pick".
    case RepositoryState::cherrypick: return QStringLiteral("cherrypick");
    case RepositoryState::bisect: return QStringLiteral("bisect");
    }
    return {};
}

}  // namespace pallix
