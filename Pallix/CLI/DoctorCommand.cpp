// What makes a repository slow for Pallix, and git's own maintenance for it.
#include "Commands.h"

#include "CliServices.h"
#include "Repository/GitRepository.h"
#include "Repository/RepositoryDoctor.h"

#include <QJsonArray>

namespace pallix::cli {

namespace {

// kind is written as the name doctorFindingKindName gives it, not as a number.
QJsonObject findingJson(const DoctorFinding& finding)
{
    return {
        {QStringLiteral("kind"), doctorFindingKindName(finding.kind)},
        {QStringLiteral("description"), finding.description},
        {QStringLiteral("costMilliseconds"), finding.costMilliseconds},
        {QStringLiteral("fixable"), finding.fixable},
    };
}

}  // namespace

QCoro::Task<int> doctorCommand(CliContext& context)
{
    const bool fix = context.takeFlag(QStringLiteral("--fix"));
    context.expectNoMoreArguments();
    const std::unique_ptr<GitRepository> repository = co_await openRepository(context);
    const RepositoryDoctor doctor(repository->shell());
    // The findings from examine are passed to fix unchanged, so fix acts on exactly what was
    // reported. Without --fix, ran stays empty and the JSON output shows an empty "fixed" array.
    const QList<DoctorFinding> findings = co_await doctor.examine();
    QStringList ran;
    if (fix)
        ran = co_await doctor.fix(findings);

    if (context.json()) {
        QJsonArray found;
        for (const DoctorFinding& finding : findings)
            found.append(findingJson(finding));
        context.printJson(QJsonObject{{QStringLiteral("findings"), found},
                                      {QStringLiteral("fixed"), QJsonArray::fromStringList(ran)}});
        co_return 0;
    }
    QStringList lines;
    for (const DoctorFinding& finding : findings)
        lines << finding.description + (finding.fixable && !fix ? QStringLiteral(" (--fix removes it)") : QString());
    // With nothing found, the text output still prints one line rather than an empty result.
    if (findings.isEmpty())
        lines << QStringLiteral("Nothing here makes this repository slow.");
    for (const QString& command : std::as_const(ran))
        lines << QStringLiteral("ran: ") + command;
    context.print(lines.join(QLatin1Char('\n')));
    co_return 0;
}

}  // namespace pallix::cli
