#include "Git/RedactedURL.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <cstdio>

namespace pallix {

QString redactedURL(const QString& text)
{
    // A scheme, "://", then everything of the authority up to its last "@":
    // a password may hold an "@" of its own. The authority ends at "/", "?",
    // "#", white space or a quote (git quotes URLs in its messages).
    static const QRegularExpression userInformation(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/?#\\s'\"]*@"));
    if (!text.contains(QLatin1Char('@')))
        return text;
    QString redacted = text;
    redacted.replace(userInformation, QStringLiteral("\\1"));
    return redacted;
}

QStringList redactedURLs(const QStringList& texts)
{
    QStringList redacted;
    redacted.reserve(texts.size());
    for (const QString& text : texts)
        redacted.append(redactedURL(text));
    return redacted;
}

namespace {

QtMessageHandler s_nextHandler = nullptr;

void redactingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString redacted = redactedURL(message);
    if (s_nextHandler) {
        s_nextHandler(type, context, redacted);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, redacted)));
}

}  // namespace

void installLogRedaction()
{
    const QtMessageHandler previous = qInstallMessageHandler(&redactingHandler);
    if (previous != &redactingHandler)
        s_nextHandler = previous;
}

}  // namespace pallix
