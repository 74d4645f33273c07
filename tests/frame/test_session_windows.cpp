// The login and password windows, and the reachability check of a remote open.

#include "frame/decryptform.h"
#include "frame/loginform.h"
#include "data/messages.h"
#include "platform/i18n/languagemanager.h"
#include "platform/os/ping.h"
#include "tests/support/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

using What = qvtest::ScriptedPrompter::What;

namespace {

// Finds a child by object name; when none is found, it records a failure naming the control but
// still returns nullptr to the caller.
template <class T>
T* control(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Checks the window's object names and texts as designed, before any translation.
TEST(LoginWindow, HasItsDesignedControls)
{
    TLoginForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("LoginForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Login"));
    EXPECT_EQ(control<QGroupBox>(form, "pnlAccessData")->title(), QStringLiteral("Access Data"));
    EXPECT_EQ(control<QLabel>(form, "lblUsername")->text(), QStringLiteral("Username:"));
    EXPECT_EQ(control<QLabel>(form, "lblPassword")->text(), QStringLiteral("Password:"));
    EXPECT_EQ(control<QLineEdit>(form, "edtPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QLineEdit>(form, "edtUsername")->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(control<QPushButton>(form, "btnOK")->isDefault());
    EXPECT_EQ(control<QPushButton>(form, "btnCancel")->text(), QStringLiteral("Annulla"));
}

TEST(LoginWindow, OkHandsBackBothFieldsAndCancelRejects)
{
    qvtest::ScriptedPrompter prompter;
    // ok picks the button to click; messages lists the texts expected in error boxes, each with
    // the product caption.
    struct Case {
        const char* name;
        QString user, password;
        bool ok;  // OK or Annulla
        int result;
        QStringList messages;
    };
    const Case cases[] = {
        {"both filled", QStringLiteral("anna"), QStringLiteral("rosa"), true, QDialog::Accepted, {}},
        {"no password", QStringLiteral("anna"), QString(), true, QDialog::Accepted, {MSG_LOGINNODATA}},
        {"no name", QString(), QStringLiteral("rosa"), true, QDialog::Accepted, {MSG_LOGINNODATA}},
        {"cancelled", QStringLiteral("anna"), QStringLiteral("rosa"), false, QDialog::Rejected, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the boxes of the previous case, so each case sees only its own.
        prompter.clear();
        TLoginForm form;
        form.SetUserName(c.user);
        control<QLineEdit>(form, "edtPassword")->setText(c.password);
        // The zero-delay timer fires once exec has started its event loop, clicks the button and
        // so ends exec.
        QTimer::singleShot(0, &form, [&] { control<QPushButton>(form, c.ok ? "btnOK" : "btnCancel")->click(); });
        // OK with a field left empty is still accepted, showing MSG_LOGINNODATA once.
        EXPECT_EQ(form.exec(), c.result);
        // Both fields are handed back as entered, even after a cancel.
        EXPECT_EQ(form.UserName(), c.user);
        EXPECT_EQ(form.Password(), c.password);
        QStringList shown;
        for (const auto& s : prompter.shownOf(What::Message)) {
            shown << s.text;
            EXPECT_EQ(s.caption, QStringLiteral("Quorvel"));
            EXPECT_EQ(s.kind, qvi18n::MessageKind::Error);
        }
        EXPECT_EQ(shown, c.messages);
    }
}

TEST(DecryptWindow, HasItsDesignedControlsAndHandsBackThePassword)
{
    TDecryptForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("DecryptForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Decrypt"));
    EXPECT_EQ(control<QGroupBox>(form, "pnlDecryptData")->title(), QStringLiteral("Decrypt Data"));
    EXPECT_EQ(control<QLabel>(form, "lblPassword")->text(), QStringLiteral("Password:"));
    QLineEdit* edit = control<QLineEdit>(form, "edtPassword");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(control<QPushButton>(form, "btnOK")->isDefault());
    edit->setText(QStringLiteral("secret"));
    // Clicks OK from inside exec's event loop, as in the login test.
    QTimer::singleShot(0, &form, [&] { control<QPushButton>(form, "btnOK")->click(); });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(form.Password(), QStringLiteral("secret"));
}

TEST(SessionWindows, TranslateWithEveryShippedLanguage)
{
    // The languages are read from the source tree's resource folder, so the files checked are
    // those in the sources.
    qvi18n::LanguageManager languages(QStringLiteral("qvmain"));
    languages.setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
    for (const char* code : {"en", "it"}) {
        SCOPED_TRACE(code);
        // Each language is set first; only then are both windows translated.
        ASSERT_TRUE(languages.setLanguage(QString::fromLatin1(code))) << languages.LastError().toStdString();
        TLoginForm login;
        TDecryptForm decrypt;
        EXPECT_TRUE(languages.translateWindow(&login)) << languages.LastError().toStdString();
        EXPECT_TRUE(languages.translateWindow(&decrypt)) << languages.LastError().toStdString();
        // Italian checks the login window's title and name label; English checks both titles.
        if (QLatin1String(code) == QLatin1String("it")) {
            EXPECT_EQ(login.windowTitle(), QStringLiteral("Accesso"));
            EXPECT_EQ(control<QLabel>(login, "lblUsername")->text(), QStringLiteral("Nome utente:"));
        } else {
            EXPECT_EQ(login.windowTitle(), QStringLiteral("Login"));
            EXPECT_EQ(decrypt.windowTitle(), QStringLiteral("Decrypt"));
        }
    }
}

// ---- reachability ----------------------------------------------------------

const QString kLocalHost = QStringLiteral("127.0.0.1");

TEST(Ping, LocalHostAnswers)
{
    qvos::PingMethod used = qvos::PingMethod::None;
    QTcpServer listening;
    // A listener on a free port gives Ping a TCP port to fall back on when the system allows no
    // echo socket.
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    qvos::PingOptions options;
    options.tcpFallbackPort = listening.serverPort();
    // Whichever way this system allows: an echo socket or the port.
    EXPECT_TRUE(qvos::Ping(kLocalHost, options, &used));
    // Ping must report the method it used, whichever one that was.
    EXPECT_NE(used, qvos::PingMethod::None);
}

TEST(Ping, EchoSocketAnswersWhereTheSystemAllowsOne)
{
    qvos::PingMethod used = qvos::PingMethod::None;
    // With default options and no fallback port, the echo socket is the only way Ping can answer.
    const bool answered = qvos::Ping(kLocalHost, qvos::PingOptions{}, &used);
    // No method used means this system gave no echo socket, so the rest is skipped rather than
    // failed.
    if (used == qvos::PingMethod::None)
        GTEST_SKIP() << "this system allows no ICMP socket";
    EXPECT_TRUE(answered);
    // Many echoes in a row each find their own answer.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(qvos::Ping(kLocalHost, 1000));
}

// Compares a listening port, a port that was just closed, port 0 and an empty host, with the echo
// socket turned off.
TEST(Ping, ProbeOfThePortStandsInForTheEcho)
{
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    const quint16 open = listening.serverPort();
    QTcpServer closing;
    ASSERT_TRUE(closing.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = closing.serverPort();
    closing.close();

    struct Case {
        const char* name;
        QString host;
        quint16 port;
        bool reachable;
        qvos::PingMethod used;
    };
    const Case cases[] = {
        {"port listening", kLocalHost, open, true, qvos::PingMethod::Tcp},
        {"port closed", kLocalHost, closed, false, qvos::PingMethod::Tcp},
        {"no port to try", kLocalHost, 0, false, qvos::PingMethod::None},
        {"no host", QString(), open, false, qvos::PingMethod::Tcp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvos::PingOptions options;
        // With the echo socket off, only the TCP probe remains.
        options.allowIcmp = false;
        options.timeoutMs = 500;
        options.tcpFallbackPort = c.port;
        // Starts from a value Ping never reports here, so each case shows that Ping overwrote it,
        // with None when there is no port to try.
        qvos::PingMethod used = qvos::PingMethod::IcmpRaw;
        // An empty host is still tried over TCP and reported unreachable.
        EXPECT_EQ(qvos::Ping(c.host, options, &used), c.reachable);
        EXPECT_EQ(used, c.used);
    }
    EXPECT_TRUE(qvos::TcpProbe(kLocalHost, open, 500));
    // Port 0 is never reported as reachable.
    EXPECT_FALSE(qvos::TcpProbe(kLocalHost, 0, 500));
}

}  // namespace
