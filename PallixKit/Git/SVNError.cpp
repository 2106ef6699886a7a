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
        return u"git svn isn't available: Apple's git leaves it out. Install it with “brew install git subversion”, then try again."_s;
    }
    Q_UNREACHABLE();
    return {};
}

}  // namespace pallix
