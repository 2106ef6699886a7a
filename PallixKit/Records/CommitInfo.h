#pragma once

#include <QtGlobal>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace pallix {

// One commit as the history, detail and comparison screens show it.
struct CommitInfo {
    QString id;  // full hexadecimal hash
    QString message;  // summary, plus a blank line and the body when there is one
    QString summary;
    std::optional<QString> body;  // absent when git's body is empty after trimming
    QString authorName;
    QString authorEmail;
    QDateTime authorDate;
    QString committerName;
    QString committerEmail;
    QDateTime committerDate;
    QStringList parentIDs;  // first parent first
    bool isSigned = false;

    bool operator==(const CommitInfo&) const = default;
};

}  // namespace pallix

// Plain Qt and optional members: lists may move records with memmove.
Q_DECLARE_TYPEINFO(pallix::CommitInfo, Q_RELOCATABLE_TYPE);
