/*
 * Builds a git fast-import stream from a list of named commits, imports it into a test repository,
 * then reads the branch tips back to map each name to its commit id. It also generates long
 * synthetic histories with merges and finds their tips. Parents are referred to by fast-import
 * marks, so every parent must appear in the list before its children.
 */
#include "support/ImportedHistory.h"

#include <QSet>

namespace pallix::test {

namespace {

// Base author and committer time in epoch seconds; each mark adds one minute to it.
constexpr qint64 firstTime = 1700000000;

void appendCommit(QByteArray& stream, const HistoryCommit& commit, int mark, const QHash<QString, int>& marks)
{
    // For mark 3, this gives firstTime + 180 with a +0000 offset, so later commits are strictly
    // newer.
    const QByteArray when = QByteArray::number(firstTime + qint64(mark) * 60) + " +0000";
    const QByteArray message = commit.name.toUtf8() + "\n";
    const QByteArray content = commit.name.toUtf8() + "\n";
    stream += "commit refs/heads/" + commit.name.toUtf8() + "\n";
    stream += "mark :" + QByteArray::number(mark) + "\n";
    stream += "author A U Thor <author@example.com> " + when + "\n";
    stream += "committer A U Thor <author@example.com> " + when + "\n";
    // The data length counts the message's bytes including its newline: "c12\n" is 4.
    stream += "data " + QByteArray::number(message.size()) + "\n" + message;
    for (qsizetype i = 0; i < commit.parents.size(); ++i) {
        // An unknown parent name yields mark 0 from value(), so parents must precede their
        // children in the list.
        stream += (i == 0 ? "from :" : "merge :") + QByteArray::number(marks.value(commit.parents[i])) + "\n";
    }
    // Each commit adds its own file files/<name>, so no two commits share a tree.
    stream += "M 644 inline files/" + commit.name.toUtf8() + "\n";
    stream += "data " + QByteArray::number(content.size()) + "\n" + content + "\n";
}

}  // namespace

QHash<QString, QString> importHistory(const TempRepo& repo, const QList<HistoryCommit>& commits)
{
    QByteArray stream;
    QHash<QString, int> marks;
    for (qsizetype i = 0; i < commits.size(); ++i) {
        // Marks start at 1 and follow list position; the name is registered before appending,
        // which is harmless because a commit never lists itself.
        marks.insert(commits[i].name, int(i) + 1);
        appendCommit(stream, commits[i], int(i) + 1, marks);
    }
    repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);

    QHash<QString, QString> ids;
    // strip=2 removes "refs/heads/", leaving the bare commit name.
    const QByteArray refs = repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname) %(refname:strip=2)"),
                                      QStringLiteral("refs/heads/")});
    for (const QByteArray& line : refs.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        // Skips the empty piece after the final newline, and any line without a separator.
        if (space > 0)
            ids.insert(QString::fromUtf8(line.mid(space + 1)), QString::fromLatin1(line.left(space)));
    }
    return ids;
}

QList<HistoryCommit> generatedHistory(int count)
{
    // Names are "c<n>"; the main line's tip moves to each new main commit.
    QList<HistoryCommit> commits;
    QString mainTip;
    QStringList openTopics;  // tips of topics not merged yet
    const auto add = [&](QStringList parents) {
        const QString name = QStringLiteral("c%1").arg(commits.size());
        commits.append({name, std::move(parents)});
        return name;
    };
    // The step is the number of commits so far, and the first matching branch wins. Step 0 makes
    // root c0. Step 3 opens topic c3 to c4, so step 4 never occurs. At step 7, c7 merges c6 and
    // c4, while c8 merges c4 and c6 and stays open.
    while (commits.size() < count) {
        const int step = int(commits.size());
        if (mainTip.isEmpty()) {
            mainTip = add({});
        } else if (step % 11 == 3) {
            // A topic of two commits, left open for a while.
            const QString first = add({mainTip});
            openTopics.append(add({first}));
        } else if (step % 17 == 5 && openTopics.size() >= 2) {
            // An octopus of main and every open topic.
            QStringList parents{mainTip};
            parents += openTopics;
            openTopics.clear();
            mainTip = add(parents);
        } else if (step % 13 == 7 && !openTopics.isEmpty()) {
            // A criss-cross: main takes the topic and the topic takes main.
            const QString topicTip = openTopics.takeFirst();
            const QString intoMain = add({mainTip, topicTip});
            openTopics.append(add({topicTip, mainTip}));
            mainTip = intoMain;
        } else if (step % 5 == 2 && !openTopics.isEmpty()) {
            mainTip = add({mainTip, openTopics.takeFirst()});
        } else {
            mainTip = add({mainTip});
        }
    }
    return commits;
}

QStringList tipNames(const QList<HistoryCommit>& commits)
{
    // Collects every name used as a parent; a commit is a tip exactly when it is missing from this
    // set.
    QSet<QString> parents;
    for (const HistoryCommit& commit : commits) {
        for (const QString& parent : commit.parents)
            parents.insert(parent);
    }
    QStringList tips;
    // Walks the original list, so the tips keep its order.
    for (const HistoryCommit& commit : commits) {
        if (!parents.contains(commit.name))
            tips.append(commit.name);
    }
    return tips;
}

}  // namespace pallix::test
