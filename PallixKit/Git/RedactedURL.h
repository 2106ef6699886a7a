#pragma once

#include <QString>
#include <QStringList>

namespace pallix {

// `text` with the user information (a user name, a password, a token) taken
// out of every URL in it: "https://user:token@host/r.git" reads
// "https://host/r.git". Every log line and sentence that may carry a URL —
// an argument vector, git's standard error, a remote's name or address —
// goes through it.
QString redactedURL(const QString& text);
QStringList redactedURLs(const QStringList& texts);

// Sends every log message through redactedURL() on its way to the handler
// installed before: for a program's start, so that no log line of any
// component shows a token.
void installLogRedaction();

}  // namespace pallix
