// Reading and changing the working tree and the index: status, staging,
// discarding, patches, file moves and restores, ignore rules, cleaning and
// conflicts.
#include "Repository/WorkingTreeCommands.h"

#include "Core/Logging.h"
#include "Parsers/PatchBuilder.h"
#include "Git/GitRepositoryError.h"
#include "Git/GitShellError.h"
#include "Parsers/FileListParser.h"
#include "Parsers/StatusParser.h"
#include "Repository/BackgroundParse.h"
#include "Repository/RulesFile.h"
#include "Repository/WorkTreePaths.h"

#include <QElapsedTimer>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace pallix {

namespace {

// False before the first commit.
QCoro::Task<bool> hasHead(GitShell shell)
{
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                QStringLiteral("HEAD")};
    const ShellResult head = co_await shell.run(arguments);
    co_return head.succeeded();
}

// The conflict stage that holds one side: 2 ours, 3 theirs.
QString conflictStage(ConflictSide side, const QString& path)
{
    return (side == ConflictSide::ours ? QStringLiteral(":2:") : QStringLiteral(":3:")) + path;
}

// Whether `path` (as given, relative to where git runs) names `file` (as
// ls-files prints it) or a folder holding it.
bool pathCovers(const QString& path, const QString& file)
{
    const QString cleaned = QDir::cleanPath(path);
    return cleaned == QLatin1String(".") || file == cleaned || file.startsWith(cleaned + QLatin1Char('/'));
}

constexpr ConflictSide bothSides[] = {ConflictSide::ours, ConflictSide::theirs};

QStringList stageExistsArguments(const QString& spec)
{
    return {QStringLiteral("cat-file"), QStringLiteral("-e"), spec};
}

// A refused patch keeps git's own words, which name the file and line.
GitRepositoryError patchFailure(const ShellResult& result)
{
    return GitRepositoryError::applyPatchFailed(result.stderrText.trimmed());
}

}  // namespace

QString ignorePatternForName(const QString& name)
{
    QString pattern;
    pattern.reserve(name.size() + 4);
    for (const QChar character : name) {
        if (character == QLatin1Char('*') || character == QLatin1Char('?') || character == QLatin1Char('[')
            || character == QLatin1Char('\\'))
            pattern.append(QLatin1Char('\\'));
        pattern.append(character);
    }
    if (pattern.startsWith(QLatin1Char('#')) || pattern.startsWith(QLatin1Char('!')))
        pattern.prepend(QLatin1Char('\\'));
    // git drops trailing spaces unless the last one is escaped.
    if (pattern.endsWith(QLatin1Char(' ')))
        pattern.insert(pattern.size() - 1, QLatin1Char('\\'));
    return pattern;
}

WorkingTreeCommands::WorkingTreeCommands(RepositoryParts parts)
    : AreaCommands(parts), m_freshener(std::make_shared<IndexFreshener>(parts.context, parts.writes))
{
}

QCoro::Task<QList<StatusEntry>> WorkingTreeCommands::status()
{
    const auto alive = keepAlive();
    QElapsedTimer cost;
    cost.start();
    const ShellResult result = co_await shell().runChecked(StatusParser::arguments());
    m_freshener->statusTook(std::chrono::milliseconds(cost.elapsed()));
    co_return co_await parseInBackground(result.stdoutData, &StatusParser::parse);
}

QCoro::Task<QList<StatusEntry>> WorkingTreeCommands::statusOfPath(QString path)
{
    const auto alive = keepAlive();
    const ShellResult result =
        co_await shell().runChecked(StatusParser::pathArguments(path), GitArgs::literalPathspecs());
    co_return co_await parseInBackground(result.stdoutData, &StatusParser::parse);
}

QCoro::Task<bool> WorkingTreeCommands::hasUncommittedChanges()
{
    const auto alive = keepAlive();
    const ShellResult result = co_await shell().runChecked(StatusParser::dirtyCheckArguments());
    co_return StatusParser::isDirty(result.stdoutData);
}

QCoro::Task<QStringList> WorkingTreeCommands::listTrackedFiles()
{
    const auto alive = keepAlive();
    const ShellResult result = co_await shell().runChecked(FileListParser::trackedArguments());
    co_return co_await parseInBackground(result.stdoutData, &FileListParser::parse);
}

QCoro::Task<QStringList> WorkingTreeCommands::untrackedFiles()
{
    const auto alive = keepAlive();
    const ShellResult result = co_await shell().runChecked(FileListParser::untrackedArguments());
    co_return co_await parseInBackground(result.stdoutData, &FileListParser::parse);
}

QCoro::Task<void> WorkingTreeCommands::stage(QStringList paths)
{
    const auto alive = keepAlive();
    WriteScope write = beginWrite(QStringLiteral("stage"));
    if (paths.isEmpty())
        co_return;
    qCInfo(lcGitRepository, "Staging %ld paths in %s", long(paths.size()), logName().constData());
    GitArgs arguments({QStringLiteral("add")});
    arguments.paths(paths);
    co_await shell().runChecked(arguments);
    write.setUndo(UndoStep::stage(paths));
}

QCoro::Task<void> WorkingTreeCommands::stageAll()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("stageAll"));
    qCInfo(lcGitRepository, "Staging everything in %s", logName().constData());
    const QStringList arguments{QStringLiteral("add"), QStringLiteral("-A")};
    co_await shell().runChecked(arguments);
}

QCoro::Task<void> WorkingTreeCommands::unstage(QStringList paths)
{
    const auto alive = keepAlive();
    WriteScope write = beginWrite(QStringLiteral("unstage"));
    if (paths.isEmpty())
        co_return;
    qCInfo(lcGitRepository, "Unstaging %ld paths in %s", long(paths.size()), logName().constData());
    const GitShell shell = context().shell;
    const bool headExists = co_await hasHead(shell);
    // restore needs a HEAD to restore from; before the first commit reset
    // takes "HEAD" as the empty tree, so the paths simply leave the index.
    GitArgs arguments;
    if (headExists)
        arguments.add({QStringLiteral("restore"), QStringLiteral("--staged")});
    else
        arguments.add({QStringLiteral("reset"), QStringLiteral("HEAD")});
    arguments.paths(paths);
    co_await shell.runChecked(arguments);
    write.setUndo(UndoStep::unstage(paths));
}

QCoro::Task<void> WorkingTreeCommands::unstageAll()
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("unstageAll"));
    qCInfo(lcGitRepository, "Unstaging everything in %s", logName().constData());
    const GitShell shell = context().shell;
    const bool headExists = co_await hasHead(shell);
    // Before the first commit git would read "HEAD" as a path; a bare reset
    // empties the index there.
    QStringList arguments{QStringLiteral("reset")};
    if (headExists)
        arguments.append(QStringLiteral("HEAD"));
    co_await shell.runChecked(arguments);
}

QCoro::Task<void> WorkingTreeCommands::discardChanges(QStringList paths)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("discardChanges"));
    if (paths.isEmpty())
        co_return;
    qCInfo(lcGitRepository, "Discarding changes to %ld paths in %s", long(paths.size()), logName().constData());
    const GitShell shell = context().shell;
    GitArgs listArguments(FileListParser::untrackedArguments());
    listArguments.paths(paths);
    const ShellResult listing = co_await shell.runChecked(listArguments);
    const QStringList untracked = FileListParser::parse(listing.stdoutData);

    // What HEAD or the index holds among the paths. A file taken out of the
    // index but still in HEAD is listed as untracked too; it is restored, not
    // deleted.
    GitArgs knownArguments(FileListParser::trackedArguments());
    if (co_await hasHead(shell))
        knownArguments.add(QStringLiteral("--with-tree=HEAD"));
    knownArguments.paths(paths);
    const ShellResult knownListing = co_await shell.runChecked(knownArguments);
    const QStringList known = FileListParser::parse(knownListing.stdoutData);
    const QSet<QString> knownSet(known.cbegin(), known.cend());

    QStringList toClean;
    for (const QString& file : untracked) {
        if (!knownSet.contains(file))
            toClean.append(file);
    }
    // A path naming only untracked files (a new folder) is left to clean;
    // one that names nothing git knows goes to restore, which says so.
    QStringList tracked;
    for (const QString& path : std::as_const(paths)) {
        const auto coversPath = [&path](const QString& file) { return pathCovers(path, file); };
        if (std::any_of(known.cbegin(), known.cend(), coversPath)
            || std::none_of(untracked.cbegin(), untracked.cend(), coversPath))
            tracked.append(path);
    }
    // Restoring first: when git refuses a path, no untracked file is gone yet.
    if (!tracked.isEmpty()) {
        GitArgs restore({QStringLiteral("restore"), QStringLiteral("--source=HEAD"), QStringLiteral("--staged"),
                         QStringLiteral("--worktree")});
        restore.paths(tracked);
        co_await shell.runChecked(restore);
    }
    // Only the listed files go: clean is given exactly the untracked files
    // git found among the paths, never a folder.
    if (!toClean.isEmpty()) {
        GitArgs clean({QStringLiteral("clean"), QStringLiteral("-f")});
        clean.paths(toClean);
        co_await shell.runChecked(clean);
    }
}

QCoro::Task<void> WorkingTreeCommands::applyPatchText(QByteArray patch, bool toIndex, bool reverse)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("applyPatchText"));
    qCInfo(lcGitRepository, "Applying a patch to the %s in %s", toIndex ? "index" : "work tree",
           logName().constData());
    QStringList arguments{QStringLiteral("apply")};
    if (toIndex)
        arguments.append(QStringLiteral("--cached"));
    if (reverse)
        arguments.append(QStringLiteral("--reverse"));
    arguments << QStringLiteral("--whitespace=nowarn") << QStringLiteral("-");
    const ShellResult result = co_await shell().run(arguments, Environment(), patch);
    if (!result.succeeded())
        throw patchFailure(result);
}

QCoro::Task<void> WorkingTreeCommands::applyHunk(HunkAction action, DiffResult diff, qsizetype hunkIndex,
                                                 QSet<QString> lineIds)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("applyHunk"));
    // Staging goes forward onto the index; unstaging and discarding take the
    // change back out of the index or the work tree.
    const bool toIndex = action != HunkAction::discardHunk && action != HunkAction::discardLines;
    const PatchBuilder::Direction direction = action == HunkAction::stageHunk || action == HunkAction::stageLines
                                                  ? PatchBuilder::Direction::forward
                                                  : PatchBuilder::Direction::reverse;
    std::optional<QByteArray> patch;
    if (actsOnLines(action)) {
        if (lineIds.isEmpty() && hunkIndex >= 0 && hunkIndex < diff.hunks.size()) {
            for (const DiffLine& line : std::as_const(diff.hunks[hunkIndex].lines)) {
                if (line.type != DiffLineType::context)
                    lineIds.insert(line.id());
            }
        }
        patch = PatchBuilder::linesPatch(diff, hunkIndex, lineIds, direction);
    } else {
        patch = PatchBuilder::hunkPatch(diff, hunkIndex);
    }
    if (!patch)
        throw GitRepositoryError::applyPatchFailed(QStringLiteral("There is no change to apply."));
    qCInfo(lcGitRepository, "Applying a hunk of %s to the %s in %s", qUtf8Printable(diff.filePath),
           toIndex ? "index" : "work tree", logName().constData());
    const ShellResult result = co_await shell().run(PatchBuilder::applyArguments(toIndex, direction), Environment(),
                                                    *patch);
    if (!result.succeeded())
        throw patchFailure(result);
}

QCoro::Task<void> WorkingTreeCommands::applyPatch(QString file, bool toIndex, bool checkOnly)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("applyPatch"));
    qCInfo(lcGitRepository, "Applying patch %s in %s", qUtf8Printable(file), logName().constData());
    QStringList arguments{QStringLiteral("apply"), QStringLiteral("--whitespace=nowarn")};
    if (toIndex)
        arguments.append(QStringLiteral("--index"));
    if (checkOnly)
        arguments.append(QStringLiteral("--check"));
    // A relative name would be read from the repository's root, where git runs.
    arguments.append(QDir(context().path).absoluteFilePath(file));
    const ShellResult result = co_await shell().run(arguments);
    if (!result.succeeded())
        throw patchFailure(result);
}

QCoro::Task<void> WorkingTreeCommands::stopTracking(QStringList paths)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("stopTracking"));
    if (paths.isEmpty())
        co_return;
    qCInfo(lcGitRepository, "Stopping tracking of %ld paths in %s", long(paths.size()), logName().constData());
    GitArgs arguments(
        {QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("-r"), QStringLiteral("--quiet")});
    arguments.paths(paths);
    co_await shell().runChecked(arguments);
}

// A path git tracks (a file, or a folder holding tracked files) moves with
// "git mv", so the index follows and the change shows as a rename; anything
// else is an ordinary file-system move. Both ends stay in the work tree: no
// path outside it, in .git, or through a symbolic link. The destination's
// folder is made when missing; an existing destination is never overwritten.
QCoro::Task<void> WorkingTreeCommands::moveFile(QString from, QString to)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("moveFile"));
    qCInfo(lcGitRepository, "Moving %s to %s in %s", qUtf8Printable(from), qUtf8Printable(to),
           logName().constData());
    const GitShell shell = context().shell;
    const std::shared_ptr<GitRunner> runner = shell.runner();
    const WorkTreePaths workTree(context().path, runner);
    const QString sourcePath = co_await workTree.checked(from);
    const QString destinationPath = co_await workTree.checked(to);
    const QString source = workTree.absolute(sourcePath);
    const QString destination = workTree.absolute(destinationPath);
    if (co_await runner->itemKind(destination))
        throw GitRepositoryError::destinationExists(QFileInfo(destination).fileName());

    GitArgs trackedArguments(FileListParser::trackedArguments());
    trackedArguments.paths({sourcePath});
    const ShellResult tracked = co_await shell.runChecked(trackedArguments);
    const QString destinationFolder = QFileInfo(destination).absolutePath();
    if (!co_await runner->itemKind(destinationFolder))
        co_await runner->createDirectory(destinationFolder);
    if (FileListParser::parse(tracked.stdoutData).isEmpty()) {
        co_await runner->moveItem(source, destination);
        co_return;
    }
    GitArgs arguments({QStringLiteral("mv")});
    arguments.paths({sourcePath, destinationPath});
    co_await shell.runChecked(arguments);
}

// The file is written only inside the work tree; a symbolic link in its place
// is replaced by the file, as git's own restore does, never written through.
QCoro::Task<void> WorkingTreeCommands::restoreFile(QString path, QString revision, std::optional<QString> revisionPath)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("restoreFile"));
    // Checked once for both of the vectors below, which take it as part of a word.
    const QString& source = GitArgs::checkedRevision(revision, &GitRepositoryError::commitNotFound);
    qCInfo(lcGitRepository, "Restoring %s from %s", qUtf8Printable(path), qUtf8Printable(revision));
    const GitShell shell = context().shell;
    const std::shared_ptr<GitRunner> runner = shell.runner();
    const WorkTreePaths workTree(context().path, runner);
    const QString target = co_await workTree.checked(path);
    if (!revisionPath || *revisionPath == path) {
        GitArgs arguments(
            {QStringLiteral("restore"), QStringLiteral("--source=") + source, QStringLiteral("--worktree")});
        arguments.paths({target});
        co_await shell.runChecked(arguments);
        co_return;
    }
    // restore only knows one path: the old one's content is written under the
    // new, through the filters today's name has (line endings, smudge) as a
    // checkout would, with the old entry's executable bit.
    const QStringList reading{QStringLiteral("cat-file"), QStringLiteral("--filters"),
                              QStringLiteral("--path=") + target, source + QLatin1Char(':') + *revisionPath};
    const ShellResult content = co_await shell.runChecked(reading);
    const QStringList listing{QStringLiteral("ls-tree"), source, QStringLiteral("--"), *revisionPath};
    const ShellResult entry = co_await shell.runChecked(listing, GitArgs::literalPathspecs());
    const bool executable = entry.stdoutData.startsWith("100755 ");
    const QString file = workTree.absolute(target);
    if (co_await runner->itemKind(file) == FileItemKind::symbolicLink)
        co_await runner->removeItem(file);
    co_await runner->write(content.stdoutData, file, executable);
}

// The rules file is appended to only when it is a regular file (or not there
// yet), and each pattern must be one line.
QCoro::Task<void> WorkingTreeCommands::ignore(QStringList patterns, bool localOnly)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("ignore"));
    if (patterns.isEmpty())
        co_return;
    for (const QString& pattern : std::as_const(patterns))
        RulesFile::requireOneLine(pattern);
    qCInfo(lcGitRepository, "Ignoring %ld patterns in %s", long(patterns.size()), logName().constData());
    const GitShell shell = context().shell;
    const std::shared_ptr<GitRunner> runner = shell.runner();
    const QDir root(context().path);
    QString shown = QStringLiteral(".gitignore");
    if (localOnly) {
        const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--git-path"),
                                    QStringLiteral("info/exclude")};
        const ShellResult result = co_await shell.runChecked(arguments);
        // Relative to the working tree, or absolute in a linked worktree.
        shown = result.printedPath();
    }
    const QString file = root.absoluteFilePath(shown);
    QByteArray text;
    if (co_await RulesFile::regularFileExists(runner, file, shown))
        text = co_await runner->contents(file);
    if (!text.isEmpty() && !text.endsWith('\n'))
        text.append('\n');
    for (const QString& pattern : std::as_const(patterns))
        text.append(pattern.toUtf8()).append('\n');
    co_await runner->write(text, file, false);
}

QCoro::Task<void> WorkingTreeCommands::cleanUntracked(bool directories, bool force)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("cleanUntracked"));
    qCInfo(lcGitRepository, "Cleaning untracked%s in %s", directories ? " (+ dirs)" : "", logName().constData());
    QStringList arguments{QStringLiteral("clean")};
    if (force)
        arguments.append(QStringLiteral("-f"));
    if (directories)
        arguments.append(QStringLiteral("-d"));
    co_await shell().runChecked(arguments);
    qCInfo(lcGitRepository, "Clean complete in %s", logName().constData());
}

QCoro::Task<ConflictVersions> WorkingTreeCommands::conflictVersions(QString path)
{
    const auto alive = keepAlive();
    const GitShell shell = context().shell;
    ConflictVersions versions;
    for (const ConflictSide side : bothSides) {
        const QString spec = conflictStage(side, path);
        const ShellResult exists = co_await shell.run(stageExistsArguments(spec));
        if (!exists.succeeded())
            continue;
        const QStringList arguments{QStringLiteral("show"), spec};
        const ShellResult content = co_await shell.runChecked(arguments);
        (side == ConflictSide::ours ? versions.ours : versions.theirs) = QString::fromUtf8(content.stdoutData);
    }
    co_return versions;
}

QCoro::Task<void> WorkingTreeCommands::resolveConflict(QString path, ConflictSide side)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("resolveConflict"));
    qCInfo(lcGitRepository, "Resolving %s with %s in %s", qUtf8Printable(path),
           qUtf8Printable(conflictSideName(side)), logName().constData());
    const GitShell shell = context().shell;
    const ShellResult exists = co_await shell.run(stageExistsArguments(conflictStage(side, path)));
    if (!exists.succeeded()) {
        // That side deleted the file, provided the other side or the common
        // base is there: otherwise the file is not in conflict at all, and
        // neither removing it nor checking out a side (which for a merged file
        // overwrites it from the index) may touch it.
        const ConflictSide other = side == ConflictSide::ours ? ConflictSide::theirs : ConflictSide::ours;
        const ShellResult otherExists = co_await shell.run(stageExistsArguments(conflictStage(other, path)));
        if (!otherExists.succeeded()) {
            const ShellResult baseExists = co_await shell.run(stageExistsArguments(QStringLiteral(":1:") + path));
            if (!baseExists.succeeded())
                throw GitShellError::nonZeroExit(QStringLiteral("checkout"), 1,
                                                 QStringLiteral("error: path '") + path
                                                     + QStringLiteral("' is not in conflict\n"));
        }
        GitArgs remove({QStringLiteral("rm")});
        remove.paths({path});
        co_await shell.runChecked(remove);
        co_return;
    }
    // checkout writes the side through the file's filters (line endings, LFS).
    GitArgs take({QStringLiteral("checkout"), QStringLiteral("--") + conflictSideName(side)});
    take.paths({path});
    GitArgs add({QStringLiteral("add")});
    add.paths({path});
    co_await shell.runChecked(take);
    co_await shell.runChecked(add);
}

QCoro::Task<void> WorkingTreeCommands::markResolved(QString path)
{
    const auto alive = keepAlive();
    const WriteScope write = beginWrite(QStringLiteral("markResolved"));
    qCInfo(lcGitRepository, "Marking %s resolved in %s", qUtf8Printable(path), logName().constData());
    const GitShell shell = context().shell;
    const bool present = (co_await shell.runner()->itemKind(QDir(context().path).absoluteFilePath(path))).has_value();
    GitArgs arguments({present ? QStringLiteral("add") : QStringLiteral("rm")});
    arguments.paths({path});
    co_await shell.runChecked(arguments);
}

}  // namespace pallix
