/*
 * Converts between git's C-style quoted path fields and raw bytes. unquotePrefix walks a leading
 * quoted string escape by escape, and decodeBytes and decode use its result only when it spans the
 * whole field. encode writes the reverse form. Letter escapes come from one table, escaped(),
 * which escapeLetter searches in reverse, so both directions use the same escapes.
 */
#include "Parsers/QuotedPath.h"

#include "Core/LosslessUtf8.h"

#include <algorithm>

namespace pallix::QuotedPath {

namespace {

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The byte a single-letter escape stands for, or 0 when the letter is not one.
char escaped(char letter)
{
    // 0 can mark "no escape" because none of these letters maps to the NUL byte.
    switch (letter) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '\\': return '\\';
    case '"': return '"';
    default: return 0;
    }
}

// The letter of the single-letter escape for `byte`, or 0 when it has none.
char escapeLetter(char byte)
{
    // Only letters that unquotePrefix accepts can come out here. A byte such as 0x01, which has no
    // letter, falls back to an octal escape in encode.
    for (const char letter : {'a', 'b', 'f', 'n', 'r', 't', 'v', '\\', '"'}) {
        if (escaped(letter) == byte)
            return letter;
    }
    return 0;
}

bool needsQuoting(char byte)
{
    // Bytes below 0x20 and from 0x7f up (DEL included), plus quote and backslash, need escaping;
    // every other byte is copied bare.
    return uchar(byte) < 0x20 || uchar(byte) >= 0x7f || byte == '"' || byte == '\\';
}

}  // namespace

std::optional<Unquoted> unquotePrefix(QByteArrayView text)
{
    if (text.isEmpty() || text.front() != '"')
        return std::nullopt;
    Unquoted result;
    result.bytes.reserve(text.size());
    qsizetype i = 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            result.length = i + 1;
            return result;
        }
        if (c != '\\') {
            result.bytes.append(c);
            ++i;
            continue;
        }
        // A backslash as the last byte is an unfinished escape, so the whole prefix is rejected.
        if (i + 1 >= text.size())
            return std::nullopt;
        const char next = text[i + 1];
        if (isOctal(next)) {
            // Always three digits, the first at most 3: one byte.
            if (i + 3 >= text.size() || next > '3' || !isOctal(text[i + 2]) || !isOctal(text[i + 3]))
                return std::nullopt;
            // For example, \303 gives (3<<6)|(0<<3)|3 = 195, the byte 0xC3. A first digit above 3
            // would exceed 255, which is why it is refused above.
            result.bytes.append(char(((next - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0')));
            i += 4;
            continue;
        }
        const char byte = escaped(next);
        if (byte == 0)
            return std::nullopt;
        result.bytes.append(byte);
        i += 2;
    }
    // Running out of text before a closing quote means the string is unterminated.
    return std::nullopt;
}

QByteArray decodeBytes(QByteArrayView field)
{
    // A field such as "a" b, whose quoted string ends before the field does, is kept verbatim with
    // its quotes.
    if (const std::optional<Unquoted> unquoted = unquotePrefix(field); unquoted && unquoted->length == field.size())
        return unquoted->bytes;
    return field.toByteArray();
}

QString decode(QByteArrayView field)
{
    return LosslessUtf8::decode(decodeBytes(field));
}

QByteArray encode(QByteArrayView path)
{
    if (std::none_of(path.begin(), path.end(), needsQuoting))
        return path.toByteArray();
    QByteArray quoted;
    // In the worst case each byte becomes a four-byte octal escape, plus the two quotes.
    quoted.reserve(path.size() * 4 + 2);
    quoted.append('"');
    for (const char byte : path) {
        if (!needsQuoting(byte)) {
            quoted.append(byte);
        } else if (const char letter = escapeLetter(byte)) {
            quoted.append('\\').append(letter);
        } else {
            const uchar value = uchar(byte);
            // For example, byte 195 gives digits 195>>6 = 3, (195>>3)&7 = 0 and 195&7 = 3, written
            // as \303.
            const char octal[] = {'\\', char('0' + (value >> 6)), char('0' + ((value >> 3) & 7)), char('0' + (value & 7))};
            quoted.append(octal, sizeof octal);
        }
    }
    quoted.append('"');
    return quoted;
}

}  // namespace pallix::QuotedPath
