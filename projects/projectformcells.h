// The project editor's grids: their columns and the cells they show, shared
// by the files of the editor's pages.
#pragma once

#include "data/dates.h"
#include "projects/projectformlogic.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTableWidgetItem>

namespace qvprojectform {

inline const QString kCaption = QStringLiteral("Quorvel");
inline constexpr int kWriteProjects = 11;
inline constexpr int kWriteContacts = 31;
inline constexpr int kWriteAgenda = 41;

// Columns of the grids.
enum CustomerColumn { ccID, ccNumber, ccImage, ccName, ccRole, ccQuote, ccNewUser, ccCount };
enum UserColumn { ucID, ucNumber, ucImage, ucName, ucCount };
enum TaskColumn { tcID, tcNumber, tcCheck, tcImage, tcTitle, tcUser, tcDate, tcHours, tcQuote, tcEvent, tcCount };
enum FlowColumn { fcID, fcNumber, fcImage, fcSKU, fcTitle, fcUser, fcCustomer, fcDate, fcValue, fcInvoice, fcCount };
enum FlowBColumn { bcID, bcNumber, bcImage, bcTitle, bcUser, bcCustomer, bcDate, bcValue, bcCount };
enum DocumentColumn {
    dcID, dcNumber, dcImage, dcTitle, dcUser, dcDate, dcFilename, dcFileFlag, dcSize, dcHelp, dcCount
};
enum InvoiceColumn { icID, icNumber, icTitle, icUser, icCustomer, icDate, icValue, icOutgoings, icIDUser,
                     icIDCustomer, icCount };
enum StatisticsColumn { scID, scCustomer, scValue, scCount };

inline const QStringList kCustomerColumns = {"ID", "#", "", "Name", "Role", "Quote", "NewUser"};
inline const QStringList kUserColumns = {"ID", "#", "", "Name"};
inline const QStringList kTaskColumns = {"ID", "#", "", "", "Title", "User", "Date", "Hours", "Quote", "IDEvento"};
inline const QStringList kFlowColumns = {"ID", "#", "", "SKU", "Title", "User", "Customer", "Date", "Value", "IDFattura"};
// The hidden page's texts are fixed: no language file changes them.
inline const QStringList kFlowBColumns = {"ID", "#", "", "Descrizione", "Utente", "Cliente", "Data", "Importo"};
inline const QStringList kDocumentColumns = {"ID", "#", "", "Title", "User", "Date", "Filename", "FileEditFlag", "Size",
                                      "Aiuto"};
inline const QStringList kInvoiceColumns = {"ID", "#", "Title", "User", "Customer", "Date", "Value", "Outgoings",
                                     "IDUser", "IDCustomer"};
inline const QStringList kStatisticsColumns = {"ID", "Customer", "Value"};
inline const QStringList kCustomerRoles = {"Buyer", "Intermediary", "Owner", "Seller"};
inline const QString kLoadDocumentTitle = QStringLiteral("Load document");
inline const QString kExportFolderTitle = QStringLiteral("Selezionare una cartella");
inline const QString kExportFailed = QStringLiteral("Errore durante l'esportazione del file!");
inline const QColor kBilledText(0x80, 0x80, 0x80);
inline const QColor kFlowBOddRow(0xEB, 0xEB, 0xEB);
inline const QColor kFlowBEvenRow(0xD9, 0xD9, 0xD9);

// The lock of a row in use, and the mark of a task with an event.
inline QPixmap padlockPicture()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.4));
    painter.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
    painter.setPen(QPen(QColor(0x6A, 0x4A, 0x00), 1));
    painter.setBrush(QColor(0xF0, 0xC0, 0x20));
    painter.drawRect(QRectF(3.5, 6.5, 9, 8));
    return p;
}

inline QPixmap eventPicture()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(QColor(0x80, 0x20, 0x20));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(1.5, 2.5, 12, 11));
    painter.fillRect(QRectF(2, 3, 11, 3), QColor(0xE0, 0x30, 0x30));
    return p;
}

inline QTableWidgetItem* cell(const QString& text, bool editable = false)
{
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        f |= Qt::ItemIsEditable;
    item->setFlags(f);
    return item;
}

inline QTableWidgetItem* pictureCell(bool on, const QPixmap& picture)
{
    auto* item = cell(QString());
    item->setData(Qt::UserRole, on ? 1 : 0);
    if (on)
        item->setData(Qt::DecorationRole, picture);
    return item;
}

// A picture from a list by index; none for 0.
inline QTableWidgetItem* indexedPictureCell(int index, const QPixmap& picture)
{
    auto* item = cell(QString());
    item->setData(Qt::UserRole, index);
    if (!picture.isNull())
        item->setData(Qt::DecorationRole, picture);
    return item;
}

// A stored date as a cell shows it: the day, or a text that is no date as it
// is stored, marked as unreadable (never another day, never nothing).
inline QString gridDate(const QString& stored)
{
    const QDate day = qvprojects::DayOfStored(stored);
    return day.isValid() ? day.toString(QStringLiteral("dd/MM/yyyy")) : UnreadableDateText(stored);
}

// The cell of a stored date, with the tooltip of one it cannot read.
inline QTableWidgetItem* dateCell(const QString& stored, bool editable)
{
    auto* item = cell(gridDate(stored), editable);
    item->setToolTip(UnreadableDateTipOf(item->text()));
    return item;
}

}  // namespace qvprojectform
