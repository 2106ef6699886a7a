#include "Records/DiffLine.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>

namespace pallix {

qsizetype DiffLine::writeId(char* buffer) const
{
    char* const end = buffer + idCapacity;
    char* at = std::to_chars(buffer, end, hunkIndex).ptr;
    *at++ = '-';
    return std::to_chars(at, end, index).ptr - buffer;
}

QString DiffLine::id() const
{
    char buffer[idCapacity];
    return QString::fromLatin1(buffer, writeId(buffer));
}

QString DiffLine::content() const
{
    // Stateless: a broken sequence at the end of one line must not eat the
    // start of the next. ConvertInitialBom: each line is decoded on its own,
    // and a byte-order mark at the start of a file's first line is content.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(raw);
}

qsizetype DiffLine::contentLength() const
{
    // Continuation bytes are 10xxxxxx.
    return std::count_if(raw.cbegin(), raw.cend(), [](char byte) { return (uchar(byte) & 0xC0) != 0x80; });
}

}  // namespace pallix
