#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pallix {

// Decodes bytes as UTF-8; no value when they are not valid UTF-8.
std::optional<QString> decodeUtf8Strictly(const QByteArray& bytes);

// The outcome of one git run. Standard output is kept as raw bytes (parsers and
// binary readers work on those) and decoded on demand.
struct ShellResult {
    QByteArray stdoutData;
    QString stderrText;  // empty when standard error was not valid UTF-8
    int exitCode = 0;

    // Standard output as text; empty when the bytes are not valid UTF-8.
    QString stdoutText() const;
    // One path git printed (rev-parse --show-toplevel, --git-dir, --git-path):
    // everything but the line break git adds, since a folder's name may hold
    // line breaks and spaces of its own.
    QString printedPath() const;
    bool succeeded() const { return exitCode == 0; }

    static ShellResult fromStrings(const QString& stdoutText, const QString& stderrText, int exitCode);
    static ShellResult fromBytes(QByteArray stdoutData, const QByteArray& stderrData, int exitCode);

    bool operator==(const ShellResult&) const = default;
};

}  // namespace pallix
