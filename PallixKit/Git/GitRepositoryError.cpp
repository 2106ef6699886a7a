/*
 * Builds the repository layer's failures through named factories, each setting its kind and at
 * most one payload (a path, name, message or index). sentence() holds the wording for every kind.
 * description() and details() both pass their text through redactedURL before it leaves the
 * object. withDetails copies a failure and attaches git's own text.
 */
#include "Git/GitRepositoryError.h"

#include "Git/RedactedURL.h"

namespace pallix {

using namespace Qt::StringLiterals;

GitRepositoryError GitRepositoryError::notAGitRepository(const QString& path)
{
    // Each factory sets only the payload its kind uses, so the other accessors keep their empty
    // string or 0.
    GitRepositoryError error(Kind::notAGitRepository);
    error.m_path = path;
    return error;
}

GitRepositoryError GitRepositoryError::branchNotFound(const QString& name)
{
    GitRepositoryError error(Kind::branchNotFound);
    error.m_name = name;
    return error;
}

GitRepositoryError GitRepositoryError::commitNotFound(const QString& name)
{
    GitRepositoryError error(Kind::commitNotFound);
    error.m_name = name;
    return error;
}

GitRepositoryError GitRepositoryError::tagNotFound(const QString& name)
{
    GitRepositoryError error(Kind::tagNotFound);
    error.m_name = name;
    return error;
}

// The message is appended after a colon. For example, "could not resolve host" becomes "Remote
// operation failed: could not resolve host".
GitRepositoryError GitRepositoryError::remoteOperationFailed(const QString& message)
{
    GitRepositoryError error(Kind::remoteOperationFailed);
    error.m_message = message;
    return error;
}

GitRepositoryError GitRepositoryError::stashIndexOutOfRange(int index)
{
    GitRepositoryError error(Kind::stashIndexOutOfRange);
    // The index is printed through QString::number as given: index 3 reads "Stash index 3 is out
    // of range.", and a negative index prints with its sign.
    error.m_index = index;
    return error;
}

GitRepositoryError GitRepositoryError::applyPatchFailed(const QString& message)
{
    GitRepositoryError error(Kind::applyPatchFailed);
    error.m_message = message;
    return error;
}

GitRepositoryError GitRepositoryError::destinationExists(const QString& name)
{
    GitRepositoryError error(Kind::destinationExists);
    error.m_name = name;
    return error;
}

// Kinds without a payload use the private constructor directly, leaving every payload field empty.
GitRepositoryError GitRepositoryError::invalidCommitMessage()
{
    return GitRepositoryError(Kind::invalidCommitMessage);
}

GitRepositoryError GitRepositoryError::commitReadbackFailed()
{
    return GitRepositoryError(Kind::commitReadbackFailed);
}

GitRepositoryError GitRepositoryError::cannotDeleteCurrentBranch()
{
    return GitRepositoryError(Kind::cannotDeleteCurrentBranch);
}

GitRepositoryError GitRepositoryError::historyRewriteConflict()
{
    return GitRepositoryError(Kind::historyRewriteConflict);
}

GitRepositoryError GitRepositoryError::rebaseStopped()
{
    return GitRepositoryError(Kind::rebaseStopped);
}

GitRepositoryError GitRepositoryError::mergeCannotBeSquashed()
{
    return GitRepositoryError(Kind::mergeCannotBeSquashed);
}

GitRepositoryError GitRepositoryError::outsideRepository(const QString& path)
{
    GitRepositoryError error(Kind::outsideRepository);
    error.m_path = path;
    return error;
}

GitRepositoryError GitRepositoryError::inGitDirectory(const QString& path)
{
    GitRepositoryError error(Kind::inGitDirectory);
    error.m_path = path;
    return error;
}

GitRepositoryError GitRepositoryError::throughSymbolicLink(const QString& path)
{
    GitRepositoryError error(Kind::throughSymbolicLink);
    error.m_path = path;
    return error;
}

GitRepositoryError GitRepositoryError::notARegularFile(const QString& path)
{
    GitRepositoryError error(Kind::notARegularFile);
    error.m_path = path;
    return error;
}

GitRepositoryError GitRepositoryError::lineBreakInPattern(const QString& pattern)
{
    GitRepositoryError error(Kind::lineBreakInPattern);
    // The pattern is stored in m_name, so callers read it back through name(), not path().
    error.m_name = pattern;
    return error;
}

GitRepositoryError GitRepositoryError::invalidBranchName(const QString& name)
{
    GitRepositoryError error(Kind::invalidBranchName);
    error.m_name = name;
    return error;
}

GitRepositoryError GitRepositoryError::invalidTagName(const QString& name)
{
    GitRepositoryError error(Kind::invalidTagName);
    error.m_name = name;
    return error;
}

GitRepositoryError GitRepositoryError::invalidSubmoduleName(const QString& name)
{
    GitRepositoryError error(Kind::invalidSubmoduleName);
    error.m_name = name;
    return error;
}

GitRepositoryError GitRepositoryError::notASubmodule(const QString& path)
{
    // The submodule kinds key on the submodule's path, not its name; only invalidSubmoduleName
    // keeps a name.
    GitRepositoryError error(Kind::notASubmodule);
    error.m_path = path;
    return error;
}

GitRepositoryError GitRepositoryError::submoduleNotInitialized(const QString& path)
{
    GitRepositoryError error(Kind::submoduleNotInitialized);
    error.m_path = path;
    return error;
}

GitRepositoryError GitRepositoryError::interrupted()
{
    return GitRepositoryError(Kind::interrupted);
}

GitRepositoryError GitRepositoryError::ambiguousRevision(const QString& name)
{
    GitRepositoryError error(Kind::ambiguousRevision);
    error.m_name = name;
    return error;
}

GitRepositoryError GitRepositoryError::withDetails(const QString& details) const
{
    // The copy keeps the kind and payload and replaces only the details, so calling this twice
    // keeps the second text. Trimming drops surrounding whitespace, such as git's final newline.
    GitRepositoryError error = *this;
    error.m_details = details.trimmed();
    return error;
}

// A name or message may be a remote's URL with a token in it.
QString GitRepositoryError::description() const
{
    // Redacting the finished sentence covers the path, name and message alike, whichever one the
    // kind uses.
    return redactedURL(sentence());
}

QString GitRepositoryError::details() const
{
    // This is empty unless withDetails was called. It is redacted the same way as description().
    return redactedURL(m_details);
}

QString GitRepositoryError::sentence() const
{
    switch (m_kind) {
    case Kind::notAGitRepository:
        return u"'"_s + m_path + u"' is not a Git repository."_s;
    case Kind::branchNotFound:
        return u"Branch '"_s + m_name + u"' not found."_s;
    case Kind::commitNotFound:
        return u"Commit '"_s + m_name + u"' not found."_s;
    case Kind::tagNotFound:
        return u"Tag '"_s + m_name + u"' not found."_s;
    case Kind::remoteOperationFailed:
        return u"Remote operation failed: "_s + m_message;
    case Kind::stashIndexOutOfRange:
        return u"Stash index "_s + QString::number(m_index) + u" is out of range."_s;
    case Kind::applyPatchFailed:
        return u"Failed to apply patch: "_s + m_message;
    case Kind::destinationExists:
        // Unlike the other kinds, this one quotes its name in curly quotes.
        return u"“"_s + m_name + u"” already exists."_s;
    case Kind::invalidCommitMessage:
        return u"A commit message is required."_s;
    case Kind::commitReadbackFailed:
        return u"Failed to read back the newly created commit."_s;
    case Kind::cannotDeleteCurrentBranch:
        return u"Cannot delete the currently checked-out branch."_s;
    case Kind::historyRewriteConflict:
        return u"Newer commits depend on these changes, so rewriting history would conflict. Nothing was changed."_s;
    case Kind::rebaseStopped:
        return u"The rebase stopped on a conflict. Resolve it in Changes, then continue the rebase."_s;
    case Kind::mergeCannotBeSquashed:
        return u"A merge commit can't be squashed into its parent. Nothing was changed."_s;
    case Kind::outsideRepository:
        return u"'"_s + m_path + u"' is outside the repository."_s;
    case Kind::inGitDirectory:
        return u"'"_s + m_path + u"' is part of Git's own folder."_s;
    case Kind::throughSymbolicLink:
        return u"'"_s + m_path + u"' leads through a symbolic link."_s;
    case Kind::notARegularFile:
        return u"'"_s + m_path + u"' is not a regular file."_s;
    case Kind::lineBreakInPattern:
        return u"The pattern '"_s + m_name + u"' contains a line break."_s;
    case Kind::invalidBranchName:
        return u"'"_s + m_name + u"' is not a valid branch name."_s;
    case Kind::invalidTagName:
        return u"'"_s + m_name + u"' is not a valid tag name."_s;
    case Kind::invalidSubmoduleName:
        return u"'"_s + m_name + u"' is not a valid submodule name."_s;
    case Kind::notASubmodule:
        return u"'"_s + m_path + u"' is not a submodule of this repository."_s;
    case Kind::submoduleNotInitialized:
        return u"Submodule '"_s + m_path + u"' is not initialized."_s;
    case Kind::interrupted:
        return u"Interrupted before the end. Nothing was changed."_s;
    case Kind::ambiguousRevision:
        // The sentence names the short hash the caller gave, so the user can see which one to
        // lengthen.
        return u"The short hash '"_s + m_name + u"' matches more than one object; give more of its characters."_s;
    }
    // Every enumerator returns above, so this is reached only with a Kind value outside the
    // enumeration.
    Q_UNREACHABLE();
    return {};
}

}  // namespace pallix
