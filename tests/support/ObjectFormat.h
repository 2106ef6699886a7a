#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pallix::test {

// The hash a test repository names its objects with. Tests that read a
// repository run on both, so that nothing assumes a 40-character id.
enum class ObjectFormat { sha1, sha256 };

inline constexpr ObjectFormat everyObjectFormat[] = {ObjectFormat::sha1, ObjectFormat::sha256};

// git's name for the format, as `--object-format=` and `rev-parse --show-object-format` spell it.
QString objectFormatName(ObjectFormat format);
// Hexadecimal digits in a full id of the format.
int objectIdLength(ObjectFormat format);

// Names the cases of INSTANTIATE_TEST_SUITE_P(..., testing::ValuesIn(everyObjectFormat), objectFormatCaseName).
std::string objectFormatCaseName(const testing::TestParamInfo<ObjectFormat>& info);

void PrintTo(ObjectFormat format, std::ostream* out);

}  // namespace pallix::test
