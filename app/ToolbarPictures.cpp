/*
 * Paints the toolbar icons with QPainter. toolbarPicture checks the name against its list and has
 * draw paint it twice, on pixmaps of 32 and 64 pixels. The shapes are given in the same 32 by 32
 * units for both; the device pixel ratio does the scaling. A new picture needs an entry in names
 * as well as a branch in draw: without the first the icon is empty, without the second it is fully
 * transparent.
 */
#include "app/ToolbarPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSide = 32;
const QColor kInk(0x3A, 0x4A, 0x5C);
const QColor kAccent(0x2E, 0x7D, 0x32);

void drawPlus(QPainter& painter, QPointF centre)
{
    painter.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-5, 0), centre + QPointF(5, 0));
    painter.drawLine(centre + QPointF(0, -5), centre + QPointF(0, 5));
}

void drawCard(QPainter& painter, const QRectF& frame)
{
    painter.setPen(QPen(kInk, 2));
    painter.setBrush(QColor(0xE8, 0xF0, 0xF8));
    painter.drawRoundedRect(frame, 3, 3);
    painter.drawLine(QPointF(frame.left() + 4, frame.top() + 8), QPointF(frame.right() - 6, frame.top() + 8));
}

// Draws with the pen the painter has, so the caller sets it first.
void drawArrow(QPainter& painter, QPointF from, QPointF to)
{
    painter.drawLine(from, to);
    // The lower bound of 1 avoids dividing by zero when both points are equal. From (10, 22) to
    // (20, 14) the length is about 12.8 and the direction about (0.78, -0.62); the head's strokes
    // then end near (18.6, 20.2) and (13.6, 14).
    const QPointF direction = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF normal(-direction.y(), direction.x());
    painter.drawLine(to, to - direction * 5 + normal * 4);
    painter.drawLine(to, to - direction * 5 - normal * 4);
}

void draw(QPainter& painter, const QString& name)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (name == "Lock") {
        painter.setPen(QPen(kInk, 3));
        // Qt counts arc angles in sixteenths of a degree, hence the factor. The half circle ends
        // at height 12, where the two lines take over down to the body at 15.
        painter.drawArc(QRectF(9, 4, 14, 16), 0, 180 * 16);
        painter.drawLine(QPointF(9, 12), QPointF(9, 15));
        painter.drawLine(QPointF(23, 12), QPointF(23, 15));
        painter.setBrush(QColor(0xE0, 0xA8, 0x2E));
        painter.setPen(QPen(kInk, 2));
        painter.drawRoundedRect(QRectF(6, 15, 20, 14), 2, 2);
    } else if (name == "Synchronize" || name == "SyncSetup") {
        painter.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
        // The arcs span 30 to 180 and 210 to 360 degrees, which leaves two gaps of 30 degrees.
        painter.drawArc(QRectF(5, 5, 22, 22), 30 * 16, 150 * 16);
        painter.drawArc(QRectF(5, 5, 22, 22), 210 * 16, 150 * 16);
        drawArrow(painter, QPointF(25, 8), QPointF(26, 12));
        drawArrow(painter, QPointF(7, 24), QPointF(6, 20));
        if (name == "SyncSetup") {
            painter.setPen(QPen(kInk, 2));
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(16, 16), 5, 5);
        }
    } else if (name == "NewCategory") {
        painter.setPen(QPen(kInk, 2));
        painter.setBrush(QColor(0xF5, 0xD3, 0x7A));
        QPainterPath folder;
        folder.moveTo(3, 9);
        folder.lineTo(12, 9);
        folder.lineTo(14, 12);
        folder.lineTo(27, 12);
        folder.lineTo(27, 27);
        folder.lineTo(3, 27);
        folder.closeSubpath();
        painter.drawPath(folder);
        drawPlus(painter, QPointF(22, 7));
    } else if (name == "NewCard") {
        drawCard(painter, QRectF(3, 8, 24, 17));
        drawPlus(painter, QPointF(24, 7));
    } else if (name == "NewShortcut") {
        drawCard(painter, QRectF(3, 8, 24, 17));
        // Set after drawCard, which leaves its own pen behind.
        painter.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
        drawArrow(painter, QPointF(10, 22), QPointF(20, 14));
    } else if (name == "SecurityOptions") {
        painter.setPen(QPen(kInk, 2));
        painter.setBrush(QColor(0x8F, 0xB8, 0xDE));
        QPainterPath shield;
        shield.moveTo(16, 3);
        shield.lineTo(27, 7);
        shield.cubicTo(27, 19, 22, 25, 16, 29);
        shield.cubicTo(10, 25, 5, 19, 5, 7);
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(11, 16), QPointF(15, 20));
        painter.drawLine(QPointF(15, 20), QPointF(22, 11));
    }
}

} // namespace

QIcon toolbarPicture(const QString& name)
{
    static const QStringList names{"Lock",        "Synchronize",     "NewCategory", "NewCard",
                                   "NewShortcut", "SecurityOptions", "SyncSetup"};
    if (!names.contains(name))
        return QIcon();
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap picture(kSide * scale, kSide * scale);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        draw(painter, name);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}
