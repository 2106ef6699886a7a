#pragma once

#include "Records/WriteOptions.h"
#include "Workspace/HistoryAction.h"
#include "Workspace/HistorySource.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pallix::ui {

// What an action from the history list asks before it runs: a name for a
// new branch or tag, a message for a reword or squash, or a confirmation
// that says what will be lost. The warning about a force push goes on top
// when the action rewrites commits that are already upstream.
class HistoryActionDialog : public QDialog {
    Q_OBJECT

public:
    // `consequence` is the sentence of what the action loses or changes;
    // `resetMode` is the mode of a reset.
    HistoryActionDialog(const HistoryAction& action, const QString& consequence,
                        const std::optional<QString>& forcePushWarning, ResetMode resetMode,
                        QWidget* parent = nullptr);

    HistoryActionInput input() const;
    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* messageField() const { return m_message; }
    QCheckBox* checkoutBox() const { return m_checkout; }
    QPushButton* confirmButton() const { return m_confirm; }

    static QString title(const HistoryAction& action, ResetMode resetMode);

private:
    void updateConfirm();

    HistoryAction m_action;
    ResetMode m_resetMode;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QCheckBox* m_checkout = nullptr;
    QPushButton* m_confirm = nullptr;
};

}  // namespace pallix::ui
