#include "JsonText.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace pallix::cli::JsonText {

namespace {

void appendHexEscape(QByteArray& out, char16_t unit)
{
    static const char digits[] = "0123456789abcdef";
    out.append("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(digits[(unit >> shift) & 0xF]);
}

void appendString(QByteArray& out, const QString& text)
{
    out.append('"');
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > start)
            out.append(QStringView(text).sliced(start, end - start).toUtf8());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const bool pairedHigh = QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const bool pairedLow = QChar::isLowSurrogate(unit) && i > 0 && text[i - 1].isHighSurrogate();
        const bool loneSurrogate = QChar::isSurrogate(unit) && !pairedHigh && !pairedLow;
        const bool needsEscape = unit < 0x20 || unit == '"' || unit == '\\' || loneSurrogate;
        if (!needsEscape)
            continue;
        flush(i);
        start = i + 1;
        switch (unit) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default: appendHexEscape(out, unit); break;
        }
    }
    flush(text.size());
    out.append('"');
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

}  // namespace pallix::cli::JsonText
