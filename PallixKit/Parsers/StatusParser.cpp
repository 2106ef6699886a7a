#include "Parsers/StatusParser.h"

#include "Parsers/ByteSplitter.h"

namespace pallix::StatusParser {

namespace {

// Space-separated fields before the path of each entry kind.
constexpr int ordinaryFieldsBeforePath = 8;
constexpr int renameFieldsBeforePath = 9;
constexpr int unmergedFieldsBeforePath = 10;

bool hasKind(QByteArrayView entry, char kind)
{
    return entry.size() > 2 && entry[0] == kind && entry[1] == ' ';
}

void appendEntry(QList<StatusEntry>& entries, QByteArrayView pathBytes, FileStatus index, FileStatus workdir)
{
    if (pathBytes.isEmpty())
        return;
    QString path = utf8(pathBytes);
    entries.append(StatusEntry {path, path, index, workdir});
}

// "1 XY ..." and "2 XY ...": the XY code is the second field, the path the last.
void appendChange(QList<StatusEntry>& entries, QByteArrayView entry, int fieldsBeforePath)
{
    if (entry.size() < 5 || entry[4] != ' ')
        return;
    const std::optional<QByteArrayView> path = afterFields(entry, ' ', fieldsBeforePath);
    if (!path)
        return;
    appendEntry(entries, *path, statusFromLetter(entry[2]), statusFromLetter(entry[3]));
}

void appendUnmerged(QList<StatusEntry>& entries, QByteArrayView entry)
{
    const std::optional<QByteArrayView> path = afterFields(entry, ' ', unmergedFieldsBeforePath);
    if (path)
        appendEntry(entries, *path, FileStatus::conflicted, FileStatus::conflicted);
}

}  // namespace

QStringList arguments()
{
    // -z: without it git C-quotes paths holding tabs, quotes, newlines or
    // non-ASCII bytes, and a rename's two paths are joined by a tab that a
    // path may contain too. With -z paths are raw and a rename's original
    // path is the next NUL-terminated field.
    return {QStringLiteral("--no-optional-locks"), QStringLiteral("status"), QStringLiteral("--porcelain=v2"),
            QStringLiteral("-z"), QStringLiteral("-uall")};
}

QStringList pathArguments(const QString& path)
{
    return arguments() + QStringList{QStringLiteral("--"), path};
}

QStringList dirtyCheckArguments()
{
    return {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("--untracked-files=no")};
}

bool isDirty(const QByteArray& output)
{
    return !output.trimmed().isEmpty();
}

FileStatus statusFromLetter(char letter)
{
    switch (letter) {
    case 'M': return FileStatus::modified;
    case 'A': return FileStatus::added;
    case 'D': return FileStatus::deleted;
    case 'R': return FileStatus::renamed;
    case 'C': return FileStatus::copied;
    case 'U': return FileStatus::conflicted;
    case 'T': return FileStatus::typeChange;
    case '?': return FileStatus::untracked;
    case '!': return FileStatus::ignored;
    default: return FileStatus::unmodified;
    }
}

QList<StatusEntry> parse(const QByteArray& output)
{
    QList<StatusEntry> entries;
    ByteSplitter splitter(output, '\0');
    QByteArrayView entry;
    while (splitter.next(entry)) {
        if (hasKind(entry, '1')) {
            appendChange(entries, entry, ordinaryFieldsBeforePath);
        } else if (hasKind(entry, '2')) {
            appendChange(entries, entry, renameFieldsBeforePath);
            QByteArrayView originalPath;
            splitter.next(originalPath);  // the record's own field; not kept
        } else if (hasKind(entry, 'u')) {
            appendUnmerged(entries, entry);
        } else if (hasKind(entry, '?')) {
            appendEntry(entries, entry.sliced(2), FileStatus::unmodified, FileStatus::untracked);
        } else if (hasKind(entry, '!')) {
            appendEntry(entries, entry.sliced(2), FileStatus::unmodified, FileStatus::ignored);
        }
    }
    return entries;
}

}  // namespace pallix::StatusParser
