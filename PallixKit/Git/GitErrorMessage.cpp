#include "Git/GitErrorMessage.h"

#include "Git/RedactedURL.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace pallix::GitErrorMessage {

using namespace Qt::StringLiterals;

namespace {

// Marks where the refusals to overwrite files insert the list of them.
const QString kFilesPlaceholder = u"{files}"_s;

constexpr int kListedFileCount = 3;

struct Group {
    // The group matches when every substring of any one alternative occurs.
    QList<QStringList> alternatives;
    QString sentence;
};

QList<QStringList> anyOf(const QStringList& patterns)
{
    QList<QStringList> alternatives;
    for (const QString& pattern : patterns)
        alternatives.append(QStringList{pattern});
    return alternatives;
}

// Order matters: the first matching group decides the sentence.
const QList<Group>& groups()
{
    static const QList<Group> table{
        {anyOf({u"stale info"_s}),
         u"Someone pushed to the remote branch since your last fetch. Fetch, check their commits, then push again."_s},
        {anyOf({u"gh006"_s, u"protected branch"_s}),
         u"The remote doesn't allow pushing to this protected branch. Push to another branch and open a pull request."_s},
        {anyOf({u"(fetch first)"_s, u"(non-fast-forward)"_s, u"tip of your current branch is behind"_s}),
         u"The remote has commits you don't have yet. Pull them first, then push again."_s},
        {anyOf({u"tag already exists"_s}),
         u"A tag with this name already exists on the remote."_s},
        {anyOf({u"need to specify how to reconcile divergent branches"_s, u"not possible to fast-forward"_s}),
         u"Your branch and the remote have both moved on. Pull with merge or rebase to combine them."_s},
        {anyOf({u"local changes to the following files would be overwritten"_s}),
         u"Your uncommitted changes would be overwritten{files}. Commit or stash them first."_s},
        {anyOf({u"untracked working tree files would be overwritten"_s,
                u"untracked working tree files would be removed"_s}),
         u"Untracked files would be overwritten{files}. Move or delete them first."_s},
        {anyOf({u"automatic merge failed"_s, u"could not apply"_s, u"conflict ("_s}),
         u"There are conflicts to resolve. Fix the conflicted files, then continue."_s},
        // A lock file git may not create is not another git's lock.
        {QList<QStringList>{{u"unable to create"_s, u"permission denied"_s},
                            {u"unable to write"_s, u"permission denied"_s},
                            {u"cannot lock ref"_s, u"permission denied"_s},
                            {u"insufficient permission"_s},
                            {u"read-only file system"_s}},
         u"Permission denied: you can't write to this repository. Check who owns its files and folders."_s},
        {anyOf({u"index.lock"_s}),
         u"Another git process is using this repository. If none is running, delete .git/index.lock."_s},
        {anyOf({u"authentication failed"_s, u"could not read username"_s, u"could not read password"_s,
                u"permission denied (publickey"_s, u"invalid username or password"_s}),
         u"The remote didn't accept your credentials. Check your account or SSH key for this host."_s},
        // Also matches when both halves of "repository '<url>' not found" occur.
        {anyOf({u"repository not found"_s, u"does not appear to be a git repository"_s})
             << QStringList{u"repository '"_s, u"' not found"_s},
         u"The remote repository wasn't found, or you don't have access to it."_s},
        {anyOf({u"could not resolve host"_s, u"failed to connect"_s, u"connection timed out"_s,
                u"network is unreachable"_s}),
         u"Couldn't reach the remote. Check your internet connection."_s},
        // "git commit" says so on standard output (see runKeepingFailure).
        {anyOf({u"nothing to commit"_s, u"no changes added to commit"_s, u"nothing added to commit"_s}),
         u"There is nothing to commit: no changes are staged. Stage the changes to commit first."_s},
    };
    return table;
}

// Git's ways of saying that a revision it was given names nothing, each
// capturing the name; the first that matches decides.
struct RevisionRule {
    QRegularExpression pattern;
    QString sentence;  // "%1" is the name
};

const QString noSuchRevision = u"No commit, branch or tag named '%1' was found."_s;

const QList<RevisionRule>& revisionRules()
{
    static const QList<RevisionRule> rules{
        // Checked first: git goes on to call the name unknown as well.
        {QRegularExpression(u"short (?:object ID|SHA1) (\\S+) is ambiguous"_s),
         u"The short hash '%1' matches more than one object; give more of its characters."_s},
        {QRegularExpression(u"ambiguous argument '([^'\\n]*)': unknown revision"_s), noSuchRevision},
        {QRegularExpression(u"bad revision '([^'\\n]*)'"_s), noSuchRevision},
        {QRegularExpression(u"invalid reference: ([^\\n]*)"_s), noSuchRevision},
        {QRegularExpression(u"[Nn]ot a valid object name:? '([^'\\n]*)'"_s), noSuchRevision},
        {QRegularExpression(u"[Nn]ot a valid object name:? ([^'\\n]+?)\\.?$"_s,
                            QRegularExpression::MultilineOption),
         noSuchRevision},
        {QRegularExpression(u"Failed to resolve '([^'\\n]*)' as a valid ref"_s), noSuchRevision},
        {QRegularExpression(u"invalid upstream '([^'\\n]*)'"_s), noSuchRevision},
        {QRegularExpression(u"^merge: ([^\\n]*) - not something we can merge"_s, QRegularExpression::MultilineOption),
         noSuchRevision},
    };
    return rules;
}

std::optional<QString> revisionSentence(const QString& stderrText)
{
    for (const RevisionRule& rule : revisionRules()) {
        const QRegularExpressionMatch match = rule.pattern.match(stderrText);
        if (match.hasMatch())
            return rule.sentence.arg(match.captured(1));
    }
    return std::nullopt;
}

bool containsAll(const QString& text, const QStringList& patterns)
{
    for (const QString& pattern : patterns) {
        if (!text.contains(pattern))
            return false;
    }
    return true;
}

bool matches(const Group& group, const QString& lowered)
{
    for (const QStringList& alternative : group.alternatives) {
        if (containsAll(lowered, alternative))
            return true;
    }
    return false;
}

bool startsWithAny(const QString& line, const QStringList& prefixes)
{
    for (const QString& prefix : prefixes) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

QStringList nonEmptyLines(const QString& text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// Git lists the files a refusal is about below it, each indented by a tab.
QString fileList(const QString& stderrText)
{
    QStringList names;
    for (const QString& line : nonEmptyLines(stderrText)) {
        if (line.startsWith(u'\t'))
            names.append(line.trimmed());
    }
    if (names.isEmpty())
        return {};
    QString list = u": "_s + names.mid(0, kListedFileCount).join(u", "_s);
    if (names.size() > kListedFileCount)
        list += u" and "_s + QString::number(names.size() - kListedFileCount) + u" more"_s;
    return list;
}

bool isNoiseLine(const QString& line)
{
    static const QStringList noisePrefixes{u"hint:"_s, u"To "_s, u"From "_s, u"!"_s, u"Cloning into"_s};
    return startsWithAny(line, noisePrefixes) || line.contains(u"% ("_s) || isProgressLine(line);
}

QString withoutMessagePrefixes(QString line)
{
    static const QStringList prefixes{u"remote: "_s, u"error: "_s, u"fatal: "_s};
    for (const QString& prefix : prefixes) {
        if (line.startsWith(prefix))
            line.remove(0, prefix.size());
    }
    return line;
}

}  // namespace

QString message(const QString& command, const QString& stderrText)
{
    if (std::optional<QString> sentence = known(stderrText))
        return *sentence;
    if (std::optional<QString> lines = cleanedLines(stderrText))
        return *lines;
    return u"git "_s + command + u" failed."_s;
}

std::optional<QString> known(const QString& stderrText)
{
    const QString lowered = stderrText.toLower();
    for (const Group& group : groups()) {
        if (!matches(group, lowered))
            continue;
        QString sentence = group.sentence;
        if (sentence.contains(kFilesPlaceholder))
            sentence.replace(kFilesPlaceholder, fileList(stderrText));
        return sentence;
    }
    return revisionSentence(stderrText);
}

bool isAmbiguousRevision(const QString& stderrText)
{
    return revisionRules().first().pattern.match(stderrText).hasMatch();
}

std::optional<QString> cleanedLines(const QString& stderrText)
{
    QStringList kept;
    for (const QString& rawLine : nonEmptyLines(stderrText)) {
        const QString line = rawLine.trimmed();
        if (isNoiseLine(line))
            continue;
        const QString text = withoutMessagePrefixes(line);
        if (text.isEmpty() || text == u"remote:"_s)
            continue;
        kept.append(text);
    }
    if (kept.isEmpty())
        return std::nullopt;
    kept.first()[0] = kept.first().at(0).toUpper();
    // "unable to access 'https://user:token@host/'" must not show the token.
    return redactedURL(kept.join(u'\n'));
}

bool isProgressLine(const QString& line)
{
    static const QStringList progressPrefixes{
        u"remote: Enumerating objects"_s, u"Enumerating objects"_s,
        u"remote: Counting objects"_s,    u"Counting objects"_s,
        u"remote: Compressing objects"_s, u"Compressing objects"_s,
        u"remote: Total "_s,              u"Total "_s,
    };
    return startsWithAny(line, progressPrefixes);
}

}  // namespace pallix::GitErrorMessage
