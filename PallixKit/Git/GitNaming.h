#pragma once

#include <QString>

namespace pallix {

// The names the system gives its own scratch refs, its state directory inside
// the git directory and its configuration keys, all derived from one prefix.
struct GitNaming {
    QString scratchPrefix;   // prefix + "-"
    QString stateDirectory;  // prefix
    QString parentKey;       // prefix + "-parent"

    // The default instance, with prefix "pallixkit".
    GitNaming();
    explicit GitNaming(const QString& prefix);

    static QString defaultPrefix();

    // "branch.<branchName>.<parentKey>": where a stacked branch's parent is recorded.
    QString parentConfigKey(const QString& branchName) const;

    bool operator==(const GitNaming&) const = default;
};

}  // namespace pallix
