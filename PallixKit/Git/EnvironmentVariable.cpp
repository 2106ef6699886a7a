#include "Git/EnvironmentVariable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pallix {

bool EnvironmentVariable::hasValidName() const
{
    return !name.isEmpty() && !name.contains(QLatin1Char('=')) && !name.contains(QLatin1Char(' '));
}

QByteArray EnvironmentVariable::encodeList(const QList<EnvironmentVariable>& variables)
{
    QJsonArray array;
    for (const EnvironmentVariable& variable : variables) {
        array.append(QJsonObject{
            {QStringLiteral("id"), variable.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("name"), variable.name},
            {QStringLiteral("value"), variable.value},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<EnvironmentVariable>> EnvironmentVariable::decodeList(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<EnvironmentVariable> variables;
    const QJsonArray array = document.array();
    for (const QJsonValue& element : array) {
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue value = object.value(QStringLiteral("value"));
        const QUuid uuid = QUuid::fromString(id.toString());
        if (!element.isObject() || !name.isString() || !value.isString() || uuid.isNull())
            return std::nullopt;
        variables.append({uuid, name.toString(), value.toString()});
    }
    return variables;
}

}  // namespace pallix
