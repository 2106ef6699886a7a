/*
 * Builds git-flow failures through named factories and turns each into a sentence for the user.
 * Only the invalidName and branchExists kinds carry a branch name, and description() quotes that
 * name in curly quotes.
 */
#include "Git/GitFlowError.h"

namespace pallix {

using namespace Qt::StringLiterals;

GitFlowError GitFlowError::invalidName(const QString& name)
{
    return GitFlowError(Kind::invalidName, name);
}

GitFlowError GitFlowError::branchExists(const QString& name)
{
    return GitFlowError(Kind::branchExists, name);
}

GitFlowError GitFlowError::noCommits()
{
    return GitFlowError(Kind::noCommits);
}

GitFlowError GitFlowError::notInitialized()
{
    return GitFlowError(Kind::notInitialized);
}

QString GitFlowError::description() const
{
    switch (m_kind) {
    case Kind::invalidName:
        return u"“"_s + m_name + u"” isn't a valid branch name."_s;
    case Kind::branchExists:
        return u"A branch named “"_s + m_name + u"” already exists."_s;
    case Kind::noCommits:
        return u"git-flow needs at least one commit on the production branch."_s;
    case Kind::notInitialized:
        return u"git-flow isn't set up in this repository."_s;
    }
    // Every enumerator returns inside the switch, so control gets here only with a Kind value
    // outside the enumeration. The empty return satisfies compilers that need a value on this
    // path.
    Q_UNREACHABLE();
    return {};
}

}  // namespace pallix
