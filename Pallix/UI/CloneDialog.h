#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pallix {
class CloneQueue;
}

namespace pallix::ui {

// Asks for a remote URL and the folder to clone it into, says at once why a
// destination can't be used, and queues the clone on "Clone".
class CloneDialog : public QDialog {
    Q_OBJECT

public:
    explicit CloneDialog(CloneQueue& queue, QWidget* parent = nullptr);

    QLineEdit* urlField() const { return m_url; }
    QLineEdit* locationField() const { return m_location; }
    QPushButton* cloneButton() const { return m_clone; }
    // The folder the clone makes: the location and the URL's last name.
    QString destination() const;
    // "repo" for ".../repo.git" and "host:group/repo/".
    static QString folderName(const QString& url);

private:
    void chooseLocation();
    void validate();
    void startClone();

    CloneQueue& m_queue;
    QLineEdit* m_url = nullptr;
    QLineEdit* m_location = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_clone = nullptr;
    bool m_nameEdited = false;
};

}  // namespace pallix::ui
