#include "Core/LosslessUtf8.h"

#include <algorithm>

namespace pallix::LosslessUtf8 {

namespace {

constexpr char16_t firstEscape = 0xDC80;
constexpr char16_t lastEscape = 0xDCFF;

bool isEscape(char16_t unit)
{
    return unit >= firstEscape && unit <= lastEscape;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when it is not one
// (a stray continuation byte, a truncated or overlong sequence, an encoded
// surrogate, or a code point above U+10FFFF).
qsizetype validSequenceLength(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    const qsizetype left = bytes.size() - at;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && isContinuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(byte(1)) || !isContinuation(byte(2)))
            return 0;
        if (lead == 0xE0 && byte(1) < 0xA0)
            return 0;  // overlong
        if (lead == 0xED && byte(1) >= 0xA0)
            return 0;  // a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(byte(1)) || !isContinuation(byte(2)) || !isContinuation(byte(3)))
            return 0;
        if (lead == 0xF0 && byte(1) < 0x90)
            return 0;  // overlong
        if (lead == 0xF4 && byte(1) >= 0x90)
            return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

QString decodeWithEscapes(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = validSequenceLength(bytes, at);
        if (length == 0) {
            text.append(QChar(char16_t(firstEscape + (static_cast<unsigned char>(bytes[at]) - 0x80))));
            ++at;
            continue;
        }
        text.append(QString::fromUtf8(bytes.sliced(at, length)));
        at += length;
    }
    return text;
}

}  // namespace

QString decode(QByteArrayView bytes)
{
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return QString::fromLatin1(bytes);
    QString text = QString::fromUtf8(bytes);
    // Qt replaces what is not UTF-8; only then is the slow, exact pass needed.
    if (!text.contains(QChar::ReplacementCharacter))
        return text;
    return decodeWithEscapes(bytes);
}

bool hasEscapedBytes(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isEscape(c.unicode()); });
}

QByteArray encode(QStringView text)
{
    if (!hasEscapedBytes(text))
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A low surrogate right after a high one is half of a real character.
        const bool paired = i > 0 && text[i - 1].isHighSurrogate();
        if (!isEscape(unit) || paired)
            continue;
        bytes.append(text.sliced(start, i - start).toUtf8());
        bytes.append(char(unit - firstEscape + 0x80));
        start = i + 1;
    }
    bytes.append(text.sliced(start).toUtf8());
    return bytes;
}

}  // namespace pallix::LosslessUtf8
