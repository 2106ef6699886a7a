#pragma once

#include "Records/TagInfo.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace pallix {

// Tags: listing, creating, deleting and pushing them.
class RepositoryTagOperations {
public:
    virtual ~RepositoryTagOperations() = default;

    // Newest first.
    virtual QCoro::Task<QList<TagInfo>> tags() = 0;
    // A tag at `target`: lightweight without a message, annotated with one;
    // a signed tag is always annotated (with an empty message when none is given).
    virtual QCoro::Task<void> createTag(QString name, QString target, QString message, bool sign) = 0;
    virtual QCoro::Task<void> deleteTag(QString name) = 0;
    virtual QCoro::Task<void> pushTag(QString name, QString remote) = 0;
    virtual QCoro::Task<void> pushAllTags(QString remote) = 0;
};

}  // namespace pallix
