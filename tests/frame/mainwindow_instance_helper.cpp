// A small program that runs the program's single-instance step and tells on
// its output what happened: "running" (then it holds the lock until its
// input ends) or "refused: " and the message the user would have seen.

#include "frame/programentry.h"
#include "platform/i18n/prompter.h"
#include "platform/os/singleinstance.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

class PrintingPrompter : public qvi18n::Prompter {
public:
    qvi18n::MessageButton message(const qvi18n::MessageRequest& r) override
    {
        std::printf("refused: [%s] %s\n", qPrintable(r.caption), qPrintable(r.text));
        std::fflush(stdout);
        return qvi18n::MessageButton::Ok;
    }
    std::optional<QString> input(const qvi18n::InputRequest&) override { return std::nullopt; }
    QString openFileName(const qvi18n::FileRequest&) override { return {}; }
    QStringList openFileNames(const qvi18n::FileRequest&) override { return {}; }
    QString saveFileName(const qvi18n::FileRequest&) override { return {}; }
    QString folder(const QString&, const QString&, bool, QWidget*) override { return {}; }
    std::optional<QColor> colour(const qvi18n::ColourRequest&) override { return std::nullopt; }
    void beep() override {}
    bool openUrl(const QUrl&) override { return false; }
    bool startProgram(const QString&, const QStringList&, const QString&) override { return false; }
};

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    PrintingPrompter prompter;
    qvos::SingleInstance instance(QString::fromLatin1(qventry::kInstanceName));
    if (!qventry::TakeSingleInstance(instance, prompter))
        return 3;
    std::printf("running\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
