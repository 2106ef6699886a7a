#pragma once

#include "Settings/Defaults.h"

#include <QSet>
#include <QString>

namespace pallix {

// The branches a user pinned to the top of a repository's list, and the ones
// archived out of sight: per repository folder, in the preferences store,
// each a sorted list of branch names.
class BranchMarks {
public:
    enum class Mark { pinned, archived };

    BranchMarks(Defaults& defaults, QString repositoryPath);

    QSet<QString> branches(Mark mark) const;
    void setBranches(Mark mark, const QSet<QString>& names);
    bool contains(Mark mark, const QString& name) const;
    void setMarked(Mark mark, const QString& name, bool marked);

    // "pallix.pinnedBranches.<path>" and "pallix.archivedBranches.<path>",
    // with the library's key prefix.
    static QString key(Mark mark, const QString& repositoryPath);

private:
    Defaults& m_defaults;
    QString m_repositoryPath;
};

}  // namespace pallix
