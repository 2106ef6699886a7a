#include "Parsers/DiffStreamParser.h"

#include "Parsers/DiffWalk.h"

namespace pallix {

namespace {

// Enough for the walk's work per piece to dwarf the cutting, little enough
// that not much is left to read once git is done. Every piece's storage
// lives as long as records read from it.
constexpr qsizetype pieceSize = 64 * 1024;

}  // namespace

DiffStreamParser::DiffStreamParser() : m_first(std::make_unique<DiffParser::FirstFileOfWalk>())
{
    m_walk = std::make_unique<DiffParser::DiffWalk>(
        true, [first = m_first.get()](DiffParser::ParsedFile&& file) { return first->take(std::move(file)); });
}

DiffStreamParser::~DiffStreamParser() = default;

void DiffStreamParser::feed(QByteArrayView chunk)
{
    m_pending.append(chunk);
    if (m_pending.size() < pieceSize)
        return;
    const qsizetype end = DiffParser::DiffWalk::pieceEnd(m_pending);
    if (end == 0)
        return;
    // Each piece gets storage of its own size: its records keep it.
    m_walk->feed(QByteArray(m_pending.constData(), end));
    m_pending.remove(0, end);
}

std::optional<DiffResult> DiffStreamParser::finish()
{
    if (!m_pending.isEmpty())
        m_walk->feed(QByteArray(m_pending.constData(), m_pending.size()));
    m_pending = QByteArray();
    m_walk->finish();
    return std::move(*m_first).result();
}

}  // namespace pallix
