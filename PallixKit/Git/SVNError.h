#pragma once

#include "Core/Error.h"

#include <QString>

namespace pallix {

// Failures of the git-svn operations.
class SVNError : public Error {
public:
    enum class Kind {
        notInstalled,
    };

    static SVNError notInstalled();

    Kind kind() const { return m_kind; }

    QString description() const override;

private:
    explicit SVNError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
};

}  // namespace pallix
