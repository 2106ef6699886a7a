/*
 * Reads for-each-ref output over refs/tags/ into TagInfo records. Each line carries eight
 * NUL-separated fields: ref name, object, object type, peeled object, subject, tagger, tagger date
 * and peeled type. nestedTargets goes over the same output and picks annotated tags whose
 * one-level target is itself a tag. peelArguments builds the rev-parse call that peels those
 * objects to the end.
 */
#include "Parsers/TagParser.h"

#include "Parsers/ByteSplitter.h"
#include "Parsers/RefParser.h"
#include "Records/GitDate.h"

namespace pallix::TagParser {

namespace {

std::optional<TagInfo> tagFromFields(const ByteFields& fields)
{
    // parse needs only the first seven fields; the eighth, the peeled object type, is read by
    // nestedTargets alone. A missing ref name or object name drops the line.
    if (fields.size() < 7 || fields[0].isEmpty() || fields[1].isEmpty())
        return std::nullopt;
    TagInfo tag;
    tag.name = utf8(RefParser::shortRefName(fields[0]));
    tag.id = tag.name;
    tag.isAnnotated = fields[2] == "tag";
    // For a lightweight tag %(contents:subject) is the subject of the commit
    // itself, so message and tagger only mean something for annotated tags.
    if (tag.isAnnotated) {
        // fields[3] is the object one level below the tag object; if it is empty, the tag's own
        // object is used instead.
        tag.targetSHA = utf8(fields[3].isEmpty() ? fields[1] : fields[3]);
        tag.message = nonEmptyUtf8(fields[4]);
        tag.taggerName = nonEmptyUtf8(fields[5]);
        tag.taggerDate = GitDate::parseEpoch(fields[6]);
    } else {
        tag.targetSHA = utf8(fields[1]);
    }
    return tag;
}

}  // namespace

QStringList arguments()
{
    return {QStringLiteral("for-each-ref"), QStringLiteral("--sort=-creatordate"),
            QStringLiteral("--format=%(refname)%00%(objectname)%00%(objecttype)%00%(*objectname)"
                           "%00%(contents:subject)%00%(taggername)%00%(taggerdate:unix)%00%(*objecttype)"),
            QStringLiteral("refs/tags/")};
}

QList<TagInfo> parse(const QByteArray& output)
{
    QList<TagInfo> tags;
    ByteSplitter lines(output, '\n');
    QByteArrayView line;
    while (lines.next(line)) {
        if (line.isEmpty())
            continue;
        if (std::optional<TagInfo> tag = tagFromFields(splitFields(line, '\0')))
            tags.append(std::move(*tag));
    }
    return tags;
}

QStringList nestedTargets(const QByteArray& output)
{
    QStringList objects;
    ByteSplitter lines(output, '\n');
    QByteArrayView line;
    while (lines.next(line)) {
        const ByteFields fields = splitFields(line, '\0');
        // fields[7] is the type of that one-level target; "tag" there marks a tag of a tag, whose
        // fields[3] is still a tag object.
        if (fields.size() >= 8 && fields[2] == "tag" && fields[7] == "tag" && !fields[3].isEmpty())
            objects.append(utf8(fields[3]));
    }
    return objects;
}

QStringList peelArguments(const QStringList& objects)
{
    QStringList arguments{QStringLiteral("rev-parse")};
    for (const QString& object : objects)
        arguments.append(object + QStringLiteral("^{}"));
    return arguments;
}

}  // namespace pallix::TagParser
