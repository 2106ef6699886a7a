#include "Parsers/RemoteParser.h"

#include "Parsers/ByteSplitter.h"

namespace pallix::RemoteParser {

namespace {

enum class Direction { fetch, push };

struct RemoteLine {
    QByteArrayView name;
    QByteArrayView url;
    Direction direction;
};

// "origin\thttps://host/repo.git (fetch)". A partial clone appends its
// filter, "(fetch) [blob:none]", so the marker is searched from the end.
std::optional<RemoteLine> splitLine(QByteArrayView line)
{
    const qsizetype tab = line.indexOf('\t');
    if (tab <= 0)
        return std::nullopt;
    const QByteArrayView rest = line.sliced(tab + 1);
    const qsizetype fetchAt = rest.lastIndexOf(" (fetch)");
    const qsizetype pushAt = rest.lastIndexOf(" (push)");
    if (fetchAt < 0 && pushAt < 0)
        return std::nullopt;
    if (fetchAt > pushAt)
        return RemoteLine {line.first(tab), rest.first(fetchAt), Direction::fetch};
    return RemoteLine {line.first(tab), rest.first(pushAt), Direction::push};
}

}  // namespace

QStringList arguments()
{
    return {QStringLiteral("remote"), QStringLiteral("-v")};
}

QList<RemoteInfo> parse(const QByteArray& output)
{
    QList<RemoteInfo> remotes;
    QList<QString> pushURLs;  // parallel to `remotes`; compared once all lines are read
    ByteSplitter lines(output, '\n');
    QByteArrayView line;
    while (lines.next(line)) {
        const std::optional<RemoteLine> parsed = splitLine(line);
        if (!parsed)
            continue;
        const QString name = utf8(parsed->name);
        qsizetype index = remotes.size() - 1;
        // git prints each remote's lines together, so the last remote is the usual match.
        while (index >= 0 && remotes[index].name != name)
            --index;
        if (index < 0) {
            remotes.append(RemoteInfo {name, name, QString(), std::nullopt});
            pushURLs.append(QString());
            index = remotes.size() - 1;
        }
        QString& target = parsed->direction == Direction::fetch ? remotes[index].url : pushURLs[index];
        if (target.isEmpty())
            target = utf8(parsed->url);
    }
    for (qsizetype i = 0; i < remotes.size(); ++i) {
        if (!pushURLs[i].isEmpty() && pushURLs[i] != remotes[i].url)
            remotes[i].pushURL = pushURLs[i];
    }
    return remotes;
}

}  // namespace pallix::RemoteParser
