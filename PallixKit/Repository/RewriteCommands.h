#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryRewriteOperations.h"
#include "Repository/WriteScope.h"

namespace pallix {

// Rewriting history without an editor: interactive rebase from a todo list,
// squash, reword and drop.
class RewriteCommands : public AreaCommands, public RepositoryRewriteOperations {
public:
    explicit RewriteCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<void> rebaseInteractive(std::optional<QString> onto, QList<RebaseStep> steps) override;
    QCoro::Task<void> squashCommits(QStringList shas, std::optional<QString> message) override;
    QCoro::Task<void> rewordCommit(QString sha, QString newMessage) override;
    QCoro::Task<void> dropCommit(QString sha) override;

private:
    QString headCommit() const;
    void announceRewrite(WriteScope& write, QString title, const QString& before) const;
};

}  // namespace pallix
