/*
 * Collects the array in m_pending, with a comma before each record after the first, hands the
 * buffer to printIfLarge after each record, and prints the rest on finish().
 */
#include "JsonArrayPrinter.h"

#include "JsonText.h"

namespace pallix::cli {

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
    m_context.printIfLarge(m_pending);
}

void JsonArrayPrinter::finish()
{
    m_pending.append("]\n");
    m_context.printBytes(m_pending);
    m_pending.clear();
}

}  // namespace pallix::cli
