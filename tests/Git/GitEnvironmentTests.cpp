#include "Git/GitEnvironment.h"
#include "Git/OnePassword.h"

#include <gtest/gtest.h>

using namespace pallix;

namespace {

const QString countKey = QStringLiteral("GIT_CONFIG_COUNT");

void storeVariables(Defaults& defaults, const GitEnvironment::Scope& scope,
                    const QList<std::pair<QString, QString>>& variables)
{
    QList<EnvironmentVariable> list;
    for (const auto& [name, value] : variables)
        list.append({QUuid::createUuid(), name, value});
    GitEnvironment::save(list, scope, defaults);
}

}  // namespace

TEST(GitEnvironment, InjectsConfigurationAfterTheEntriesAlreadyThere)
{
    InMemoryDefaults defaults;
    defaults.setValue(GitEnvironment::useSigningKey(), true);
    const Environment base = {{countKey, QStringLiteral("2")},
                              {QStringLiteral("GIT_CONFIG_KEY_0"), QStringLiteral("core.x")}};
    const Environment result = GitEnvironment::environment(std::nullopt, base, defaults, QStringLiteral("/home/u"));
    const Environment expected = {
        {QStringLiteral("GIT_CONFIG_KEY_2"), QStringLiteral("gpg.format")},
        {QStringLiteral("GIT_CONFIG_VALUE_2"), QStringLiteral("ssh")},
        {QStringLiteral("GIT_CONFIG_KEY_3"), QStringLiteral("gpg.ssh.program")},
        {QStringLiteral("GIT_CONFIG_VALUE_3"), OnePassword::sshSignProgram()},
        {countKey, QStringLiteral("4")},
    };
    EXPECT_EQ(result, expected);
}

TEST(GitEnvironment, ReadsTheExistingCountStrictly)
{
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, QStringLiteral("1")}, {QString(), QStringLiteral("1")},
        {QStringLiteral("abc"), QStringLiteral("1")}, {QStringLiteral("+3"), QStringLiteral("4")},
        {QStringLiteral("12"), QStringLiteral("13")}, {QStringLiteral(" 2"), QStringLiteral("1")},
        {QStringLiteral("2x"), QStringLiteral("1")}, {QStringLiteral("-1"), QStringLiteral("1")},
    };
    for (const auto& [count, expected] : cases) {
        Environment base;
        if (count)
            base.insert(countKey, *count);
        const Environment result =
            GitEnvironment::injectConfiguration({{QStringLiteral("a.b"), QStringLiteral("c")}}, base);
        EXPECT_EQ(result.value(countKey), expected) << count.value_or(QStringLiteral("<absent>")).toStdString();
    }
}

TEST(GitEnvironment, UserVariablesLayerGlobalThenRepository)
{
    InMemoryDefaults defaults;
    defaults.setValue(GitEnvironment::useAgentKey(), true);
    const QString repo = QStringLiteral("/work/repo");
    storeVariables(defaults, GitEnvironment::Scope::global(),
                   {{QStringLiteral("SHARED"), QStringLiteral("global")},
                    {QStringLiteral("GLOBAL_ONLY"), QStringLiteral("g")},
                    {QStringLiteral("BAD NAME"), QStringLiteral("x")},
                    {QStringLiteral("A=B"), QStringLiteral("x")},
                    {QString(), QStringLiteral("x")},
                    {QStringLiteral("SSH_AUTH_SOCK"), QStringLiteral("/mine.sock")}});
    storeVariables(defaults, GitEnvironment::Scope::repository(repo), {{QStringLiteral("SHARED"), QStringLiteral("repo")}});

    const Environment inRepo = GitEnvironment::environment(repo, {}, defaults, QStringLiteral("/home/u"));
    EXPECT_EQ(inRepo, (Environment{{QStringLiteral("SHARED"), QStringLiteral("repo")},
                                   {QStringLiteral("GLOBAL_ONLY"), QStringLiteral("g")},
                                   {QStringLiteral("SSH_AUTH_SOCK"), QStringLiteral("/mine.sock")}}));
    // The per-repository key is the path exactly as given.
    EXPECT_EQ(GitEnvironment::environment(repo + QLatin1Char('/'), {}, defaults, QString()).value(QStringLiteral("SHARED")),
              QStringLiteral("global"));
    EXPECT_EQ(GitEnvironment::storageKey(GitEnvironment::Scope::repository(repo)),
              Defaults::moduleKey(QStringLiteral("gitEnvironmentVariables./work/repo")));

    InMemoryDefaults agentOnly;
    agentOnly.setValue(GitEnvironment::useAgentKey(), true);
    EXPECT_EQ(GitEnvironment::environment(std::nullopt, {}, agentOnly, QStringLiteral("/home/u")),
              (Environment{{QStringLiteral("SSH_AUTH_SOCK"), QStringLiteral("/home/u/.1password/agent.sock")}}));
}

TEST(GitEnvironment, UndecodableListsReadAsEmpty)
{
    const QList<QByteArray> stored = {"not json", "{\"name\":\"X\"}", "[{\"name\":\"X\",\"value\":\"1\"}]",
                                      "[{\"id\":\"zz\",\"name\":\"X\",\"value\":\"1\"}]", "[1]"};
    for (const QByteArray& bytes : stored) {
        InMemoryDefaults defaults;
        defaults.setValue(GitEnvironment::storageKey(GitEnvironment::Scope::global()), bytes);
        EXPECT_TRUE(GitEnvironment::load(GitEnvironment::Scope::global(), defaults).isEmpty()) << bytes.toStdString();
    }
    const QList<EnvironmentVariable> variables = {{QUuid::createUuid(), QStringLiteral("N"), QStringLiteral("v \"q\"")}};
    EXPECT_EQ(EnvironmentVariable::decodeList(EnvironmentVariable::encodeList(variables)), variables);
}
