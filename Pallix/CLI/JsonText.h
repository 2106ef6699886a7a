#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace pallix::cli::JsonText {

// `value` as compact JSON text in UTF-8, keys in QJsonObject's order. Unlike
// QJsonDocument, a string's bytes that were not UTF-8 (carried as lone
// surrogates, see LosslessUtf8) are written as "\udcXX" escapes instead of
// replacement characters, so a path shown in JSON names the same file git has.
QByteArray compact(const QJsonValue& value);
// The same text, appended to `out`.
void appendCompact(QByteArray& out, const QJsonValue& value);

}  // namespace pallix::cli::JsonText
