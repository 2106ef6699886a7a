#include "Git/RedactedURL.h"

#include "Core/Logging.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pallix;

namespace {

struct RedactionCase {
    const char* name;
    QString text;
    QString expected;
};

void PrintTo(const RedactionCase& c, std::ostream* out)
{
    *out << c.name;
}

class RedactedURLTest : public testing::TestWithParam<RedactionCase> {};

TEST_P(RedactedURLTest, TakesOutUserInformationOnly)
{
    EXPECT_EQ(redactedURL(GetParam().text).toStdString(), GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RedactedURLTest,
    testing::Values(
        RedactionCase{"userAndToken", QStringLiteral("https://user:tok@host/r.git"), QStringLiteral("https://host/r.git")},
        RedactionCase{"tokenAlone", QStringLiteral("http://tok@h"), QStringLiteral("http://h")},
        RedactionCase{"atSignInThePasswordAndAPort",
                      QStringLiteral("fatal: unable to access 'https://u:p@ss@host:8443/x/': error 403"),
                      QStringLiteral("fatal: unable to access 'https://host:8443/x/': error 403")},
        RedactionCase{"severalURLs", QStringLiteral("from https://a:b@x/ and HTTPS://c@y/z"),
                      QStringLiteral("from https://x/ and HTTPS://y/z")},
        RedactionCase{"sshUser", QStringLiteral("ssh://git@github.com/o/r"), QStringLiteral("ssh://github.com/o/r")},
        RedactionCase{"scpFormHasNoScheme", QStringLiteral("git@github.com:o/r.git"),
                      QStringLiteral("git@github.com:o/r.git")},
        RedactionCase{"atSignInThePath", QStringLiteral("https://host/pkg@1.0"), QStringLiteral("https://host/pkg@1.0")},
        RedactionCase{"atSignInTheQuery", QStringLiteral("https://host?to=a@b"), QStringLiteral("https://host?to=a@b")},
        RedactionCase{"noURL", QStringLiteral("write to a@b.c"), QStringLiteral("write to a@b.c")}),
    [](const testing::TestParamInfo<RedactionCase>& info) { return std::string(info.param.name); });

QStringList s_logged;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_logged.append(message);
}

TEST(RedactedURL, LogLinesOfAnyComponentAreRedacted)
{
    const QtMessageHandler saved = qInstallMessageHandler(&collect);
    installLogRedaction();
    qCWarning(lcGitRepository, "Cloning %s", "https://ann:tok@host/r.git");
    qInstallMessageHandler(saved);
    EXPECT_EQ(s_logged, QStringList{QStringLiteral("Cloning https://host/r.git")});
}

}  // namespace
