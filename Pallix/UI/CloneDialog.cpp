/*
 * Collects a URL, a parent folder and a folder name, checks the resulting destination with
 * CloneQueue on every edit, and enqueues the clone when accepted. The folder name follows the URL
 * until the user types in it. validate decides whether Clone is enabled and shows the queue's
 * reason when it is not, and startClone runs it once more before enqueueing.
 */
#include "UI/CloneDialog.h"

#include "Repositories/CloneQueue.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace pallix::ui {

CloneDialog::CloneDialog(CloneQueue& queue, QWidget* parent) : QDialog(parent), m_queue(queue)
{
    setWindowTitle(QStringLiteral("Clone Repository"));
    m_url = new QLineEdit(this);
    m_url->setPlaceholderText(QStringLiteral("https://example.com/team/project.git"));
    m_location = new QLineEdit(QDir::homePath(), this);
    m_name = new QLineEdit(this);
    auto* browse = new QPushButton(QStringLiteral("Choose…"), this);
    // Keeps Enter in a field from pressing Choose… instead of the default Clone button.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &CloneDialog::chooseLocation);
    auto* location = new QHBoxLayout;
    location->addWidget(m_location, 1);
    location->addWidget(browse);

    auto* intro = new QLabel(
        QStringLiteral("Downloads a copy of a remote repository in the background and adds it to your list."), this);
    intro->setWordWrap(true);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("cloneMessage"));
    m_message->setWordWrap(true);
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, QColor(0xd0, 0x3b, 0x3b));
    m_message->setPalette(palette);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Repository URL:"), m_url);
    form->addRow(QStringLiteral("Clone into:"), location);
    form->addRow(QStringLiteral("Folder name:"), m_name);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_clone = buttons->addButton(QStringLiteral("Clone"), QDialogButtonBox::AcceptRole);
    m_clone->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CloneDialog::startClone);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addSpacing(6);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    setMinimumWidth(520);

    connect(m_url, &QLineEdit::textChanged, this, [this] {
        // textEdited below fires only on typing, so this setText does not set m_nameEdited; once
        // the user types a name, later URL edits leave it alone.
        if (!m_nameEdited)
            m_name->setText(folderName(m_url->text()));
        validate();
    });
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_nameEdited = true; });
    connect(m_name, &QLineEdit::textChanged, this, &CloneDialog::validate);
    connect(m_location, &QLineEdit::textChanged, this, &CloneDialog::validate);
    // Runs once at the start, so Clone begins disabled while the URL is empty.
    validate();
}

QString CloneDialog::folderName(const QString& url)
{
    QString name = url.trimmed();
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.section(QRegularExpression(QStringLiteral("[/:]")), -1);
    if (name.endsWith(QStringLiteral(".git")))
        name.chop(4);
    return name;
}

QString CloneDialog::destination() const
{
    return QDir(m_location->text().trimmed()).absoluteFilePath(m_name->text().trimmed());
}

void CloneDialog::chooseLocation()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Clone Into"), m_location->text().trimmed());
    // An empty result means the picker was cancelled, so the field keeps its text.
    if (!folder.isEmpty())
        m_location->setText(QDir::toNativeSeparators(folder));
}

void CloneDialog::validate()
{
    const bool complete = !m_url->text().trimmed().isEmpty() && !m_name->text().trimmed().isEmpty()
                          && !m_location->text().trimmed().isEmpty();
    // The queue is asked only once all three fields have text; an incomplete form disables Clone
    // without a message.
    const std::optional<QString> problem = complete ? m_queue.validate(destination()) : std::nullopt;
    m_message->setText(problem.value_or(QString()));
    m_message->setVisible(problem.has_value());
    m_clone->setEnabled(complete && !problem);
}

void CloneDialog::startClone()
{
    // Checks again at the moment of cloning instead of trusting the state left by the last edit.
    validate();
    if (!m_clone->isEnabled())
        return;
    m_queue.enqueue(m_url->text().trimmed(), destination());
    accept();
}

}  // namespace pallix::ui
