#include "Git/OutputPins.h"

#include "Git/GitEnvironment.h"

namespace pallix::OutputPins {

namespace {

const QString parametersVariable = QStringLiteral("GIT_CONFIG_PARAMETERS");

// Git's own quoting for GIT_CONFIG_PARAMETERS: single quotes, with a quote
// inside closed, escaped and reopened.
QString singleQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

const QMap<QString, QString>& settings()
{
    static const QMap<QString, QString> pins = {
        // Colour codes in output and in messages read back from standard error.
        {QStringLiteral("color.ui"), QStringLiteral("never")},
        {QStringLiteral("color.diff"), QStringLiteral("never")},
        {QStringLiteral("color.status"), QStringLiteral("never")},
        {QStringLiteral("color.branch"), QStringLiteral("never")},
        {QStringLiteral("color.showBranch"), QStringLiteral("never")},
        {QStringLiteral("color.grep"), QStringLiteral("never")},
        {QStringLiteral("color.interactive"), QStringLiteral("never")},
        {QStringLiteral("color.advice"), QStringLiteral("never")},
        {QStringLiteral("color.push"), QStringLiteral("never")},
        {QStringLiteral("color.remote"), QStringLiteral("never")},
        {QStringLiteral("color.transport"), QStringLiteral("never")},
        {QStringLiteral("column.ui"), QStringLiteral("never")},
        {QStringLiteral("core.pager"), QStringLiteral("cat")},
        // Git's own choice of abbreviation length, as in "index" lines.
        {QStringLiteral("core.abbrev"), QStringLiteral("auto")},
        // Paths outside -z output are C-quoted, bytes above 0x7f included;
        // QuotedPath turns them back into the bytes git has.
        {QStringLiteral("core.quotePath"), QStringLiteral("true")},
        // Diffs: "a/" and "b/" prefixes from the top of the work tree, three
        // lines of context, submodules as one commit line, no reordering.
        {QStringLiteral("diff.noprefix"), QStringLiteral("false")},
        {QStringLiteral("diff.mnemonicPrefix"), QStringLiteral("false")},
        {QStringLiteral("diff.relative"), QStringLiteral("false")},
        {QStringLiteral("diff.submodule"), QStringLiteral("short")},
        {QStringLiteral("diff.context"), QStringLiteral("3")},
        {QStringLiteral("diff.interHunkContext"), QStringLiteral("0")},
        {QStringLiteral("diff.suppressBlankEmpty"), QStringLiteral("false")},
        {QStringLiteral("diff.orderFile"), QStringLiteral("/dev/null")},
        // Logs: no gpg text before a commit, a root commit shows its files,
        // full ids, and UTF-8 whatever encoding a commit was written in.
        {QStringLiteral("log.showSignature"), QStringLiteral("false")},
        {QStringLiteral("log.showRoot"), QStringLiteral("true")},
        {QStringLiteral("log.abbrevCommit"), QStringLiteral("false")},
        {QStringLiteral("log.decorate"), QStringLiteral("false")},
        {QStringLiteral("log.date"), QStringLiteral("default")},
        {QStringLiteral("i18n.logOutputEncoding"), QStringLiteral("UTF-8")},
        // Status: renames reported as renames, paths from the top, no stash line.
        {QStringLiteral("status.relativePaths"), QStringLiteral("false")},
        {QStringLiteral("status.renames"), QStringLiteral("true")},
        {QStringLiteral("status.showStash"), QStringLiteral("false")},
        // "stash show" adds a diffstat or untracked files only when asked.
        {QStringLiteral("stash.showStat"), QStringLiteral("false")},
        {QStringLiteral("stash.showPatch"), QStringLiteral("false")},
        {QStringLiteral("stash.showIncludeUntracked"), QStringLiteral("false")},
    };
    return pins;
}

QString appendedParameters(const QString& parameters, const QMap<QString, QString>& configuration)
{
    QString appended = parameters;
    for (auto it = configuration.cbegin(); it != configuration.cend(); ++it) {
        if (!appended.isEmpty())
            appended += QLatin1Char(' ');
        appended += singleQuoted(it.key()) + QLatin1Char('=') + singleQuoted(it.value());
    }
    return appended;
}

void pin(Environment& environment)
{
    layEnvironment(environment, GitEnvironment::injectConfiguration(settings(), environment));
    const auto parameters = environment.constFind(parametersVariable);
    if (parameters != environment.cend())
        environment.insert(parametersVariable, appendedParameters(*parameters, settings()));
}

}  // namespace pallix::OutputPins
