/*
 * Looks up icons in the desktop theme. Where the theme lacks one, it falls back either to the
 * style's standard pixmap or to a symbol drawn at several sizes in the palette's button-text
 * colour.
 */
#include "UI/ThemeIcon.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace pallix::ui {

QIcon ThemeIcon::get(const QString& name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

QIcon ThemeIcon::get(const QString& name, const QString& symbol)
{
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    QIcon icon;
    const QColor ink = QApplication::palette().color(QPalette::ButtonText);
    // Five sizes let QIcon pick the nearest pixmap for each use. The font is 80% of the side: a
    // 16-pixel square gets 13-pixel text, qRound(12.8).
    for (const int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setPixelSize(qRound(size * 0.8));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, symbol);
        // The painter is ended before the pixmap is copied into the icon, so the drawing is
        // complete.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace pallix::ui
