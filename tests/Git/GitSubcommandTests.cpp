/*
 * Checks GitSubcommand::onlyReads, which looks past git's global options to the subcommand and
 * reports whether that subcommand only reads.
 */
#include "Git/GitSubcommand.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

// Splits on spaces and drops empty parts, so "" becomes an empty list.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Only a command that changes nothing may be cut short with us.
TEST(GitSubcommand, OnlyReadsIsDecidedByTheSubcommandAfterGlobalOptions)
{
    // Option values such as x=log never count as the subcommand; status, stash list, and lists
    // with only options or nothing are not read-only.
    const struct {
        const char* arguments;
        bool onlyReads;
    } cases[] = {
        {"cat-file --batch", true},
        {"-c core.quotepath=false log --format=%H", true},
        {"-C sub --literal-pathspecs diff -- a.txt", true},
        {"-c log.showSignature=true status --porcelain=v2", false},
        {"-c x=log commit -m log", false},
        {"--git-dir log rebase main", false},
        {"stash list", false},
        {"-c a=b", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GitSubcommand::onlyReads(words(c.arguments)), c.onlyReads) << c.arguments;
}

}  // namespace
}  // namespace pallix
