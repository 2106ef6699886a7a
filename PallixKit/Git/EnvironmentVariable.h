#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pallix {

// A variable the user wants in every git process (of all repositories or of
// one). Lists are stored as one JSON array of {"id", "name", "value"}.
struct EnvironmentVariable {
    QUuid id;
    QString name;
    QString value;

    // Names git's environment cannot carry: empty, or holding "=" or a space.
    bool hasValidName() const;

    static QByteArray encodeList(const QList<EnvironmentVariable>& variables);
    // No value when the bytes are not such a JSON array.
    static std::optional<QList<EnvironmentVariable>> decodeList(const QByteArray& data);

    bool operator==(const EnvironmentVariable&) const = default;
};

}  // namespace pallix
