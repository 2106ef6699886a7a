/*
 * Edits the commit message and options that live in the WorkingCopyViewModel, which stays the only
 * holder of their values. The constructor builds the widgets and sends each user edit to the
 * model. It also connects the model's change signals to the four show methods, which copy model
 * values back into the widgets. Each show method compares before it writes, so a model update is
 * not sent back as a new edit. commit() starts a commit only when the model allows one, and
 * lengthHint with showSubject turns the subject length into the countdown beside the field.
 */
#include "UI/CommitComposer.h"

#include "UI/Detached.h"
#include "Workspace/WorkingCopyViewModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

// Up to this length the subject hint is a plain countdown; past it the hint takes the milder
// warning colour.
constexpr int summaryLength = 50;
// Past this length the hint takes the stronger colour.
constexpr int longestSummary = 72;

}  // namespace

CommitComposer::CommitComposer(WorkingCopyViewModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    m_subject = new QLineEdit(this);
    m_subject->setPlaceholderText(QStringLiteral("Summary (required)"));
    m_subject->setAccessibleName(QStringLiteral("Commit subject"));
    m_lengthHint = new QLabel(this);
    // Wide enough for a minus sign and three digits, so the subject field keeps its width as the
    // countdown goes negative.
    m_lengthHint->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("-888")));
    m_lengthHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_body = new QPlainTextEdit(this);
    m_body->setPlaceholderText(QStringLiteral("Description"));
    m_body->setAccessibleName(QStringLiteral("Commit description"));
    // Tab moves focus out of the description instead of typing a tab character.
    m_body->setTabChangesFocus(true);
    // The description is three to seven lines tall in the widget's font.
    m_body->setMinimumHeight(QFontMetrics(font()).lineSpacing() * 3);
    m_body->setMaximumHeight(QFontMetrics(font()).lineSpacing() * 7);
    m_amend = new QCheckBox(QStringLiteral("Amend"), this);
    m_amend->setToolTip(QStringLiteral("Replace the last commit with this one"));
    m_signOff = new QCheckBox(QStringLiteral("Sign-off"), this);
    m_signOff->setToolTip(QStringLiteral("Add a Signed-off-by line"));
    m_sign = new QCheckBox(QStringLiteral("Sign"), this);
    m_commit = new QPushButton(this);
    m_commit->setDefault(true);
    m_commit->setToolTip(QStringLiteral("Commit the staged changes (Ctrl+Return)"));

    auto* subjectRow = new QHBoxLayout;
    subjectRow->addWidget(m_subject, 1);
    subjectRow->addWidget(m_lengthHint);
    auto* options = new QHBoxLayout;
    options->addWidget(m_amend);
    options->addWidget(m_signOff);
    options->addWidget(m_sign);
    options->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(subjectRow);
    layout->addWidget(m_body);
    layout->addLayout(options);
    layout->addWidget(m_commit);

    // textEdited fires only on user edits, not on setText, so showSubject writing the model's text
    // back does not loop.
    connect(m_subject, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setCommitSubject(text); });
    connect(m_subject, &QLineEdit::returnPressed, this, [this] { m_body->setFocus(); });
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText in showBody also fires textChanged; this comparison keeps that from writing
        // the same text back to the model.
        if (m_body->toPlainText() != m_model.commitBody())
            m_model.setCommitBody(m_body->toPlainText());
    });
    // setAmend returns a coroutine task that is handed to detach. The box's checked state is then
    // set again from the model by showOptions.
    connect(m_amend, &QCheckBox::clicked, this, [this](bool checked) { detach(m_model.setAmend(checked)); });
    connect(m_signOff, &QCheckBox::clicked, this, [this](bool checked) { m_model.setSignOff(checked); });
    connect(m_sign, &QCheckBox::clicked, this, [this](bool checked) { m_model.setSignCommit(checked); });
    connect(m_commit, &QPushButton::clicked, this, &CommitComposer::commit);

    connect(&m_model, &WorkingCopyViewModel::commitSubjectChanged, this, &CommitComposer::showSubject);
    connect(&m_model, &WorkingCopyViewModel::commitBodyChanged, this, &CommitComposer::showBody);
    // isAmendChanged is in both loops, because amending changes the options and also the commit
    // button's title and enabled state.
    for (const auto signal : {&WorkingCopyViewModel::isAmendChanged, &WorkingCopyViewModel::signOffChanged,
                              &WorkingCopyViewModel::signCommitChanged,
                              &WorkingCopyViewModel::isSigningAvailableChanged})
        connect(&m_model, signal, this, &CommitComposer::showOptions);
    for (const auto signal : {&WorkingCopyViewModel::statusEntriesChanged, &WorkingCopyViewModel::isAmendChanged,
                              &WorkingCopyViewModel::commitSubjectChanged,
                              &WorkingCopyViewModel::isCommittingChanged})
        connect(&m_model, signal, this, &CommitComposer::showCommitState);
    // The model signals only on change, so every part is filled once here from its current values.
    showSubject();
    showBody();
    showOptions();
    showCommitState();
}

QString CommitComposer::lengthHint(int length)
{
    // Counts down and goes negative past the limit: 42 characters give "8" and 58 give "-8".
    return QString::number(summaryLength - length);
}

void CommitComposer::commit()
{
    // commit is public and can be reached without the button, so the same canCommit check that
    // enables the button guards it here.
    if (!m_model.canCommit())
        return;
    detach(m_model.commit());
}

void CommitComposer::showSubject()
{
    if (m_subject->text() != m_model.commitSubject())
        m_subject->setText(m_model.commitSubject());
    const int length = int(m_model.commitSubject().size());
    // An empty subject shows no number at all.
    m_lengthHint->setText(length == 0 ? QString() : lengthHint(length));
    // Past 50 the hint warns, past 72 most tools cut the line off.
    QString colour;
    // For example, 60 characters get the milder colour, 80 get the stronger one, and 50 or fewer
    // get none.
    if (length > longestSummary)
        colour = QStringLiteral("#d73a49");
    else if (length > summaryLength)
        colour = QStringLiteral("#d28b16");
    // An empty style sheet clears a colour left over from a longer subject.
    m_lengthHint->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
    m_lengthHint->setToolTip(length > summaryLength
                                 ? QStringLiteral("Summaries read best at 50 characters or fewer.")
                                 : QStringLiteral("Characters left of a 50-character summary."));
}

void CommitComposer::showBody()
{
    if (m_body->toPlainText() != m_model.commitBody())
        m_body->setPlainText(m_model.commitBody());
}

void CommitComposer::showOptions()
{
    // setChecked does not emit clicked, so refreshing the boxes never writes back to the model.
    m_amend->setChecked(m_model.isAmend());
    m_signOff->setChecked(m_model.signOff());
    m_sign->setChecked(m_model.signCommit());
    // A commit already set to be signed keeps the box enabled without a key, so it can still be
    // unticked.
    m_sign->setEnabled(m_model.isSigningAvailable() || m_model.signCommit());
    m_sign->setToolTip(m_model.isSigningAvailable() ? QStringLiteral("Sign the commit with your key")
                                                    : QStringLiteral("No signing key is set up for this repository"));
}

void CommitComposer::showCommitState()
{
    // While a commit runs, the model's title gives way to a busy label, and canCommit decides
    // whether the button can be clicked.
    m_commit->setText(m_model.isCommitting() ? QStringLiteral("Committing…") : m_model.commitButtonTitle());
    m_commit->setEnabled(m_model.canCommit());
}

}  // namespace pallix::ui
