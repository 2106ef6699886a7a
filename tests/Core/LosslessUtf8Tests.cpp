#include "Core/LosslessUtf8.h"

#include <gtest/gtest.h>

using namespace pallix;

namespace {

struct ByteCase {
    const char* name;
    QByteArray bytes;
    bool valid;  // decodes as ordinary text, with no escaped bytes
};

void PrintTo(const ByteCase& c, std::ostream* out)
{
    *out << c.name;
}

class LosslessUtf8RoundTrip : public testing::TestWithParam<ByteCase> {};

}  // namespace

TEST_P(LosslessUtf8RoundTrip, GivesBackTheSameBytes)
{
    const ByteCase& c = GetParam();
    const QString text = LosslessUtf8::decode(c.bytes);
    EXPECT_EQ(LosslessUtf8::encode(text), c.bytes);
    EXPECT_EQ(LosslessUtf8::hasEscapedBytes(text), !c.valid);
    if (c.valid) {
        EXPECT_EQ(text, QString::fromUtf8(c.bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, LosslessUtf8RoundTrip,
    testing::Values(ByteCase{"ascii", "a/b c.txt", true}, ByteCase{"empty", "", true},
                    ByteCase{"utf8", "caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x98\x80", true},
                    ByteCase{"replacementCharacterItself", "x\xef\xbf\xbdy", true},
                    ByteCase{"latin1", "caf\xe9.txt", false}, ByteCase{"strayContinuation", "a\x80z", false},
                    ByteCase{"truncatedAtEnd", "ab\xe2\x82", false}, ByteCase{"overlong", "\xc0\xaf", false},
                    ByteCase{"encodedSurrogate", "\xed\xa0\x80", false}, ByteCase{"aboveUnicode", "\xf4\x90\x80\x80", false},
                    ByteCase{"invalidNextToEmoji", "\xf0\x9f\x98\x80\xff\xf0\x9f\x98\x80", false},
                    ByteCase{"everyHighByte", [] {
                                 QByteArray all;
                                 for (int b = 0x80; b <= 0xff; ++b)
                                     all.append(char(b));
                                 return all;
                             }(),
                             false}),
    [](const testing::TestParamInfo<ByteCase>& info) { return std::string(info.param.name); });

// Two names that differ only in bytes that are not UTF-8 stay two names.
TEST(LosslessUtf8, KeepsNamesApartThatReplacementWouldMerge)
{
    const QString latin1 = LosslessUtf8::decode("caf\xe9.txt");
    const QString other = LosslessUtf8::decode("caf\xff.txt");
    const QString replaced = LosslessUtf8::decode("caf\xef\xbf\xbd.txt");
    EXPECT_NE(latin1, other);
    EXPECT_NE(latin1, replaced);
    EXPECT_NE(other, replaced);
}
