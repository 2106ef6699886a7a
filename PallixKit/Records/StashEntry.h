#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pallix {

struct StashEntry {
    int id = 0;  // N of "stash@{N}"
    QString message;
    QString sha;
    QDateTime date;
    std::optional<QString> branchName;  // from "WIP on <branch>: ..." or "On <branch>: ..."

    bool operator==(const StashEntry&) const = default;
};

}  // namespace pallix
