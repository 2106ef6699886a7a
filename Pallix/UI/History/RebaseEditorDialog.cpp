/*
 * Shows an InteractiveRebaseViewModel as an editable list and writes every edit straight into that
 * plan. RebasePlanModel and RebaseStepDelegate read the plan for each row, and the action chooser
 * and message editor follow the selection. The plan's stepsChanged signal refreshes the summary,
 * the validation text and the Start button. Key presses, the combo box and drag and drop all end
 * in the plan's setAction, setMessage or move, and the dialog keeps no copy of the steps.
 */
#include "UI/History/RebaseEditorDialog.h"

#include "UI/History/RebasePlanModel.h"
#include "UI/History/RebaseStepDelegate.h"
#include "Workspace/InteractiveRebaseViewModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

// The choices the combo box offers, in this order; edit is left out, so a step whose action is
// edit matches no entry there.
constexpr RebaseAction editorActions[] = {RebaseAction::pick, RebaseAction::reword, RebaseAction::squash,
                                          RebaseAction::fixup, RebaseAction::drop};

QString actionTitle(RebaseAction action)
{
    switch (action) {
    case RebaseAction::pick: return QStringLiteral("Pick");
    case RebaseAction::reword: return QStringLiteral("Reword");
    case RebaseAction::squash: return QStringLiteral("Squash into previous");
    case RebaseAction::fixup: return QStringLiteral("Fixup into previous (drop message)");
    case RebaseAction::drop: return QStringLiteral("Drop");
    case RebaseAction::edit: return QStringLiteral("Edit");
    }
    // Any value not listed above yields an empty title.
    return {};
}

}  // namespace

RebaseEditorDialog::RebaseEditorDialog(InteractiveRebaseViewModel& plan, QWidget* parent)
    : QDialog(parent), m_plan(plan)
{
    setObjectName(QStringLiteral("rebaseEditor"));
    setWindowTitle(QStringLiteral("Interactive Rebase"));
    resize(720, 520);

    auto* heading = new QLabel(this);
    heading->setWordWrap(true);
    // The summary is escaped because the label renders this text as rich text; the id is cut to
    // its first seven characters.
    heading->setText(QStringLiteral("<b>Rebase %1 commits onto %2 “%3”</b><br>"
                                    "Commits are replayed from the top down. Drag rows or press Alt+Up and "
                                    "Alt+Down to reorder them; P, R, S, F and D choose an action.")
                         .arg(plan.steps().size())
                         .arg(plan.base().id.left(7), plan.base().summary.toHtmlEscaped()));

    m_model = new RebasePlanModel(plan, this);
    m_steps = new QListView(this);
    m_steps->setObjectName(QStringLiteral("rebaseSteps"));
    m_steps->setModel(m_model);
    m_steps->setItemDelegate(new RebaseStepDelegate(plan, this));
    m_steps->setUniformItemSizes(true);
    m_steps->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_steps->setDragEnabled(true);
    m_steps->setAcceptDrops(true);
    m_steps->setDropIndicatorShown(true);
    m_steps->setDragDropMode(QAbstractItemView::DragDrop);
    m_steps->setDefaultDropAction(Qt::MoveAction);
    // With overwrite mode off, a drop lands between rows instead of onto one, which matches the
    // model accepting drops only on its root.
    m_steps->setDragDropOverwriteMode(false);
    // Key presses on the list reach eventFilter first, for Alt+arrow moves and the action letters.
    m_steps->installEventFilter(this);
    m_steps->setAccessibleName(QStringLiteral("Rebase steps"));

    m_action = new QComboBox(this);
    m_action->setObjectName(QStringLiteral("rebaseAction"));
    for (const RebaseAction action : editorActions)
        m_action->addItem(actionTitle(action), int(action));
    // activated fires only on the user's choice, not on setCurrentIndex, so showing a step in the
    // chooser never writes an action back into the plan.
    connect(m_action, &QComboBox::activated, this, [this](int index) {
        setSelectedAction(RebaseAction(m_action->itemData(index).toInt()));
    });
    auto* actionRow = new QHBoxLayout;
    actionRow->addWidget(new QLabel(QStringLiteral("Action:"), this));
    actionRow->addWidget(m_action);
    actionRow->addStretch(1);

    m_messageLabel = new QLabel(QStringLiteral("New message:"), this);
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("rewordMessage"));
    m_message->setMaximumHeight(110);
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
        const QList<int> rows = selectedRows();
        // m_showing is set while showCurrentStep fills the editor, so that text is not stored as
        // an edit; with zero or several rows selected the editor is hidden and nothing is stored.
        if (m_showing || rows.size() != 1)
            return;
        m_plan.setMessage(rows.first(), m_message->toPlainText().trimmed());
    });

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("rebaseSummary"));
    m_validation = new QLabel(this);
    m_validation->setObjectName(QStringLiteral("rebaseValidation"));
    m_validation->setWordWrap(true);
    m_validation->setStyleSheet(QStringLiteral("color: #d0443e"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_start = buttons->addButton(QStringLiteral("Start Rebase"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_steps, 1);
    layout->addLayout(actionRow);
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_message);
    layout->addWidget(m_summary);
    layout->addWidget(m_validation);
    layout->addWidget(buttons);

    connect(&plan, &InteractiveRebaseViewModel::stepsChanged, this, &RebaseEditorDialog::showPlan);
    // Connected before the first row is selected, so that first selection already fills the
    // chooser and the message editor.
    connect(m_steps->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RebaseEditorDialog::showCurrentStep);
    if (m_model->rowCount() > 0)
        selectRows({0});
    showPlan();
}

QList<int> RebaseEditorDialog::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_steps->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model lists rows in the order they were picked; sorting lets moveSelected take
    // first() and last() as the top and bottom rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RebaseEditorDialog::selectRows(const QList<int>& rows)
{
    QItemSelection selection;
    for (const int row : rows)
        selection.select(m_model->index(row), m_model->index(row));
    m_steps->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index to the first row without touching the selection just made.
    if (!rows.isEmpty())
        m_steps->selectionModel()->setCurrentIndex(m_model->index(rows.first()), QItemSelectionModel::NoUpdate);
}

void RebaseEditorDialog::moveSelected(int offset)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // A block already at the top cannot go up, nor one at the bottom go down; such a move is
    // ignored.
    if ((offset < 0 && rows.first() == 0) || (offset > 0 && rows.last() == m_model->rowCount() - 1))
        return;
    // The plan inserts before the row now at the destination.
    const int destination = offset < 0 ? rows.first() - 1 : rows.last() + 2;
    // For rows {2, 3}: moving up gives destination 1, so the rows land at 1 and 2; moving down
    // gives destination 5, so they land at 3 and 4.
    m_plan.move(rows, destination);
    QList<int> moved;
    for (const int row : rows)
        moved.append(row + offset);
    // The model only reports changed data, never moved rows, so without this the selection would
    // stay on the old row numbers.
    selectRows(moved);
}

void RebaseEditorDialog::setSelectedAction(RebaseAction action)
{
    for (const int row : selectedRows()) {
        m_plan.setAction(row, action);
        // A reword starts from the commit's own message, which is valid as it is.
        const RebaseStep& step = m_plan.steps()[row];
        if (action == RebaseAction::reword && !step.message)
            m_plan.setMessage(row, m_plan.commit(step).value_or(CommitInfo()).message().trimmed());
    }
    // Refreshes the chooser and the message editor, which appears only when a single selected row
    // is a reword.
    showCurrentStep();
}

bool RebaseEditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_steps || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Alt with an arrow moves the selection; any other modifier combination leaves the arrows to
    // the list.
    if (key->modifiers() == Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        moveSelected(key->key() == Qt::Key_Up ? -1 : 1);
        return true;
    }
    // Any modifier other than Shift or the keypad flag hands the key back to the list, so Ctrl or
    // Alt shortcuts never pick an action; Shift+P still counts because the text is lowered.
    if (key->modifiers() & ~Qt::KeypadModifier & ~Qt::ShiftModifier)
        return false;
    // edit is refused here just as it is missing from the chooser; returning false for other keys
    // keeps the list's own navigation.
    if (const std::optional<RebaseAction> action = rebaseActionFromName(key->text().toLower());
        action && *action != RebaseAction::edit) {
        setSelectedAction(*action);
        return true;
    }
    return false;
}

void RebaseEditorDialog::showPlan()
{
    m_summary->setText(m_plan.summary());
    const std::optional<QString> error = m_plan.validationError();
    m_validation->setText(error.value_or(QString()));
    m_validation->setVisible(error.has_value());
    // Start needs a plan with no validation error that also changes something; the tooltip names
    // whichever of the two is missing.
    m_start->setEnabled(!error && m_plan.hasChanges());
    m_start->setToolTip(error ? *error : (m_plan.hasChanges() ? QString() : QStringLiteral("The plan changes nothing yet.")));
    // The delegate paints rows from the plan, so a repaint shows the new actions and messages.
    m_steps->viewport()->update();
}

void RebaseEditorDialog::showCurrentStep()
{
    const QList<int> rows = selectedRows();
    // Guards the message editor's textChanged handler while this update runs.
    m_showing = true;
    const bool one = rows.size() == 1;
    const RebaseStep* step = one ? &m_plan.steps()[rows.first()] : nullptr;
    // An action missing from the chooser, such as edit, makes findData return -1 and leaves the
    // chooser with no current entry.
    if (step)
        m_action->setCurrentIndex(m_action->findData(int(step->action)));
    m_action->setEnabled(!rows.isEmpty());
    const bool reword = step && step->action == RebaseAction::reword;
    m_messageLabel->setVisible(reword);
    m_message->setVisible(reword);
    if (reword) {
        // A reword without its own message shows the commit's message, trimmed the same way
        // setSelectedAction stores it.
        const QString message = step->message.value_or(m_plan.commit(*step).value_or(CommitInfo()).message().trimmed());
        // Matching text is left alone, so a refresh keeps the editor's cursor and undo history.
        if (m_message->toPlainText().trimmed() != message)
            m_message->setPlainText(message);
    }
    m_showing = false;
}

}  // namespace pallix::ui
