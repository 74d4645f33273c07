#include "import/importentry.h"

#include "data/models.h"
#include "data/passworddigest.h"
#include "import/entrytransport.h"
#include "import/importform.h"
#include "import/librarytexts.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"
#include "platform/i18n/widgetprompter.h"
#include "platform/orm/restclient.h"

namespace qvintake {

namespace {

// While it lives, the library's message boxes speak the library's language,
// unless a prompter was put in place already (tests put theirs).
class LibraryPrompter {
public:
    explicit LibraryPrompter(qvi18n::LanguageManager& languages) : widgets_(&languages)
    {
        previous_ = qvi18n::setPrompter(nullptr);
        qvi18n::setPrompter(previous_ ? previous_ : &widgets_);
    }
    ~LibraryPrompter() { qvi18n::setPrompter(previous_); }
    LibraryPrompter(const LibraryPrompter&) = delete;
    LibraryPrompter& operator=(const LibraryPrompter&) = delete;

private:
    qvi18n::WidgetPrompter widgets_;
    qvi18n::Prompter* previous_ = nullptr;
};

}  // namespace

int RunImport(const char* languageFolder, const char* languageCode, QvRequestEntry entry,
              const TImportRunOptions& options)
{
    // 1.
    int result = -1;
    // The library stays loaded between calls: each call starts in English.
    ResetLibraryTexts();
    // 2.
    const std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    auto client = std::make_unique<orm::RestClient>(*model, std::make_unique<TEntryTransport>(entry));
    // 3.
    client->login(QStringLiteral("Admin"), QString::fromLatin1(kBuiltInPassword));
    // 4.
    auto languages = std::make_unique<qvi18n::LanguageManager>(QStringLiteral("qvintake"));
    languages->setFolder(QString::fromUtf8(languageFolder ? languageFolder : ""));
    const QString code = QString::fromUtf8(languageCode ? languageCode : "");
    if (!code.isEmpty())
        languages->setLanguage(code);
    LibraryPrompter prompter(*languages);
    // 5.
    {
        TImportFormContext context;
        context.client = client.get();
        context.languages = languages.get();
        TImportForm wizard(context);
        const int answer = options.runModal ? options.runModal(wizard) : wizard.exec();
        // 6.
        if (answer == QDialog::Accepted)
            result = wizard.DestinationNumber() - 1;
        // 7. The wizard goes here, also when an exception leaves the call.
    }
    // 8.
    client.reset();
    languages.reset();
    // 9.
    return result;
}

}  // namespace qvintake
