#pragma once

#include "Core/Error.h"

#include <QString>

namespace pallix {

// What the repository list refuses: opening a bookmark whose folder is gone,
// a bookmark or group that is not in the list, a folder the trash refused.
class RepositoryListError : public Error {
public:
    enum class Kind { folderMissing, noSuchBookmark, noSuchGroup, trashFailed };

    RepositoryListError(Kind kind, QString subject) : m_kind(kind), m_subject(std::move(subject)) {}

    Kind kind() const { return m_kind; }
    // The folder, or the id that was not found.
    const QString& subject() const { return m_subject; }
    QString description() const override;

private:
    Kind m_kind;
    QString m_subject;
};

}  // namespace pallix
