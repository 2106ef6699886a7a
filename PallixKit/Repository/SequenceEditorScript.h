#pragma once

#include "Records/RebaseStep.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace pallix::SequenceEditorScript {

// Git's interactive rebase is driven without an editor: GIT_SEQUENCE_EDITOR
// runs one of the scripts below on git's todo file ("$1"), and GIT_EDITOR is
// "true". These functions only build text; nothing here runs.

// A value for a shell script: single-quoted, each "'" written as '\''.
QString quoted(const QString& value);

// The todo line that gives the commit just replayed the message kept in
// `messagePath`, hooks skipped.
QString amendMessageLine(const QString& messagePath);

// The todo for a rebase plan: one line per step that is not dropped; a reword
// step whose hash has a message file becomes a pick followed by the amend
// line; "noop" when nothing is left.
QString todoText(const QList<RebaseStep>& steps, const QHash<QString, QString>& messageFiles);

// Copies the prepared todo file over git's.
QString copyTodoScript(const QString& todoPath);

// Keeps git's own todo and retags in place every "pick" line whose
// abbreviated hash starts one of `targets` (full hashes): the line gets
// `verb` instead of "pick", or is left out when `verb` is "drop".
QString retagScript(const QStringList& targets, const QString& verb);

// Adds `line` after the last todo line that starts with `verb` and a space.
QString appendAfterLastScript(const QString& verb, const QString& line);

// Adds `line` after the last todo line that replays the commit `sha` (a full
// hash its abbreviated one starts): a pick, reword, edit, squash or fixup
// line, or the "merge -C" line that remakes a merge commit.
QString appendAfterCommitScript(const QString& sha, const QString& line);

// Leaves out the "merge -C" lines that remake one of `targets` (full
// hashes): the branch goes on from the merge's first parent. The retagging
// script only touches "pick" lines.
QString dropMergesScript(const QStringList& targets);

// The value of GIT_SEQUENCE_EDITOR that runs the scripts one after another on
// git's todo file. Git runs the value through the shell with the todo path
// appended, so each script goes to its own "sh -c".
QString editorCommand(const QStringList& scripts);

}  // namespace pallix::SequenceEditorScript
