#include "Repository/SequenceEditorScript.h"

namespace pallix::SequenceEditorScript {

QString quoted(const QString& value)
{
    QString text = value;
    // Inside single quotes only the quote itself is special, so each one closes the quoting, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString amendMessageLine(const QString& messagePath)
{
    // --allow-empty lets the amend go through when the replayed commit changes nothing, and -F
    // reads the message from the file, so it needs no escaping here.
    return QStringLiteral("exec git commit --amend --no-verify --allow-empty -q -F ") + quoted(messagePath);
}

QString todoText(const QList<RebaseStep>& steps, const QHash<QString, QString>& messageFiles)
{
    QStringList lines;
    for (const RebaseStep& step : steps) {
        switch (step.action) {
        case RebaseAction::drop:
            break;
        case RebaseAction::reword:
            // Replayed unchanged, then amended with the new message.
            lines.append(QStringLiteral("pick ") + step.sha);
            // A reword step with no message file becomes a plain pick, so the commit keeps its
            // message.
            if (messageFiles.contains(step.sha))
                lines.append(amendMessageLine(messageFiles.value(step.sha)));
            break;
        default:
            // Every other action is written as its rebaseActionName text, a space and the hash.
            lines.append(rebaseActionName(step.action) + QLatin1Char(' ') + step.sha);
            break;
        }
    }
    if (lines.isEmpty())
        return QStringLiteral("noop\n");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString copyTodoScript(const QString& todoPath)
{
    return QStringLiteral("#!/bin/sh\ncat ") + quoted(todoPath) + QStringLiteral(" > \"$1\"\n");
}

QString retagScript(const QStringList& targets, const QString& verb)
{
    // The "|| [ -n "$line" ]" test keeps a last line that has no newline. For "pick 1a2b3c4 Fix"
    // and verb "fixup", cmd is pick and sha is 1a2b3c4; a target starting with 1a2b3c4 turns the
    // line into "fixup 1a2b3c4 Fix". With verb "drop", "continue 2" skips the printf, so the line
    // is never written.
    const QStringList lines = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("TODO=\"$1\""),
        QStringLiteral("TMP=\"$TODO.tmp\""),
        QStringLiteral(": > \"$TMP\""),
        QStringLiteral("while IFS= read -r line || [ -n \"$line\" ]; do"),
        QStringLiteral("    cmd=${line%% *}"),
        QStringLiteral("    rest=${line#* }"),
        QStringLiteral("    sha=${rest%% *}"),
        QStringLiteral("    if [ \"$cmd\" = pick ] && [ -n \"$sha\" ]; then"),
        QStringLiteral("        for target in ") + targets.join(QLatin1Char(' ')) + QStringLiteral("; do"),
        QStringLiteral("            case \"$target\" in"),
        QStringLiteral("                \"$sha\"*)"),
        QStringLiteral("                    if [ \"") + verb + QStringLiteral("\" = drop ]; then continue 2; fi"),
        QStringLiteral("                    line=\"") + verb + QStringLiteral(" $rest\" ;;"),
        QStringLiteral("            esac"),
        QStringLiteral("        done"),
        QStringLiteral("    fi"),
        QStringLiteral("    printf '%s\\n' \"$line\" >> \"$TMP\""),
        QStringLiteral("done < \"$TODO\""),
        QStringLiteral("mv \"$TMP\" \"$TODO\""),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

// Adds `line` after the last todo line that `marking` (lines of the first
// pass over the todo, which sets "last" to the number "n" of a line) marks.
QString appendAfterMarkedScript(const QStringList& marking, const QString& line)
{
    // If the marking never sets last, it stays 0 while n starts at 1, so the line is not added
    // anywhere.
    QStringList lines = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("TODO=\"$1\""),
        QStringLiteral("TMP=\"$TODO.tmp\""),
        QStringLiteral("last=0"),
        QStringLiteral("n=0"),
        QStringLiteral("while IFS= read -r line || [ -n \"$line\" ]; do"),
        QStringLiteral("    n=$((n + 1))"),
    };
    // The marking lines run inside the first loop, with $line and $n already set for the current
    // line.
    lines += marking;
    lines += {
        QStringLiteral("done < \"$TODO\""),
        QStringLiteral(": > \"$TMP\""),
        QStringLiteral("n=0"),
        QStringLiteral("while IFS= read -r line || [ -n \"$line\" ]; do"),
        QStringLiteral("    n=$((n + 1))"),
        QStringLiteral("    printf '%s\\n' \"$line\" >> \"$TMP\""),
        QStringLiteral("    if [ \"$n\" = \"$last\" ]; then printf '%s\\n' ") + quoted(line)
            + QStringLiteral(" >> \"$TMP\"; fi"),
        QStringLiteral("done < \"$TODO\""),
        QStringLiteral("mv \"$TMP\" \"$TODO\""),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Script lines that set "cmd" to a todo line's command and "sha" to the
// commit it replays, the one after "-C" or "-c" on a "merge" or "fixup" line.
QStringList todoCommitLines()
{
    // For "merge -C 1a2b3c4 topic", rest loses "-C " and sha becomes 1a2b3c4; for "pick 1a2b3c4
    // Fix", sha is 1a2b3c4 directly.
    return {
        QStringLiteral("    cmd=${line%% *}"),
        QStringLiteral("    rest=${line#* }"),
        QStringLiteral("    case \"$rest\" in"),
        QStringLiteral("        \"-C \"*|\"-c \"*) rest=${rest#* } ;;"),
        QStringLiteral("    esac"),
        QStringLiteral("    sha=${rest%% *}"),
    };
}

}  // namespace

QString appendAfterLastScript(const QString& verb, const QString& line)
{
    // Quoting makes case match the verb and space literally, so "pick " matches "pick 1a2b3c4" but
    // not "pickup". Each later match overwrites last, which leaves the final one.
    const QStringList marking = {
        QStringLiteral("    case \"$line\" in"),
        QStringLiteral("        ") + quoted(verb + QLatin1Char(' ')) + QStringLiteral("*) last=$n ;;"),
        QStringLiteral("    esac"),
    };
    return appendAfterMarkedScript(marking, line);
}

QString appendAfterCommitScript(const QString& sha, const QString& line)
{
    QStringList marking = todoCommitLines();
    // The full hash is tested against the line's abbreviated one as a prefix. An empty sha is
    // skipped because "$sha"* would then match any hash.
    marking += {
        QStringLiteral("    case \"$cmd\" in"),
        QStringLiteral("        pick|reword|edit|squash|fixup|merge)"),
        QStringLiteral("            if [ -n \"$sha\" ]; then"),
        QStringLiteral("                case ") + quoted(sha) + QStringLiteral(" in \"$sha\"*) last=$n ;; esac"),
        QStringLiteral("            fi ;;"),
        QStringLiteral("    esac"),
    };
    return appendAfterMarkedScript(marking, line);
}

QString dropMergesScript(const QStringList& targets)
{
    QStringList lines = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("TODO=\"$1\""),
        QStringLiteral("TMP=\"$TODO.tmp\""),
        QStringLiteral(": > \"$TMP\""),
        QStringLiteral("while IFS= read -r line || [ -n \"$line\" ]; do"),
    };
    lines += todoCommitLines();
    lines += {
        QStringLiteral("    if [ \"$cmd\" = merge ] && [ -n \"$sha\" ]; then"),
        QStringLiteral("        for target in ") + targets.join(QLatin1Char(' ')) + QStringLiteral("; do"),
        QStringLiteral("            case \"$target\" in \"$sha\"*) continue 2 ;; esac"),
        QStringLiteral("        done"),
        QStringLiteral("    fi"),
        QStringLiteral("    printf '%s\\n' \"$line\" >> \"$TMP\""),
        QStringLiteral("done < \"$TODO\""),
        QStringLiteral("mv \"$TMP\" \"$TODO\""),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString editorCommand(const QStringList& scripts)
{
    QStringList commands;
    for (const QString& script : scripts)
        commands.append(QStringLiteral("sh -c ") + quoted(script) + QStringLiteral(" sh \"$1\""));
    return commands.join(QStringLiteral(" && "));
}

}  // namespace pallix::SequenceEditorScript
