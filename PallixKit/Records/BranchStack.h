#pragma once

#include "Records/BranchPullRequest.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace pallix {

// What a layer of a stack needs: its parent moved or was merged, it is not
// pushed or diverged from its remote copy, it has no pull request.
enum class LayerHealth { needsRestack, parentMerged, unpushed, diverged, noPR };

QString layerHealthName(LayerHealth health);
inline size_t qHash(LayerHealth health, size_t seed = 0) noexcept
{
    return ::qHash(int(health), seed);
}

// One branch of a stack.
struct StackLayer {
    QString branch;
    QString tipSHA;
    std::optional<QString> parent;  // none for the bottom layer, which sits on the trunk
    QString base;  // where the layer's own commits start
    QStringList commits;  // the layer's own commits, newest first
    QSet<LayerHealth> health;
    std::optional<BranchPullRequest> pullRequest;
    std::optional<BranchPullRequest> mergedParent;
    int ahead = 0;
    int behind = 0;
    bool hasUpstream = false;
    bool isHEAD = false;
    std::optional<QString> worktreePath;
    int depth = 0;

    bool operator==(const StackLayer&) const = default;
};

// A chain of local branches, each started on another unmerged one.
struct BranchStack {
    QString name;
    QString trunk;
    QList<StackLayer> layers;
    int trunkAhead = 0;

    bool operator==(const BranchStack&) const = default;
};

// A branch carrying the same work as another, left out of the stacks.
struct DuplicateBranch {
    QString branch;
    QString duplicateOf;

    bool operator==(const DuplicateBranch&) const = default;
};

}  // namespace pallix
