/*
 * Loads one language file for the program and applies it. lookup answers named texts,
 * translateWindow rewrites the captions, texts, hints, items and column titles of a window's
 * objects from the section named after the window, and dialogText gives the captions and buttons
 * of message boxes. Until setLanguage succeeds the file is empty, so every call answers its
 * default or leaves the window as designed. Files are named base.code.lng in the languages folder
 * beside the executable; Language, Constants and Dialogs are reserved sections, and every other
 * section belongs to a window. Failures are kept in lastError_.
 */
#include "platform/i18n/languagemanager.h"

#include "platform/os/showntexts.h"

#include <QHash>
#include <QSet>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QTreeWidget>

namespace qvi18n {

namespace {

const QString kLanguageSection = QStringLiteral("Language");
const QString kConstantsSection = QStringLiteral("Constants");
const QString kDialogsSection = QStringLiteral("Dialogs");

// The three sections that belong to no window; lookup skips them when it searches window sections.
// Compared without regard to case, like every section name.
bool isReservedSection(const QString& name)
{
    return name.compare(kLanguageSection, Qt::CaseInsensitive) == 0
        || name.compare(kConstantsSection, Qt::CaseInsensitive) == 0
        || name.compare(kDialogsSection, Qt::CaseInsensitive) == 0;
}

struct DialogTextInfo {
    DialogText id;
    const char* key;
    const char* english;
};

// One row per DialogText: its key in the Dialogs section and the English default, where & marks
// the access key. infoOf reads a row by the enum's numeric value, so the rows must stay in the
// enum's order.
const DialogTextInfo kDialogTexts[] = {
    {DialogText::Warning, "Warning", "Warning"},
    {DialogText::Error, "Error", "Error"},
    {DialogText::Information, "Information", "Information"},
    {DialogText::Confirmation, "Confirmation", "Confirm"},
    {DialogText::Ok, "OK", "OK"},
    {DialogText::Cancel, "Cancel", "Cancel"},
    {DialogText::Yes, "Yes", "&Yes"},
    {DialogText::No, "No", "&No"},
    {DialogText::Abort, "Abort", "&Abort"},
    {DialogText::Retry, "Retry", "&Retry"},
    {DialogText::Ignore, "Ignore", "&Ignore"},
    {DialogText::All, "All", "&All"},
    {DialogText::NoToAll, "NoToAll", "N&o to All"},
    {DialogText::YesToAll, "YesToAll", "Yes to &All"},
    {DialogText::Help, "Help", "&Help"},
    {DialogText::Close, "Close", "&Close"},
    {DialogText::Reload, "Reload", "&Reload"},
};

const DialogTextInfo& infoOf(DialogText id)
{
    // Relies on each DialogText value equalling its row index in kDialogTexts.
    return kDialogTexts[static_cast<int>(id)];
}

// Items and column titles are one value with "|" between them; "\|" is a
// bar inside an item.
QStringList splitItems(const QString& value)
{
    QStringList items;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash before a bar keeps the bar inside the item; a plain bar ends the item. For
        // example, "a\|b|c" gives "a|b" and "c", each with its escapes expanded afterwards.
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size() && value[i + 1] == QLatin1Char('|')) {
            current += QLatin1Char('|');
            ++i;
        } else if (value[i] == QLatin1Char('|')) {
            items.append(expandEscapes(current));
            current.clear();
        } else {
            current += value[i];
        }
    }
    // The last item is appended after the loop, so an empty value gives one empty item, and a
    // trailing bar adds an empty last item.
    items.append(expandEscapes(current));
    return items;
}

// A tab or tool-box page takes its caption from its container.
bool setPageCaption(QWidget* page, const QString& text)
{
    QWidget* parent = page->parentWidget();
    // A QTabWidget holds its pages inside an internal QStackedWidget, so a tab page is recognized
    // by that parent chain and named through its tab's text.
    if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            const int index = tabs->indexOf(page);
            if (index >= 0) {
                tabs->setTabText(index, text);
                return true;
            }
        }
    }
    // A tool box page can sit deeper, inside the box's own scroll area, so the walk goes up to the
    // nearest QToolBox and stops there whether or not the page is one of its items.
    for (QWidget* p = parent; p; p = p->parentWidget()) {
        if (auto* box = qobject_cast<QToolBox*>(p)) {
            const int index = box->indexOf(page);
            if (index >= 0) {
                box->setItemText(index, text);
                return true;
            }
            break;
        }
    }
    return false;
}

bool setCaption(QObject* target, bool isWindow, const QString& text)
{
    // An action is not a widget, so it is handled before the widget cast; its caption is its text.
    if (auto* action = qobject_cast<QAction*>(target)) {
        action->setText(text);
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget)
        return false;
    // A menu is a window of its own, but its caption is the title the menu bar shows.
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        menu->setTitle(text);
        return true;
    }
    // isWindow is true when the key named no control; such a target, any top-level widget, and a
    // dock widget take the text as their window title.
    if (isWindow || widget->isWindow() || qobject_cast<QDockWidget*>(widget)) {
        widget->setWindowTitle(text);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
        return true;
    }
    // Any other widget succeeds only when it is a tab or tool box page; otherwise the property
    // counts as not found.
    return setPageCaption(widget, text);
}

bool setText(QObject* target, bool isWindow, const QString& text)
{
    // For edit controls Text sets their content; for every other object it acts like Caption.
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        edit->setText(text);
        return true;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(target)) {
        edit->setPlainText(text);
        return true;
    }
    if (auto* edit = qobject_cast<QTextEdit*>(target)) {
        edit->setPlainText(text);
        return true;
    }
    return setCaption(target, isWindow, text);
}

bool setHint(QObject* target, const QString& text)
{
    if (auto* action = qobject_cast<QAction*>(target)) {
        action->setToolTip(text);
        // An action shows the hint both as its tool tip and in the status bar.
        action->setStatusTip(text);
        return true;
    }
    if (auto* widget = qobject_cast<QWidget*>(target)) {
        widget->setToolTip(text);
        return true;
    }
    return false;
}

bool setItems(QObject* target, const QStringList& items)
{
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
        // The texts change, the choice and the data behind each item stay.
        const int current = combo->currentIndex();
        // Signals are blocked so that rewriting the items emits no index changes to the window's
        // handlers; the earlier blocked state is then restored rather than simply unblocked.
        const bool blocked = combo->blockSignals(true);
        for (int i = 0; i < items.size(); ++i) {
            if (i < combo->count())
                combo->setItemText(i, items[i]);
            else
                combo->addItem(items[i]);
        }
        while (combo->count() > items.size())
            combo->removeItem(combo->count() - 1);
        // The previous choice stays when it still exists; for example, shrinking from 5 items to 3
        // with item 4 chosen leaves no choice (-1).
        combo->setCurrentIndex(current < combo->count() ? current : -1);
        combo->blockSignals(blocked);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(target)) {
        for (int i = 0; i < items.size(); ++i) {
            if (i < list->count())
                list->item(i)->setText(items[i]);
            else
                list->addItem(items[i]);
        }
        while (list->count() > items.size())
            delete list->takeItem(list->count() - 1);
        return true;
    }
    return false;
}

bool setColumns(QObject* target, const QStringList& titles)
{
    if (auto* tree = qobject_cast<QTreeWidget*>(target)) {
        QTreeWidgetItem* header = tree->headerItem();
        // Only existing columns are renamed: extra titles are ignored and no column is added.
        for (int i = 0; i < titles.size() && i < tree->columnCount(); ++i)
            header->setText(i, titles[i]);
        return true;
    }
    if (auto* table = qobject_cast<QTableWidget*>(target)) {
        for (int i = 0; i < titles.size() && i < table->columnCount(); ++i) {
            QTableWidgetItem* item = table->horizontalHeaderItem(i);
            // A table may have no header item for a column yet; one is created and handed to the
            // table, which owns it from then on.
            if (!item) {
                item = new QTableWidgetItem;
                table->setHorizontalHeaderItem(i, item);
            }
            item->setText(titles[i]);
        }
        return true;
    }
    return false;
}

// Property names match without regard to case. Items and Columns are split before expanding, so a
// \| stays a bar within an item, while the other properties expand the whole value.
bool applyProperty(QObject* target, bool isWindow, const QString& property, const QString& value)
{
    const auto is = [&](const char* name) { return property.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("Caption"))
        return setCaption(target, isWindow, expandEscapes(value));
    if (is("Text"))
        return setText(target, isWindow, expandEscapes(value));
    if (is("Hint"))
        return setHint(target, expandEscapes(value));
    if (is("Items"))
        return setItems(target, splitItems(value));
    if (is("Columns"))
        return setColumns(target, splitItems(value));
    // An unknown property answers false, which translateWindow reports as not found.
    return false;
}

// Every named object under `parent`, each name to the object that
// findChild() answers for it: the direct children first, then each child's
// own objects in turn. One walk for a window's whole section instead of a
// walk per line.
void indexNamed(const QObject* parent, QHash<QString, QObject*>& named)
{
    // Each level's direct children come first, then every child's descendants in turn; a name
    // already taken keeps its first object, the one findChild would return.
    const QObjectList& children = parent->children();
    for (QObject* child : children) {
        const QString name = child->objectName();
        if (!name.isEmpty() && !named.contains(name))
            named.insert(name, child);
    }
    for (const QObject* child : children)
        indexNamed(child, named);
}

}  // namespace

QString dialogTextKey(DialogText id)
{
    return QString::fromLatin1(infoOf(id).key);
}

QString dialogTextDefault(DialogText id)
{
    return QString::fromLatin1(infoOf(id).english);
}

QList<DialogText> allDialogTexts()
{
    QList<DialogText> all;
    for (const DialogTextInfo& info : kDialogTexts)
        all.append(info.id);
    return all;
}

// Language files are looked for in the languages folder next to the executable.
LanguageManager::LanguageManager(const QString& baseName, QObject* parent)
    : QObject(parent)
    , baseName_(baseName)
    , folder_(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("languages")))
{
}

QString LanguageManager::filePath(const QString& code) const
{
    // For example, base "qvmain" and code "it" give languages/qvmain.it.lng.
    return QDir(folder_).filePath(QStringLiteral("%1.%2.lng").arg(baseName_, code));
}

QList<LanguageManager::Language> LanguageManager::availableLanguages() const
{
    QList<Language> result;
    const QString prefix = baseName_ + QLatin1Char('.');
    const QFileInfoList files = QDir(folder_).entryInfoList({prefix + QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    for (const QFileInfo& fi : files) {
        const QString name = fi.fileName();
        // Case matters for the base name on this file system; the mask did not.
        if (!name.startsWith(prefix))
            continue;
        // The code lies between the prefix and ".lng" (4 characters): "qvmain.pt_BR.lng" gives
        // "pt_BR". An empty code or one with a dot, as in "qvmain.a.b.lng", is skipped.
        const QString code = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        if (code.isEmpty() || code.contains(QLatin1Char('.')))
            continue;
        LanguageFile file;
        QString languageName;
        // A file that fails to load is still listed; its name then comes from the locale or is the
        // code itself.
        if (file.load(fi.filePath())) {
            if (const auto* e = file.entry(kLanguageSection, QStringLiteral("Name")))
                languageName = e->value.trimmed();
        }
        if (languageName.isEmpty())
            languageName = QLocale(code).nativeLanguageName();
        if (languageName.isEmpty())
            languageName = code;
        result.append(Language{code, languageName, fi.filePath()});
    }
    return result;
}

QString LanguageManager::localeLanguageCode(const QLocale& locale) const
{
    const QString full = locale.name();  // it_IT
    const QString language = full.section(QLatin1Char('_'), 0, 0);
    // The full locale name first, then the language alone: it_IT tries qvmain.it_IT.lng, then
    // qvmain.it.lng. "en" is the answer when neither exists, whether or not an English file is
    // present.
    for (const QString& code : {full, language})
        if (!code.isEmpty() && QFileInfo(filePath(code)).isFile())
            return code;
    return QStringLiteral("en");
}

bool LanguageManager::setLanguage(const QString& code)
{
    LanguageFile file;
    QString error;
    // A code with a slash would make filePath point into another folder, so it is rejected before
    // any file is read.
    if (code.isEmpty() || code.contains(QLatin1Char('/'))) {
        lastError_ = qvos::ShownText(QStringLiteral("Not a language code: \"%1\"")).arg(code);
        return false;
    }
    // On failure the current language stays in place: file_ and the code change only after a
    // successful load.
    if (!file.load(filePath(code), &error)) {
        lastError_ = error;
        return false;
    }
    file_ = std::move(file);
    languageCode_ = code;
    languageName_.clear();
    if (const auto* e = file_.entry(kLanguageSection, QStringLiteral("Name")))
        languageName_ = e->value.trimmed();
    if (languageName_.isEmpty())
        languageName_ = QLocale(code).nativeLanguageName();
    if (languageName_.isEmpty())
        languageName_ = code;
    lastError_.clear();
    // Emitted only after a successful switch, so listeners re-read texts from the new file.
    Q_EMIT languageChanged();
    return true;
}

QString LanguageManager::lookup(const QString& name, const QString& defaultText) const
{
    // The Constants section is searched first, so a name found there wins over any window section.
    if (const auto* e = file_.entry(kConstantsSection, name))
        return expandEscapes(e->value);
    for (const LanguageFile::Section& s : file_.sections()) {
        if (isReservedSection(s.name))
            continue;
        // Cheap test first: the name must start with this window's name.
        if (name.size() <= s.name.size() + 1 || !name.startsWith(s.name, Qt::CaseInsensitive)
            || name[s.name.size()] != QLatin1Char('.'))
            continue;
        const QString key = name.mid(s.name.size() + 1);
        for (const LanguageFile::Entry& e : s.entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return expandEscapes(e.value);
    }
    // The default text is expanded too, so a default written with \n shows a line break.
    return expandEscapes(defaultText);
}

void LanguageManager::releaseConstants()
{
    // After this, a name that was only in Constants answers its window section entry or the
    // default passed to lookup.
    file_.removeSection(kConstantsSection);
}

bool LanguageManager::translateWindow(QWidget* window)
{
    if (!window)
        return false;
    // The section has the window's object name, matched without regard to case.
    const LanguageFile::Section* section = file_.section(window->objectName());
    if (!section)
        return true;  // nothing of this window is translated: it keeps its designed texts
    QString firstError;
    // A key written twice counts once, as lookup() reads it: the first wins.
    QSet<QString> seen;
    QHash<QString, QObject*> named;
    bool indexed = false;
    for (const LanguageFile::Entry& e : section->entries) {
        // Keys are deduplicated in lower case because lookup and entry match keys without regard
        // to case.
        const QString key = e.key.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const qsizetype dot = e.key.indexOf(QLatin1Char('.'));
        QObject* target = window;
        QString property = e.key;
        bool isWindow = true;
        // A key without a dot applies to the window itself; "Caption" alone, for example, sets its
        // title.
        if (dot >= 0) {
            const QString control = e.key.left(dot);
            property = e.key.mid(dot + 1);
            if (control.isEmpty()) {
                target = window->findChild<QObject*>(control);
            } else {
                // The name index is built once per call, and only when a key names a control.
                if (!indexed) {
                    indexNamed(window, named);
                    indexed = true;
                }
                // Control names are compared exactly, while keys and properties ignore case.
                target = named.value(control);
            }
            isWindow = false;
            // A missing control records the first error and skips only that line; the rest of the
            // section is still applied.
            if (!target) {
                if (firstError.isEmpty())
                    firstError = qvos::ShownText(QStringLiteral("Component \"%1\" not found (line %2)")).arg(control).arg(e.line);
                continue;
            }
        }
        // Every applicable line is applied even after a failure; the method then answers false
        // with the first error in lastError_.
        if (!applyProperty(target, isWindow, property, e.value) && firstError.isEmpty())
            firstError = qvos::ShownText(QStringLiteral("Property \"%1\" not found (line %2)")).arg(e.key).arg(e.line);
    }
    if (!firstError.isEmpty()) {
        lastError_ = firstError;
        return false;
    }
    return true;
}

QString LanguageManager::dialogText(DialogText id) const
{
    // A Dialogs entry replaces the text; otherwise the English default from kDialogTexts is used.
    if (const auto* e = file_.entry(kDialogsSection, dialogTextKey(id)))
        return expandEscapes(e->value);
    return dialogTextDefault(id);
}

LanguageManager& languageManager()
{
    // Created on first use with base name "qvmain", with no parent, and never deleted, so it lasts
    // for the rest of the program.
    static LanguageManager* manager = new LanguageManager(QStringLiteral("qvmain"));
    return *manager;
}

}  // namespace qvi18n
