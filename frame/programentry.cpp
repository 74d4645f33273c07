#include "frame/programentry.h"

#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"
#include "platform/os/singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QObject>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QStyle>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qventry {

namespace {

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
    if (!languages.setLanguage(languages.localeLanguageCode(QLocale::system())) && languages.LanguageCode().isEmpty())
        languages.setLanguage(QStringLiteral("en"));
}

namespace {

class TProgramStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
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
    if (!dynamic_cast<TProgramStyle*>(QApplication::style()))
        QApplication::setStyle(new TProgramStyle(QApplication::style()->name()));
}

void WatchTermination(QObject* context, std::function<void()> handler)
{
    if (gTerminationPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gTerminationPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(gTerminationPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(gTerminationPipe[1], &byte, 1);
        handler();
    });
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace qventry
