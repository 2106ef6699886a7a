#pragma once

#include "Core/LosslessUtf8.h"

#include <QtGlobal>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace pallix {

// One commit as the history, detail and comparison screens show it.
struct CommitInfo {
    QString id;  // full hexadecimal hash
    QString summary;
    QString authorName;
    QString authorEmail;
    QDateTime authorDate;
    QString committerName;
    QString committerEmail;
    QDateTime committerDate;
    QStringList parentIDs;  // first parent first
    bool isSigned = false;
    // The summary, plus a blank line and the body when there is one, in
    // UTF-8 as LosslessUtf8 carries it. A full history holds tens of
    // thousands of messages: kept as bytes, they take half the memory of
    // decoded text, and are decoded when shown.
    QByteArray messageUtf8;

    QString message() const { return LosslessUtf8::decode(messageUtf8); }
    void setMessage(QStringView message) { messageUtf8 = LosslessUtf8::encode(message); }

    // What follows the summary's line and the blank line after it; absent
    // when there is nothing after them. Kept only inside the message: a
    // second copy would double the memory a long history takes.
    std::optional<QString> body() const
    {
        const qsizetype end = messageUtf8.indexOf('\n');
        if (end < 0 || end + 2 >= messageUtf8.size() || messageUtf8[end + 1] != '\n')
            return std::nullopt;
        return LosslessUtf8::decode(QByteArrayView(messageUtf8).sliced(end + 2));
    }

    bool operator==(const CommitInfo&) const = default;
};

}  // namespace pallix

// Plain Qt and optional members: lists may move records with memmove.
Q_DECLARE_TYPEINFO(pallix::CommitInfo, Q_RELOCATABLE_TYPE);
