#include "ParserTestSupport.h"

#include "Parsers/TagParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

TagInfo lightweight(const char* name, const char* sha)
{
    return TagInfo {QString::fromUtf8(name), QString::fromUtf8(name), QString::fromLatin1(sha), false,
                    std::nullopt, std::nullopt, std::nullopt};
}

TEST(TagParser, AnnotatedTagsPeelLightweightTagsDoNot)
{
    const QByteArray output = gitBytes(
        "refs/tags/v2.0<NUL>tagobj<NUL>tag<NUL>commit2<NUL>Release 2.0<NUL>Tess Tagger<NUL>1709283600\n"
        // A lightweight tag's subject is its commit's; it is not a tag message.
        "refs/tags/v1.9<NUL>commit1<NUL>commit<NUL><NUL>Commit subject<NUL><NUL>\n"
        "refs/tags/v1.0-\xc3\xa9<NUL>tagobj2<NUL>tag<NUL>commit0<NUL><NUL><NUL>\n"
        "refs/tags/tree-tag<NUL>tree1<NUL>tree<NUL><NUL><NUL><NUL>\n"
        "refs/tags/few<NUL>sha<NUL>tag<NUL>commit\n"
        "<NUL>sha<NUL>commit<NUL><NUL><NUL><NUL>\n");

    const QList<TagInfo> expected {
        {QStringLiteral("v2.0"), QStringLiteral("v2.0"), QStringLiteral("commit2"), true,
         QStringLiteral("Release 2.0"), QStringLiteral("Tess Tagger"), utc("2024-03-01T09:00:00Z")},
        lightweight("v1.9", "commit1"),
        {QString::fromUtf8("v1.0-\xc3\xa9"), QString::fromUtf8("v1.0-\xc3\xa9"), QStringLiteral("commit0"), true,
         std::nullopt, std::nullopt, std::nullopt},
        lightweight("tree-tag", "tree1"),
    };
    EXPECT_EQ(TagParser::parse(output), expected);
}

// %(*objectname) peels one level: a tag of a tag still names a tag object,
// which is listed for peeling further; tags of other objects are not.
TEST(TagParser, TagsOfTagsAreListedForPeeling)
{
    const QByteArray output = gitBytes(
        "refs/tags/again<NUL>tagobj3<NUL>tag<NUL>tagobj1<NUL>Again<NUL>Tess<NUL>1709283600<NUL>tag\n"
        "refs/tags/v1<NUL>tagobj1<NUL>tag<NUL>commit1<NUL>One<NUL>Tess<NUL>1709283600<NUL>commit\n"
        "refs/tags/blob<NUL>tagobj2<NUL>tag<NUL>blob1<NUL>Blob<NUL>Tess<NUL>1709283600<NUL>blob\n"
        "refs/tags/light<NUL>tagobj1<NUL>tag<NUL>commit1<NUL>One<NUL>Tess<NUL>1709283600\n"
        "refs/tags/plain<NUL>commit1<NUL>commit<NUL><NUL>Subject<NUL><NUL><NUL>\n");
    EXPECT_EQ(TagParser::parse(output).value(0).targetSHA, QStringLiteral("tagobj1"));
    EXPECT_EQ(TagParser::nestedTargets(output), QStringList{QStringLiteral("tagobj1")});
    EXPECT_EQ(TagParser::peelArguments({QStringLiteral("tagobj1"), QStringLiteral("tagobj9")}),
              (QStringList{QStringLiteral("rev-parse"), QStringLiteral("tagobj1^{}"), QStringLiteral("tagobj9^{}")}));
}

}  // namespace
}  // namespace pallix
