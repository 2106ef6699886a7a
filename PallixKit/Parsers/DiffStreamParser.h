#pragma once

#include "Records/DiffResult.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

namespace pallix {

namespace DiffParser {
class DiffWalk;
class FirstFileOfWalk;
}  // namespace DiffParser

// One file's diff (the output of DiffParser::workingCopyArguments) parsed
// while git prints it: the output arrives in pieces of any size and is read
// some tens of kilobytes at a time, so that little is left to do once git
// is done. finish() gives what DiffParser::parseFile gives for the whole
// output. One thread at a time.
class DiffStreamParser {
public:
    DiffStreamParser();
    ~DiffStreamParser();
    DiffStreamParser(const DiffStreamParser&) = delete;
    DiffStreamParser& operator=(const DiffStreamParser&) = delete;

    void feed(QByteArrayView chunk);
    // The file, once the output has ended; none when git printed no diff.
    std::optional<DiffResult> finish();

private:
    std::unique_ptr<DiffParser::FirstFileOfWalk> m_first;
    std::unique_ptr<DiffParser::DiffWalk> m_walk;
    QByteArray m_pending;
};

}  // namespace pallix
