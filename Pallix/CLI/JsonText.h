#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QStringList>

namespace pallix::cli::JsonText {

// `value` as compact JSON text in UTF-8, keys in QJsonObject's order. Unlike
// QJsonDocument, a string's bytes that were not UTF-8 (carried as lone
// surrogates, see LosslessUtf8) are written as "\udcXX" escapes instead of
// replacement characters, so a path shown in JSON names the same file git has.
QByteArray compact(const QJsonValue& value);
// The same text, appended to `out`.
void appendCompact(QByteArray& out, const QJsonValue& value);

// Whether `text` is printable ASCII with no quote or backslash: written into
// JSON as it is.
bool isPlainText(QByteArrayView text);

// Writes one object's members straight into `out`, for records printed by
// the thousand, where building a QJsonObject for each would cost more than
// writing its text. Members must come in QJsonObject's order (by key) for
// the text to be exactly what compact() gives for the same object.
class ObjectWriter {
public:
    explicit ObjectWriter(QByteArray& out);
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    void string(QLatin1StringView key, const QString& value);
    // A string held as UTF-8 as LosslessUtf8 carries it: written as the
    // decoded string would be.
    void utf8String(QLatin1StringView key, QByteArrayView value);
    void boolean(QLatin1StringView key, bool value);
    void integer(QLatin1StringView key, qint64 value);
    void strings(QLatin1StringView key, const QStringList& values);
    // Writes the key; the caller writes its value into the buffer returned.
    QByteArray& member(QLatin1StringView key);
    // Closes the object.
    void finish();

private:
    void key(QLatin1StringView name);

    QByteArray& m_out;
    bool m_first = true;
};

}  // namespace pallix::cli::JsonText
