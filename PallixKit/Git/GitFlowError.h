#pragma once

#include "Core/Error.h"

#include <QString>

namespace pallix {

// Failures of the git-flow operations.
class GitFlowError : public Error {
public:
    enum class Kind {
        invalidName,
        branchExists,
        noCommits,
        notInitialized,
    };

    static GitFlowError invalidName(const QString& name);
    static GitFlowError branchExists(const QString& name);
    static GitFlowError noCommits();
    static GitFlowError notInitialized();

    Kind kind() const { return m_kind; }
    // The branch name of invalidName and branchExists; empty otherwise.
    const QString& name() const { return m_name; }

    QString description() const override;

private:
    explicit GitFlowError(Kind kind, const QString& name = {}) : m_kind(kind), m_name(name) {}

    Kind m_kind;
    QString m_name;
};

}  // namespace pallix
