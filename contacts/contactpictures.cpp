/*
 * Draws the small grid icons in code. Each list is built once, on the first call, in a
 * function-local static, and later calls return those same pictures. Every icon starts from a 16 x
 * 16 transparent pixmap and is painted with antialiasing. The role list holds two empty entries,
 * then a plain person and a padlocked person for each of five colours, then a house: 13 entries in
 * all. The status list holds one filled circle per colour, six in all.
 */
#include "contacts/contactpictures.h"

#include <QPainter>
#include <QPainterPath>

namespace qvcontacts {

namespace {

// Whatever is not painted stays transparent.
QPixmap blank()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    return p;
}

// A head and shoulders in the role's colour.
void drawPerson(QPainter& painter, const QColor& colour)
{
    // The outline is drawn darker than the fill so the shape stands out at this size.
    painter.setPen(QPen(colour.darker(150), 1));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(5, 1.5, 6, 6));
    QPainterPath body;
    body.moveTo(2, 15);
    body.cubicTo(2, 8.5, 14, 8.5, 14, 15);
    body.closeSubpath();
    painter.drawPath(body);
}

void drawPadlock(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
    painter.setBrush(Qt::NoBrush);
    // Qt measures angles in sixteenths of a degree, so 0 to 180 * 16 draws the upper half: the
    // shackle above the body drawn next.
    painter.drawArc(QRectF(9.5, 6.5, 5, 6), 0, 180 * 16);
    painter.setPen(QPen(QColor(0x6A, 0x4A, 0x00), 1));
    painter.setBrush(QColor(0xF0, 0xC0, 0x20));
    painter.drawRect(QRectF(8.5, 9.5, 7, 6));
}

void drawHouse(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x60, 0x30, 0x10), 1));
    painter.setBrush(QColor(0xC0, 0x50, 0x30));
    painter.drawPolygon(QPolygonF({QPointF(1, 8), QPointF(8, 1.5), QPointF(15, 8)}));
    painter.setBrush(QColor(0xF0, 0xE0, 0xB0));
    painter.drawRect(QRectF(3.5, 8, 9, 7));
}

}  // namespace

QList<QPixmap> ContactRolePictures()
{
    static const QList<QPixmap> pictures = [] {
        // Customers, suppliers, professionals, technical staff, institutions.
        const QColor roles[] = {QColor(0x2E, 0x7D, 0x32), QColor(0xEF, 0x6C, 0x00), QColor(0x15, 0x65, 0xC0),
                                QColor(0x6D, 0x4C, 0x41), QColor(0x8E, 0x24, 0xAA)};
        QList<QPixmap> list{blank(), blank()};
        for (const QColor& colour : roles) {
            // Plain comes before locked, so role r sits at 2 + 2r and its padlocked form at 3 +
            // 2r; for example, role 4 sits at 10 and 11.
            for (bool locked : {false, true}) {
                QPixmap p = blank();
                QPainter painter(&p);
                painter.setRenderHint(QPainter::Antialiasing);
                drawPerson(painter, colour);
                if (locked)
                    drawPadlock(painter);
                // The painter is ended before the pixmap is copied into the list.
                painter.end();
                list << p;
            }
        }
        QPixmap house = blank();
        QPainter painter(&house);
        painter.setRenderHint(QPainter::Antialiasing);
        drawHouse(painter);
        painter.end();
        list << house;
        return list;
    }();
    return pictures;
}

QList<QPixmap> ProjectStatusPictures()
{
    static const QList<QPixmap> pictures = [] {
        const QColor states[] = {QColor(0x9E, 0x9E, 0x9E), QColor(0x43, 0xA0, 0x47), QColor(0xFB, 0xC0, 0x2D),
                                 QColor(0xE5, 0x39, 0x35), QColor(0x1E, 0x88, 0xE5), QColor(0x8E, 0x24, 0xAA)};
        QList<QPixmap> list;
        // A picture's position in the list is the status value it stands for.
        for (const QColor& c : states) {
            QPixmap p = blank();
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(c.darker(140), 1));
            painter.setBrush(c);
            painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
            painter.end();
            list << p;
        }
        return list;
    }();
    return pictures;
}

}  // namespace qvcontacts
