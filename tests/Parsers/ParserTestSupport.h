/*
 * Helpers shared by the parser tests: gitBytes turns readable markers into git's separator bytes
 * for fixtures, utc builds expected dates without going through any parser, and PrintTo overloads
 * make GoogleTest show records field by field when a comparison fails. The testprint::text
 * overloads render each field type: strings quoted with newlines and tabs escaped, dates as UTC
 * ISO text with milliseconds, string lists joined by commas and empty optionals as nil.
 * PALLIX_PRINT_FIELD chains these into " name=value" pieces after each record's opening label and
 * is undefined again before the header ends.
 */
#pragma once

#include "Records/AheadBehind.h"
#include "Records/BranchInfo.h"
#include "Records/BranchTip.h"
#include "Records/ChangedFileStat.h"
#include "Records/CommitInfo.h"
#include "Records/ReflogEntry.h"
#include "Records/RemoteInfo.h"
#include "Records/StashEntry.h"
#include "Records/StatusEntry.h"
#include "Records/SubmoduleInfo.h"
#include "Records/TagInfo.h"
#include "Records/WorktreeInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>

// Fixtures write git's separator bytes visibly: "<NUL>" for 0x00, "<SOH>" for 0x01.
inline QByteArray gitBytes(const char* text)
{
    // QByteArray(const char*) stops at the first zero byte, so fixtures cannot carry a literal NUL
    // and use markers instead; each marker becomes one byte, so "a<NUL>b" ends as three bytes.
    QByteArray bytes(text);
    bytes.replace("<NUL>", QByteArray(1, '\0'));
    bytes.replace("<SOH>", QByteArray(1, '\x01'));
    return bytes;
}

// An expected date, read independently of the parser under test.
inline QDateTime utc(const char* isoText)
{
    // Text with an offset is moved to UTC, so ...T12:00:00+01:00 and ...T11:00:00Z compare equal;
    // text Qt cannot read gives an invalid date.
    return QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODateWithMs).toUTC();
}

// Newlines and tabs are shown as backslash escapes so a path like "new\nline.txt" prints on one
// line; other characters pass through as UTF-8.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toUtf8().replace('\n', "\\n").replace('\t', "\\t").toStdString() << '"';
}

// Printing in UTC makes two equal instants given in different zones print the same.
inline void PrintTo(const QDateTime& date, std::ostream* out)
{
    *out << date.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

namespace pallix {

namespace testprint {

// ::PrintTo names the global QString overload explicitly, so field text matches what GoogleTest
// prints for a bare QString.
inline std::string text(const QString& value)
{
    std::ostringstream out;
    ::PrintTo(value, &out);
    return out.str();
}

inline std::string text(const QDateTime& value)
{
    return value.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// Joining with commas means an empty list and a list of one empty string both print as "".
inline std::string text(const QStringList& values)
{
    return text(values.join(QLatin1Char(',')));
}

inline std::string text(int value) { return std::to_string(value); }
inline std::string text(bool value) { return value ? "true" : "false"; }

// An empty optional prints nil and a filled one prints its value, so std::optional<int>{3} gives
// 3.
template <typename T>
std::string text(const std::optional<T>& value)
{
    return value ? text(*value) : std::string("nil");
}

}  // namespace testprint

// Readable failure output for the records the tests compare.
#define PALLIX_PRINT_FIELD(field) << " " #field "=" << testprint::text(value.field)

// Statuses print through fileStatusName, and the path leads without a label.
inline void PrintTo(const StatusEntry& value, std::ostream* out)
{
    *out << "StatusEntry{" << testprint::text(value.path)
         << " index=" << fileStatusName(value.indexStatus).toStdString()
         << " workdir=" << fileStatusName(value.workdirStatus).toStdString() << " id=" << testprint::text(value.id)
         << "}";
}

// The message goes through message() rather than a field; every other part uses
// PALLIX_PRINT_FIELD.
inline void PrintTo(const CommitInfo& value, std::ostream* out)
{
    *out << "CommitInfo{" PALLIX_PRINT_FIELD(id) << " message=" << testprint::text(value.message()) PALLIX_PRINT_FIELD(summary)
        PALLIX_PRINT_FIELD(authorName) PALLIX_PRINT_FIELD(authorEmail)
            PALLIX_PRINT_FIELD(authorDate) PALLIX_PRINT_FIELD(committerName) PALLIX_PRINT_FIELD(committerEmail)
                PALLIX_PRINT_FIELD(committerDate) PALLIX_PRINT_FIELD(parentIDs) PALLIX_PRINT_FIELD(isSigned)
         << "}";
}

inline void PrintTo(const BranchInfo& value, std::ostream* out)
{
    *out << "BranchInfo{" PALLIX_PRINT_FIELD(id) PALLIX_PRINT_FIELD(name) PALLIX_PRINT_FIELD(isLocal)
        PALLIX_PRINT_FIELD(isRemote) PALLIX_PRINT_FIELD(isHEAD) PALLIX_PRINT_FIELD(targetSHA)
            PALLIX_PRINT_FIELD(remoteName) PALLIX_PRINT_FIELD(upstream) PALLIX_PRINT_FIELD(ahead)
                PALLIX_PRINT_FIELD(behind)
         << "}";
}

inline void PrintTo(const BranchTip& value, std::ostream* out)
{
    *out << "BranchTip{" PALLIX_PRINT_FIELD(name) PALLIX_PRINT_FIELD(sha) PALLIX_PRINT_FIELD(committerDate)
        PALLIX_PRINT_FIELD(authorName) PALLIX_PRINT_FIELD(summary)
         << "}";
}

inline void PrintTo(const AheadBehind& value, std::ostream* out)
{
    *out << "AheadBehind{" PALLIX_PRINT_FIELD(ahead) PALLIX_PRINT_FIELD(behind) << "}";
}

inline void PrintTo(const TagInfo& value, std::ostream* out)
{
    *out << "TagInfo{" PALLIX_PRINT_FIELD(id) PALLIX_PRINT_FIELD(name) PALLIX_PRINT_FIELD(targetSHA)
        PALLIX_PRINT_FIELD(isAnnotated) PALLIX_PRINT_FIELD(message) PALLIX_PRINT_FIELD(taggerName)
            PALLIX_PRINT_FIELD(taggerDate)
         << "}";
}

inline void PrintTo(const RemoteInfo& value, std::ostream* out)
{
    *out << "RemoteInfo{" PALLIX_PRINT_FIELD(id) PALLIX_PRINT_FIELD(name) PALLIX_PRINT_FIELD(url)
        PALLIX_PRINT_FIELD(pushURL)
         << "}";
}

inline void PrintTo(const StashEntry& value, std::ostream* out)
{
    *out << "StashEntry{" PALLIX_PRINT_FIELD(id) PALLIX_PRINT_FIELD(message) PALLIX_PRINT_FIELD(sha)
        PALLIX_PRINT_FIELD(date) PALLIX_PRINT_FIELD(branchName)
         << "}";
}

inline void PrintTo(const ReflogEntry& value, std::ostream* out)
{
    *out << "ReflogEntry{" PALLIX_PRINT_FIELD(id) PALLIX_PRINT_FIELD(oldSHA) PALLIX_PRINT_FIELD(newSHA)
        PALLIX_PRINT_FIELD(committerName) PALLIX_PRINT_FIELD(committerEmail) PALLIX_PRINT_FIELD(date)
            PALLIX_PRINT_FIELD(message)
         << "}";
}

inline void PrintTo(const WorktreeInfo& value, std::ostream* out)
{
    *out << "WorktreeInfo{" PALLIX_PRINT_FIELD(path) PALLIX_PRINT_FIELD(branch) PALLIX_PRINT_FIELD(headSHA)
        PALLIX_PRINT_FIELD(isMain) PALLIX_PRINT_FIELD(isPrunable) PALLIX_PRINT_FIELD(isLocked)
         << "}";
}

inline void PrintTo(const SubmoduleInfo& value, std::ostream* out)
{
    *out << "SubmoduleInfo{" PALLIX_PRINT_FIELD(name) PALLIX_PRINT_FIELD(path) PALLIX_PRINT_FIELD(url)
        PALLIX_PRINT_FIELD(sha)
         << " state=" << submoduleStateName(value.state).toStdString() << "}";
}

// Counts are written with std::to_string here instead of testprint::text, in the same
// nil-or-number form.
inline void PrintTo(const ChangedFileStat& value, std::ostream* out)
{
    *out << "ChangedFileStat{" PALLIX_PRINT_FIELD(path);
    *out << " additions=" << (value.additions ? std::to_string(*value.additions) : "nil");
    *out << " deletions=" << (value.deletions ? std::to_string(*value.deletions) : "nil") << "}";
}

#undef PALLIX_PRINT_FIELD

}  // namespace pallix
