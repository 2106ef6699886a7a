#pragma once

#include <QStringList>

#include <optional>

namespace pallix {

// A git command that talks to a remote, read from its argument vector: the
// only commands that get the user's hosting credentials, and then only for
// the hosts of the remotes they contact. Everything else (commits, rebases,
// their hooks) runs without them.
struct GitNetworkCommand {
    // Which remote a command contacts when it names none.
    enum class DefaultRemote {
        fetching,  // the current branch's remote, else "origin"
        pushing,   // the branch's push remote, remote.pushDefault, the branch's remote, else "origin"
        none,      // a clone: it names its URL
    };

    QString directory;        // a "-C" folder before the sub-command, relative to the invocation's
    QStringList words;        // arguments that may be a remote's name or a URL
    DefaultRemote defaultRemote = DefaultRemote::fetching;
    bool allRemotes = false;  // "fetch --all", "remote update" without names
    bool submodules = false;  // "submodule update": the submodules' own remotes too

    bool operator==(const GitNetworkCommand&) const = default;

    // None for a command that stays on this machine.
    static std::optional<GitNetworkCommand> of(const QStringList& arguments);
};

}  // namespace pallix
