// The sequence-editor scripts and todo texts: their exact text, and what they
// do to a todo file when the shell runs them the way git does.
#include "Process/ProcessRunner.h"
#include "Records/RebaseStep.h"
#include "Repository/SequenceEditorScript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pallix;
namespace Script = pallix::SequenceEditorScript;

namespace {

const QString sha1 = QStringLiteral("1111111111111111111111111111111111111111");
const QString sha2 = QStringLiteral("2222222222222222222222222222222222222222");
const QString sha3 = QStringLiteral("3333333333333333333333333333333333333333");

// Runs a GIT_SEQUENCE_EDITOR value on `todo` as git does: through "sh -c"
// with ' "$@"' appended and the todo file's path as the argument.
QString runEditor(const QString& editorValue, const QString& todo)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("git-rebase-todo"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(todo.toUtf8());
    file.close();
    const ProcessRunner::Launch launch{QStringLiteral("/bin/sh"),
                                       {QStringLiteral("-c"), editorValue + QStringLiteral(" \"$@\""), editorValue,
                                        path},
                                       folder.path(),
                                       {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}}};
    const ProcessRunner::Output output = ProcessRunner::runBlocking(launch, std::nullopt);
    // A nonzero exit fails the test and shows the shell's stderr.
    EXPECT_EQ(output.status, 0) << output.stderrData.toStdString();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

}  // namespace

// Each value is wrapped in single quotes, and each quote inside it becomes '\'' . For example,
// it's becomes 'it'\''s', and an empty value becomes ''. Dollar signs, backticks and double quotes
// need no escaping, because the shell expands nothing inside single quotes.
TEST(SequenceEditorScript, QuotesForTheShell)
{
    const struct {
        QString value;
        QString quoted;
    } cases[] = {
        {QStringLiteral("/tmp/a b/todo"), QStringLiteral("'/tmp/a b/todo'")},
        {QStringLiteral("it's"), QStringLiteral("'it'\\''s'")},
        {QStringLiteral("''"), QStringLiteral("''\\'''\\'''")},
        {QStringLiteral("$HOME `x` \"q\""), QStringLiteral("'$HOME `x` \"q\"'")},
        {QString(), QStringLiteral("''")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Script::quoted(c.value), c.quoted);
        // The shell gives back exactly the value.
        const ProcessRunner::Output echoed = ProcessRunner::runBlocking(
            {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + c.quoted}, QDir::tempPath(), {}},
            std::nullopt);
        EXPECT_EQ(QString::fromUtf8(echoed.stdoutData), c.value);
    }
}

TEST(SequenceEditorScript, TodoTextForAPlan)
{
    // Only sha2 has a message file, so only a reword of sha2 turns into a pick followed by an
    // amend exec line.
    const QHash<QString, QString> messages{{sha2, QStringLiteral("/tmp/x/msg-1")}};
    const struct {
        const char* name;
        QList<RebaseStep> steps;
        QString todo;
    } cases[] = {
        {"nothing", {}, QStringLiteral("noop\n")},
        {"everything dropped",
         {{sha1, RebaseAction::drop, std::nullopt}, {sha2, RebaseAction::drop, std::nullopt}},
         QStringLiteral("noop\n")},
        {"each action",
         {{sha1, RebaseAction::pick, std::nullopt},
          {sha2, RebaseAction::reword, QStringLiteral("new")},
          {sha3, RebaseAction::squash, std::nullopt},
          {sha1, RebaseAction::drop, std::nullopt},
          {sha3, RebaseAction::fixup, std::nullopt},
          {sha1, RebaseAction::edit, std::nullopt}},
         QStringLiteral("pick ") + sha1 + QStringLiteral("\npick ") + sha2
             + QStringLiteral("\nexec git commit --amend --no-verify --allow-empty -q -F '/tmp/x/msg-1'\nsquash ") + sha3
             + QStringLiteral("\nfixup ") + sha3 + QStringLiteral("\nedit ") + sha1 + QStringLiteral("\n")},
        {"reword without a message file is a pick",
         {{sha1, RebaseAction::reword, QStringLiteral("new")}},
         QStringLiteral("pick ") + sha1 + QStringLiteral("\n")},
    };
    // In "each action", squash, fixup and edit keep their verbs. A reword becomes a pick plus the
    // exec line that amends with the quoted message file.
    for (const auto& c : cases)
        EXPECT_EQ(Script::todoText(c.steps, messages).toStdString(), c.todo.toStdString()) << c.name;
    // The path is quoted the same way as quoted(), so an apostrophe in a folder name reaches git
    // commit intact.
    EXPECT_EQ(Script::amendMessageLine(QStringLiteral("/tmp/it's/msg")),
              QStringLiteral("exec git commit --amend --no-verify --allow-empty -q -F '/tmp/it'\\''s/msg'"));
}

TEST(SequenceEditorScript, CopyTodoScriptText)
{
    EXPECT_EQ(Script::copyTodoScript(QStringLiteral("/tmp/d/todo")),
              QStringLiteral("#!/bin/sh\ncat '/tmp/d/todo' > \"$1\"\n"));
}

TEST(SequenceEditorScript, RetagScriptText)
{
    // For each line, the script takes the command and the first word after it. If the command is
    // pick and some target hash starts with that word, the line takes the new verb, or is skipped
    // when the verb is drop. The read loop's `|| [ -n "$line" ]` keeps a last line that has no
    // line feed.
    const QString expected = QStringLiteral(
        "#!/bin/sh\n"
        "TODO=\"$1\"\n"
        "TMP=\"$TODO.tmp\"\n"
        ": > \"$TMP\"\n"
        "while IFS= read -r line || [ -n \"$line\" ]; do\n"
        "    cmd=${line%% *}\n"
        "    rest=${line#* }\n"
        "    sha=${rest%% *}\n"
        "    if [ \"$cmd\" = pick ] && [ -n \"$sha\" ]; then\n"
        "        for target in aaaa bbbb; do\n"
        "            case \"$target\" in\n"
        "                \"$sha\"*)\n"
        "                    if [ \"squash\" = drop ]; then continue 2; fi\n"
        "                    line=\"squash $rest\" ;;\n"
        "            esac\n"
        "        done\n"
        "    fi\n"
        "    printf '%s\\n' \"$line\" >> \"$TMP\"\n"
        "done < \"$TODO\"\n"
        "mv \"$TMP\" \"$TODO\"\n");
    // Targets are written into the for loop as they are, separated by spaces, and the verb is
    // written into both the drop test and the new line.
    EXPECT_EQ(Script::retagScript({QStringLiteral("aaaa"), QStringLiteral("bbbb")}, QStringLiteral("squash")).toStdString(),
              expected.toStdString());
}

// Git's own todo: abbreviated hashes, subjects, comments, merge lines, and a
// last line without a line feed.
TEST(SequenceEditorScript, RetagScriptChangesOnlyTheTargetsPickLines)
{
    // The merge line names sha2's prefix and the comment names sha3's, but neither starts with
    // "pick", so neither changes. The last line has no line feed.
    const QString todo = QStringLiteral(
        "label onto\n"
        "pick 1111111 first\n"
        "pick 2222222 second one\n"
        "merge -C 2222222 side\n"
        "# pick 3333333 a comment\n"
        "pick 3333333 third");
    const struct {
        const char* verb;
        QString expected;
    } cases[] = {
        {"reword",
         QStringLiteral("label onto\npick 1111111 first\nreword 2222222 second one\nmerge -C 2222222 side\n"
                        "# pick 3333333 a comment\nreword 3333333 third\n")},
        {"drop",
         QStringLiteral("label onto\npick 1111111 first\nmerge -C 2222222 side\n# pick 3333333 a comment\n")},
    };
    for (const auto& c : cases) {
        // In both cases printf ends every written line with a line feed, so the output ends in one
        // even though the input did not.
        const QString script = Script::retagScript({sha2, sha3}, QString::fromLatin1(c.verb));
        EXPECT_EQ(runEditor(Script::editorCommand({script}), todo).toStdString(), c.expected.toStdString()) << c.verb;
    }
}

// Merge commits are remade by "merge -C" lines: a reword's amend follows the
// commit's own line whatever its command, and a drop leaves the merge out.
// Labels, comments and other commits' lines never match.
TEST(SequenceEditorScript, MergeLinesFollowTheirCommit)
{
    // Hash prefixes also appear after reset, label, "# merge" and "fixup -C". Only a line whose
    // own commit is the target may match.
    const QString todo = QStringLiteral(
        "label onto\n"
        "reset 2222222\n"
        "label 3333333\n"
        "# merge -C 3333333 a comment\n"
        "pick 1111111 first\n"
        "merge -C 3333333 side # Merge branch 'side'\n"
        "fixup -C 2222222 amend! first\n"
        "pick 4444444 last");
    const QString amend = QStringLiteral("exec amend");
    // sha3 is made by the merge line and sha2 by the "fixup -C" line, so the amend goes after each
    // of them. A hash with no line of its own adds nothing, and the output only gains the final
    // line feed.
    const struct {
        const char* name;
        QString script;
        QString expected;
    } cases[] = {
        {"amend after a merge", Script::appendAfterCommitScript(sha3, amend),
         QStringLiteral("label onto\nreset 2222222\nlabel 3333333\n# merge -C 3333333 a comment\npick 1111111 first\n"
                        "merge -C 3333333 side # Merge branch 'side'\nexec amend\nfixup -C 2222222 amend! first\n"
                        "pick 4444444 last\n")},
        {"amend after a fixup with its own message", Script::appendAfterCommitScript(sha2, amend),
         QStringLiteral("label onto\nreset 2222222\nlabel 3333333\n# merge -C 3333333 a comment\npick 1111111 first\n"
                        "merge -C 3333333 side # Merge branch 'side'\nfixup -C 2222222 amend! first\nexec amend\n"
                        "pick 4444444 last\n")},
        {"amend after the last line, one without a line feed", Script::appendAfterCommitScript(
             QStringLiteral("4444444444444444444444444444444444444444"), amend),
         todo + QStringLiteral("\nexec amend\n")},
        {"no line of the commit", Script::appendAfterCommitScript(QString(40, QLatin1Char('5')), amend),
         todo + QStringLiteral("\n")},
        {"drop a merge", Script::dropMergesScript({sha1, sha3}),
         QStringLiteral("label onto\nreset 2222222\nlabel 3333333\n# merge -C 3333333 a comment\npick 1111111 first\n"
                        "fixup -C 2222222 amend! first\npick 4444444 last\n")},
        {"no merge of these", Script::dropMergesScript({sha1, sha2}), todo + QStringLiteral("\n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runEditor(Script::editorCommand({c.script}), todo).toStdString(), c.expected.toStdString()) << c.name;
}

TEST(SequenceEditorScript, ScriptsRunOneAfterAnotherOnTheTodo)
{
    // A path with an apostrophe and a space checks that quoting survives being embedded in a
    // second script.
    const QString amend = Script::amendMessageLine(QStringLiteral("/tmp/it's here/msg-1"));
    // The scripts run in order on the same file: the retag first turns the two picks into
    // squashes, then the amend line goes after the last squash line, which is sha3's.
    const QString editor = Script::editorCommand({Script::retagScript({sha2, sha3}, QStringLiteral("squash")),
                                                  Script::appendAfterLastScript(QStringLiteral("squash"), amend)});
    const QString todo = QStringLiteral("pick 1111111 a\npick 2222222 b\npick 3333333 c\npick 4444444 d\n");
    EXPECT_EQ(runEditor(editor, todo).toStdString(),
              QString(QStringLiteral("pick 1111111 a\nsquash 2222222 b\nsquash 3333333 c\n") + amend
                      + QStringLiteral("\npick 4444444 d\n"))
                  .toStdString());

    // The copy script puts the prepared todo in place of git's.
    QTemporaryDir folder;
    // The apostrophe and space in the file name check copyTodoScript's quoting of the source path.
    const QString prepared = folder.filePath(QStringLiteral("it's todo"));
    QFile file(prepared);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("pick 1111111\nexec true\n");
    file.close();
    EXPECT_EQ(runEditor(Script::editorCommand({Script::copyTodoScript(prepared)}), QStringLiteral("pick 9999999\n")),
              QStringLiteral("pick 1111111\nexec true\n"));
}

TEST(RebaseAction, NamesAndTodoVerbs)
{
    const struct {
        RebaseAction action;
        const char* name;
        const char* letter;
    } cases[] = {
        {RebaseAction::pick, "pick", "p"},   {RebaseAction::reword, "reword", "r"}, {RebaseAction::squash, "squash", "s"},
        {RebaseAction::fixup, "fixup", "f"}, {RebaseAction::drop, "drop", "d"},     {RebaseAction::edit, "edit", "e"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rebaseActionName(c.action), QString::fromLatin1(c.name));
        EXPECT_EQ(rebaseActionFromName(QString::fromLatin1(c.name)), c.action);
        EXPECT_EQ(rebaseActionFromName(QString::fromLatin1(c.letter)), c.action);
    }
    EXPECT_EQ(rebaseActionFromName(QStringLiteral("exec")), std::nullopt);
    EXPECT_EQ(rebaseActionFromName(QStringLiteral("Pick")), std::nullopt);
}
