/*
 * Builds the confirmation dialog for one history action. The window title and bold heading come
 * from title(). Optional labels follow for the first commit's summary, the consequence sentence
 * and a force-push warning, then the inputs for the action's kind: a name with a checkout box or
 * tag annotation, or a message editor. A Cancel/confirm button box closes the layout.
 * updateConfirm runs once at construction and again on each edit, enabling the confirm button only
 * when the required text is present; after acceptance the caller reads input(), which trims the
 * fields and adds the reset mode given to the constructor.
 */
#include "UI/History/HistoryActionDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

using Kind = HistoryAction::Kind;

// Gives the first seven characters of the first commit's id, or an empty string when the action
// has no commits, in which case titles end at their placeholder.
QString shortID(const HistoryAction& action)
{
    return action.commits.isEmpty() ? QString() : action.commits.first().id.left(7);
}

QString resetTitle(ResetMode mode)
{
    switch (mode) {
    case ResetMode::soft: return QStringLiteral("Soft");
    case ResetMode::mixed: return QStringLiteral("Mixed");
    case ResetMode::hard: return QStringLiteral("Hard");
    }
    // Reached only if mode matches none of the three cases above; the title then has an empty word
    // before "Reset".
    return {};
}

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Wrapping keeps long summaries and warnings within the dialog's width, and mouse selection
    // lets the user copy them.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// Example: a reset in ResetMode::hard whose first commit id starts "abc1234" gives "Hard Reset to
// abc1234". squashCommits shows the number of commits instead of an id, and fileHistory and
// compare use the action's path and branch.
QString HistoryActionDialog::title(const HistoryAction& action, ResetMode resetMode)
{
    switch (action.kind) {
    case Kind::createBranch: return QStringLiteral("New Branch at %1").arg(shortID(action));
    case Kind::createTag: return QStringLiteral("New Tag at %1").arg(shortID(action));
    case Kind::revert: return QStringLiteral("Revert %1").arg(shortID(action));
    case Kind::reset: return QStringLiteral("%1 Reset to %2").arg(resetTitle(resetMode), shortID(action));
    case Kind::reword: return QStringLiteral("Reword %1").arg(shortID(action));
    case Kind::squash: return QStringLiteral("Squash %1 into Its Parent").arg(shortID(action));
    case Kind::squashCommits: return QStringLiteral("Squash %1 Commits").arg(action.commits.size());
    case Kind::interactiveRebase: return QStringLiteral("Interactive Rebase onto %1").arg(shortID(action));
    case Kind::drop: return QStringLiteral("Drop %1").arg(shortID(action));
    case Kind::fileHistory: return QStringLiteral("History of %1").arg(action.path);
    case Kind::compare: return QStringLiteral("Compare with %1").arg(action.branch);
    }
    return {};
}

HistoryActionDialog::HistoryActionDialog(const HistoryAction& action, const QString& consequence,
                                         const std::optional<QString>& forcePushWarning, ResetMode resetMode,
                                         QWidget* parent)
    : QDialog(parent), m_action(action), m_resetMode(resetMode)
{
    setWindowTitle(title(action, resetMode));
    setObjectName(QStringLiteral("historyActionDialog"));
    auto* layout = new QVBoxLayout(this);

    // The title is escaped because the label renders HTML, and a branch name or path in it could
    // hold markup characters.
    auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(windowTitle().toHtmlEscaped()), this);
    layout->addWidget(heading);
    // Only the first commit's summary is quoted; a multi-commit squash is skipped because its
    // title already gives the count.
    if (!action.commits.isEmpty() && action.kind != Kind::squashCommits)
        layout->addWidget(wrappedLabel(QStringLiteral("“%1”").arg(action.commits.first().summary), this));
    if (!consequence.isEmpty()) {
        QLabel* label = wrappedLabel(consequence, this);
        label->setObjectName(QStringLiteral("consequence"));
        layout->addWidget(label);
    }
    // The warning needs both a supplied text and an action that rewrites history, so a warning
    // passed for any other action is not shown.
    if (forcePushWarning && action.rewritesHistory()) {
        QLabel* warning = wrappedLabel(QStringLiteral("⚠ ") + *forcePushWarning, this);
        warning->setObjectName(QStringLiteral("forcePushWarning"));
        warning->setStyleSheet(QStringLiteral("color: #c98a16; font-weight: bold"));
        layout->addWidget(warning);
    }

    // Kinds without a case below, such as fileHistory, compare and interactiveRebase, keep "OK" as
    // the confirm label.
    QString confirmTitle = QStringLiteral("OK");
    switch (action.kind) {
    case Kind::createBranch:
    case Kind::createTag: {
        auto* form = new QFormLayout;
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("nameField"));
        form->addRow(action.kind == Kind::createBranch ? QStringLiteral("Branch name:") : QStringLiteral("Tag name:"),
                     m_name);
        // A new branch is checked out by default. A tag instead gets an annotation editor, which
        // updateConfirm never requires.
        if (action.kind == Kind::createBranch) {
            m_checkout = new QCheckBox(QStringLiteral("Check out the new branch"), this);
            m_checkout->setChecked(true);
            form->addRow(QString(), m_checkout);
            confirmTitle = QStringLiteral("Create Branch");
        } else {
            m_message = new QPlainTextEdit(this);
            m_message->setPlaceholderText(QStringLiteral("Annotation (optional: none makes a lightweight tag)"));
            m_message->setMaximumHeight(90);
            form->addRow(QStringLiteral("Message:"), m_message);
            confirmTitle = QStringLiteral("Create Tag");
        }
        layout->addLayout(form);
        // Only the name drives readiness here; toggling the checkout box or typing an annotation
        // does not re-run updateConfirm.
        connect(m_name, &QLineEdit::textChanged, this, &HistoryActionDialog::updateConfirm);
        break;
    }
    case Kind::reword:
    case Kind::squash:
    case Kind::squashCommits:
        // A reword starts from the commit's full message, trimmed; QList::value(0) yields a
        // default-constructed commit when the list is empty. Squash kinds start empty and are
        // filled by the caller.
        m_message = new QPlainTextEdit(this);
        m_message->setObjectName(QStringLiteral("messageField"));
        // A squash's message comes from the screen, which may have to read the parent's.
        if (action.kind == Kind::reword)
            m_message->setPlainText(action.commits.value(0).message().trimmed());
        m_message->setMinimumSize(480, 160);
        // Stretch factor 1 gives the message editor the space gained when the dialog is resized.
        layout->addWidget(m_message, 1);
        connect(m_message, &QPlainTextEdit::textChanged, this, &HistoryActionDialog::updateConfirm);
        confirmTitle = action.kind == Kind::reword ? QStringLiteral("Reword") : QStringLiteral("Squash");
        break;
    case Kind::revert: confirmTitle = QStringLiteral("Revert"); break;
    case Kind::reset: confirmTitle = QStringLiteral("Reset"); break;
    case Kind::drop: confirmTitle = QStringLiteral("Drop Commit"); break;
    default: break;
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // The confirm button is kept so updateConfirm can enable and disable it. As the default button
    // it is triggered by Enter in the name field.
    m_confirm = buttons->addButton(confirmTitle, QDialogButtonBox::AcceptRole);
    m_confirm->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Must run after m_confirm exists; it disables confirm at once when the name or message starts
    // out blank.
    updateConfirm();
}

// The name field takes precedence: a tag dialog has both a name and a message, so only its name is
// checked. Without a name, the message must be non-blank. Kinds with neither, such as revert,
// reset and drop, stay ready. Example: a branch name of "  " trims to empty, so confirm is
// disabled.
void HistoryActionDialog::updateConfirm()
{
    bool ready = true;
    if (m_name)
        ready = !m_name->text().trimmed().isEmpty();
    else if (m_message && m_action.kind != Kind::createTag)
        ready = !m_message->toPlainText().trimmed().isEmpty();
    m_confirm->setEnabled(ready);
}

// Fields the dialog did not create keep their defaults, and checkout is false without a checkbox.
// Trimming turns an annotation of only whitespace into an empty message.
HistoryActionInput HistoryActionDialog::input() const
{
    HistoryActionInput input;
    if (m_name)
        input.name = m_name->text().trimmed();
    if (m_message)
        input.message = m_message->toPlainText().trimmed();
    input.checkout = m_checkout && m_checkout->isChecked();
    input.resetMode = m_resetMode;
    return input;
}

}  // namespace pallix::ui
