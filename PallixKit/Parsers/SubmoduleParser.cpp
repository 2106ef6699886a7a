#include "Parsers/SubmoduleParser.h"

#include "Parsers/ByteSplitter.h"

namespace pallix::SubmoduleParser {

namespace {

struct Declared {
    SubmoduleInfo info;
    QByteArray pathBytes;  // as written, for matching status lines byte for byte
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// `"name"]` after "[submodule": backslash escapes the next character.
std::optional<QByteArray> sectionName(QByteArrayView rest)
{
    const qsizetype open = rest.indexOf('"');
    if (open < 0)
        return std::nullopt;
    QByteArray name;
    for (qsizetype i = open + 1; i < rest.size(); ++i) {
        if (rest[i] == '"')
            return name;
        if (rest[i] == '\\' && i + 1 < rest.size())
            ++i;
        name.append(rest[i]);
    }
    return std::nullopt;
}

char unescaped(char c)
{
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'b': return '\b';
    default: return c;
    }
}

// A configuration value the way git reads it: surrounding blanks dropped,
// "..." quoting, \n \t \b \\ \" escapes, and # or ; outside quotes starting a
// comment. git writes paths with tabs, newlines or quotes in this escaped form.
QByteArray configValue(QByteArrayView raw)
{
    QByteArray value;
    bool quoted = false;
    int pendingSpaces = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (!quoted && isSpace(c)) {
            if (!value.isEmpty())
                ++pendingSpaces;
            continue;
        }
        if (!quoted && (c == '#' || c == ';'))
            break;
        value.append(pendingSpaces, ' ');
        pendingSpaces = 0;
        if (c == '\\' && i + 1 < raw.size()) {
            value.append(unescaped(raw[++i]));
        } else if (c == '"') {
            quoted = !quoted;
        } else {
            value.append(c);
        }
    }
    return value;
}

void applyKey(Declared& entry, QByteArrayView line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return;
    const QByteArray key = line.first(equals).trimmed().toByteArray().toLower();
    const QByteArray value = configValue(line.sliced(equals + 1));
    if (key == "path") {
        entry.pathBytes = value;
        entry.info.path = utf8(value);
    } else if (key == "url") {
        entry.info.url = utf8(value);
    }
}

QList<Declared> parseGitmodules(const QByteArray& text)
{
    QList<Declared> declared;
    bool inSubmodule = false;
    ByteSplitter lines(text, '\n');
    QByteArrayView line;
    while (lines.next(line)) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            const std::optional<QByteArray> name =
                line.startsWith("[submodule") ? sectionName(line.sliced(10)) : std::nullopt;
            inSubmodule = name.has_value();
            if (inSubmodule) {
                Declared entry;
                entry.info.name = utf8(*name);
                declared.append(std::move(entry));
            }
        } else if (inSubmodule && !line.isEmpty() && !line.startsWith('#') && !line.startsWith(';')) {
            applyKey(declared.last(), line);
        }
    }
    return declared;
}

std::optional<SubmoduleInfo::State> stateOf(char marker)
{
    switch (marker) {
    case ' ': return SubmoduleInfo::State::upToDate;
    case '-': return SubmoduleInfo::State::uninitialized;
    case '+': return SubmoduleInfo::State::modified;
    case 'U': return SubmoduleInfo::State::conflicted;
    default: return std::nullopt;
    }
}

// The declared submodule whose path the status text at `rest` names. git
// prints the path raw (a newline or " (" in it included) and then, for
// initialised submodules, " (<describe>)", so the path is found by matching
// the declared paths; the longest wins when one is a prefix of another.
Declared* matchPath(QList<Declared>& declared, QByteArrayView rest)
{
    Declared* best = nullptr;
    for (Declared& entry : declared) {
        const QByteArrayView path = entry.pathBytes;
        if (path.isEmpty() || !rest.startsWith(path) || (best && best->pathBytes.size() >= path.size()))
            continue;
        const QByteArrayView after = rest.sliced(path.size());
        if (after.isEmpty() || after.startsWith('\n') || after.startsWith(" ("))
            best = &entry;
    }
    return best;
}

// Applies the status line at `position` and returns where the next line starts.
qsizetype applyStatusLine(QList<Declared>& declared, QByteArrayView output, qsizetype position)
{
    const qsizetype lineEnd = output.indexOf('\n', position);
    const qsizetype nextLine = lineEnd < 0 ? output.size() : lineEnd + 1;
    const std::optional<SubmoduleInfo::State> state = stateOf(output[position]);
    const qsizetype shaEnd = output.indexOf(' ', position + 1);
    if (!state || shaEnd < 0 || (lineEnd >= 0 && shaEnd > lineEnd) || shaEnd == position + 1)
        return nextLine;
    Declared* entry = matchPath(declared, output.sliced(shaEnd + 1));
    if (!entry)
        return nextLine;
    entry->info.sha = utf8(output.sliced(position + 1, shaEnd - position - 1));
    entry->info.state = *state;
    // The path may hold newlines; the line ends after it.
    const qsizetype end = output.indexOf('\n', shaEnd + 1 + entry->pathBytes.size());
    return end < 0 ? output.size() : end + 1;
}

}  // namespace

QStringList statusArguments()
{
    return {QStringLiteral("submodule"), QStringLiteral("status")};
}

QList<SubmoduleInfo> parse(const QByteArray& gitmodules, const QByteArray& statusOutput)
{
    QList<Declared> declared = parseGitmodules(gitmodules);
    const QByteArrayView output = statusOutput;
    qsizetype position = 0;
    while (position < output.size())
        position = applyStatusLine(declared, output, position);

    QList<SubmoduleInfo> submodules;
    for (Declared& entry : declared) {
        if (!entry.info.path.isEmpty())
            submodules.append(std::move(entry.info));
    }
    return submodules;
}

QStringList indexEntriesArguments()
{
    return {QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("-z")};
}

QStringList parseSubmodulePaths(const QByteArray& indexEntries)
{
    // "<mode> <id> <stage>\t<path>\0" per entry.
    QStringList paths;
    ByteSplitter entries(indexEntries, '\0');
    QByteArrayView entry;
    while (entries.next(entry)) {
        const qsizetype tab = entry.indexOf('\t');
        if (tab > 0 && entry.startsWith("160000 "))
            paths.append(utf8(entry.sliced(tab + 1)));
    }
    return paths;
}

bool isValidName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // git splits on both separators, for the sake of Windows.
    const QStringList components = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !components.contains(QStringLiteral(".."));
}

}  // namespace pallix::SubmoduleParser
