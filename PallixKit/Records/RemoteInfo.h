#pragma once

#include <QString>

#include <optional>

namespace pallix {

struct RemoteInfo {
    QString id;
    QString name;
    QString url;  // fetch URL
    std::optional<QString> pushURL;  // only when it differs from the fetch URL

    bool operator==(const RemoteInfo&) const = default;
};

}  // namespace pallix
