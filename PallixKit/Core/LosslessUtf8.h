#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace pallix::LosslessUtf8 {

// git prints paths, names and messages as the bytes it stores, which need not
// be UTF-8 (a file named "caf\xe9.txt" on a Latin-1 system). Decoding those
// with replacement characters loses them: two different names would show as
// one, and neither could be passed back to git. These two functions carry
// such bytes through a QString without loss: valid UTF-8 decodes as usual,
// and each byte of an invalid sequence becomes the lone low surrogate
// U+DC80 + byte (the "surrogateescape" convention), which no valid text
// holds and which `encode` turns back into that byte.
//
// Text shown to the user may keep these characters (they draw as a
// replacement glyph); everything handed to git goes through `encode`.
QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);

// Whether `text` holds bytes that were not valid UTF-8.
bool hasEscapedBytes(QStringView text);

}  // namespace pallix::LosslessUtf8
