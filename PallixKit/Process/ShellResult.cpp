/*
 * Builds ShellResult values from raw child output and decodes it, treating invalid UTF-8 as empty
 * text rather than text with replacement characters.
 */
#include "Process/ShellResult.h"

#include <QFile>
#include <QStringDecoder>

namespace pallix {

std::optional<QString> decodeUtf8Strictly(const QByteArray& bytes)
{
    // Stateless: the decoder keeps no partial character between calls, so each call judges its
    // bytes on their own.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString ShellResult::stdoutText() const
{
    return decodeUtf8Strictly(stdoutData).value_or(QString());
}

QString ShellResult::printedPath() const
{
    QByteArray bytes = stdoutData;
    // Only one trailing newline is removed: "a\n\n" becomes "a\n".
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QFile::decodeName(bytes);
}

ShellResult ShellResult::fromStrings(const QString& stdoutText, const QString& stderrText, int exitCode)
{
    return ShellResult{stdoutText.toUtf8(), stderrText, exitCode};
}

ShellResult ShellResult::fromBytes(QByteArray stdoutData, const QByteArray& stderrData, int exitCode)
{
    return ShellResult{std::move(stdoutData), decodeUtf8Strictly(stderrData).value_or(QString()), exitCode};
}

}  // namespace pallix
