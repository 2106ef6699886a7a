#pragma once

#include "Process/GitRunner.h"

#include <memory>

// Files of rules, one per line, that Pallix appends to: .gitignore,
// info/exclude, .gitattributes.
namespace pallix::RulesFile {

// A pattern that holds a line break would end its rule there and make the
// rest a rule of its own (a carriage return before the break is dropped by
// git, changing the rule too); refused with lineBreakInPattern.
void requireOneLine(const QString& pattern);

// Whether a regular file is at `file` (false: nothing is there yet). Anything
// else is refused with notARegularFile naming `shown`: a symbolic link would
// carry the new lines to wherever it points, a committed one anywhere at all.
QCoro::Task<bool> regularFileExists(std::shared_ptr<GitRunner> runner, QString file, QString shown);

}  // namespace pallix::RulesFile
