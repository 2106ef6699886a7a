#include "Git/SVNError.h"

namespace pallix {

using namespace Qt::StringLiterals;

SVNError SVNError::notInstalled()
{
    return SVNError(Kind::notInstalled);
}

QString SVNError::description() const
{
    switch (m_kind) {
    case Kind::notInstalled:
        // The same wording on every platform.
        return u"git svn isn't installed. Install it with your package manager, e.g. “sudo apt install git-svn”, then try again."_s;
    }
    Q_UNREACHABLE();
    return {};
}

}  // namespace pallix
