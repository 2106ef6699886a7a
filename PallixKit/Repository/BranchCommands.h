#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryBranchOperations.h"

namespace pallix {

// Branches: reading them and how they relate, creating, checking out,
// deleting, renaming, and their upstreams.
class BranchCommands : public AreaCommands, public RepositoryBranchOperations {
public:
    explicit BranchCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<QList<BranchInfo>> branches() override;
    QCoro::Task<QList<BranchInfo>> localBranches() override;
    QCoro::Task<QList<BranchInfo>> remoteBranches() override;
    QCoro::Task<std::optional<AheadBehind>> aheadBehind() override;
    QCoro::Task<QHash<QString, AheadBehind>> aheadBehind(QString base) override;
    QCoro::Task<QList<BranchTip>> branchTips() override;
    QCoro::Task<QStringList> mergedBranches(QString base) override;
    QCoro::Task<void> createBranch(QString name, std::optional<QString> from, bool checkout, bool track) override;
    QCoro::Task<void> checkout(QString branch) override;
    QCoro::Task<void> deleteBranch(QString name, bool force) override;
    QCoro::Task<void> renameBranch(QString oldName, QString newName) override;
    QCoro::Task<void> setUpstream(QString branch, QString upstream) override;
    QCoro::Task<void> unsetUpstream(QString branch) override;

private:
    static void recordCheckout(WriteScope& write, const QString& target, const QString& previous);
    // Before git 2.41 for-each-ref cannot count: one rev-list per branch, all at once.
    QCoro::Task<QHash<QString, AheadBehind>> aheadBehindOneByOne(QString base);
};

}  // namespace pallix
