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
    QString authorName;
    QString authorEmail;
    QDateTime authorDate;
    QString committerName;
    QString committerEmail;
    QDateTime committerDate;
    QStringList parentIDs;  // first parent first
    bool isSigned = false;

    // What follows the summary and its blank line in the message; absent when
    // git's body is empty after trimming. Kept only inside the message: a
    // second copy would double the memory a long history takes.
    std::optional<QString> body() const
    {
        const qsizetype start = summary.size() + 2;
        if (message.size() <= start || !message.startsWith(summary)
            || QStringView(message).sliced(summary.size(), 2) != u"\n\n")
            return std::nullopt;
        return message.sliced(start);
    }

    bool operator==(const CommitInfo&) const = default;
};

}  // namespace pallix

// Plain Qt and optional members: lists may move records with memmove.
Q_DECLARE_TYPEINFO(pallix::CommitInfo, Q_RELOCATABLE_TYPE);
