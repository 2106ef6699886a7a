#include "Repository/WriteScope.h"

#include "Repository/RepositoryWrites.h"

#include <exception>

namespace pallix {

WriteScope::WriteScope(std::shared_ptr<RepositoryWrites> writes, quint64 id, QString operation)
    : m_writes(std::move(writes)), m_id(id), m_operation(std::move(operation)),
      m_exceptionsAtStart(std::uncaught_exceptions())
{
}

WriteScope::WriteScope(WriteScope&& other) noexcept
    : m_writes(std::move(other.m_writes)), m_id(other.m_id), m_operation(std::move(other.m_operation)),
      m_exceptionsAtStart(other.m_exceptionsAtStart), m_undo(std::move(other.m_undo))
{
}

WriteScope::~WriteScope()
{
    if (!m_writes)
        return;
    // An operation that fails throws: its frame's locals go while the
    // exception is on its way out.
    const bool succeeded = std::uncaught_exceptions() <= m_exceptionsAtStart;
    m_writes->finish(m_id, m_operation, succeeded, succeeded ? std::move(m_undo) : std::nullopt);
}

}  // namespace pallix
