/*
 * Shows a message strip with an icon, selectable wrapped text, buttons added by the caller and an
 * optional close button, tinted by its kind. The constructor builds the row and colours it, and
 * applyColors runs again on every palette change so the tint follows a theme switch. A click on
 * the close button is passed on as the dismissed signal.
 */
#include "UI/Banner.h"

#include "UI/ColorMix.h"
#include "UI/ThemeIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace pallix::ui {

Banner::Banner(Kind kind, QWidget* parent) : QFrame(parent), m_kind(kind)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    m_icon = new QLabel(this);
    const QIcon icon = kind == Kind::error
                           ? ThemeIcon::get(QStringLiteral("dialog-error"), QStyle::SP_MessageBoxCritical)
                           : ThemeIcon::get(QStringLiteral("dialog-information"), QStyle::SP_MessageBoxInformation);
    m_icon->setPixmap(icon.pixmap(QSize(18, 18)));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    // Selectable text lets the user copy an error message.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // m_buttons has no parent here; adding it with addLayout below gives the banner's layout
    // ownership of it.
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(6);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setIcon(ThemeIcon::get(QStringLiteral("window-close"), QStyle::SP_TitleBarCloseButton));
    m_close->setToolTip(QStringLiteral("Dismiss"));
    m_close->setAccessibleName(QStringLiteral("Dismiss"));
    // Hidden until setDismissable(true), so a new banner cannot be dismissed.
    m_close->hide();
    connect(m_close, &QToolButton::clicked, this, &Banner::dismissed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->addWidget(m_icon);
    layout->addWidget(m_text, 1);
    layout->addLayout(m_buttons);
    layout->addWidget(m_close);
    applyColors();
}

void Banner::setText(const QString& text)
{
    m_text->setText(text);
}

QString Banner::text() const
{
    return m_text->text();
}

QPushButton* Banner::addButton(const QString& text)
{
    // Buttons sit between the text and the close button in the order they are added; the caller
    // connects their clicks.
    auto* button = new QPushButton(text, this);
    m_buttons->addWidget(button);
    return button;
}

void Banner::setDismissable(bool dismissable)
{
    m_close->setVisible(dismissable);
}

void Banner::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void Banner::applyColors()
{
    // A wash of red or of the accent over the window colour: it stands out
    // on a light palette and a dark one alike.
    QPalette colours = parentWidget() ? parentWidget()->palette() : palette();
    // The window colour comes from the parent's palette, so the tint is mixed into the surrounding
    // colour rather than into the banner's own, already washed one.
    const QColor window = colours.color(QPalette::Window);
    const QColor tint = m_kind == Kind::error ? QColor(0xd7, 0x3a, 0x49) : colours.color(QPalette::Highlight);
    // Dark windows get a stronger wash: lightness 40 gives 0.30, lightness 230 gives 0.16.
    const double amount = window.lightness() < 128 ? 0.30 : 0.16;
    const QColor wash = mixedColor(window, tint, amount);
    QPalette own = palette();
    own.setColor(QPalette::Window, wash);
    setPalette(own);
}

}  // namespace pallix::ui
