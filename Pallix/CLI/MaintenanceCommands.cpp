// Worktrees, submodules, Git LFS and export: worktree remove, submodule ...,
// lfs ..., format-patch, archive.
#include "Commands.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"

#include <QDir>
#include <QJsonArray>

#include <cstdio>

namespace pallix::cli {

namespace {

QString usage(const char* text)
{
    return QStringLiteral("usage: pallix-cli ") + QString::fromLatin1(text);
}

QString requireArgument(CliContext& context, const char* usageText)
{
    const std::optional<QString> value = context.takePositional();
    if (!value)
        throw UsageError(usage(usageText));
    return *value;
}

// Files named on the command line are relative to where pallix-cli runs,
// while git runs in the repository.
QString absoluteFromCurrentFolder(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

void confirm(CliContext& context, const QString& text, const QJsonObject& object)
{
    if (context.json())
        context.printJson(object);
    else
        context.print(text);
}

const char worktreeUsage[] = "worktree remove PATH [--force]";
const char submoduleUsage[] =
    "submodule init PATH | update PATH [--remote] | fetch PATH | add URL PATH [-b BRANCH] | remove PATH";
const char lfsUsage[] = "lfs track PATTERN | pull | status | files [PATH...]";

QCoro::Task<int> submoduleAdd(CliContext& context)
{
    const std::optional<QString> branch = context.takeOption(QStringLiteral("-b"));
    const QString url = requireArgument(context, submoduleUsage);
    const QString path = requireArgument(context, submoduleUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->addSubmodule(url, path, branch);
    confirm(context, QStringLiteral("Added submodule ") + path + QLatin1Char('.'),
            {{QStringLiteral("operation"), QStringLiteral("add")}, {QStringLiteral("path"), path}});
    co_return 0;
}

QCoro::Task<int> submoduleOnPath(CliContext& context, QString operation)
{
    const bool toRemote = operation == QLatin1String("update") && context.takeFlag(QStringLiteral("--remote"));
    const QString path = requireArgument(context, submoduleUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    QString done;
    if (operation == QLatin1String("init")) {
        co_await repository->initSubmodule(path);
        done = QStringLiteral("Initialized");
    } else if (operation == QLatin1String("update")) {
        if (toRemote)
            co_await repository->updateSubmodule(path, true);
        else
            co_await repository->updateSubmodule(path);
        done = QStringLiteral("Updated");
    } else if (operation == QLatin1String("fetch")) {
        co_await repository->fetchSubmodule(path);
        done = QStringLiteral("Fetched");
    } else {
        co_await repository->removeSubmodule(path);
        done = QStringLiteral("Removed");
    }
    confirm(context, done + QStringLiteral(" submodule ") + path + QLatin1Char('.'),
            {{QStringLiteral("operation"), operation}, {QStringLiteral("path"), path}});
    co_return 0;
}

QCoro::Task<int> lfsTrack(CliContext& context)
{
    const QString pattern = requireArgument(context, lfsUsage);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->lfsTrack(pattern);
    confirm(context, QStringLiteral("Tracking ") + pattern + QStringLiteral(" with LFS."),
            {{QStringLiteral("pattern"), pattern}});
    co_return 0;
}

QCoro::Task<int> lfsPull(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->lfsPull();
    confirm(context, QStringLiteral("Pulled LFS objects."), {{QStringLiteral("operation"), QStringLiteral("pull")}});
    co_return 0;
}

QCoro::Task<int> lfsStatus(CliContext& context)
{
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const bool installed = co_await repository->isLFSInstalled();
    // check-attr reads the attributes itself, so this works without git-lfs.
    const QStringList tracked = co_await repository->listTrackedFiles();
    const QStringList lfsPaths = co_await repository->lfsFiles(tracked);
    const bool usesLFS = !lfsPaths.isEmpty();
    confirm(context,
            QStringLiteral("git-lfs %1; %2 LFS files")
                .arg(installed ? QStringLiteral("installed") : QStringLiteral("not installed"))
                .arg(lfsPaths.size()),
            {{QStringLiteral("isInstalled"), installed}, {QStringLiteral("usesLFS"), usesLFS}});
    co_return 0;
}

QCoro::Task<int> lfsFiles(CliContext& context)
{
    QStringList paths;
    while (const std::optional<QString> path = context.takePositional())
        paths.append(*path);
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    if (paths.isEmpty())
        paths = co_await repository->listTrackedFiles();
    const QStringList lfsPaths = co_await repository->lfsFiles(paths);
    if (context.json())
        context.printJson(QJsonArray::fromStringList(lfsPaths));
    else if (!lfsPaths.isEmpty())
        context.print(lfsPaths.join(QLatin1Char('\n')));
    co_return 0;
}

}  // namespace

QCoro::Task<int> worktreeCommand(CliContext& context)
{
    if (context.takePositional() != QStringLiteral("remove"))
        throw UsageError(usage(worktreeUsage));
    const bool force = context.takeFlag(QStringLiteral("--force"));
    const QString path = absoluteFromCurrentFolder(requireArgument(context, worktreeUsage));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->removeWorktree(path, force);
    confirm(context, QStringLiteral("Removed worktree ") + path + QLatin1Char('.'),
            {{QStringLiteral("operation"), QStringLiteral("remove")}, {QStringLiteral("path"), path}});
    co_return 0;
}

QCoro::Task<int> submoduleCommand(CliContext& context)
{
    const QString operation = context.takePositional().value_or(QString());
    if (operation == QLatin1String("add"))
        return submoduleAdd(context);
    if (operation == QLatin1String("init") || operation == QLatin1String("update")
        || operation == QLatin1String("fetch") || operation == QLatin1String("remove"))
        return submoduleOnPath(context, operation);
    throw UsageError(usage(submoduleUsage));
}

QCoro::Task<int> lfsCommand(CliContext& context)
{
    const QString operation = context.takePositional().value_or(QString());
    if (operation == QLatin1String("track"))
        return lfsTrack(context);
    if (operation == QLatin1String("pull"))
        return lfsPull(context);
    if (operation == QLatin1String("status"))
        return lfsStatus(context);
    if (operation == QLatin1String("files"))
        return lfsFiles(context);
    throw UsageError(usage(lfsUsage));
}

QCoro::Task<int> formatPatchCommand(CliContext& context)
{
    const std::optional<QString> output = context.takeOption(QStringLiteral("--output"));
    QStringList shas;
    while (const std::optional<QString> sha = context.takePositional())
        shas.append(*sha);
    if (shas.isEmpty())
        throw UsageError(usage("format-patch SHA... [--output FILE]"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const QByteArray patches = co_await repository->formatPatches(shas);
    if (output) {
        const QString file = absoluteFromCurrentFolder(*output);
        co_await CliServices::instance().gitRunner()->write(patches, file, false);
        confirm(context, QStringLiteral("Wrote %1 patches to %2.").arg(shas.size()).arg(file),
                {{QStringLiteral("count"), int(shas.size())}, {QStringLiteral("file"), file}});
    } else if (context.json()) {
        context.printJson(QJsonObject{{QStringLiteral("count"), int(shas.size())},
                                      {QStringLiteral("patch"), QString::fromUtf8(patches)}});
    } else {
        std::fwrite(patches.constData(), 1, size_t(patches.size()), stdout);
        std::fflush(stdout);
    }
    co_return 0;
}

QCoro::Task<int> archiveCommand(CliContext& context)
{
    const char archiveUsage[] = "archive REV FILE";
    const QString revision = requireArgument(context, archiveUsage);
    const QString file = absoluteFromCurrentFolder(requireArgument(context, archiveUsage));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    co_await repository->archive(revision, file);
    confirm(context, QStringLiteral("Archived ") + revision + QStringLiteral(" to ") + file + QLatin1Char('.'),
            {{QStringLiteral("revision"), revision}, {QStringLiteral("file"), file}});
    co_return 0;
}

}  // namespace pallix::cli
