#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace pallix::ui {

// A strip across the top of a repository tab: an error to read and
// dismiss, or the operation in progress with what can be done about it.
class Banner : public QFrame {
    Q_OBJECT

public:
    enum class Kind { error, information };

    explicit Banner(Kind kind, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QPushButton* addButton(const QString& text);
    // A close button; `dismissed` follows its click.
    void setDismissable(bool dismissable);

Q_SIGNALS:
    void dismissed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    Kind m_kind;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QToolButton* m_close = nullptr;
};

}  // namespace pallix::ui
