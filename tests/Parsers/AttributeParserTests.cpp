#include "ParserTestSupport.h"

#include "Parsers/AttributeParser.h"

#include <gtest/gtest.h>

namespace pallix {

inline void PrintTo(const AttributeParser::PathAttribute& value, std::ostream* out)
{
    *out << "{" << testprint::text(value.path) << " " << testprint::text(value.attribute) << "="
         << testprint::text(value.value) << "}";
}

namespace {

using AttributeParser::PathAttribute;

struct AttributeCase {
    const char* name;
    const char* output;
    QList<PathAttribute> expected;
};

void PrintTo(const AttributeCase& c, std::ostream* out)
{
    *out << c.name;
}

const QString filter = QStringLiteral("filter");

class AttributeParserTest : public testing::TestWithParam<AttributeCase> {};

TEST_P(AttributeParserTest, TriplesInGitsOrder)
{
    EXPECT_EQ(AttributeParser::parse(gitBytes(GetParam().output)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeParserTest,
    testing::Values(
        AttributeCase {"empty", "", {}},
        AttributeCase {"valuesAndSpecialStates",
                       "big.bin<NUL>filter<NUL>lfs<NUL>a.txt<NUL>filter<NUL>unspecified<NUL>"
                       "s.txt<NUL>filter<NUL>set<NUL>",
                       {{QStringLiteral("big.bin"), filter, QStringLiteral("lfs")},
                        {QStringLiteral("a.txt"), filter, QStringLiteral("unspecified")},
                        {QStringLiteral("s.txt"), filter, QStringLiteral("set")}}},
        // -z output is never quoted: spaces, newlines and UTF-8 arrive as they are.
        AttributeCase {"rawPaths",
                       "dir/a b\nc.bin<NUL>filter<NUL>lfs<NUL>\xc3\xa9.psd<NUL>filter<NUL>lfs<NUL>",
                       {{QStringLiteral("dir/a b\nc.bin"), filter, QStringLiteral("lfs")},
                        {QString::fromUtf8("\xc3\xa9.psd"), filter, QStringLiteral("lfs")}}},
        AttributeCase {"cutOffTripleDropped", "a.bin<NUL>filter<NUL>lfs<NUL>b.bin<NUL>filter<NUL>",
                       {{QStringLiteral("a.bin"), filter, QStringLiteral("lfs")}}},
        AttributeCase {"unterminatedValueDropped", "a.bin<NUL>filter<NUL>lfs", {}}),
    [](const testing::TestParamInfo<AttributeCase>& info) { return std::string(info.param.name); });

TEST(AttributeParser, PathsInputEndsEveryPathWithNul)
{
    EXPECT_EQ(AttributeParser::pathsInput({QStringLiteral("a b"), QString::fromUtf8("\xc3\xa9")}),
              gitBytes("a b<NUL>\xc3\xa9<NUL>"));
    EXPECT_TRUE(AttributeParser::pathsInput({}).isEmpty());
}

}  // namespace
}  // namespace pallix
