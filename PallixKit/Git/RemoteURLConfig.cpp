#include "Git/RemoteURLConfig.h"

namespace pallix {

namespace {

// Git prints the section and the variable in lower case, the subsection (a
// remote's or branch's name, a URL) as written; a subsection may hold dots.
struct ConfigEntry {
    QString section;
    QString subsection;
    QString variable;
    QString value;
};

std::optional<ConfigEntry> entryOf(const QByteArray& record)
{
    const qsizetype newline = record.indexOf('\n');
    const QString key = QString::fromUtf8(newline < 0 ? record : record.left(newline));
    const qsizetype firstDot = key.indexOf(QLatin1Char('.'));
    const qsizetype lastDot = key.lastIndexOf(QLatin1Char('.'));
    if (firstDot < 0 || newline < 0)
        return std::nullopt;
    ConfigEntry entry;
    entry.section = key.left(firstDot);
    entry.variable = key.mid(lastDot + 1);
    if (lastDot > firstDot)
        entry.subsection = key.mid(firstDot + 1, lastDot - firstDot - 1);
    entry.value = QString::fromUtf8(record.mid(newline + 1));
    return entry;
}

QList<ConfigEntry> entriesOf(const QByteArray& output)
{
    QList<ConfigEntry> entries;
    for (const QByteArray& record : output.split('\0')) {
        if (const std::optional<ConfigEntry> entry = entryOf(record))
            entries.append(*entry);
    }
    return entries;
}

// Git's rule: the longest matching prefix wins.
QString rewrittenBy(const QList<QPair<QString, QString>>& rules, const QString& url)
{
    const QPair<QString, QString>* best = nullptr;
    for (const auto& rule : rules) {
        if (url.startsWith(rule.first) && (!best || rule.first.size() > best->first.size()))
            best = &rule;
    }
    return best ? best->second + url.mid(best->first.size()) : url;
}

bool isURL(const QString& text)
{
    return text.contains(QStringLiteral("://"));
}

void appendNew(QStringList& list, const QStringList& items)
{
    for (const QString& item : items) {
        if (!list.contains(item))
            list.append(item);
    }
}

}  // namespace

QStringList RemoteURLConfig::arguments()
{
    return {QStringLiteral("config"), QStringLiteral("-z"), QStringLiteral("--get-regexp"),
            QStringLiteral("^(remote\\..+\\.(url|pushurl)|remote\\.pushdefault|branch\\..+\\.(remote|pushremote)|"
                           "url\\..+\\.(insteadof|pushinsteadof)|submodule\\..+\\.url)$")};
}

QStringList RemoteURLConfig::gitmodulesArguments()
{
    return {QStringLiteral("config"), QStringLiteral("-z"), QStringLiteral("-f"), QStringLiteral(".gitmodules"),
            QStringLiteral("--get-regexp"), QStringLiteral("^submodule\\..+\\.url$")};
}

QStringList RemoteURLConfig::currentBranchArguments()
{
    return {QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("HEAD")};
}

QString RemoteURLConfig::currentBranchName(const QByteArray& output)
{
    const QString ref = QString::fromUtf8(output).trimmed();
    const QString heads = QStringLiteral("refs/heads/");
    return ref.startsWith(heads) && ref.size() > heads.size() ? ref.mid(heads.size()) : QStringLiteral("HEAD");
}

RemoteURLConfig RemoteURLConfig::parse(const QByteArray& configOutput, const QByteArray& gitmodulesOutput)
{
    RemoteURLConfig config;
    for (const ConfigEntry& entry : entriesOf(configOutput)) {
        if (entry.section == QLatin1String("remote") && entry.subsection.isEmpty()
            && entry.variable == QLatin1String("pushdefault"))
            config.m_pushDefault = entry.value;
        else if (entry.section == QLatin1String("remote") && entry.variable == QLatin1String("url"))
            config.m_remotes[entry.subsection].urls.append(entry.value);
        else if (entry.section == QLatin1String("remote") && entry.variable == QLatin1String("pushurl"))
            config.m_remotes[entry.subsection].pushURLs.append(entry.value);
        else if (entry.section == QLatin1String("branch") && entry.variable == QLatin1String("remote"))
            config.m_branchRemotes.insert(entry.subsection, entry.value);
        else if (entry.section == QLatin1String("branch") && entry.variable == QLatin1String("pushremote"))
            config.m_branchPushRemotes.insert(entry.subsection, entry.value);
        else if (entry.section == QLatin1String("url") && entry.variable == QLatin1String("insteadof"))
            config.m_insteadOf.append({entry.value, entry.subsection});
        else if (entry.section == QLatin1String("url") && entry.variable == QLatin1String("pushinsteadof"))
            config.m_pushInsteadOf.append({entry.value, entry.subsection});
        else if (entry.section == QLatin1String("submodule") && entry.variable == QLatin1String("url"))
            appendNew(config.m_submoduleURLs, {entry.value});
    }
    for (const ConfigEntry& entry : entriesOf(gitmodulesOutput)) {
        if (entry.section == QLatin1String("submodule") && entry.variable == QLatin1String("url"))
            appendNew(config.m_submoduleURLs, {entry.value});
    }
    return config;
}

QString RemoteURLConfig::rewritten(const QString& url, bool pushing) const
{
    if (pushing) {
        const QString pushURL = rewrittenBy(m_pushInsteadOf, url);
        if (pushURL != url)
            return pushURL;
    }
    return rewrittenBy(m_insteadOf, url);
}

QStringList RemoteURLConfig::urlsOfRemote(const QString& name, bool pushing) const
{
    const auto remote = m_remotes.constFind(name);
    if (remote == m_remotes.cend())
        return {};
    QStringList urls;
    // An explicit push URL is taken as written; only the fetch URLs get the
    // push rewriting.
    if (pushing && !remote->pushURLs.isEmpty()) {
        for (const QString& url : remote->pushURLs)
            urls.append(rewritten(url, false));
        return urls;
    }
    for (const QString& url : remote->urls)
        urls.append(rewritten(url, pushing));
    return urls;
}

QString RemoteURLConfig::defaultRemote(GitNetworkCommand::DefaultRemote kind, const QString& currentBranch) const
{
    const QString origin = QStringLiteral("origin");
    if (kind == GitNetworkCommand::DefaultRemote::pushing) {
        for (const QString& candidate : {m_branchPushRemotes.value(currentBranch), m_pushDefault}) {
            if (!candidate.isEmpty())
                return candidate;
        }
    }
    return m_branchRemotes.value(currentBranch, origin);
}

bool RemoteURLConfig::needsCurrentBranch(const GitNetworkCommand& command) const
{
    if (command.defaultRemote == GitNetworkCommand::DefaultRemote::none || command.allRemotes)
        return false;
    const bool pushing = command.defaultRemote == GitNetworkCommand::DefaultRemote::pushing;
    for (const QString& word : command.words) {
        if (m_remotes.contains(word) || isURL(rewritten(word, pushing)))
            return false;
    }
    return !m_branchRemotes.isEmpty() || !m_branchPushRemotes.isEmpty();
}

QStringList RemoteURLConfig::urlsFor(const GitNetworkCommand& command, const QString& currentBranch) const
{
    const bool pushing = command.defaultRemote == GitNetworkCommand::DefaultRemote::pushing;
    QStringList urls;
    for (const QString& word : command.words) {
        if (m_remotes.contains(word)) {
            appendNew(urls, urlsOfRemote(word, pushing));
            continue;
        }
        const QString url = rewritten(word, pushing);
        if (isURL(url))
            appendNew(urls, {url});
    }
    if (command.allRemotes) {
        for (auto it = m_remotes.cbegin(); it != m_remotes.cend(); ++it)
            appendNew(urls, urlsOfRemote(it.key(), false));
    }
    // Relative submodule URLs lead to the superproject's remote's host.
    const bool usesDefault = urls.isEmpty() || command.submodules;
    if (usesDefault && !command.allRemotes && command.defaultRemote != GitNetworkCommand::DefaultRemote::none)
        appendNew(urls, urlsOfRemote(defaultRemote(command.defaultRemote, currentBranch), pushing));
    if (command.submodules) {
        for (const QString& url : m_submoduleURLs) {
            const QString absolute = rewritten(url, false);
            if (isURL(absolute))
                appendNew(urls, {absolute});
        }
    }
    return urls;
}

}  // namespace pallix
