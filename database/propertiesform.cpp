// The database properties window.
#include "database/propertiesform.h"

#include "data/requestfailure.h"
#include "data/messages.h"
#include "frame/itemcontrols.h"
#include "frame/typedvalues.h"
#include "frame/waitcursor.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"

#include "ui_propertiesform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

#include <span>

using qvproperties::kInvoiceParameters;

namespace {

// Fact gives a read-only line edit without a frame and Text an editable framed one; FactCheck
// gives a check box that cannot be toggled and Check one that can; Choice gives a combo box.
enum class ItemKind { Fact, FactCheck, Choice, Check, Text };

struct InspectorItem {
    // Index into kGroups of the group this item sits under.
    int group;
    const char* name;  // the editor's object name; also the caption's key
    const char* caption;
    ItemKind kind;
};

struct InspectorGroup {
    const char* name;
    const char* caption;
};

// Group order is the order of the tree's top-level items, and ApplyTranslation looks up each
// group's caption by that same position, so the two must stay in step.
constexpr InspectorGroup kGroups[] = {
    {"grpGeneral", "General"},
    {"grpStatistics", "Statistics"},
    {"grpLoginProtection", "Login and protection"},
    {"grpInvoicesParameters", "Invoices Parameters"},
};

// The items appear in this order under their groups. FormShow and Collected look up each editor by
// these names, so a name changed here must be changed there too. The Encryption item sits in group
// 0.
constexpr InspectorItem kItems[] = {
    {0, "insItemGeneralFilename", "Filename", ItemKind::Fact},
    {0, "insItemGeneralVersion", "Version", ItemKind::Fact},
    {0, "insItemGeneralDateCreated", "Date Created", ItemKind::Fact},
    {0, "insItemGeneralSize", "Size", ItemKind::Fact},
    {0, "insItemProtectionEncryption", "Encryption", ItemKind::FactCheck},
    {1, "insItemStatisticsProjects", "Projects", ItemKind::Fact},
    {1, "insItemStatisticsContacts", "Contacts", ItemKind::Fact},
    {1, "insItemStatisticsUsers", "Users", ItemKind::Fact},
    {2, "insItemLoginOpen", "Database opening", ItemKind::Choice},
    {2, "insItemLoginTray", "Maximize from traybar", ItemKind::Choice},
    {2, "insItemProtectionOverview", "Overview after traybar", ItemKind::Check},
    {3, "insItemInvoiceParameter1", "Parameter 1", ItemKind::Text},
    {3, "insItemInvoiceParameter2", "Parameter 2", ItemKind::Text},
    {3, "insItemInvoiceParameter3", "Parameter 3", ItemKind::Text},
    {3, "insItemInvoiceParameter4", "Parameter 4", ItemKind::Text},
    {3, "insItemInvoiceParameter5", "Parameter 5", ItemKind::Text},
};

// The language file's section for the inspector's captions, which are no
// controls of their own.
QString ItemCaption(const char* name, const char* english)
{
    // The key is "PropertiesFormItems." followed by the item or group name; the English caption is
    // passed to the lookup as its default.
    return qvi18n::languageManager().lookup(QStringLiteral("PropertiesFormItems.") + QLatin1String(name),
                                            QString::fromUtf8(english));
}

// The tooltip of the login choice, shown over both its editor and its caption.
const char* const kLoginOpenHint =
    "Usare questa opzione con attenzione, se si imposta di richiedere sempre\n"
    "il login utente e si perdono le credenziali dell'utente amministratore non\n"
    "sarà più possibile utilizzare il database.";

// The stored number as the choice's index; none for a number it has no item for.
void ShowChoice(QComboBox* box, qint32 stored)
{
    // With three items, a stored 2 selects the third item, while a stored 5 or -1 selects nothing
    // (index -1).
    box->setCurrentIndex(stored >= 0 && stored < box->count() ? int(stored) : -1);
}

// The chosen index, or the stored number when nothing was chosen.
qint32 ChosenValue(const QComboBox* box, qint32 stored)
{
    // When nothing is selected, the stored number is returned, so a stored 7 that ShowChoice could
    // not show is written back as 7.
    return box->currentIndex() >= 0 ? qint32(box->currentIndex()) : stored;
}

}  // namespace

TPropertiesForm::TPropertiesForm(orm::RestClient& client, const QString& localFile, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), ui(std::make_unique<Ui::TPropertiesForm>()), client_(client),
      localFile_(localFile)
{
    ui->setupUi(this);
    BuildInspector();
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &TPropertiesForm::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TPropertiesForm::btnCancelClick);
    ApplyTranslation();
    FormShow();
}

TPropertiesForm::~TPropertiesForm() = default;

void TPropertiesForm::BuildInspector()
{
    QTreeWidget* tree = ui->insProperties;
    // Kept in kGroups order, so an item's group index picks its parent here.
    QList<QTreeWidgetItem*> groups;
    for (const InspectorGroup& g : kGroups) {
        auto* item = new QTreeWidgetItem(tree);
        // The name stored under UserRole is what ApplyTranslation matches against to find each
        // item's caption.
        item->setData(0, Qt::UserRole, QString::fromLatin1(g.name));
        item->setFirstColumnSpanned(true);
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        groups << item;
    }
    for (const InspectorItem& i : kItems) {
        // i.group must be a valid index into kGroups (0 to 3).
        auto* item = new QTreeWidgetItem(groups[i.group]);
        item->setData(0, Qt::UserRole, QString::fromLatin1(i.name));
        QWidget* editor = nullptr;
        switch (i.kind) {
        case ItemKind::Fact:
        case ItemKind::Text: {
            auto* edit = new QLineEdit;
            edit->setReadOnly(i.kind == ItemKind::Fact);
            edit->setFrame(i.kind == ItemKind::Text);
            editor = edit;
            break;
        }
        case ItemKind::FactCheck:
        case ItemKind::Check: {
            auto* box = new QCheckBox;
            // A fact is shown, not chosen.
            if (i.kind == ItemKind::FactCheck) {
                // Transparent to the mouse and without focus, so neither a click nor the keyboard
                // can toggle it.
                box->setAttribute(Qt::WA_TransparentForMouseEvents);
                box->setFocusPolicy(Qt::NoFocus);
            }
            editor = box;
            break;
        }
        case ItemKind::Choice:
            editor = new QComboBox;
            break;
        }
        // The object name is how every later findChild reaches the editor.
        editor->setObjectName(QString::fromLatin1(i.name));
        if (editor->objectName() == QLatin1String("insItemLoginOpen"))
            loginOpenItem_ = item;
        tree->setItemWidget(item, 1, editor);
    }
    auto* loginOpen = tree->findChild<QComboBox*>(QStringLiteral("insItemLoginOpen"));
    // Item positions are the stored numbers: 0 only for client/server mode, 1 always, 2 never. For
    // the tray choice, 0 is never and 1 is always. Reordering these changes what gets written.
    loginOpen->addItems({QStringLiteral("Only for client/server mode"), QStringLiteral("Always"),
                         QStringLiteral("Never")});
    loginOpen->setToolTip(QString::fromUtf8(kLoginOpenHint));
    tree->findChild<QComboBox*>(QStringLiteral("insItemLoginTray"))
        ->addItems({QStringLiteral("Never"), QStringLiteral("Always")});
    tree->expandAll();
    // The caption column fits its text and the editor column takes the rest of the width.
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(true);
}

void TPropertiesForm::ApplyTranslation()
{
    // The base class runs first; the inspector's captions have no controls of their own, so they
    // are set here afterwards.
    TranslatedWindow<QDialog>::ApplyTranslation();
    QTreeWidget* tree = ui->insProperties;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        // g indexes kGroups directly, which holds because BuildInspector made the top-level items
        // in kGroups order.
        group->setText(0, ItemCaption(kGroups[g].name, kGroups[g].caption));
        for (int c = 0; c < group->childCount(); ++c) {
            QTreeWidgetItem* item = group->child(c);
            const QString name = item->data(0, Qt::UserRole).toString();
            // Each child is matched against the item table by the name stored in UserRole.
            for (const InspectorItem& i : kItems)
                if (name == QLatin1String(i.name))
                    item->setText(0, ItemCaption(i.name, i.caption));
        }
    }
    // The hint shows over the caption too.
    if (loginOpenItem_)
        loginOpenItem_->setToolTip(0, findChild<QComboBox*>(QStringLiteral("insItemLoginOpen"))->toolTip());
}

void TPropertiesForm::FormShow()
{
    {
        // The wait cursor covers only the load. The guard is passed in so it remembers row 1 as it
        // was read.
        WaitCursor wait;
        loaded_ = qvproperties::LoadDatabaseProperties(client_, localFile_, &guard_);
    }
    const auto text = [this](const QString& name, const QString& value) {
        // Assumes an editor of that type and name exists; a missing one would be dereferenced as
        // null.
        findChild<QLineEdit*>(name)->setText(value);
    };
    text(QStringLiteral("insItemGeneralFilename"), loaded_.fileName);
    text(QStringLiteral("insItemGeneralVersion"), loaded_.version);
    text(QStringLiteral("insItemGeneralDateCreated"), loaded_.dateCreated);
    text(QStringLiteral("insItemGeneralSize"), loaded_.size);
    findChild<QCheckBox*>(QStringLiteral("insItemProtectionEncryption"))->setChecked(loaded_.encrypted);
    text(QStringLiteral("insItemStatisticsProjects"), loaded_.projects);
    text(QStringLiteral("insItemStatisticsContacts"), loaded_.contacts);
    text(QStringLiteral("insItemStatisticsUsers"), loaded_.users);
    ShowChoice(findChild<QComboBox*>(QStringLiteral("insItemLoginOpen")), loaded_.loginOpen);
    ShowChoice(findChild<QComboBox*>(QStringLiteral("insItemLoginTray")), loaded_.loginTray);
    findChild<QCheckBox*>(QStringLiteral("insItemProtectionOverview"))->setChecked(loaded_.protectionOverview);
    for (int i = 0; i < kInvoiceParameters; ++i)
        text(QStringLiteral("insItemInvoiceParameter%1").arg(i + 1), loaded_.invoiceParameters.value(i));
}

qvproperties::TDatabaseProperties TPropertiesForm::Collected() const
{
    // Starting from what was loaded carries the facts and storedOverview into the result
    // unchanged.
    qvproperties::TDatabaseProperties p = loaded_;
    p.loginOpen = ChosenValue(findChild<QComboBox*>(QStringLiteral("insItemLoginOpen")), loaded_.loginOpen);
    p.loginTray = ChosenValue(findChild<QComboBox*>(QStringLiteral("insItemLoginTray")), loaded_.loginTray);
    p.protectionOverview = findChild<QCheckBox*>(QStringLiteral("insItemProtectionOverview"))->isChecked();
    for (int i = 0; i < kInvoiceParameters; ++i)
        p.invoiceParameters[i] =
            findChild<QLineEdit*>(QStringLiteral("insItemInvoiceParameter%1").arg(i + 1))->text();
    return p;
}

void TPropertiesForm::btnOKClick()
{
    bool saved = false;
    {
        WaitCursor wait;
        saved = qvproperties::SaveDatabaseProperties(client_, Collected(), &guard_);
    }
    if (!saved) {
        // The window stays open, since accept() is not reached. FormShow, which rereads the
        // database and refills every editor, is handed over as the callback.
        EndFailedSave(guard_, &client_, *this, QStringLiteral("Quorvel"), [this] { FormShow(); });
        return;
    }
    accept();
}

// Nothing is written on Cancel.
void TPropertiesForm::btnCancelClick() { reject(); }
