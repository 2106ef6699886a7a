#pragma once

#include "CliContext.h"
#include "RecordJson.h"

#include <QByteArray>
#include <QJsonValue>

namespace pallix::cli {

// Prints a JSON array record by record as the records come, so that a long
// listing never exists as one document: each record is written into a
// buffer that goes to standard output whenever it has grown large, and the
// text is exactly what the whole array printed at once would be.
class JsonArrayPrinter {
public:
    explicit JsonArrayPrinter(CliContext& context) : m_context(context) {}
    JsonArrayPrinter(const JsonArrayPrinter&) = delete;
    JsonArrayPrinter& operator=(const JsonArrayPrinter&) = delete;

    void add(const QJsonValue& record);
    // A record written straight into the text by `write(QByteArray&)`.
    template <typename Write>
    void addWritten(Write&& write)
    {
        beginRecord();
        write(m_pending);
        endRecord();
    }
    // Closes the array (an empty one when nothing was added) and prints the rest.
    void finish();

private:
    void beginRecord();
    void endRecord();

    CliContext& m_context;
    QByteArray m_pending = "[";
    bool m_empty = true;
};

// `records` as a JSON array, each converted with toJson() only when its turn comes.
template <typename Record>
void printJsonArray(CliContext& context, const QList<Record>& records)
{
    JsonArrayPrinter printer(context);
    for (const Record& record : records)
        printer.add(toJson(record));
    printer.finish();
}

}  // namespace pallix::cli
