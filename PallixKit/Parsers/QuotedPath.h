#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace pallix::QuotedPath {

// Git prints a path between double quotes, C style, when it holds a double
// quote, a backslash, a control character such as a tab or newline, or (with
// core.quotePath, the default) a byte above 0x7f: "tab\there", "\303\251.txt".
// Octal escapes are bytes; the bytes are UTF-8.

// The quoted string at the start of `text` (which must begin with '"'),
// unescaped, and the number of bytes it took including both quotes. No value
// when the closing quote is missing or an escape is malformed.
struct Unquoted {
    QByteArray bytes;
    qsizetype length = 0;
};
std::optional<Unquoted> unquotePrefix(QByteArrayView text);

// A whole path field: unquoted when it is one complete quoted string, else
// taken as it stands.
QByteArray decodeBytes(QByteArrayView field);
QString decode(QByteArrayView field);

// `path` as git writes it in a patch with core.quotePath on: between quotes
// with escapes when it holds a byte that needs them, else as it stands.
QByteArray encode(QByteArrayView path);

}  // namespace pallix::QuotedPath
