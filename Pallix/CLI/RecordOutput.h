#pragma once

#include "CliContext.h"
#include "JsonArrayPrinter.h"
#include "RecordJson.h"
#include "RecordTable.h"

namespace pallix::cli {

// What a read prints: the record(s) as JSON with --json, else as a table
// (nothing for an empty list).
template <typename Value>
void printValue(CliContext& context, const Value& value)
{
    if (context.json()) {
        context.printJson(toJson(value));
        return;
    }
    const auto table = toTable(value);
    if (!table.isEmpty())
        context.print(table);
}

// A diff is written straight into its text (see appendJson and appendTable)
// and printed in pieces as it is written.
inline void printValue(CliContext& context, const DiffResult& diff)
{
    const auto drain = [&context](QByteArray& pending) { context.printIfLarge(pending); };
    QByteArray text;
    if (context.json()) {
        appendJson(text, diff, drain);
        text.append('\n');
    } else {
        appendTable(text, diff, drain);  // ends with a line break
    }
    context.printBytes(text);
}

// The same for a list of records, printed record by record (see JsonArrayPrinter).
template <typename Record>
    requires requires(const Record& record) { toJson(record); }
void printValue(CliContext& context, const QList<Record>& records)
{
    if (context.json()) {
        printJsonArray(context, records);
        return;
    }
    const auto table = toTable(records);
    if (!table.isEmpty())
        context.print(table);
}

}  // namespace pallix::cli
