/*
 * Maps git's two object formats to their names and hex id lengths; any value other than sha256 is
 * treated as sha1. It also supplies gtest's case-name and printing hooks for format parameters.
 */
#include "support/ObjectFormat.h"

namespace pallix::test {

QString objectFormatName(ObjectFormat format)
{
    return format == ObjectFormat::sha256 ? QStringLiteral("sha256") : QStringLiteral("sha1");
}

int objectIdLength(ObjectFormat format)
{
    // Counts hex digits: a SHA-256 id has 64, a SHA-1 id has 40.
    return format == ObjectFormat::sha256 ? 64 : 40;
}

std::string objectFormatCaseName(const testing::TestParamInfo<ObjectFormat>& info)
{
    // Gives case suffixes such as "SHA256".
    return objectFormatName(info.param).toUpper().toStdString();
}

void PrintTo(ObjectFormat format, std::ostream* out)
{
    *out << objectFormatName(format).toStdString();
}

}  // namespace pallix::test
