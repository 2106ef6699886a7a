#include "ParserTestSupport.h"

#include "Parsers/RemoteParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

RemoteInfo remote(const char* name, const char* url, std::optional<QString> pushURL = std::nullopt)
{
    return RemoteInfo {QString::fromUtf8(name), QString::fromUtf8(name), QString::fromUtf8(url), pushURL};
}

struct RemoteCase {
    const char* name;
    const char* output;
    QList<RemoteInfo> expected;
};

void PrintTo(const RemoteCase& c, std::ostream* out)
{
    *out << c.name;
}

class RemoteParserTest : public testing::TestWithParam<RemoteCase> {};

TEST_P(RemoteParserTest, Parses)
{
    EXPECT_EQ(RemoteParser::parse(GetParam().output), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteParserTest,
    testing::Values(
        RemoteCase {"samePushURLIsNotRepeated",
                    "origin\thttps://github.com/o/r.git (fetch)\norigin\thttps://github.com/o/r.git (push)\n",
                    {remote("origin", "https://github.com/o/r.git")}},
        RemoteCase {"differentPushURLAndFirstSeenOrder",
                    "upstream\tgit@host:u/r.git (fetch)\nupstream\tssh://push.host/u/r.git (push)\n"
                    "origin\t/srv/repos/my repo.git (fetch)\norigin\t/srv/repos/my repo.git (push)\n",
                    {remote("upstream", "git@host:u/r.git", QStringLiteral("ssh://push.host/u/r.git")),
                     remote("origin", "/srv/repos/my repo.git")}},
        RemoteCase {"pushLineFirstAndSecondPushURLIgnored",
                    "origin\tssh://a/r.git (push)\norigin\tssh://b/r.git (push)\norigin\thttps://a/r.git (fetch)\n",
                    {remote("origin", "https://a/r.git", QStringLiteral("ssh://a/r.git"))}},
        RemoteCase {"partialCloneFilterSuffix",
                    "origin\thttps://h/r.git (fetch) [blob:none]\norigin\thttps://h/r.git (push)\n",
                    {remote("origin", "https://h/r.git")}},
        RemoteCase {"malformedSkipped",
                    "no tab here (fetch)\n\torphan (fetch)\norigin\thttps://h/r.git\n\n",
                    {}}),
    [](const testing::TestParamInfo<RemoteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallix
