/*
 * Paints the pictures of the main window and its pages with QPainter on transparent pixmaps at run
 * time. Small helpers in the unnamed namespaces draw shared shapes: a drum, a dot, arrows, lines
 * of text, letters and colour bars. The public functions put these together per index or enum
 * value, and the list functions return their pixmaps in the order their indices mean. Editor icons
 * come from the icon theme, with the drawn picture as fallback. Standard style icons are cached
 * per style and icon for the rest of the run.
 */
#include "frame/icons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <map>
#include <utility>

namespace qvicons {

namespace {

// The two house colours, shared by the drums, the section icons, the tray icon, the logo and the
// beta sign.
const QColor kBlue(0x00, 0x3D, 0xB2);
const QColor kOrange(0xFE, 0x8F, 0x00);

// QPixmap contents are undefined until filled, so each picture starts fully transparent and only
// what is drawn later shows.
QPixmap blank(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

// A database drum of the given colour.
void drawDrum(QPainter& g, const QRectF& r, const QColor& colour)
{
    // The elliptic caps are 28% of the drum's height, about 3.6 pixels for the 11 by 13 status
    // drum. The body runs down the left side, along the lower half of the bottom ellipse (from 180
    // degrees, sweeping 180), up the right side, and closes across the top. The full top ellipse
    // is then drawn over it in a lighter tone.
    const qreal cap = r.height() * 0.28;
    QPainterPath body;
    body.moveTo(r.left(), r.top() + cap / 2);
    body.lineTo(r.left(), r.bottom() - cap / 2);
    body.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
    body.lineTo(r.right(), r.top() + cap / 2);
    body.closeSubpath();
    // A horizontal gradient, light on the left and dark on the right, gives the body its
    // roundness.
    QLinearGradient fill(r.topLeft(), r.topRight());
    fill.setColorAt(0, colour.lighter(140));
    fill.setColorAt(1, colour.darker(130));
    g.setPen(QPen(colour.darker(170), 1));
    g.setBrush(fill);
    g.drawPath(body);
    g.setBrush(colour.lighter(160));
    g.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
}

void drawDot(QPainter& g, const QRectF& r, const QColor& colour)
{
    // The gradient's centre sits a sixth of the size up and left of the middle, so the highlight
    // falls towards the top left. Its radius is two thirds of the width.
    QRadialGradient fill(r.center() - QPointF(r.width() / 6, r.height() / 6), r.width() / 1.5);
    fill.setColorAt(0, colour.lighter(170));
    fill.setColorAt(1, colour);
    g.setPen(QPen(colour.darker(160), 1));
    g.setBrush(fill);
    g.drawEllipse(r);
}

// An arrow pointing down (money out of the common purse) or up.
QPixmap arrowPicture(bool up, const QColor& colour)
{
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(colour.darker(140), 1));
    g.setBrush(colour);
    QPainterPath arrow;
    // The two outlines mirror each other across y = 8, since each y becomes 16 minus y. The up
    // arrow's tip is therefore at (8, 1.5) and the down arrow's at (8, 14.5).
    if (up) {
        arrow.moveTo(8, 1.5);
        arrow.lineTo(14.5, 8);
        arrow.lineTo(10.5, 8);
        arrow.lineTo(10.5, 14.5);
        arrow.lineTo(5.5, 14.5);
        arrow.lineTo(5.5, 8);
        arrow.lineTo(1.5, 8);
    } else {
        arrow.moveTo(8, 14.5);
        arrow.lineTo(14.5, 8);
        arrow.lineTo(10.5, 8);
        arrow.lineTo(10.5, 1.5);
        arrow.lineTo(5.5, 1.5);
        arrow.lineTo(5.5, 8);
        arrow.lineTo(1.5, 8);
    }
    arrow.closeSubpath();
    g.drawPath(arrow);
    return p;
}

QPixmap stopPicture()
{
    // A grey disc with a dark bar across it, the picture for a zero flow.
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    g.setBrush(QColor(0xC8, 0xC8, 0xC8));
    g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    g.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
    g.drawLine(QPointF(5, 8), QPointF(11, 8));
    return p;
}

}  // namespace

QPixmap statusBarImage(int index)
{
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Cases 0 and 3 use this drum. Cases 1 and 2 shift a narrower drum right or left to make room
    // for the arrow or the waves.
    const QRectF drum(2.5, 1.5, 11, 13);
    switch (index) {
    case 0:  // no database: a grey drum, crossed
        drawDrum(g, drum, QColor(0x9A, 0x9A, 0x9A));
        g.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2));
        g.drawLine(QPointF(3, 3), QPointF(13, 13));
        break;
    case 1:  // client: a blue drum with an arrow towards it
        drawDrum(g, QRectF(5.5, 1.5, 10, 13), kBlue.lighter(130));
        g.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.5));
        // Three strokes make a small arrow pointing right, ending at the drum's left edge near x
        // 5.5.
        g.drawLine(QPointF(0.5, 8), QPointF(5, 8));
        g.drawLine(QPointF(3, 6), QPointF(5, 8));
        g.drawLine(QPointF(3, 10), QPointF(5, 8));
        break;
    case 2:  // served: an orange drum with waves
        drawDrum(g, QRectF(1.5, 1.5, 10, 13), kOrange);
        g.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.2));
        g.setBrush(Qt::NoBrush);
        // drawArc takes sixteenths of a degree. Both arcs start at -60 degrees and sweep 120, so
        // they bulge to the right of the drum.
        g.drawArc(QRectF(9, 4, 6, 8), -60 * 16, 120 * 16);
        g.drawArc(QRectF(11, 2, 5, 12), -60 * 16, 120 * 16);
        break;
    case 3:  // local file: a green drum
        drawDrum(g, drum, QColor(0x2E, 0x9B, 0x3A));
        break;
    case 4:  // idle
        drawDot(g, QRectF(2.5, 2.5, 11, 11), QColor(0x2E, 0xA0, 0x3A));
        break;
    case 5:  // busy
        drawDot(g, QRectF(2.5, 2.5, 11, 11), QColor(0xD0, 0x30, 0x20));
        break;
    // Any other index leaves the pixmap blank and transparent.
    default:
        break;
    }
    return p;
}

QIcon sectionIcon(int section)
{
    // Section icons are 24 pixels square. The pen set here outlines every shape until a case
    // replaces it.
    QPixmap p = blank(24, 24);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor ink = kBlue;
    g.setPen(QPen(ink.darker(130), 1.4));
    switch (section) {
    case 0: {  // overview: a house
        // The roof is an open path that filling closes between its ends. The wall drawn after it
        // covers the roof's lower edge.
        QPainterPath roof;
        roof.moveTo(3, 12);
        roof.lineTo(12, 4);
        roof.lineTo(21, 12);
        g.setBrush(kOrange);
        g.drawPath(roof);
        g.setBrush(ink.lighter(170));
        g.drawRect(QRectF(6, 12, 12, 9));
        g.setBrush(ink);
        g.drawRect(QRectF(10.5, 15, 3.5, 6));
        break;
    }
    case 1:  // projects: a folder
        g.setBrush(QColor(0xF2, 0xC1, 0x4E));
        // The tab is drawn first and the larger body over it, so only the tab's top shows.
        g.drawRoundedRect(QRectF(3, 6, 8, 4), 1, 1);
        g.drawRoundedRect(QRectF(3, 8, 18, 12), 1.5, 1.5);
        break;
    case 2:  // contacts: a person
        g.setBrush(ink.lighter(150));
        g.drawEllipse(QRectF(8, 3, 8, 8));
        // A chord from 0 sweeping 180 degrees is the circle's upper half, so the shoulders have a
        // flat edge on the circle's middle at y 20.
        g.drawChord(QRectF(4, 12, 16, 16), 0, 180 * 16);
        break;
    case 3:  // agenda: a calendar page
        g.setBrush(Qt::white);
        g.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
        g.setBrush(QColor(0xD0, 0x30, 0x20));
        // The red band covers the page's top five rows. Drawn as a plain rectangle over the page,
        // it squares off the rounded top corners.
        g.drawRect(QRectF(3, 5, 18, 5));
        g.setPen(QPen(ink, 1));
        // Two rows of four dots stand for days: x at 6.5, 10.2, 13.9 and 17.6, and y at 13.5 and
        // 17.5.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 4; ++col)
                g.drawPoint(QPointF(6.5 + col * 3.7, 13.5 + row * 4));
        break;
    case 4:  // reports: bars
        g.setBrush(QColor(0x2E, 0x9B, 0x3A));
        g.drawRect(QRectF(4, 12, 4, 9));
        g.setBrush(kOrange);
        g.drawRect(QRectF(10, 6, 4, 15));
        g.setBrush(ink.lighter(140));
        g.drawRect(QRectF(16, 9, 4, 12));
        break;
    case 5:  // accounting: coins
        g.setBrush(QColor(0xE8, 0xB8, 0x30));
        // Each coin steps 2 right and 4 up from (4, 15) to (8, 7), and each is drawn over the one
        // before.
        for (int i = 0; i < 3; ++i)
            g.drawEllipse(QRectF(4 + i * 2, 15 - i * 4, 14, 6));
        break;
    case 6:  // tools: a spanner
    // Case 6 and any section outside 0 to 5 draw the spanner.
    default: {
        // A thick round-capped line is the handle. The ring's arc sweeps 260 degrees from -30,
        // leaving a 100 degree gap for the jaw.
        g.setPen(QPen(QColor(0x70, 0x70, 0x78), 3.5, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(6, 18), QPointF(15, 9));
        g.setPen(QPen(QColor(0x70, 0x70, 0x78), 2.5));
        g.setBrush(Qt::NoBrush);
        g.drawArc(QRectF(13, 3, 8, 8), -30 * 16, 260 * 16);
        break;
    }
    }
    return QIcon(p);
}

QIcon trayIcon(int index)
{
    QPixmap p = blank(32, 32);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    // Index 1 paints the square orange; any other index paints it blue.
    g.setBrush(index == 1 ? kOrange : kBlue);
    g.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(22);
    g.setFont(f);
    g.setPen(Qt::white);
    // The text box is one pixel shorter than the picture, which lifts the centred letter by half a
    // pixel.
    g.drawText(QRectF(0, 0, 32, 31), Qt::AlignCenter, QStringLiteral("Q"));
    return QIcon(p);
}

// The program's icon is the idle tray picture.
QIcon programIcon() { return trayIcon(0); }

QPixmap logo()
{
    // At 260 by 90, a blue rounded square with a white letter sits on the left. A large word and a
    // smaller line in the two house colours sit to its right.
    QPixmap p = blank(260, 90);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(kBlue);
    g.drawRoundedRect(QRectF(4, 10, 70, 70), 14, 14);
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setBold(true);
    big.setPixelSize(52);
    g.setFont(big);
    g.setPen(Qt::white);
    // The letter's box is two pixels shorter than the square, which lifts the centred letter by
    // one pixel.
    g.drawText(QRectF(4, 10, 70, 68), Qt::AlignCenter, QStringLiteral("Q"));
    g.setPen(kBlue);
    QFont word(QStringLiteral("DejaVu Sans"));
    word.setPixelSize(40);
    g.setFont(word);
    g.drawText(QRectF(84, 14, 176, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvel"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(12);
    g.setFont(small);
    g.setPen(kOrange.darker(115));
    g.drawText(QRectF(86, 60, 176, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Hollowmere"));
    return p;
}

QPixmap betaPicture()
{
    // A 64 pixel orange warning triangle with a white exclamation mark centred in its lower part.
    QPixmap p = blank(64, 64);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(kOrange.darker(140), 2));
    g.setBrush(kOrange);
    QPainterPath sign;
    sign.moveTo(32, 4);
    sign.lineTo(60, 56);
    sign.lineTo(4, 56);
    sign.closeSubpath();
    g.drawPath(sign);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(30);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRectF(4, 18, 56, 38), Qt::AlignCenter, QStringLiteral("!"));
    return p;
}

QPixmap alertGlyph()
{
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x8A, 0x60, 0x00), 1));
    g.setBrush(QColor(0xF2, 0xC1, 0x4E));
    // Two cubic curves form the bell's sides, from (3, 12) up to the top at (8, 3) and down to
    // (13, 12). Closing the path draws the rim, and the small circle below is the clapper.
    QPainterPath bell;
    bell.moveTo(3, 12);
    bell.cubicTo(5, 10, 4, 3, 8, 3);
    bell.cubicTo(12, 3, 11, 10, 13, 12);
    bell.closeSubpath();
    g.drawPath(bell);
    g.drawEllipse(QRectF(6.5, 12, 3, 3));
    return p;
}

QList<QPixmap> MimeImageList()
{
    // A sheet with a folded corner and a band in the kind's colour, so that
    // the kinds tell apart at a glance without image files.
    static const QColor bands[11] = {
        QColor(0xA0, 0xA0, 0xA0), QColor(0x50, 0x50, 0x50), QColor(0x2E, 0x9E, 0x4F), QColor(0x80, 0x80, 0x80),
        QColor(0x2B, 0x57, 0x9A), QColor(0x21, 0x73, 0x46), QColor(0xD2, 0x47, 0x26), QColor(0xB8, 0x86, 0x0B),
        QColor(0x8E, 0x44, 0xAD), QColor(0xC0, 0x1E, 0x1E), QColor(0x00, 0x8B, 0x8B)};
    // Pixmaps are appended in the array's order, so each picture's list index is the kind whose
    // colour it bears. The 11 colours make 11 pictures.
    QList<QPixmap> list;
    for (const QColor& band : bands) {
        QPixmap p = blank(16, 16);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        QPainterPath sheet;
        // The sheet's top right corner is cut from (10, 1.5) to (13.5, 5). The two lines drawn
        // after the sheet outline the fold.
        sheet.moveTo(3.5, 1.5);
        sheet.lineTo(10, 1.5);
        sheet.lineTo(13.5, 5);
        sheet.lineTo(13.5, 14.5);
        sheet.lineTo(3.5, 14.5);
        sheet.closeSubpath();
        g.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
        g.setBrush(Qt::white);
        g.drawPath(sheet);
        g.drawLine(QPointF(10, 1.5), QPointF(10, 5));
        g.drawLine(QPointF(10, 5), QPointF(13.5, 5));
        // The band is filled without a border across the sheet's lower middle, inside its outline.
        g.fillRect(QRectF(4, 8, 9, 5), band);
        list << p;
    }
    return list;
}

QList<QPixmap> PasswordTreeImageList()
{
    QList<QPixmap> list;
    // Three pictures in index order: kinds 0 and 1 are folders and kind 2 is a key.
    for (int kind = 0; kind < 3; ++kind) {
        QPixmap p = blank(16, 16);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        if (kind == 2) {
            // A key.
            g.setPen(QPen(QColor(0x8A, 0x6D, 0x00), 1.5));
            g.setBrush(QColor(0xF2, 0xC1, 0x2E));
            // The key's ring is on the left and its shaft runs to the right, with two teeth
            // hanging from the shaft.
            g.drawEllipse(QRectF(1.5, 4.5, 6, 6));
            g.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 7.5));
            g.drawLine(QPointF(12.5, 7.5), QPointF(12.5, 10.5));
            g.drawLine(QPointF(10.5, 7.5), QPointF(10.5, 9.5));
        } else {
            // A folder; the root's is blue.
            const QColor colour = kind == 0 ? QColor(0x4A, 0x7F, 0xD0) : QColor(0xE8, 0xB8, 0x4A);
            g.setPen(QPen(colour.darker(150), 1));
            g.setBrush(colour);
            QPainterPath folder;
            folder.moveTo(1.5, 3.5);
            folder.lineTo(6, 3.5);
            folder.lineTo(7.5, 5);
            folder.lineTo(14.5, 5);
            folder.lineTo(14.5, 13.5);
            folder.lineTo(1.5, 13.5);
            folder.closeSubpath();
            g.drawPath(folder);
        }
        list << p;
    }
    return list;
}

QList<QPixmap> FlussiImageList()
{
    // The order makes each list index a flow's sign: 0 the stop, 1 a red arrow down, 2 a green
    // arrow up.
    return {stopPicture(), arrowPicture(false, QColor(0xD0, 0x40, 0x30)),
            arrowPicture(true, QColor(0x30, 0xA0, 0x40))};
}

QList<QPixmap> UsersImageList()
{
    QList<QPixmap> list;
    // Colour is the outer loop and use the inner one. This gives green, green barred, red and red
    // barred as indices 0 to 3.
    for (const QColor& colour : {QColor(0x3A, 0xA0, 0x48), QColor(0xD0, 0x38, 0x30)}) {
        for (bool inUse : {false, true}) {
            QPixmap p(16, 16);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(colour.darker(150), 1));
            painter.setBrush(colour);
            painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
            if (inUse) {
                // A dark bar across: the user is named somewhere and stays.
                painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
                painter.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
            }
            // The painter is ended before the pixmap is copied into the list.
            painter.end();
            list << p;
        }
    }
    return list;
}

QList<QPixmap> LanImageList()
{
    QList<QPixmap> list;
    // A screen on a stand; this computer's screen is green.
    for (const QColor& screen : {QColor(0x4A, 0x7F, 0xD0), QColor(0x3A, 0xA0, 0x48)}) {
        QPixmap p = blank(16, 16);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        g.setBrush(QColor(0xD8, 0xD8, 0xD8));
        // A grey frame, the coloured screen inside it, then a neck and a foot below.
        g.drawRoundedRect(QRectF(1.5, 1.5, 13, 10), 1.5, 1.5);
        g.setPen(Qt::NoPen);
        g.setBrush(screen);
        g.drawRect(QRectF(3, 3, 10, 7));
        g.setBrush(QColor(0x60, 0x60, 0x60));
        g.drawRect(QRectF(6.5, 11.5, 3, 2));
        g.drawRect(QRectF(4, 13.5, 8, 1.5));
        g.end();
        list << p;
    }
    return list;
}

// ---- the rich-text editor's toolbar -----------------------------------------

namespace {

// The ink of the toolbar glyphs and the frame of the colour bars.
const QColor kGlyph(0x30, 0x30, 0x30);
const QColor kFrame(0x80, 0x80, 0x80);

// Lines of text, as the alignment and indent pictures show them: each line
// from x0 to x1 on its row.
void drawLines(QPainter& g, const QList<QPair<qreal, qreal>>& lines, qreal top = 3)
{
    g.setPen(QPen(kGlyph, 1.4, Qt::SolidLine, Qt::FlatCap));
    // Rows are 3 pixels apart from top, so the four lines each caller passes lie at y 3, 6, 9 and
    // 12. For AlignRight, each line ends at 14 and starts at 2, 6, 3 or 7.
    qreal y = top;
    for (const auto& [x0, x1] : lines) {
        g.drawLine(QPointF(x0, y), QPointF(x1, y));
        y += 3;
    }
}

void drawLetter(QPainter& g, const QString& letter, bool bold, bool italic, const QRectF& box)
{
    // The pixel size is the box's height cut to whole pixels. Italic asks for a serif face, bold
    // and plain for a sans serif one.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(italic ? QFont::Serif : QFont::SansSerif);
    font.setPixelSize(int(box.height()));
    font.setBold(bold);
    font.setItalic(italic);
    g.setFont(font);
    g.setPen(kGlyph);
    g.drawText(box, Qt::AlignCenter, letter);
}

// A curved arrow turning left (undo) or right (redo).
void drawTurn(QPainter& g, bool right)
{
    // For redo, the painter is mirrored about x = 8 (translate by 16, then flip x), so the undo
    // path points the other way. The transform is not restored, and the caller draws nothing after
    // this call.
    if (right) {
        g.translate(16, 0);
        g.scale(-1, 1);
    }
    g.setPen(QPen(QColor(0x1E, 0x5A, 0xA8), 1.6, Qt::SolidLine, Qt::RoundCap));
    g.setBrush(Qt::NoBrush);
    QPainterPath arc;
    // The stroke curves from near the head over the top and round to the bottom. The head is a
    // filled triangle at its left end.
    arc.moveTo(4, 7);
    arc.cubicTo(7, 3.5, 13.5, 4, 13.5, 9.5);
    arc.cubicTo(13.5, 12, 11.5, 13.5, 9.5, 13.5);
    g.drawPath(arc);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x1E, 0x5A, 0xA8));
    QPainterPath head;
    head.moveTo(1.5, 8.5);
    head.lineTo(6.5, 2.5);
    head.lineTo(7.5, 9.5);
    head.closeSubpath();
    g.drawPath(head);
}

QPixmap drawnEditorPicture(EditorIcon which)
{
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::TextAntialiasing);
    // Letters sit in the top 14 rows. Underline shrinks its box to 13 rows so that its bar at y 14
    // stays below the letter.
    const QRectF letterBox(0, 0, 16, 14);
    switch (which) {
    case EditorIcon::Bold: drawLetter(g, QStringLiteral("B"), true, false, letterBox); break;
    case EditorIcon::Italic: drawLetter(g, QStringLiteral("I"), false, true, letterBox); break;
    case EditorIcon::Underline:
        drawLetter(g, QStringLiteral("U"), false, false, QRectF(0, 0, 16, 13));
        g.fillRect(QRectF(3, 14, 10, 1.5), kGlyph);
        break;
    case EditorIcon::Strike:
        drawLetter(g, QStringLiteral("S"), false, false, letterBox);
        g.fillRect(QRectF(2, 7.5, 12, 1.5), QColor(0xC0, 0x20, 0x20));
        break;
    // Each pair is one row's start and end x, top row first.
    case EditorIcon::AlignLeft: drawLines(g, {{2, 14}, {2, 10}, {2, 13}, {2, 9}}); break;
    case EditorIcon::AlignCenter: drawLines(g, {{2, 14}, {4, 12}, {3, 13}, {5, 11}}); break;
    case EditorIcon::AlignRight: drawLines(g, {{2, 14}, {6, 14}, {3, 14}, {7, 14}}); break;
    case EditorIcon::AlignJustify: drawLines(g, {{2, 14}, {2, 14}, {2, 14}, {2, 9}}); break;
    case EditorIcon::IndentLess:
    case EditorIcon::IndentMore: {
        // The middle two lines start at x 8, leaving the left side for the triangle. It points
        // right (tip at x 6) for more indent and left (tip at x 2) for less.
        drawLines(g, {{2, 14}, {8, 14}, {8, 14}, {2, 14}});
        const bool more = which == EditorIcon::IndentMore;
        QPainterPath arrow;
        arrow.moveTo(more ? 6 : 2, 7.5);
        arrow.lineTo(more ? 2 : 6, 4.5);
        arrow.lineTo(more ? 2 : 6, 10.5);
        arrow.closeSubpath();
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x1E, 0x5A, 0xA8));
        g.drawPath(arrow);
        break;
    }
    case EditorIcon::Undo: drawTurn(g, false); break;
    case EditorIcon::Redo: drawTurn(g, true); break;
    }
    return p;
}

// The icon theme names that editorIcon looks up first.
const char* themeName(EditorIcon which)
{
    switch (which) {
    case EditorIcon::Bold: return "format-text-bold";
    case EditorIcon::Italic: return "format-text-italic";
    case EditorIcon::Underline: return "format-text-underline";
    case EditorIcon::Strike: return "format-text-strikethrough";
    case EditorIcon::AlignLeft: return "format-justify-left";
    case EditorIcon::AlignCenter: return "format-justify-center";
    case EditorIcon::AlignRight: return "format-justify-right";
    case EditorIcon::AlignJustify: return "format-justify-fill";
    case EditorIcon::IndentLess: return "format-indent-less";
    case EditorIcon::IndentMore: return "format-indent-more";
    case EditorIcon::Undo: return "edit-undo";
    case EditorIcon::Redo: return "edit-redo";
    }
    return "";
}

// A bar of a colour, framed; no colour is white.
void drawColourBar(QPainter& g, const QRectF& bar, const QColor& colour)
{
    g.setPen(QPen(kFrame, 1));
    // An invalid QColor, which callers pass for no colour, paints white.
    g.setBrush(colour.isValid() ? colour : QColor(Qt::white));
    g.drawRect(bar);
}

}  // namespace

QIcon editorIcon(EditorIcon which)
{
    // The theme's icon is used when the current theme has the name, and the drawn picture
    // otherwise. The picture is drawn on every call either way, since it is the argument.
    return QIcon::fromTheme(QString::fromLatin1(themeName(which)), QIcon(drawnEditorPicture(which)));
}

QIcon colourButtonIcon(bool background, const QColor& colour)
{
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (background) {
        // A marker tipped to the right.
        QPainterPath marker;
        marker.moveTo(4, 10);
        marker.lineTo(10, 2.5);
        marker.lineTo(13, 5);
        marker.lineTo(7, 12);
        marker.closeSubpath();
        g.setPen(QPen(kGlyph, 1));
        g.setBrush(QColor(0xE8, 0xE8, 0xE8));
        g.drawPath(marker);
        g.setBrush(kGlyph);
        // The dark triangle at the marker's lower end is its tip, just above the colour bar.
        g.drawPolygon(QPolygonF({QPointF(4, 10), QPointF(7, 12), QPointF(3, 12.5)}));
    } else {
        // The letter's box starts one pixel above the picture and is 12 rows high, keeping the
        // letter clear of the bar at y 12.5.
        drawLetter(g, QStringLiteral("A"), true, false, QRectF(0, -1, 16, 12));
    }
    // The bar across the bottom rows shows the colour; an invalid colour shows white.
    drawColourBar(g, QRectF(1.5, 12.5, 13, 3), colour);
    return QIcon(p);
}

QIcon colourSwatch(const QColor& colour)
{
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    drawColourBar(g, QRectF(1.5, 1.5, 13, 13), colour);
    // No colour gets a red diagonal from bottom left to top right. Antialiasing is turned on only
    // for that line.
    if (!colour.isValid()) {
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(0xC0, 0x20, 0x20), 1.2));
        g.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    }
    return QIcon(p);
}

QIcon standardIcon(const QWidget& widget, QStyle::StandardPixmap which)
{
    // Never destroyed: its pixmaps must not outlive the application.
    static auto* made = new std::map<std::pair<const QStyle*, int>, QIcon>;
    // The key pairs the style's address with the icon's number, so widgets under different styles
    // each get their own style's icon.
    const QStyle* style = widget.style();
    const auto key = std::make_pair(style, int(which));
    auto it = made->find(key);
    if (it == made->end())
        it = made->emplace(key, style->standardIcon(which)).first;
    return it->second;
}

}  // namespace qvicons
