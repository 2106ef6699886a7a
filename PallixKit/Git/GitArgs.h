#pragma once

#include "Git/GitRepositoryError.h"
#include "Process/Environment.h"

#include <QString>
#include <QStringList>

namespace pallix {

// Builds one git argument vector. Words of our own go in as they are;
// revisions and ref names from outside are checked, since one that starts with
// "-" would be read as an option (and could make git write files or run
// programs); paths go after "--", and are taken literally by git: ":x" is not
// magic and "f?" matches only itself. The vector stays a list; nothing is ever
// joined into a command line.
class GitArgs {
public:
    using NotFound = GitRepositoryError (*)(const QString&);

    GitArgs() = default;
    explicit GitArgs(QStringList words) : m_arguments(std::move(words)) {}

    // Words of our own: the sub-command, options, fixed values.
    GitArgs& add(const QString& word);
    GitArgs& add(const QStringList& words);
    GitArgs& addIf(bool condition, const QString& word);
    // A revision, or a branch, tag or remote name, from outside. One that is
    // empty or reads as an option fails with `notFound` before git runs.
    GitArgs& revision(const QString& revision, NotFound notFound = &GitRepositoryError::commitNotFound);
    // "--", then paths relative to the working directory, each taken literally.
    GitArgs& paths(const QStringList& paths);
    // "--", then pathspecs as git reads them, magic included. For git commands
    // that use magic pathspecs themselves (stash), which literal mode breaks.
    GitArgs& pathspecs(const QStringList& pathspecs);

    const QStringList& arguments() const { return m_arguments; }
    // What the run needs beside the arguments: literal pathspecs when paths were added.
    Environment environment() const;

    // The check `revision` applies, for values that are not added to a vector
    // as a word of their own: part of a word ("refs/tags/" + name), or an
    // argument of a builder that lives next to its parser.
    static const QString& checkedRevision(const QString& revision, NotFound notFound);
    // The literal-pathspec switch on its own, for argument vectors built elsewhere
    // (next to their parsers) that end in paths.
    static Environment literalPathspecs();

private:
    QStringList m_arguments;
    bool m_literalPaths = false;
};

}  // namespace pallix
