#pragma once

// A main window for the page tests: the shipped languages in a folder of its
// own, no tray, no login window, no sound, and modal windows shown without
// waiting (the test acts in them through inModal).

#include "frame/alertwindow.h"
#include "frame/databasesession.h"
#include "frame/mainwindow.h"
#include "platform/i18n/languagefile.h"
#include "platform/i18n/languagemanager.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>
#include <memory>

namespace windowtest {

class NoLogin : public TLoginPrompter {
public:
    bool AskLogin(QString&, QString&, QWidget*) override { return false; }
    bool AskPassword(QString&, QWidget*) override { return false; }
};

class NoSound : public TAlertSound {
public:
    void Play(const QString&) override {}
};

// The designed texts of a window as the language files name them: the
// caption, and per control its Caption, Items, tab Captions and Hint.
inline QList<QPair<QString, QString>> DesignedTexts(QWidget& window)
{
    QList<QPair<QString, QString>> texts;
    if (!window.windowTitle().isEmpty() && window.isWindow())
        texts.append({"Caption", window.windowTitle()});
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith("qt_"))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
            texts.append({name + ".Caption", b->text()});
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty())
            texts.append({name + ".Caption", l->text()});
        if (auto* g = qobject_cast<QGroupBox*>(w))
            texts.append({name + ".Caption", g->title()});
        if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable() && c->count()) {
            QStringList items;
            for (int i = 0; i < c->count(); ++i)
                items << c->itemText(i);
            texts.append({name + ".Items", items.join('|')});
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts.append({tabs->widget(i)->objectName() + ".Caption", tabs->tabText(i)});
        if (!w->toolTip().isEmpty())
            texts.append({name + ".Hint", w->toolTip()});
    }
    return texts;
}

// Sets the shipped languages' folder and English; each designed text of a
// window section is in the English file as designed.
inline void ExpectTextsAsInTheEnglishFile(const char* section, const QList<QPair<QString, QString>>& texts)
{
    const QString folder = QStringLiteral(QV_SOURCE_DIR "/resources/languages");
    qvi18n::languageManager().setFolder(folder);
    qvi18n::LanguageFile english;
    ASSERT_TRUE(english.load(folder + "/qvmain.en.lng"));
    for (const auto& [key, text] : texts) {
        const auto* e = english.entry(QString::fromLatin1(section), key);
        ASSERT_NE(e, nullptr) << section << " " << key.toStdString();
        EXPECT_EQ(qvi18n::expandEscapes(e->value), text) << section << " " << key.toStdString();
    }
}

class InTheWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(dir.file("languages"));
        for (const char* code : {"en", "it"}) {
            const QString name = QStringLiteral("qvmain.%1.lng").arg(QString::fromLatin1(code));
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SOURCE_DIR "/resources/languages/") + name,
                                    dir.file(QStringLiteral("languages/") + name)));
        }
        qvi18n::languageManager().setFolder(dir.file("languages"));
        ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
        TMainForm::Options options;
        options.programFolder = dir.path();
        options.trayAvailable = false;
        options.loginPrompter = &login;
        options.alertSound = &sound;
        options.runModal = [this](QDialog& d) {
            d.setResult(0);
            d.show();
            if (inModal)
                inModal(d);
            d.hide();
            return d.result();
        };
        window = std::make_unique<TMainForm>(options);
    }

    // Whether the page sits in the work page, the designed placeholder hidden.
    void expectInPlaceOfPlaceholder(const char* workPage, QWidget* page)
    {
        QWidget* work = window->findChild<QWidget*>(QString::fromLatin1(workPage));
        EXPECT_EQ(page->parentWidget(), work);
        for (QWidget* placeholder : work->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^grd"))))
            if (!page->isAncestorOf(placeholder))
                EXPECT_FALSE(placeholder->isVisibleTo(work)) << placeholder->objectName().toStdString();
    }

    // Opens a new database in the test's folder; its client.
    orm::RestClient* openNewDatabase()
    {
        EXPECT_TRUE(window->Session().OpenLocalDatabase(false, 0, dir.file("office.qdb"), true, true, {}, {}, false));
        orm::RestClient* client = window->Session().DatabaseClient();
        EXPECT_NE(client, nullptr);
        return client;
    }

    void TearDown() override
    {
        window.reset();
        qvi18n::languageManager().setLanguage("en");
    }

    qvtest::TempDir dir;
    qvtest::ScriptedPrompter prompter;
    NoLogin login;
    NoSound sound;
    std::function<void(QDialog&)> inModal;
    std::unique_ptr<TMainForm> window;
};

}  // namespace windowtest
