/*
 * Declares the tag commands. The class takes the RepositoryParts through AreaCommands and
 * overrides each RepositoryTagOperations call as an awaitable QCoro task. tags() yields TagInfo
 * records, and the writes yield nothing.
 */
#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryTagOperations.h"

namespace pallix {

// Tags: reading, creating, deleting and pushing them.
class TagCommands : public AreaCommands, public RepositoryTagOperations {
public:
    explicit TagCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<QList<TagInfo>> tags() override;
    QCoro::Task<void> createTag(QString name, QString target, QString message, bool sign) override;
    QCoro::Task<void> deleteTag(QString name) override;
    QCoro::Task<void> pushTag(QString name, QString remote) override;
    QCoro::Task<void> pushAllTags(QString remote) override;
};

}  // namespace pallix
