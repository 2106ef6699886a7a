// The output pins reach git over every other source of configuration, and
// leave the caller's own injected entries in place.
#include "Core/WaitFor.h"
#include "Git/GitShell.h"
#include "Git/OutputPins.h"
#include "support/TempRepo.h"

#include <gtest/gtest.h>

using namespace pallix;

namespace {

QString configValue(const GitShell& shell, const QString& key, const Environment& environment)
{
    const ShellResult result =
        waitForTask(shell.run({QStringLiteral("config"), QStringLiteral("--get"), key}, environment));
    return result.stdoutText().trimmed();
}

// What a user, a repository and a caller may set against each pin.
QString hostileValue(const QString& key)
{
    if (key.startsWith(QLatin1String("color.")) || key == QLatin1String("column.ui"))
        return QStringLiteral("always");
    if (key == QLatin1String("core.pager"))
        return QStringLiteral("less");
    if (key == QLatin1String("diff.submodule"))
        return QStringLiteral("log");
    if (key == QLatin1String("diff.context") || key == QLatin1String("diff.interHunkContext"))
        return QStringLiteral("9");
    if (key == QLatin1String("diff.orderFile"))
        return QStringLiteral("order.txt");
    if (key == QLatin1String("log.date"))
        return QStringLiteral("relative");
    if (key == QLatin1String("i18n.logOutputEncoding"))
        return QStringLiteral("ISO-8859-1");
    const QString pinned = OutputPins::settings().value(key);
    return pinned == QLatin1String("true") ? QStringLiteral("false") : QStringLiteral("true");
}

}  // namespace

TEST(OutputPins, WinOverRepositoryCallerAndCommandLineConfiguration)
{
    test::TempRepo repo;
    const GitShell shell(repo.path(), repo.runner());
    const QMap<QString, QString>& pins = OutputPins::settings();
    ASSERT_FALSE(pins.isEmpty());

    // The caller's own entries: one injected by count, one as git -c leaves
    // them for its children; both name every pinned key with a hostile value.
    Environment caller{{QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("1")},
                       {QStringLiteral("GIT_CONFIG_KEY_0"), QStringLiteral("user.name")},
                       {QStringLiteral("GIT_CONFIG_VALUE_0"), QStringLiteral("Caller Kept")}};
    QMap<QString, QString> hostile;
    for (auto it = pins.cbegin(); it != pins.cend(); ++it) {
        hostile.insert(it.key(), hostileValue(it.key()));
        repo.git({QStringLiteral("config"), it.key(), hostileValue(it.key())});
    }
    caller.insert(QStringLiteral("GIT_CONFIG_PARAMETERS"), OutputPins::appendedParameters(QString(), hostile));

    for (auto it = pins.cbegin(); it != pins.cend(); ++it)
        EXPECT_EQ(configValue(shell, it.key(), caller), it.value()) << it.key().toStdString();
    EXPECT_EQ(configValue(shell, QStringLiteral("user.name"), caller), QStringLiteral("Caller Kept"));
}

TEST(OutputPins, ParametersAreQuotedAsGitReadsThem)
{
    test::TempRepo repo;
    const GitShell shell(repo.path(), repo.runner());
    const QMap<QString, QString> odd{{QStringLiteral("user.name"), QStringLiteral("O'Brien 'quoted' = \\ x")}};
    const QString parameters = OutputPins::appendedParameters(QStringLiteral("'user.email'='a@b'"), odd);
    const Environment environment{{QStringLiteral("GIT_CONFIG_PARAMETERS"), parameters}};

    EXPECT_EQ(configValue(shell, QStringLiteral("user.name"), environment), odd.first());
    EXPECT_EQ(configValue(shell, QStringLiteral("user.email"), environment), QStringLiteral("a@b"));
}
