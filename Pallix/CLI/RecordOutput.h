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

// A diff's JSON is written straight into the text (see appendJson).
inline void printValue(CliContext& context, const DiffResult& diff)
{
    if (!context.json()) {
        context.print(toTable(diff));
        return;
    }
    QByteArray text;
    appendJson(text, diff, [&context](QByteArray& pending) { context.printIfLarge(pending); });
    text.append('\n');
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
