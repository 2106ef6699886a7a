/*
 * Tests SettingsDefaults, a key-value store backed by a file, and the static module-prefix helpers
 * of Defaults. The first test writes awkward keys through one store and reads them through a
 * second store on the same file. The second test changes the global prefix and then restores it.
 */
#include "Platform/SettingsDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallix;

TEST(SettingsDefaults, KeysWithPathsStayApartAndValuesRoundTrip)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Pallix.ini"));
    SettingsDefaults writer(file);
    // These keys contain slashes, a doubled slash, a trailing slash, a backslash and colon, a
    // percent sequence, a space and non-ASCII text. Each must stay its own key, so "list./a/b" and
    // "list./a//b/" must not merge.
    const QStringList keys = {QStringLiteral("list./a/b"), QStringLiteral("list./a//b/"), QStringLiteral("list.C:\\x"),
                              QStringLiteral("list.%2F"), QStringLiteral("list./a b/ü")};
    for (const QString& key : keys)
        writer.setValue(key, key.toUtf8());
    writer.setValue(QStringLiteral("flag"), true);

    // A second store on the same file sees everything: pallix-cli and the
    // application share one file.
    SettingsDefaults reader(file);
    for (const QString& key : keys)
        EXPECT_EQ(reader.dataValue(key), key.toUtf8()) << key.toStdString();
    EXPECT_TRUE(reader.boolValue(QStringLiteral("flag"), false));
    EXPECT_FALSE(reader.boolValue(QStringLiteral("absent"), false));
    EXPECT_EQ(reader.dataValue(QStringLiteral("absent")), std::nullopt);

    // Removing the first key must leave the second one untouched, even though the two differ only
    // in their slashes.
    writer.remove(keys.first());
    EXPECT_EQ(reader.value(keys.first()), std::nullopt);
    EXPECT_EQ(reader.dataValue(keys[1]), keys[1].toUtf8());
}

TEST(SettingsDefaults, ModulePrefixComesFirst)
{
    // The prefix is process-wide state, so it is saved here and put back at the end for later
    // tests.
    const QString saved = Defaults::modulePrefix();
    EXPECT_EQ(Defaults::moduleKey(QStringLiteral("k")), saved + QStringLiteral("k"));
    // An empty prefix leaves a key unchanged.
    Defaults::setModulePrefix(QString());
    EXPECT_EQ(Defaults::moduleKey(QStringLiteral("k")), QStringLiteral("k"));
    Defaults::setModulePrefix(saved);
}
