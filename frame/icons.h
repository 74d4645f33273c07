#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStyle>

// The main window's pictures, drawn at run time so that the program needs
// no image files: the status bar's, the section bar's, the tray's, the logo.
namespace qvicons {

// StatusBarImageList: 0 no database, 1 client, 2 served, 3 local file,
// 4 idle, 5 busy.
QPixmap statusBarImage(int index);
// The seven sections of the navigation bar, in their order.
QIcon sectionIcon(int section);
// The tray icon: 0 idle, 1 opening a database.
QIcon trayIcon(int index);
// The program's icon.
QIcon programIcon();
// The logo shown while no database is open.
QPixmap logo();
// The picture of the beta notice.
QPixmap betaPicture();
// The small glyph of an agenda alert.
QPixmap alertGlyph();
// MimeImageList: one page picture per file kind (0 other, 1 programs,
// 2 pictures, 3 text, 4 documents, 5 spreadsheets, 6 presentations,
// 7 archives, 8 sound, 9 PDF, 10 drawings).
QList<QPixmap> MimeImageList();
// PasswordTreeImageList: 0 the root, 1 a folder, 2 an entry.
QList<QPixmap> PasswordTreeImageList();
// FlussiImageList: 0 a stop sign (zero), 1 an arrow down, 2 an arrow up.
QList<QPixmap> FlussiImageList();
// The users manager's pictures: 0 "Verde" (a user), 1 "Verde_b" (a user in
// use), 2 "Rosso" (the administrator), 3 "Rosso_b" (the administrator in use).
QList<QPixmap> UsersImageList();
// The network browser's pictures: 0 another computer, 1 this computer.
QList<QPixmap> LanImageList();

// The rich-text editor's toolbar pictures: the icon theme's, else drawn
// ones of the same meaning.
enum class EditorIcon {
    Bold,
    Italic,
    Underline,
    Strike,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    IndentLess,
    IndentMore,
    Undo,
    Redo,
};
QIcon editorIcon(EditorIcon which);
// The picture of a colour button: a letter "A" (the text colour) or a marker
// (the background) over a bar of the colour; no colour shows white.
QIcon colourButtonIcon(bool background, const QColor& colour);
// A framed square of a colour, for the colour pickers; no colour shows white
// crossed out.
QIcon colourSwatch(const QColor& colour);

// A standard icon of the widget's style, made once per style and icon: the
// style reads every size of one from its files each time it is asked, and
// the pages ask for the same few (search, clear, arrows) again and again.
QIcon standardIcon(const QWidget& widget, QStyle::StandardPixmap which);

}  // namespace qvicons
