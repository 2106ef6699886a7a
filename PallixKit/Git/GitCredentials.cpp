#include "Git/GitCredentials.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pallix {

namespace {

// A folder no other user can enter or write: mode 0700 at most, ours.
bool isPrivateFolder(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

QString privateTemporaryFolder()
{
    QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("pallix-askpass-XXXXXX")));
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

std::optional<QString> privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return runtime;
    return std::nullopt;
}

bool writeAll(int descriptor, const QByteArray& data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t count = ::write(descriptor, data.constData() + written, size_t(data.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// Writes a new file under a random name, makes it 0700 and renames it over
// `path`: the script is complete whenever it exists, and a file or link that
// was at `path` is replaced, never written through.
bool writeExecutableAtomically(const QString& path, const QByteArray& content)
{
    QByteArray temporary = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    const bool written = ::fchmod(descriptor, 0700) == 0 && writeAll(descriptor, content);
    const bool closed = ::close(descriptor) == 0;
    if (written && closed && ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
}

}  // namespace

GitCredentials::GitCredentials(QString scriptFolder) : m_requestedFolder(std::move(scriptFolder)) {}

GitCredentials::~GitCredentials()
{
    removeScript();
}

GitCredentials::Entry GitCredentials::entryFor(HostingServiceKind kind, const QString& host,
                                               const QString& accountUsername, const QString& secret)
{
    QString username = accountUsername;
    switch (kind) {
    case HostingServiceKind::github:
        if (username.isEmpty())
            username = QStringLiteral("x-access-token");
        break;
    case HostingServiceKind::gitlab:
        username = QStringLiteral("oauth2");
        break;
    case HostingServiceKind::bitbucket:
        break;
    case HostingServiceKind::azureDevOps:
        if (username.isEmpty())
            username = QStringLiteral("pallix");
        break;
    }
    return Entry{host, username, secret};
}

void GitCredentials::update(QList<Entry> entries)
{
    QMutexLocker lock(&m_lock);
    m_entries = std::move(entries);
}

QList<GitCredentials::Entry> GitCredentials::entries() const
{
    QMutexLocker lock(&m_lock);
    return m_entries;
}

QString GitCredentials::scriptFileName()
{
    return QStringLiteral("pallix-git-askpass-%1.sh").arg(QCoreApplication::applicationPid());
}

std::optional<QString> GitCredentials::ensureScript()
{
    // Checked on every use: a temporary-files cleaner may have removed the
    // folder, and another user may then have made one of the same name.
    if (m_scriptFolder.isEmpty() || !isPrivateFolder(m_scriptFolder)) {
        m_scriptPath.clear();
        m_madeScriptFolder = false;
        if (!m_requestedFolder.isEmpty()) {
            m_scriptFolder = m_requestedFolder;
        } else if (const std::optional<QString> runtime = privateRuntimeFolder()) {
            m_scriptFolder = *runtime;
        } else {
            m_scriptFolder = privateTemporaryFolder();
            m_madeScriptFolder = !m_scriptFolder.isEmpty();
        }
        if (m_scriptFolder.isEmpty() || !isPrivateFolder(m_scriptFolder)) {
            m_scriptFolder.clear();
            return std::nullopt;
        }
    }
    // The cleaner may also have taken just the file; then write it anew.
    if (!m_scriptPath.isEmpty() && QFileInfo::exists(m_scriptPath))
        return m_scriptPath;
    const QString path = QDir(m_scriptFolder).filePath(scriptFileName());
    if (!writeExecutableAtomically(path, askpassScript()))
        return std::nullopt;
    m_scriptPath = path;
    return m_scriptPath;
}

void GitCredentials::removeScript()
{
    QMutexLocker lock(&m_lock);
    if (!m_scriptPath.isEmpty())
        ::unlink(QFile::encodeName(m_scriptPath).constData());
    // Only a folder that is still ours and private: another user may have
    // taken the name after a cleaner removed ours.
    if (m_madeScriptFolder && isPrivateFolder(m_scriptFolder))
        ::rmdir(QFile::encodeName(m_scriptFolder).constData());
    m_scriptPath.clear();
    m_scriptFolder.clear();
    m_madeScriptFolder = false;
}

QString GitCredentials::hostOf(const QUrl& url)
{
    return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

QList<GitCredentials::Entry> GitCredentials::entriesFor(const QList<Entry>& entries, const QStringList& urls,
                                                        const QStringList& clearTextHosts)
{
    QStringList hosts;
    for (const QString& text : urls) {
        const QUrl url(text);
        const QString scheme = url.scheme().toLower();
        const QString host = hostOf(url).toLower();
        const bool allowed = scheme == QLatin1String("https")
                             || (scheme == QLatin1String("http") && clearTextHosts.contains(host, Qt::CaseInsensitive));
        if (!host.isEmpty() && allowed)
            hosts.append(host);
    }
    QList<Entry> selected;
    for (const Entry& entry : entries) {
        if (hosts.contains(entry.host.toLower()))
            selected.append(entry);
    }
    return selected;
}

Environment GitCredentials::environmentFor(const QStringList& urls, const QStringList& clearTextHosts)
{
    QMutexLocker lock(&m_lock);
    const QList<Entry> selected = entriesFor(m_entries, urls, clearTextHosts);
    if (selected.isEmpty())
        return {};
    const std::optional<QString> script = ensureScript();
    if (!script)
        return {};
    Environment variables{
        {QStringLiteral("GIT_ASKPASS"), *script},
        {QStringLiteral("PALLIX_CREDENTIAL_COUNT"), QString::number(selected.size())},
    };
    for (qsizetype i = 0; i < selected.size(); ++i) {
        const QString prefix = QStringLiteral("PALLIX_CREDENTIAL_%1_").arg(i);
        variables.insert(prefix + QStringLiteral("HOST"), selected[i].host);
        variables.insert(prefix + QStringLiteral("USER"), selected[i].username);
        variables.insert(prefix + QStringLiteral("SECRET"), selected[i].secret);
    }
    return variables;
}

QByteArray GitCredentials::askpassScript()
{
    return QByteArrayLiteral(
        "#!/bin/sh\n"
        "# Pallix: answers git's HTTPS prompts for hosts Pallix has an account for.\n"
        "prompt=\"$1\"\n"
        "i=0\n"
        "while [ \"$i\" -lt \"${PALLIX_CREDENTIAL_COUNT:-0}\" ]; do\n"
        "  host=$(printenv \"PALLIX_CREDENTIAL_${i}_HOST\")\n"
        "  case \"$prompt\" in\n"
        "    *\"://$host'\"*|*\"@$host'\"*)\n"
        "      case \"$prompt\" in\n"
        "        Username*) printenv \"PALLIX_CREDENTIAL_${i}_USER\" ;;\n"
        "        *) printenv \"PALLIX_CREDENTIAL_${i}_SECRET\" ;;\n"
        "      esac\n"
        "      exit 0 ;;\n"
        "  esac\n"
        "  i=$((i + 1))\n"
        "done\n"
        "exit 1\n");
}

}  // namespace pallix
