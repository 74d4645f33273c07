/*
 * Shows the about window: the logo, the version text, the website and credit links, and a grid of
 * sibling libraries. CheckLibraries looks for each of three fixed names in the program folder as a
 * shared library and reads its version. The Check button turns those rows into grid items, each
 * with an icon for whether the file was found.
 */
#include "frame/aboutform.h"

#include "data/files.h"
#include "frame/icons.h"
#include "frame/waitcursor.h"
#include "platform/i18n/prompter.h"

#include "ui_aboutform.h"

#include <QFileInfo>
#include <QStyle>
#include <QUrl>

QList<TLibraryRow> CheckLibraries(const QString& programFolder)
{
    QList<TLibraryRow> rows;
    for (const char* name : {"qvrenew", "qvintake", "qvoutput"}) {
        TLibraryRow row;
        row.fileName = QString::fromLatin1(name) + QStringLiteral(".dll");
        // The path is the folder joined to "lib<name>.so" with nothing in between, so
        // programFolder must already end in a separator. The row keeps the ".dll" name.
        const QString path = programFolder + QStringLiteral("lib") + QString::fromLatin1(name) + QStringLiteral(".so");
        // Only an existing regular file sets image 0 and a version. Otherwise the row keeps image
        // 1 and an empty version.
        if (QFileInfo(path).isFile()) {
            row.image = 0;
            row.version = GetFileVersionText(path);
        }
        rows << row;
    }
    return rows;
}

TAboutForm::TAboutForm(QString programFolder, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), programFolder_(std::move(programFolder)), ui_(std::make_unique<Ui::TAboutForm>())
{
    ui_->setupUi(this);
    ui_->imgLogo->setPixmap(qvicons::logo());
    ui_->lnkWebsite->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(kProductWebsite));
    // Every link opens through the prompter, so that tests see where it goes.
    for (QLabel* link : {ui_->lnkWebsite, ui_->lnkCreditDatabase, ui_->lnkCreditMenus, ui_->lnkCreditGrids,
                         ui_->lnkCreditTranslations})
        connect(link, &QLabel::linkActivated, this,
                [](const QString& address) { qvi18n::prompter().openUrl(QUrl(address)); });
    ui_->lnkCreditTranslations->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(kProductWebsite, ui_->lnkCreditTranslations->text()));
    // Column 0 holds the found or missing icon, column 1 the file name.
    ui_->grdLibraries->setColumnWidth(0, 28);
    ui_->grdLibraries->setColumnWidth(1, 180);
    connect(ui_->btnCheck, &QPushButton::clicked, this, &TAboutForm::btnCheckClick);
    connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    ApplyTranslation();
    ui_->lblVersionText->setText(kProgramVersionText);
    // The window always opens on its first page.
    ui_->pgcAbout->setCurrentIndex(0);
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::btnCheckClick()
{
    WaitCursor wait;
    // Indexed by TLibraryRow::image: 0 gives the OK icon, and any other value the No icon.
    const QIcon images[] = {style()->standardIcon(QStyle::SP_DialogOkButton),
                            style()->standardIcon(QStyle::SP_DialogNoButton)};
    for (const TLibraryRow& row : CheckLibraries(programFolder_)) {
        // Creating the item with the tree as parent adds it to the tree at once.
        auto* item = new QTreeWidgetItem(ui_->grdLibraries);
        item->setIcon(0, images[row.image == 0 ? 0 : 1]);
        // The image code is kept in the item's data, so the found or missing state can be read
        // without the icon.
        item->setData(0, Qt::UserRole, row.image);
        item->setText(1, row.fileName);
        item->setText(2, row.version);
    }
}
