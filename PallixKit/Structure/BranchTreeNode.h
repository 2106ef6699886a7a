#pragma once

#include "Records/BranchInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pallix {

// Branch names grouped into folders at "/": "feature/a" is the leaf "a" in
// the folder "feature".
struct BranchTreeNode {
    QString id;  // the full branch name of a leaf, the path prefix of a folder
    QString title;  // the last path component
    std::optional<BranchInfo> branch;  // none for a folder
    QList<BranchTreeNode> children;

    bool isFolder() const { return !branch; }

    // The top-level nodes: folders before branches, each kind ordered by
    // title as file names are (numbers by value: "a9" before "a10"), at
    // every level.
    static QList<BranchTreeNode> build(const QList<BranchInfo>& branches);
    // The folder ids above a branch: "a/b/c" gives "a" and "a/b".
    static QStringList ancestors(const QString& name);

    bool operator==(const BranchTreeNode&) const = default;
};

}  // namespace pallix
