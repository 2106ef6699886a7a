#include "JsonText.h"

#include "Core/LosslessUtf8.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pallix::cli::JsonText {

namespace {

// Writes UTF-8 straight into `out`, which is grown once for the worst case
// (six bytes for a unit written as an escape) and cut back afterwards: a
// long listing goes through here for every field of every record.
void appendString(QByteArray& out, const QString& text)
{
    static const char digits[] = "0123456789abcdef";
    const qsizetype start = out.size();
    out.resize(start + 2 + text.size() * 6);
    char* at = out.data() + start;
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
    out.resize(at - out.constData());
}

// The common case, text all printable ASCII, is copied as it is; anything
// else goes through the decoded string so that escapes come out the same.
void appendUtf8String(QByteArray& out, QByteArrayView text)
{
    if (!isPlainText(text)) {
        appendString(out, LosslessUtf8::decode(text));
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + text.size() + 2);
    char* at = out.data() + start;
    *at++ = '"';
    at = std::copy(text.begin(), text.end(), at);
    *at = '"';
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

bool isPlainText(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c >= 0x20 && c != '"' && c != '\\';  // bytes from 0x80 on are negative
    });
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

ObjectWriter::ObjectWriter(QByteArray& out) : m_out(out)
{
    m_out.append("{", 1);
}

// One append a member: a diff writes hundreds of thousands of them.
void ObjectWriter::key(QLatin1StringView name)
{
    const qsizetype start = m_out.size();
    m_out.resize(start + name.size() + 4);
    char* at = m_out.data() + start;
    if (!m_first)
        *at++ = ',';
    m_first = false;
    *at++ = '"';
    at = std::copy(name.begin(), name.end(), at);
    *at++ = '"';
    *at++ = ':';
    m_out.truncate(at - m_out.constData());
}

void ObjectWriter::string(QLatin1StringView name, const QString& value)
{
    key(name);
    appendString(m_out, value);
}

void ObjectWriter::utf8String(QLatin1StringView name, QByteArrayView value)
{
    key(name);
    appendUtf8String(m_out, value);
}

void ObjectWriter::boolean(QLatin1StringView name, bool value)
{
    key(name);
    m_out.append(value ? "true" : "false");
}

void ObjectWriter::integer(QLatin1StringView name, qint64 value)
{
    key(name);
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_out.append(digits, end - digits);
}

QByteArray& ObjectWriter::member(QLatin1StringView name)
{
    key(name);
    return m_out;
}

void ObjectWriter::strings(QLatin1StringView name, const QStringList& values)
{
    key(name);
    m_out.append('[');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_out.append(',');
        appendString(m_out, values[i]);
    }
    m_out.append(']');
}

void ObjectWriter::finish()
{
    m_out.append("}", 1);
}

}  // namespace pallix::cli::JsonText
