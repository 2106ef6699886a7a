/*
 * Checks that the file list parser turns git's NUL-separated path output into a list of paths kept
 * byte for byte, with each path listed once even when the output repeats it, and that empty output
 * gives an empty list.
 */
#include "ParserTestSupport.h"

#include "Parsers/FileListParser.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

TEST(FileListParser, PathsAsOnDiskEachOnce)
{
    // A conflicted file is listed once per stage.
    const QByteArray output = gitBytes(
        "-dash<NUL>a b<NUL>conflict<NUL>conflict<NUL>conflict<NUL>dir/new\nline<NUL>q\"uote\ttab<NUL>"
        "\xc3\xa9.txt<NUL>");

    // The three "conflict" entries come out as one, in the place of the first. Leading dashes,
    // spaces, line breaks, quotes, tabs and UTF-8 bytes all stay in the path as written.
    EXPECT_EQ(FileListParser::parse(output),
              (QStringList {QStringLiteral("-dash"), QStringLiteral("a b"), QStringLiteral("conflict"),
                            QStringLiteral("dir/new\nline"), QStringLiteral("q\"uote\ttab"),
                            QString::fromUtf8("\xc3\xa9.txt")}));
    EXPECT_TRUE(FileListParser::parse("").isEmpty());
}

}  // namespace
}  // namespace pallix
