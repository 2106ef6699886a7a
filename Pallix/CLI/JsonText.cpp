#include "JsonText.h"

#include "Core/LosslessUtf8.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pallix::cli::JsonText {

namespace {

// The most writeString() writes for `text`: six bytes for a unit written
// as an escape, and the quotes.
qsizetype stringRoom(const QString& text)
{
    return 2 + text.size() * 6;
}

// Writes `text` quoted and escaped, as UTF-8, at `at` (which has
// stringRoom() bytes); returns where it ends. A long listing goes through
// here for every field of every record.
char* writeString(char* at, const QString& text)
{
    static const char digits[] = "0123456789abcdef";
    *at++ = '"';
    // constData(), not utf16(): utf16() copies a string that does not own its
    // characters (a literal, a piece of a larger text) to terminate it.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit >= 0x20 && unit < 0x80 && unit != '"' && unit != '\\') {
            *at++ = char(unit);
            continue;
        }
        const bool pairedHigh = QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]);
        if (pairedHigh) {
            const char32_t point = QChar::surrogateToUcs4(unit, units[i + 1]);
            ++i;
            *at++ = char(0xF0 | (point >> 18));
            *at++ = char(0x80 | ((point >> 12) & 0x3F));
            *at++ = char(0x80 | ((point >> 6) & 0x3F));
            *at++ = char(0x80 | (point & 0x3F));
            continue;
        }
        if (unit >= 0x80 && !QChar::isSurrogate(unit)) {
            if (unit < 0x800) {
                *at++ = char(0xC0 | (unit >> 6));
            } else {
                *at++ = char(0xE0 | (unit >> 12));
                *at++ = char(0x80 | ((unit >> 6) & 0x3F));
            }
            *at++ = char(0x80 | (unit & 0x3F));
            continue;
        }
        // Control characters, quotes, backslashes, and lone surrogates: the
        // bytes that were not UTF-8 (see LosslessUtf8).
        *at++ = '\\';
        switch (unit) {
        case '"': *at++ = '"'; break;
        case '\\': *at++ = '\\'; break;
        case '\b': *at++ = 'b'; break;
        case '\f': *at++ = 'f'; break;
        case '\n': *at++ = 'n'; break;
        case '\r': *at++ = 'r'; break;
        case '\t': *at++ = 't'; break;
        default:
            *at++ = 'u';
            for (int shift = 12; shift >= 0; shift -= 4)
                *at++ = digits[(unit >> shift) & 0xF];
            break;
        }
    }
    *at++ = '"';
    return at;
}

// The same at the end of `out`, grown once for the worst case and cut back.
void appendString(QByteArray& out, const QString& text)
{
    const qsizetype start = out.size();
    out.resize(start + stringRoom(text));
    out.truncate(writeString(out.data() + start, text) - out.constData());
}

void appendNumber(QByteArray& out, double number)
{
    constexpr double exactIntegers = 9007199254740992.0;  // 2^53
    if (std::trunc(number) == number && std::abs(number) < exactIntegers)
        out.append(QByteArray::number(qint64(number)));
    else
        out.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
}

void appendValue(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        appendNumber(out, value.toDouble());
        break;
    case QJsonValue::String:
        appendString(out, value.toString());
        break;
    case QJsonValue::Array: {
        out.append('[');
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out.append(',');
            appendValue(out, array.at(i));
        }
        out.append(']');
        break;
    }
    case QJsonValue::Object: {
        out.append('{');
        const QJsonObject object = value.toObject();
        bool first = true;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!first)
                out.append(',');
            first = false;
            appendString(out, it.key());
            out.append(':');
            appendValue(out, it.value());
        }
        out.append('}');
        break;
    }
    }
}

}  // namespace

void appendRaw(QByteArray& out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.data() + start);
}

bool isPlainText(QByteArrayView text)
{
    // A byte at a time, on purpose: written with SSE instructions this check
    // paid, on every call, for switching from the wide registers that libc's
    // memmove (which copies the same text next) leaves in use, and made a
    // diff's JSON several times slower. Bytes from 0x80 on are negative, so
    // "below 0x20" takes them too.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c != '"' && c != '\\'; });
}

QByteArray compact(const QJsonValue& value)
{
    QByteArray out;
    appendValue(out, value);
    return out;
}

void appendCompact(QByteArray& out, const QJsonValue& value)
{
    appendValue(out, value);
}

// Members are written into room kept after the text, grown now and then and
// cut off by finish(), rather than with a resize of the buffer for each piece:
// a diff writes hundreds of thousands of records.
ObjectWriter::ObjectWriter(QByteArray& out) : m_out(out), m_used(out.size())
{
    char* at = room(1);
    *at++ = '{';
    wrote(at);
}

ObjectWriter::~ObjectWriter()
{
    if (!m_textOnly)
        m_out.truncate(m_used);
}

char* ObjectWriter::makeRoom(qsizetype size)
{
    // What the caller wrote into the buffer member() handed out is text.
    if (m_textOnly) {
        m_used = m_out.size();
        m_textOnly = false;
    }
    constexpr qsizetype spare = 4096;
    if (m_out.size() < m_used + size)
        m_out.resize(m_used + size + spare);
    return m_out.data() + m_used;
}

void ObjectWriter::string(QLatin1StringView name, const QString& value)
{
    char* at = room(keyRoom(name) + stringRoom(value));
    wrote(writeString(key(at, name), value));
}

// The common case, text all printable ASCII, is copied as it is; anything
// else goes through the decoded string so that escapes come out the same.
void ObjectWriter::utf8String(QLatin1StringView name, QByteArrayView value)
{
    if (!isPlainText(value)) {
        string(name, LosslessUtf8::decode(value));
        return;
    }
    plainString(name, value);
}


void ObjectWriter::boolean(QLatin1StringView name, bool value)
{
    const QByteArrayView text = value ? QByteArrayView("true") : QByteArrayView("false");
    char* at = key(room(keyRoom(name) + text.size()), name);
    wrote(std::copy(text.begin(), text.end(), at));
}

QByteArray& ObjectWriter::member(QLatin1StringView name)
{
    wrote(key(room(keyRoom(name)), name));
    m_out.truncate(m_used);
    m_textOnly = true;
    return m_out;
}

void ObjectWriter::strings(QLatin1StringView name, const QStringList& values)
{
    QByteArray& out = member(name);
    appendRaw(out, "[");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            appendRaw(out, ",");
        appendString(out, values[i]);
    }
    appendRaw(out, "]");
}

void ObjectWriter::finish()
{
    char* at = room(1);
    *at++ = '}';
    wrote(at);
    m_out.truncate(m_used);
    m_textOnly = true;
}

}  // namespace pallix::cli::JsonText
