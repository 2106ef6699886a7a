#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QStringList>

#include <algorithm>
#include <charconv>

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
// Appends `bytes` with one resize and a copy: QByteArray::append(const char*,
// qsizetype) goes through the general insert(), which costs more than the
// copy for the short pieces JSON text is made of.
void appendRaw(QByteArray& out, QByteArrayView bytes);

// Writes one object's members straight into `out`, for records printed by
// the thousand, where building a QJsonObject for each would cost more than
// writing its text (the members of a diff's lines are written inline).
// Members must come in QJsonObject's order (by key) for the text to be
// exactly what compact() gives for the same object.
class ObjectWriter {
public:
    explicit ObjectWriter(QByteArray& out);
    ~ObjectWriter();
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    void string(QLatin1StringView key, const QString& value);
    // A string held as UTF-8 as LosslessUtf8 carries it: written as the
    // decoded string would be.
    void utf8String(QLatin1StringView key, QByteArrayView value);
    // Text known to be plain (isPlainText), copied as it is.
    void plainString(QLatin1StringView name, QByteArrayView value)
    {
        char* at = key(room(keyRoom(name) + value.size() + 2), name);
        *at++ = '"';
        at = std::copy(value.begin(), value.end(), at);
        *at++ = '"';
        wrote(at);
    }
    void boolean(QLatin1StringView key, bool value);
    void integer(QLatin1StringView name, qint64 value)
    {
        constexpr qsizetype digits = 20;
        char* at = key(room(keyRoom(name) + digits), name);
        wrote(std::to_chars(at, at + digits, value).ptr);
    }
    void strings(QLatin1StringView key, const QStringList& values);
    // Writes the key; the caller writes its value at the end of the buffer
    // returned, before the next call on this writer.
    QByteArray& member(QLatin1StringView key);
    // Closes the object.
    void finish();

private:
    // Room for `size` more bytes after the text, where the next piece goes.
    char* room(qsizetype size)
    {
        if (m_textOnly || m_out.size() < m_used + size)
            return makeRoom(size);
        return m_out.data() + m_used;
    }
    char* makeRoom(qsizetype size);
    // The text now ends at `end`, within the room last given.
    void wrote(const char* end) { m_used = end - m_out.constData(); }
    // Room for a key and its punctuation.
    static qsizetype keyRoom(QLatin1StringView name) { return name.size() + 4; }
    // Writes the key of the next member at `at`; returns where its value goes.
    char* key(char* at, QLatin1StringView name)
    {
        if (!m_first)
            *at++ = ',';
        m_first = false;
        *at++ = '"';
        at = std::copy(name.begin(), name.end(), at);
        *at++ = '"';
        *at++ = ':';
        return at;
    }

    QByteArray& m_out;
    qsizetype m_used;  // the text's length; `m_out` may run on with room not yet written
    bool m_first = true;
    // `m_out` holds only text, having been handed out by member() or
    // finished: room is made anew after what is in it.
    bool m_textOnly = false;
};

}  // namespace pallix::cli::JsonText
