#include "JsonArrayPrinter.h"

#include "JsonText.h"

namespace pallix::cli {

namespace {

// Large enough that writing costs little per record, small enough that
// memory stays flat however long the listing is.
constexpr qsizetype flushSize = 256 * 1024;

}  // namespace

void JsonArrayPrinter::add(const QJsonValue& record)
{
    beginRecord();
    JsonText::appendCompact(m_pending, record);
    endRecord();
}

void JsonArrayPrinter::beginRecord()
{
    if (!m_empty)
        m_pending.append(',');
    m_empty = false;
}

void JsonArrayPrinter::endRecord()
{
    if (m_pending.size() >= flushSize) {
        m_context.printBytes(m_pending);
        m_pending.resize(0);  // keeps the buffer for the next records
    }
}

void JsonArrayPrinter::finish()
{
    m_pending.append("]\n");
    m_context.printBytes(m_pending);
    m_pending.clear();
}

}  // namespace pallix::cli
