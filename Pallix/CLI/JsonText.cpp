#include "JsonText.h"

#include <QJsonArray>
#include <QJsonObject>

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
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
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

}  // namespace pallix::cli::JsonText
