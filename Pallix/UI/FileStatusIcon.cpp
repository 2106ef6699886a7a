/*
 * Maps each FileStatus to a badge letter, a colour, a description and a badge icon. icon draws a
 * rounded square in color() with letter() in white at five pixel sizes and keeps the result per
 * status in a function-local static hash for the rest of the process. Unmodified, and any value
 * not listed, fall back to a blank letter, grey and "Unmodified".
 */
#include "UI/FileStatusIcon.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace pallix::ui {

QString FileStatusIcon::letter(FileStatus status)
{
    switch (status) {
    case FileStatus::modified: return QStringLiteral("M");
    case FileStatus::added: return QStringLiteral("A");
    case FileStatus::deleted: return QStringLiteral("D");
    case FileStatus::renamed: return QStringLiteral("R");
    case FileStatus::copied: return QStringLiteral("C");
    case FileStatus::untracked: return QStringLiteral("U");
    case FileStatus::ignored: return QStringLiteral("I");
    case FileStatus::conflicted: return QStringLiteral("!");
    case FileStatus::typeChange: return QStringLiteral("T");
    case FileStatus::unmodified: break;
    }
    // A space rather than an empty string, so an unmodified badge is drawn but blank.
    return QStringLiteral(" ");
}

QColor FileStatusIcon::color(FileStatus status)
{
    switch (status) {
    case FileStatus::modified: return QColor(0xd2, 0x8b, 0x16);
    case FileStatus::added:
    case FileStatus::untracked: return QColor(0x2e, 0xa0, 0x43);
    case FileStatus::deleted:
    case FileStatus::conflicted: return QColor(0xd7, 0x3a, 0x49);
    case FileStatus::renamed:
    case FileStatus::copied: return QColor(0x2f, 0x81, 0xf7);
    case FileStatus::typeChange: return QColor(0x8a, 0x63, 0xd2);
    // Ignored and unmodified files share the fallback grey.
    case FileStatus::ignored:
    case FileStatus::unmodified: break;
    }
    return QColor(0x8b, 0x94, 0x9e);
}

QString FileStatusIcon::description(FileStatus status)
{
    switch (status) {
    case FileStatus::modified: return QStringLiteral("Modified");
    case FileStatus::added: return QStringLiteral("Added");
    case FileStatus::deleted: return QStringLiteral("Deleted");
    case FileStatus::renamed: return QStringLiteral("Renamed");
    case FileStatus::copied: return QStringLiteral("Copied");
    case FileStatus::untracked: return QStringLiteral("Untracked");
    case FileStatus::ignored: return QStringLiteral("Ignored");
    case FileStatus::conflicted: return QStringLiteral("Conflicted");
    case FileStatus::typeChange: return QStringLiteral("Type changed");
    case FileStatus::unmodified: break;
    }
    return QStringLiteral("Unmodified");
}

QIcon FileStatusIcon::icon(FileStatus status)
{
    // Filled on the first request for each status; every later request returns the stored icon.
    static QHash<int, QIcon> cache;
    if (const auto found = cache.constFind(int(status)); found != cache.cend())
        return *found;
    QIcon icon;
    // Drawn at each size a list asks for, so the letter stays sharp on HiDPI.
    for (const int size : {16, 20, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by 8% on each side: a 16-pixel badge is about 13.4 pixels wide with 1.3 pixels of
        // margin.
        const QRectF badge = QRectF(pixmap.rect()).adjusted(size * 0.08, size * 0.08, -size * 0.08, -size * 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(status));
        // Corner radius is 22% of the size, so the rounding grows with the badge.
        painter.drawRoundedRect(badge, size * 0.22, size * 0.22);
        QFont font = painter.font();
        font.setBold(true);
        // Letter height is 62% of the size: 16 pixels gives qRound(9.92) = 10.
        font.setPixelSize(qRound(size * 0.62));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, letter(status));
        // The painter is ended before addPixmap so the pixmap holds the finished drawing.
        painter.end();
        icon.addPixmap(pixmap);
    }
    cache.insert(int(status), icon);
    return icon;
}

}  // namespace pallix::ui
