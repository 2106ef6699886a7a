/*
 * Reads a git argument vector and decides whether the command contacts a remote. of() steps over
 * leading global options, gathering any -C folders, then dispatches on the sub-command name. The
 * per-command helpers take the partly filled command by value and fill in the candidate remote
 * words, the default remote, and the all-remotes or submodule flags. A command that stays on this
 * machine yields none.
 */
#include "Git/GitNetworkCommand.h"

#include "Git/GitSubcommand.h"

#include <QDir>

namespace pallix {

namespace {

// Arguments that are not options, up to "--" (paths follow it). An option's
// separate value may slip in; it only counts when it names a remote or is a URL.
QStringList wordsOf(const QStringList& arguments)
{
    // For ["--depth", "1", "origin"] the words are ["1", "origin"]: the stray "1" is the kind of
    // option value the comment above allows for.
    QStringList words;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            words.append(argument);
    }
    return words;
}

std::optional<GitNetworkCommand> remoteCommand(GitNetworkCommand command, const QStringList& rest)
{
    // A bare "git remote" only lists the configured remotes, so it yields none.
    if (rest.isEmpty())
        return std::nullopt;
    const QString& action = rest.first();
    // Words are read after the action name, so "update" or "show" is never taken for a remote.
    command.words = wordsOf(rest.mid(1));
    if (action == QLatin1String("update")) {
        // "remote update" with no names reaches every remote; with names, it reaches only the ones
        // named.
        command.allRemotes = command.words.isEmpty();
        return command;
    }
    if (action == QLatin1String("show") || action == QLatin1String("prune") || action == QLatin1String("set-head"))
        return command;
    // "remote add" contacts the remote only when asked to fetch. The flag is searched in the whole
    // rest, so it counts before or after the name and URL.
    const bool fetchesAfterAdding = rest.contains(QLatin1String("-f")) || rest.contains(QLatin1String("--fetch"));
    if (action == QLatin1String("add") && fetchesAfterAdding)
        return command;
    return std::nullopt;
}

std::optional<GitNetworkCommand> submoduleCommand(GitNetworkCommand command, const QStringList& rest)
{
    // Only "update" and "add" are taken as network submodule actions; the submodules flag extends
    // the reach to the submodules' own remotes.
    if (rest.isEmpty() || (rest.first() != QLatin1String("update") && rest.first() != QLatin1String("add")))
        return std::nullopt;
    command.words = wordsOf(rest.mid(1));
    command.submodules = true;
    return command;
}

std::optional<GitNetworkCommand> lfsCommand(GitNetworkCommand command, const QStringList& rest)
{
    // Only these lfs sub-commands talk to a server. "lfs push" resolves its default remote the
    // same way "git push" does.
    static const QStringList talking = {QStringLiteral("fetch"), QStringLiteral("pull"), QStringLiteral("push"),
                                        QStringLiteral("clone")};
    if (rest.isEmpty() || !talking.contains(rest.first()))
        return std::nullopt;
    command.words = wordsOf(rest.mid(1));
    if (rest.first() == QLatin1String("push"))
        command.defaultRemote = GitNetworkCommand::DefaultRemote::pushing;
    return command;
}

std::optional<GitNetworkCommand> archiveCommand(GitNetworkCommand command, const QStringList& rest)
{
    // Both "--remote=X" and "--remote X" are accepted. Without either form, archive works on local
    // objects and yields none.
    const QString prefix = QStringLiteral("--remote=");
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i].startsWith(prefix))
            command.words.append(rest[i].mid(prefix.size()));
        else if (rest[i] == QLatin1String("--remote") && i + 1 < rest.size())
            command.words.append(rest[i + 1]);
    }
    if (command.words.isEmpty())
        return std::nullopt;
    // The remote is always named explicitly here, so no default is looked up.
    command.defaultRemote = GitNetworkCommand::DefaultRemote::none;
    return command;
}

}  // namespace

std::optional<GitNetworkCommand> GitNetworkCommand::of(const QStringList& arguments)
{
    GitNetworkCommand command;
    qsizetype i = 0;
    // Leading options are skipped until the sub-command. Successive -C values compose through
    // QDir::filePath, so "-C a -C b" gives "a/b", and an absolute later path replaces the earlier
    // one. Options that GitSubcommand says take a separate value skip that value, so it is not
    // read as the sub-command name.
    for (; i < arguments.size() && arguments[i].startsWith(QLatin1Char('-')); ++i) {
        if (arguments[i] == QLatin1String("-C") && i + 1 < arguments.size())
            command.directory = command.directory.isEmpty() ? arguments[++i]
                                                            : QDir(command.directory).filePath(arguments[++i]);
        else if (GitSubcommand::takesSeparateValue(arguments[i]))
            ++i;
    }
    // A vector made only of options has no sub-command and so yields none.
    if (i >= arguments.size())
        return std::nullopt;
    const QString& name = arguments[i];
    const QStringList rest = arguments.mid(i + 1);
    if (name == QLatin1String("fetch") || name == QLatin1String("pull") || name == QLatin1String("ls-remote")) {
        command.words = wordsOf(rest);
        // ls-remote has no all-remotes form. For fetch and pull, "--all" anywhere after the name
        // sets the flag.
        command.allRemotes = name != QLatin1String("ls-remote") && rest.contains(QLatin1String("--all"));
        return command;
    }
    if (name == QLatin1String("push")) {
        command.words = wordsOf(rest);
        command.defaultRemote = DefaultRemote::pushing;
        return command;
    }
    if (name == QLatin1String("clone")) {
        command.words = wordsOf(rest);
        // A clone names its URL among its words, so no configured remote applies.
        command.defaultRemote = DefaultRemote::none;
        return command;
    }
    if (name == QLatin1String("remote"))
        return remoteCommand(command, rest);
    if (name == QLatin1String("submodule"))
        return submoduleCommand(command, rest);
    if (name == QLatin1String("lfs"))
        return lfsCommand(command, rest);
    if (name == QLatin1String("archive"))
        return archiveCommand(command, rest);
    return std::nullopt;
}

}  // namespace pallix
