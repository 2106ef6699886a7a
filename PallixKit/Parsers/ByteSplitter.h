#pragma once

#include "Core/LosslessUtf8.h"

#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

#include <optional>

namespace pallix {

// Walks the pieces of git's output between separator bytes without copying.
// The parsers run over logs and statuses of tens of thousands of entries, so
// nothing is decoded or allocated until a field is known to be wanted.
//
// Like QByteArray::split, n separators give n + 1 pieces: a terminated list
// ends with an empty piece, which callers skip with the other empty ones.
class ByteSplitter {
public:
    ByteSplitter(QByteArrayView data, char separator)
        : m_data(data)
        , m_separator(separator)
    {
    }

    bool next(QByteArrayView& piece)
    {
        if (m_done)
            return false;
        const qsizetype end = m_data.indexOf(m_separator, m_position);
        if (end < 0) {
            piece = m_data.sliced(m_position);
            m_done = true;
        } else {
            piece = m_data.sliced(m_position, end - m_position);
            m_position = end + 1;
        }
        return true;
    }

private:
    QByteArrayView m_data;
    qsizetype m_position = 0;
    char m_separator;
    bool m_done = false;
};

// Up to 16 fields fit without a heap allocation; every record format here is smaller.
using ByteFields = QVarLengthArray<QByteArrayView, 16>;

inline ByteFields splitFields(QByteArrayView data, char separator)
{
    ByteFields fields;
    ByteSplitter splitter(data, separator);
    QByteArrayView piece;
    while (splitter.next(piece))
        fields.append(piece);
    return fields;
}

// What follows the first `count` separators: the tail of a line whose last
// field may itself contain the separator (a path with spaces).
inline std::optional<QByteArrayView> afterFields(QByteArrayView data, char separator, int count)
{
    qsizetype position = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype end = data.indexOf(separator, position);
        if (end < 0)
            return std::nullopt;
        position = end + 1;
    }
    return data.sliced(position);
}

// Calls `handle` with the fields of each record of `fieldCount` fields in
// output where fields and records both end with NUL (git log -z with a
// NUL-separated format). Counting fields is what cuts records, so no byte a
// field may hold can split one; a piece left over at the end (output cut
// short) is no record.
template <typename Handle>
void forEachFixedRecord(QByteArrayView output, qsizetype fieldCount, Handle&& handle)
{
    ByteSplitter pieces(output, '\0');
    ByteFields fields;
    QByteArrayView piece;
    while (pieces.next(piece)) {
        fields.append(piece);
        if (fields.size() < fieldCount)
            continue;
        handle(fields);
        fields.clear();
    }
}

// Text from git's output; bytes that are not UTF-8 are kept (see LosslessUtf8).
inline QString utf8(QByteArrayView bytes)
{
    return LosslessUtf8::decode(bytes);
}

inline std::optional<QString> nonEmptyUtf8(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    return LosslessUtf8::decode(bytes);
}

// A whole non-negative decimal number, or absent.
inline std::optional<int> decimal(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.front() < '0' || bytes.front() > '9')
        return std::nullopt;
    bool ok = false;
    const int value = bytes.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace pallix
