#pragma once

// A main window for the page tests: the shipped languages in a folder of its
// own, no tray, no login window, no sound, and modal windows shown without
// waiting (the test acts in them through inModal).

#include "frame/alertwindow.h"
#include "frame/databasesession.h"
#include "frame/mainwindow.h"
#include "platform/i18n/languagemanager.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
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
        for (QTableWidget* placeholder : work->findChildren<QTableWidget*>())
            EXPECT_FALSE(placeholder->isVisibleTo(work));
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
