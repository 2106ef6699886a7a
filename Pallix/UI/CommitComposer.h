#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pallix {
class WorkingCopyViewModel;
}

namespace pallix::ui {

// The commit message and its options under the file lists: subject with a
// length hint, body, amend, sign-off and signing, and the commit button
// titled by the model. Every field is the model's; this only shows and edits it.
class CommitComposer : public QWidget {
    Q_OBJECT

public:
    explicit CommitComposer(WorkingCopyViewModel& model, QWidget* parent = nullptr);

    QLineEdit* subjectField() const { return m_subject; }
    QPlainTextEdit* bodyField() const { return m_body; }
    QCheckBox* amendToggle() const { return m_amend; }
    QPushButton* commitButton() const { return m_commit; }

    // The hint beside the subject: how many characters are left of the 50
    // a summary should keep to, or how far past it the subject goes.
    static QString lengthHint(int length);

    void commit();

private:
    void showSubject();
    void showBody();
    void showOptions();
    void showCommitState();

    WorkingCopyViewModel& m_model;
    QLineEdit* m_subject = nullptr;
    QLabel* m_lengthHint = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QCheckBox* m_amend = nullptr;
    QCheckBox* m_signOff = nullptr;
    QCheckBox* m_sign = nullptr;
    QPushButton* m_commit = nullptr;
};

}  // namespace pallix::ui
