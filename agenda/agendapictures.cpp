/*
 * Draws the agenda grids' icons in code with QPainter and hands them out as lists in index order.
 * Each function builds its list once, on the first call, into a function-local static, and every
 * later call returns a copy of that list. The small set is built from the other three: it scales
 * the two alarm pictures, adds one blank 13 x 13 picture, then the first two kind pictures and all
 * six priority pictures, which gives indices 0-1 alarm, 2 blank, 3-4 kind and 5-10 priority.
 */
#include "agenda/agendapictures.h"

#include <QPainter>

#include <functional>

namespace qvagenda {

namespace {

// Runs the callback on a new transparent, antialiased 16 x 16 pixmap; an empty callback leaves it
// blank, which is how the unused last entries of the lists are made.
QPixmap drawn(const std::function<void(QPainter&)>& draw)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    if (draw)
        draw(painter);
    return p;
}

// An arrow up or down; a double one for the stronger priority.
QPixmap arrow(bool up, bool twice, const QColor& colour)
{
    return drawn([=](QPainter& painter) {
        painter.setPen(QPen(colour.darker(140), 1));
        painter.setBrush(colour);
        // Draws one triangle in a box 6 pixels tall whose top is y: pointing up, the tip is at y
        // and the base at y + 6, and pointing down it is the other way round; head(5) spans 5 to
        // 11.
        const auto head = [&](qreal y) {
            const qreal tip = up ? y : y + 6, base = up ? y + 6 : y;
            painter.drawPolygon(QPolygonF({QPointF(8, tip), QPointF(2.5, base), QPointF(13.5, base)}));
        };
        // The two triangles touch, one ending where the next begins: up spans 1.5-7.5 and
        // 7.5-13.5, down spans 2.5-8.5 and 8.5-14.5.
        if (twice) {
            head(up ? 1.5 : 2.5);
            head(up ? 7.5 : 8.5);
        } else {
            head(5);
        }
    });
}

}  // namespace

QList<QPixmap> AgendaPriorityPictures()
{
    // The index is the priority, from 0 (a red double arrow up) to 4 (a double arrow down); the
    // blank sixth entry comes after them.
    static const QList<QPixmap> pictures = {
        arrow(true, true, QColor(0xCC, 0x00, 0x00)),
        arrow(true, false, QColor(0xF5, 0x79, 0x00)),
        drawn([](QPainter& p) {
            p.setPen(QPen(QColor(0x20, 0x4A, 0x87), 1));
            p.setBrush(QColor(0x72, 0x9F, 0xCF));
            p.drawRect(QRectF(3.5, 3.5, 9, 9));
        }),
        arrow(false, false, QColor(0x4E, 0x9A, 0x06)),
        arrow(false, true, QColor(0x8A, 0xE2, 0x34)),
        drawn({}),
    };
    return pictures;
}

QList<QPixmap> AgendaAlarmPictures()
{
    // A clock face with two hands; the ringing clock has a red outline and two filled bells at its
    // upper corners.
    const auto clock = [](bool ringing) {
        return drawn([ringing](QPainter& p) {
            const QColor face = ringing ? QColor(0xEF, 0x29, 0x29) : QColor(0xBA, 0xBD, 0xB6);
            p.setPen(QPen(face.darker(150), 1.2));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(2, 2.5, 12, 12));
            p.drawLine(QPointF(8, 8.5), QPointF(8, 5));
            p.drawLine(QPointF(8, 8.5), QPointF(10.5, 9.5));
            if (ringing) {
                p.setBrush(face);
                p.drawEllipse(QRectF(0.5, 0.5, 4, 4));
                p.drawEllipse(QRectF(11.5, 0.5, 4, 4));
            }
        });
    };
    // Index 0 is the grey clock for no alarm and 1 is the red ringing one.
    static const QList<QPixmap> pictures = {clock(false), clock(true)};
    return pictures;
}

QList<QPixmap> AgendaKindPictures()
{
    static const QList<QPixmap> pictures = {
        // Public: two people.
        drawn([](QPainter& p) {
            for (const auto& [x, colour] : {std::pair{1.0, QColor(0x34, 0x65, 0xA4)},
                                            std::pair{6.0, QColor(0x73, 0xD2, 0x16)}}) {
                p.setPen(QPen(colour.darker(150), 1));
                p.setBrush(colour);
                p.drawEllipse(QRectF(x + 2, 2, 5, 5));
                p.drawRoundedRect(QRectF(x, 8, 9, 7), 3, 3);
            }
        }),
        // Private: a padlock.
        drawn([](QPainter& p) {
            p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
            p.setBrush(Qt::NoBrush);
            // Qt gives arc angles in sixteenths of a degree, so this draws the upper half of the
            // ellipse, the padlock's shackle.
            p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
            p.setPen(QPen(QColor(0x6A, 0x4A, 0x00), 1));
            p.setBrush(QColor(0xF0, 0xC0, 0x20));
            p.drawRect(QRectF(3, 6.5, 10, 8));
        }),
        drawn({}),
    };
    return pictures;
}

QList<QPixmap> AgendaSmallPictures()
{
    // The lambda is called at once, so the scaled list is built only once.
    static const QList<QPixmap> pictures = [] {
        const auto small = [](const QPixmap& p) {
            return p.scaled(13, 13, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        };
        QList<QPixmap> list;
        for (const QPixmap& p : AgendaAlarmPictures())
            list << small(p);
        QPixmap none(13, 13);
        none.fill(Qt::transparent);
        list << none;
        // Only the first two kinds are taken and the blank third is left out, so the priorities
        // start at index 5.
        for (const QPixmap& p : AgendaKindPictures().mid(0, 2))
            list << small(p);
        for (const QPixmap& p : AgendaPriorityPictures())
            list << small(p);
        return list;
    }();
    return pictures;
}

}  // namespace qvagenda
