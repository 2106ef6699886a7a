#pragma once

#include "Records/AheadBehind.h"
#include "Records/BranchInfo.h"
#include "Records/BranchTip.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pallix::RefParser {

// A ref's name without "refs/heads/", "refs/remotes/", "refs/tags/" or else
// "refs/". Names come from full ref names, never from git's short forms,
// which turn into "heads/x" and "tags/x" when a branch and a tag share a name.
QByteArrayView shortRefName(QByteArrayView refName);

// Every ref with its upstream and tracking counts.
QStringList branchesArguments();

// Refs in git's order; remote HEAD symrefs ("refs/remotes/origin/HEAD") are left out.
QList<BranchInfo> parseBranches(const QByteArray& output);

// The local branches with their tip commit, for branch review.
QStringList branchTipsArguments();
QList<BranchTip> parseBranchTips(const QByteArray& output);

// Short names of the local branches merged into `base`.
QStringList mergedBranchesArguments(const QString& base);
QStringList parseMergedBranches(const QByteArray& output);

// Ahead/behind of every local branch against the local branch `base` in one
// call; needs git 2.41.
QStringList aheadBehindArguments(const QString& base);

// Branch short name to its counts against the base.
QHash<QString, AheadBehind> parseAheadBehind(const QByteArray& output);

// "rev-list --left-right --count <left>...<right>". For the current branch
// the left side is HEAD and the right its upstream; the per-branch fallback of
// aheadBehindArguments() puts refs/heads/<base> left and refs/heads/<branch>
// right, so its caller swaps the two counts.
QStringList leftRightCountArguments(const QString& left, const QString& right);

// "A\tB": `ahead` = A, the commits only on the left; `behind` = B, only on the right.
std::optional<AheadBehind> parseLeftRightCount(const QByteArray& output);

}  // namespace pallix::RefParser
