/*
 * Checks made before a rule is appended to a rules file: the pattern must hold no CR or LF, and
 * the target must be a regular file or absent.
 */
#include "Repository/RulesFile.h"

#include "Git/GitRepositoryError.h"

namespace pallix::RulesFile {

void requireOneLine(const QString& pattern)
{
    if (pattern.contains(QLatin1Char('\n')) || pattern.contains(QLatin1Char('\r')))
        throw GitRepositoryError::lineBreakInPattern(pattern);
}

QCoro::Task<bool> regularFileExists(std::shared_ptr<GitRunner> runner, QString file, QString shown)
{
    const std::optional<FileItemKind> kind = co_await runner->itemKind(file);
    // No kind means nothing is there, which gives false rather than an error.
    if (kind && *kind != FileItemKind::file)
        throw GitRepositoryError::notARegularFile(shown);
    co_return kind.has_value();
}

}  // namespace pallix::RulesFile
