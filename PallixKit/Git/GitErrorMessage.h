#pragma once

#include <QString>

#include <optional>

// Turns git's free-text standard error into one plain-English sentence.
// Pure functions, no state; git runs with an English locale, so
// the substrings matched here are stable.
namespace pallix::GitErrorMessage {

// The sentence to show for a failed git command: the recognised sentence,
// else git's own meaningful lines, else "git <command> failed.".
QString message(const QString& command, const QString& stderrText);

// The sentence for a recognised failure (first matching group), or none.
// A revision that names nothing, or a short hash of several objects, gets a
// sentence naming it instead of git's lines and hints.
std::optional<QString> known(const QString& stderrText);

// Whether git refused a short hash because more than one object starts with it.
bool isAmbiguousRevision(const QString& stderrText);

// Git's meaningful lines with hints, progress and prefixes removed, or none.
std::optional<QString> cleanedLines(const QString& stderrText);

bool isProgressLine(const QString& line);

}  // namespace pallix::GitErrorMessage
