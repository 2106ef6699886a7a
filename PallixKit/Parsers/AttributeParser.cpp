#include "Parsers/AttributeParser.h"

#include "Core/LosslessUtf8.h"
#include "Parsers/ByteSplitter.h"

namespace pallix::AttributeParser {

QStringList checkArguments(const QString& attribute)
{
    // -z both ways: paths with newlines or quotes pass unquoted.
    return {QStringLiteral("check-attr"), QStringLiteral("-z"), QStringLiteral("--stdin"), attribute};
}

QByteArray pathsInput(const QStringList& paths)
{
    QByteArray input;
    for (const QString& path : paths) {
        input += LosslessUtf8::encode(path);
        input += '\0';
    }
    return input;
}

QList<PathAttribute> parse(const QByteArray& output)
{
    // Every field is NUL-terminated, so the piece after the last NUL is never a field.
    QList<QByteArrayView> fields;
    ByteSplitter splitter(output, '\0');
    QByteArrayView piece;
    while (splitter.next(piece))
        fields.append(piece);
    if (!fields.isEmpty())
        fields.removeLast();

    QList<PathAttribute> attributes;
    for (qsizetype i = 0; i + 2 < fields.size(); i += 3) {
        if (!fields[i].isEmpty())
            attributes.append(PathAttribute{utf8(fields[i]), utf8(fields[i + 1]), utf8(fields[i + 2])});
    }
    return attributes;
}

}  // namespace pallix::AttributeParser
