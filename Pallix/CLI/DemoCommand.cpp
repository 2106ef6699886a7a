/*
 * Builds the demo repository in the given folder, resolved against the context's directory, or
 * otherwise in a new temporary folder that is kept after the command ends, then prints its
 * absolute path.
 */
#include "Commands.h"
#include "DemoRepository.h"
#include "WriteCommandSupport.h"

#include <QTemporaryDir>

namespace pallix::cli {

QCoro::Task<int> demoCommand(CliContext& context)
{
    std::optional<QString> target = context.takePositional();
    context.expectNoMoreArguments();
    if (!target) {
        QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("pallix-demo-XXXXXX")));
        folder.setAutoRemove(false);
        target = folder.path();
    }
    const QString path = QDir::cleanPath(QDir(context.directory()).absoluteFilePath(*target));
    co_await DemoRepository::create(path);
    printDone(context, path, {{QStringLiteral("path"), path}});
    co_return 0;
}

}  // namespace pallix::cli
