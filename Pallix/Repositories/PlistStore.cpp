/*
 * Reads and writes property-list files in one folder through libplist. decode and encode convert
 * between bytes and nested QVariant maps and lists, with valueOf and nodeOf recursing through the
 * tree; loadValue and saveValue add the file handling. A file that exists but cannot be read is
 * remembered in m_unreadable. The next save to that name first renames it aside with a timestamp,
 * so the damaged copy survives rather than being overwritten.
 */
#include "Repositories/PlistStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <plist/plist.h>

#include <cstdlib>
#include <utility>

namespace pallix {

namespace {

Q_LOGGING_CATEGORY(lcPlistStore, "pallix.PlistStore")

// Property-list dates count seconds from 2001-01-01 UTC.
const QDateTime& referenceDate()
{
    // A UTC reference keeps the conversions free of the local time zone.
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// Owns one plist_t tree.
struct PlistTree {
    // Frees the tree on destruction unless ownership was taken by exchanging node for nullptr.
    plist_t node = nullptr;
    explicit PlistTree(plist_t made = nullptr) : node(made) {}
    ~PlistTree()
    {
        if (node)
            plist_free(node);
    }
    PlistTree(const PlistTree&) = delete;
    PlistTree& operator=(const PlistTree&) = delete;
};

QVariant valueOf(plist_t node);

QVariantMap mapOf(plist_t dictionary)
{
    QVariantMap map;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &item);
        // A null key marks the end of the dictionary.
        if (!key)
            break;
        const QString name = QString::fromUtf8(key);
        free(key);
        map.insert(name, valueOf(item));
    }
    free(iterator);
    return map;
}

QVariantList listOf(plist_t array)
{
    QVariantList list;
    // Arrays are read by index, so element order is kept.
    const uint32_t size = plist_array_get_size(array);
    for (uint32_t index = 0; index < size; ++index)
        list.append(valueOf(plist_array_get_item(array, index)));
    return list;
}

QString stringOf(plist_t node)
{
    char* text = nullptr;
    plist_get_string_val(node, &text);
    const QString value = QString::fromUtf8(text);
    free(text);
    return value;
}

QVariant valueOf(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return mapOf(node);
    case PLIST_ARRAY:
        return listOf(node);
    case PLIST_STRING:
        return stringOf(node);
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        // Negative numbers come back as their two's complement.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return qint64(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Microseconds are truncated to whole milliseconds: 12 seconds and 345678 microseconds
        // give 12345 ms after the reference date.
        return referenceDate().addMSecs(qint64(seconds) * 1000 + microseconds / 1000);
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const QByteArray value(bytes, qsizetype(length));
        free(bytes);
        return value;
    }
    default:
        // Other node types throw, and loadValue treats that like an unparseable file.
        throw PlistFormatError(QStringLiteral("unsupported property-list value"));
    }
}

plist_t nodeOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        // The guard frees a partly built dictionary if a nested nodeOf throws; on success,
        // exchange hands the node to the caller.
        PlistTree dictionary(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dictionary.node, it.key().toUtf8().constData(), nodeOf(it.value()));
        return std::exchange(dictionary.node, nullptr);
    }
    case QMetaType::QVariantList: {
        PlistTree array(plist_new_array());
        for (const QVariant& item : value.toList())
            plist_array_append_item(array.node, nodeOf(item));
        return std::exchange(array.node, nullptr);
    }
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Integers are stored as unsigned; casting a negative qint64 keeps its bits, which valueOf
        // casts back.
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QDateTime: {
        const qint64 msecs = referenceDate().msecsTo(value.toDateTime());
        // Seconds round toward negative infinity so the microsecond part is never negative: -1500
        // ms becomes -2 s and 500000 µs.
        const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
        return plist_new_date(int32_t(seconds), int32_t((msecs - seconds * 1000) * 1000));
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    default:
        throw PlistFormatError(QStringLiteral("a %1 cannot be stored in a property list")
                                   .arg(QString::fromLatin1(value.typeName())));
    }
}

QString unreadableName(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    QString candidate = base;
    // The suffix counts from 2 until a free name is found, so a second file set aside in the same
    // second gets "-2".
    for (int attempt = 2; QFileInfo::exists(candidate); ++attempt)
        candidate = base + QLatin1Char('-') + QString::number(attempt);
    return candidate;
}

}  // namespace

PlistStore::PlistStore(QString folder) : m_folder(std::move(folder)) {}

QString PlistStore::applicationFolder()
{
    // GenericDataLocation is the user's shared data folder, such as ~/.local/share on Linux, with
    // a "Pallix" folder beneath it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pallix");
}

QString PlistStore::filePath(const QString& fileName) const
{
    return m_folder + QLatin1Char('/') + fileName;
}

QVariant PlistStore::decode(const QByteArray& data)
{
    PlistTree root;
    // Empty data leaves root null, which the type check then refuses; the check also refuses a
    // scalar at the top.
    if (!data.isEmpty())
        plist_from_memory(data.constData(), uint32_t(data.size()), &root.node);
    const plist_type type = root.node ? plist_get_node_type(root.node) : PLIST_NONE;
    if (type != PLIST_DICT && type != PLIST_ARRAY)
        throw PlistFormatError(QStringLiteral("the data is not a property list"));
    return valueOf(root.node);
}

QByteArray PlistStore::encode(const QVariant& value)
{
    // The top must be a map or a list here as well, matching what decode accepts.
    if (value.typeId() != QMetaType::QVariantMap && value.typeId() != QMetaType::QVariantList)
        throw PlistFormatError(QStringLiteral("the top of a property list must be a dictionary or an array"));
    const PlistTree root(nodeOf(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.node, &xml, &length);
    const QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return bytes;
}

std::optional<QVariant> PlistStore::loadValue(const QString& fileName)
{
    QFile file(filePath(fileName));
    // A missing file is not a failure: it yields nothing without marking the name unreadable.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        noteLoadFailure(fileName, file.errorString());
        return std::nullopt;
    }
    try {
        QVariant value = decode(file.readAll());
        // A successful read clears any earlier unreadable mark, so a repaired file will not be
        // moved aside.
        m_unreadable.remove(fileName);
        return value;
    } catch (const PlistFormatError& error) {
        noteLoadFailure(fileName, error.description());
        return std::nullopt;
    }
}

void PlistStore::noteLoadFailure(const QString& fileName, const QString& reason)
{
    m_unreadable.insert(fileName);
    qCWarning(lcPlistStore, "PlistStore: failed to load %s: %s", qUtf8Printable(fileName), qUtf8Printable(reason));
}

bool PlistStore::moveUnreadableAside(const QString& fileName)
{
    const QString path = filePath(fileName);
    // A file already gone counts as moved and clears the mark.
    if (!QFileInfo::exists(path)) {
        m_unreadable.remove(fileName);
        return true;
    }
    const QString aside = unreadableName(path);
    // If the rename fails the mark stays, so saveValue keeps refusing and the damaged file is left
    // untouched.
    if (!QFile::rename(path, aside))
        return false;
    m_unreadable.remove(fileName);
    qCWarning(lcPlistStore, "PlistStore: moved the unreadable %s aside to %s", qUtf8Printable(fileName),
              qUtf8Printable(aside));
    return true;
}

bool PlistStore::saveValue(const QVariant& value, const QString& fileName)
{
    const auto fail = [&fileName](const QString& reason) {
        qCWarning(lcPlistStore, "PlistStore: failed to save %s: %s", qUtf8Printable(fileName),
                  qUtf8Printable(reason));
        return false;
    };
    // Creates the folder on the first save.
    if (!QDir().mkpath(m_folder))
        return fail(QStringLiteral("cannot create the folder %1").arg(m_folder));
    // An unreadable file is moved aside before anything is written, so a save never replaces data
    // that could not be loaded.
    if (m_unreadable.contains(fileName) && !moveUnreadableAside(fileName))
        return fail(QStringLiteral("the unreadable file could not be moved aside, so it is kept as it is"));
    QByteArray bytes;
    try {
        bytes = encode(value);
    } catch (const PlistFormatError& error) {
        return fail(error.description());
    }
    QSaveFile file(filePath(fileName));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // old file whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    return true;
}

}  // namespace pallix
