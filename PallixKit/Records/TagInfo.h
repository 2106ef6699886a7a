#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pallix {

struct TagInfo {
    QString id;
    QString name;
    QString targetSHA;  // the peeled commit for annotated tags
    bool isAnnotated = false;
    // The last three are only known for annotated tags.
    std::optional<QString> message;
    std::optional<QString> taggerName;
    std::optional<QDateTime> taggerDate;

    bool operator==(const TagInfo&) const = default;
};

}  // namespace pallix
