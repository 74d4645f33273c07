// The File menu's "Run As Client/Server": the connect window shown modally
// from the main window, its network browser's Select filling in the server,
// and its OK handed to the session, whose refusal the window tells.

#include "data/messages.h"
#include "network/lanviewform.h"
#include "network/serverform.h"
#include "tests/frame/test_mainwindow_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

using ConnectMenu = mainwindowtest::MainWindowTest;

TEST_F(ConnectMenu, ShowsTheWindowModallyAndHandsOkToTheSession)
{
    TMainForm& w = start();
    const QString log = w.SessionLog().text();
    EXPECT_TRUE(ServerForm.isNull());
    bool seen = false;
    whileModal = [&](QDialog& d) {
        auto* form = qobject_cast<TServerForm*>(&d);
        ASSERT_NE(form, nullptr);
        // The browser's Select finds the window through the global reference.
        EXPECT_EQ(ServerForm.data(), form);
        seen = true;
        // "..." opens the network browser with its Select, which fills in "Server".
        bool withSelect = false;
        const TShowLanViewFn previous = SetShowLanView(
            [&](QWidget*, std::function<void(const QString&)> onSelect) {
                withSelect = bool(onSelect);
                if (onSelect)
                    onSelect(QStringLiteral("127.0.0.9"));
            });
        d.findChild<QToolButton*>("edtServerButton")->click();
        SetShowLanView(previous);
        EXPECT_TRUE(withSelect);
        EXPECT_EQ(d.findChild<QLineEdit*>("edtServer")->text(), QStringLiteral("127.0.0.9"));
        // Never this computer's address, so always a client; nothing listens on port 1.
        d.findChild<QLineEdit*>("edtServer")->setText(QStringLiteral("127.0.0.2"));
        d.findChild<QSpinBox*>("edtPort")->setValue(1);
        d.findChild<QLineEdit*>("edtUsername")->setText(QStringLiteral("anna"));
        d.findChild<QLineEdit*>("edtPassword")->setText(QStringLiteral("pw"));
        d.findChild<QPushButton*>("btnOK")->click();
        EXPECT_TRUE(d.result() != QDialog::Accepted);
    };
    control<QAction>("mnuDatabaseConnect")->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(modals, QStringList{QStringLiteral("ServerForm")});
    EXPECT_TRUE(ServerForm.isNull());
    EXPECT_TRUE(shownTexts().contains(MSG_DBNOTCONNECTION));
    EXPECT_TRUE(w.SessionLog().text().mid(log.size()).contains(
        QStringLiteral("Loading remove database failed. Server = 127.0.0.2, Port:1, Username:\"anna\"")));
    EXPECT_EQ(w.Session().ConnectionMode(), cmNone);
}

}  // namespace
