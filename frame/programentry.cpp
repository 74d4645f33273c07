/*
 * Runs the start-up steps that come before the main window: the single-instance check with its
 * error message, the choice of language file, a proxy style that masks passwords and reads two
 * toolbar icons only when they are used, a thread that loads the image readers early, and a
 * SIGTERM watch. The watch turns the signal into a main-thread call: the handler writes one byte
 * into a socket pair, and a QSocketNotifier on the other end reads it.
 */
#include "frame/programentry.h"

#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"
#include "platform/os/singleinstance.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QStyle>
#include <QThread>

#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace qventry {

namespace {

// Both ends of the socket pair, -1 until WatchTermination makes it; the handler writes to end 0
// and the notifier reads end 1.
int gTerminationPipe[2] = {-1, -1};

void onTermination(int)
{
    const char byte = 1;
    // Only what is safe in a signal handler: one write to the pipe.
    [[maybe_unused]] const ssize_t n = ::write(gTerminationPipe[0], &byte, 1);
}

}  // namespace

bool TakeSingleInstance(qvos::SingleInstance& instance, qvi18n::Prompter& prompter)
{
    if (instance.start())
        return true;
    qvi18n::MessageRequest request;
    request.caption = QStringLiteral("Quorvel");
    request.text = QStringLiteral("You cannot start more than one instance of Quorvel.\nUse the instance has already started.");
    request.kind = qvi18n::MessageKind::Error;
    request.buttons = qvi18n::MessageButton::Ok;
    prompter.message(request);
    return false;
}

void SetUpLanguages(qvi18n::LanguageManager& languages, const QString& programFolder)
{
    languages.setFolder(QDir(programFolder).filePath(QStringLiteral("languages")));
    // English is set only when the locale's language has no file and no language is loaded yet; if
    // a language is already loaded, a failed attempt keeps it.
    if (!languages.setLanguage(languages.localeLanguageCode(QLocale::system())) && languages.LanguageCode().isEmpty())
        languages.setLanguage(QStringLiteral("en"));
}

namespace {

// A standard icon of the base style, read the first time it is drawn or
// measured. The menu bar asks for its extension button's icon as it is made,
// and reading it loads the picture readers, which nothing else on the window
// needs before it is on the screen; the button itself shows only when the
// menus do not fit.
class TDeferredStyleIcon : public QIconEngine {
public:
    TDeferredStyleIcon(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("qvDeferredStyleIcon"); }
    QIconEngine* clone() const override
    {
        auto* copy = new TDeferredStyleIcon(style_, which_);
        // The copy shares the icon already read, if there is one, so a clone made after the first
        // draw does not ask the style again.
        copy->icon_ = icon_;
        return copy;
    }

private:
    const QIcon& icon()
    {
        if (!icon_) {
            // Read on first use; a style deleted since construction gives an empty icon, because
            // the QPointer is null by then.
            icon_ = style_ ? style_->standardIcon(which_) : QIcon();
        }
        return *icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    std::optional<QIcon> icon_;
};

class TProgramStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        // Only the two toolbar extension icons wait until they are used; every other standard icon
        // comes from the base style at once.
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new TDeferredStyleIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void SetUpStyle()
{
    // The check keeps a second call from wrapping the program's own style again; the proxy is
    // built on a new instance of the current style, found by its name.
    if (!dynamic_cast<TProgramStyle*>(QApplication::style()))
        QApplication::setStyle(new TProgramStyle(QApplication::style()->name()));
}

std::unique_ptr<QThread> LoadPictureReadersAside()
{
    std::unique_ptr<QThread> thread(QThread::create([] {
        // A picture written and read back: each asks every reader whether it
        // handles the format, which loads them all.
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        // Saving as PNG loads the writer plugins and reading it back loads the readers; the thread
        // touches no widgets.
        QImage(1, 1, QImage::Format_ARGB32).save(&out, "PNG");
        QBuffer in(&png);
        in.open(QIODevice::ReadOnly);
        QImageReader(&in, "PNG").read();
    }));
    thread->start();
    return thread;
}

void WatchTermination(QObject* context, std::function<void()> handler)
{
    // The socket pair is made once per process; if it cannot be made, no handler is installed and
    // SIGTERM keeps its default action.
    if (gTerminationPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gTerminationPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(gTerminationPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char byte = 0;
        // Reads the byte out so that the notifier does not fire again for the same signal.
        [[maybe_unused]] const ssize_t n = ::read(gTerminationPipe[1], &byte, 1);
        handler();
    });
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace qventry
