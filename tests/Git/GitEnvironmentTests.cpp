/*
 * Checks how GitEnvironment builds the extra environment for git processes from stored settings.
 * It covers numbered GIT_CONFIG_KEY_n/GIT_CONFIG_VALUE_n entries appended after a count already in
 * the base, user variables layered global then per repository, and variable lists read back from
 * storage. Each test fills an InMemoryDefaults through setValue or storeVariables, then calls
 * environment, injectConfiguration or load. It compares the whole resulting map, so any extra or
 * missing entry fails.
 */
#include "Git/GitEnvironment.h"
#include "Git/OnePassword.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace pallix;

namespace {

// Git reads this many numbered key/value pairs; the tests seed it in the base and check the value
// written back.
const QString countKey = QStringLiteral("GIT_CONFIG_COUNT");

// Wraps each pair in an EnvironmentVariable with a fresh random id and saves the list under the
// scope, so tests state only names and values.
void storeVariables(Defaults& defaults, const GitEnvironment::Scope& scope,
                    const QList<std::pair<QString, QString>>& variables)
{
    QList<EnvironmentVariable> list;
    for (const auto& [name, value] : variables)
        list.append({QUuid::createUuid(), name, value});
    GitEnvironment::save(list, scope, defaults);
}

}  // namespace

// The base claims 2 entries, so the signing settings go to slots 2 and 3 and the count becomes 2 +
// 2 = 4. The expected map lacks the base's own GIT_CONFIG_KEY_0, so environment() returns only
// what it adds or changes, not a merged copy of the base.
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

namespace {

struct CountCase {
    const char* name;
    std::optional<QString> count;
    QString expected;
};

void PrintTo(const CountCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// With one entry injected, the new count is the old one plus 1. Digits with an optional leading
// '+' parse ("+3" gives 4, "12" gives 13), while an absent, empty, negative or otherwise malformed
// value counts as 0 and gives 1.
const CountCase countCases[] = {
    {"absent", std::nullopt, QStringLiteral("1")},
    {"empty", QString(), QStringLiteral("1")},
    {"letters", QStringLiteral("abc"), QStringLiteral("1")},
    {"plusSign", QStringLiteral("+3"), QStringLiteral("4")},
    {"twoDigits", QStringLiteral("12"), QStringLiteral("13")},
    {"leadingSpace", QStringLiteral(" 2"), QStringLiteral("1")},
    {"trailingLetter", QStringLiteral("2x"), QStringLiteral("1")},
    {"negative", QStringLiteral("-1"), QStringLiteral("1")},
};

class GitEnvironmentCount : public testing::TestWithParam<CountCase> {};

TEST_P(GitEnvironmentCount, ReadsTheExistingCountStrictly)
{
    Environment base;
    // The absent case inserts nothing, which differs from inserting the empty string of the
    // "empty" case.
    if (GetParam().count)
        base.insert(countKey, *GetParam().count);
    const Environment result =
        GitEnvironment::injectConfiguration({{QStringLiteral("a.b"), QStringLiteral("c")}}, base);
    EXPECT_EQ(result.value(countKey), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GitEnvironmentCount, testing::ValuesIn(countCases), testing::PrintToStringParamName());

}  // namespace

// Besides the layering, the expected map shows two rules: names with a space, an '=' or no text
// are dropped, and a stored SSH_AUTH_SOCK wins over the agent socket turned on by useAgentKey.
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
    // The storage key is the module key of "gitEnvironmentVariables." followed by the raw path,
    // which is why a trailing slash finds no repository entries.
    EXPECT_EQ(GitEnvironment::storageKey(GitEnvironment::Scope::repository(repo)),
              Defaults::moduleKey(QStringLiteral("gitEnvironmentVariables./work/repo")));

    // With no stored variables, the agent socket is derived from the home argument: "/home/u"
    // gives "/home/u/.1password/agent.sock".
    InMemoryDefaults agentOnly;
    agentOnly.setValue(GitEnvironment::useAgentKey(), true);
    EXPECT_EQ(GitEnvironment::environment(std::nullopt, {}, agentOnly, QStringLiteral("/home/u")),
              (Environment{{QStringLiteral("SSH_AUTH_SOCK"), QStringLiteral("/home/u/.1password/agent.sock")}}));
}

namespace {

struct StoredList {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const StoredList& stored, std::ostream* out)
{
    *out << stored.name;
}

// Each list is malformed in one way, from not being JSON to one entry lacking a usable id. load
// must yield an empty list rather than keep the readable parts.
const StoredList undecodableLists[] = {
    {"notJson", "not json"},
    {"objectInsteadOfList", "{\"name\":\"X\"}"},
    {"entryWithoutId", "[{\"name\":\"X\",\"value\":\"1\"}]"},
    {"idThatIsNoUuid", "[{\"id\":\"zz\",\"name\":\"X\",\"value\":\"1\"}]"},
    {"numberInsteadOfEntry", "[1]"},
};

class GitEnvironmentUndecodable : public testing::TestWithParam<StoredList> {};

TEST_P(GitEnvironmentUndecodable, ListReadsAsEmpty)
{
    InMemoryDefaults defaults;
    // The bytes go straight under the global storage key, bypassing save, so load sees them
    // exactly as written.
    defaults.setValue(GitEnvironment::storageKey(GitEnvironment::Scope::global()), GetParam().bytes);
    EXPECT_TRUE(GitEnvironment::load(GitEnvironment::Scope::global(), defaults).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, GitEnvironmentUndecodable, testing::ValuesIn(undecodableLists),
                         testing::PrintToStringParamName());

}  // namespace

TEST(GitEnvironment, ListsRoundTrip)
{
    // The value holds a space and double quotes, which the encoding must carry through unchanged.
    const QList<EnvironmentVariable> variables = {{QUuid::createUuid(), QStringLiteral("N"), QStringLiteral("v \"q\"")}};
    EXPECT_EQ(EnvironmentVariable::decodeList(EnvironmentVariable::encodeList(variables)), variables);
}
