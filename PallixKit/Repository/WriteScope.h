#pragma once

#include "Repository/UndoStep.h"

#include <QString>

#include <memory>
#include <optional>

namespace pallix {

class RepositoryWrites;

// One write in progress on the repository's write path: made by
// RepositoryWrites::begin, it reports the write's end when it goes away,
// failed when an exception is leaving the operation at that moment. Lives in
// the operation's coroutine frame, so every way out of the operation ends it.
class WriteScope {
public:
    WriteScope(std::shared_ptr<RepositoryWrites> writes, quint64 id, QString operation);
    WriteScope(WriteScope&& other) noexcept;
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    WriteScope& operator=(WriteScope&&) = delete;
    ~WriteScope();

    quint64 id() const { return m_id; }
    const QString& operation() const { return m_operation; }

    // How to reverse this write; announced on the write path when the write
    // succeeds. Set once the write knows it (after git ran, or just before).
    void setUndo(UndoStep step) { m_undo = std::move(step); }

private:
    std::shared_ptr<RepositoryWrites> m_writes;
    quint64 m_id = 0;
    QString m_operation;
    int m_exceptionsAtStart = 0;
    std::optional<UndoStep> m_undo;
};

}  // namespace pallix
