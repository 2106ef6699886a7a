#include "Parsers/NumstatParser.h"

#include "Parsers/ByteSplitter.h"

namespace pallix::NumstatParser {

namespace {

// A count, or absent for the "-" of a binary file.
std::optional<int> count(QByteArrayView text)
{
    return decimal(text);
}

}  // namespace

QStringList arguments(const QString& range)
{
    // -z: without it git C-quotes paths holding tabs, quotes, newlines or
    // non-ASCII bytes. With -z and --no-renames each entry is "A\tD\tpath\0".
    // Lines are counted in what is stored, not in a textconv driver's output.
    return {QStringLiteral("diff"), QStringLiteral("--numstat"), QStringLiteral("--no-renames"), QStringLiteral("-z"),
            QStringLiteral("--no-textconv"), QStringLiteral("--no-ext-diff"), range};
}

QList<ChangedFileStat> parse(const QByteArray& output)
{
    QList<ChangedFileStat> files;
    ByteSplitter splitter(output, '\0');
    QByteArrayView entry;
    while (splitter.next(entry)) {
        const qsizetype firstTab = entry.indexOf('\t');
        const qsizetype secondTab = firstTab < 0 ? -1 : entry.indexOf('\t', firstTab + 1);
        if (secondTab < 0)
            continue;
        QByteArrayView path = entry.sliced(secondTab + 1);
        if (path.isEmpty()) {
            // With rename detection on, -z gives "A\tD\t\0old\0new\0"; the new path counts.
            QByteArrayView oldPath;
            if (!splitter.next(oldPath) || !splitter.next(path) || path.isEmpty())
                continue;
        }
        files.append(ChangedFileStat {utf8(path), count(entry.first(firstTab)),
                                      count(entry.sliced(firstTab + 1, secondTab - firstTab - 1))});
    }
    return files;
}

}  // namespace pallix::NumstatParser
