/*
 * Builds UndoStep records through named factories. Each factory sets the kind and the menu
 * description, then fills only the fields that kind uses and leaves the rest at their defaults.
 */
#include "Repository/UndoStep.h"

namespace pallix {

namespace {

QString quoted(const QString& name)
{
    // The leading space lets it follow a verb: "main" gives " 'main'", hence "Checkout 'main'".
    return QStringLiteral(" '") + name + QLatin1Char('\'');
}

QString filesDescription(const char* verb, const QStringList& paths)
{
    // This joins the verb, the count and "files": Stage with three paths gives "Stage 3 files".
    return QString::fromLatin1(verb) + QLatin1Char(' ') + QString::number(paths.size()) + QStringLiteral(" files");
}

}  // namespace

UndoStep UndoStep::checkout(QString target, QString previous)
{
    UndoStep step;
    step.kind = Kind::checkout;
    // The description reads target before it is moved into branch; moving first would quote a
    // moved-from string.
    step.description = QStringLiteral("Checkout") + quoted(target);
    step.branch = std::move(target);
    step.previous = std::move(previous);
    return step;
}

UndoStep UndoStep::deleteBranch(QString name, QString commit)
{
    UndoStep step;
    step.kind = Kind::deleteBranch;
    step.description = QStringLiteral("Delete Branch") + quoted(name);
    step.branch = std::move(name);
    step.commit = std::move(commit);
    return step;
}

UndoStep UndoStep::stage(QStringList paths)
{
    UndoStep step;
    step.kind = Kind::stage;
    // The paths are counted before they are moved into the step, for the same reason.
    step.description = filesDescription("Stage", paths);
    step.paths = std::move(paths);
    return step;
}

UndoStep UndoStep::unstage(QStringList paths)
{
    UndoStep step;
    step.kind = Kind::unstage;
    step.description = filesDescription("Unstage", paths);
    step.paths = std::move(paths);
    return step;
}

UndoStep UndoStep::moveHead(QString description, QString from, QString to, ResetMode mode)
{
    UndoStep step;
    step.kind = Kind::moveHead;
    step.description = std::move(description);
    // from is the commit to go back to, and to is the one HEAD now holds.
    step.commit = std::move(from);
    step.newCommit = std::move(to);
    step.mode = mode;
    return step;
}

UndoStep UndoStep::group(QString description, std::vector<UndoStep> steps)
{
    UndoStep step;
    step.kind = Kind::group;
    step.description = std::move(description);
    step.steps = std::move(steps);
    return step;
}

}  // namespace pallix
