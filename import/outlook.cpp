#include "import/outlook.h"

#include "import/filewriters.h"
#include "import/importsteps.h"
#include "import/librarytexts.h"
#include "platform/orm/timestamp.h"
#include "platform/richtext/richtext.h"

#include <QTextDocument>
#include <QTextEdit>

namespace qvintake {

namespace {

QString text(const QVariantMap& item, const char* name) { return item.value(QLatin1String(name)).toString(); }

// A date-time property: a date-time value, or a text in the program's form.
QDateTime dateTime(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return QDateTime(d.date(), d.time(), Qt::UTC);
    }
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    const QString s = v.toString().trimmed();
    for (const char* format : {"dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy hh:mm", "dd/MM/yyyy", "yyyy-MM-ddThh:mm:ss"}) {
        const QDateTime d = QDateTime::fromString(s, QLatin1String(format));
        if (d.isValid())
            return QDateTime(d.date(), d.time(), Qt::UTC);
    }
    return {};
}

}  // namespace

bool TNoOutlook::Connect(QString* error)
{
    if (error)
        *error = MSG_ERROUTLOOK;
    return false;
}

std::function<std::unique_ptr<TOutlookConnect>()>& OutlookConnectorFactory()
{
    static std::function<std::unique_ptr<TOutlookConnect>()> factory = [] {
        return std::unique_ptr<TOutlookConnect>(new TNoOutlook);
    };
    return factory;
}

std::optional<TSQLContacts> ContactFromOutlook(const QVariantMap& item)
{
    TSQLContacts c;
    c.PrivateFirstName = text(item, "FirstName");
    c.PrivateLastName = text(item, "LastName");
    c.WorkCompany = text(item, "CompanyName");
    c.WorkJob = text(item, "JobTitle");
    const QVariant birthday = item.value(QStringLiteral("Birthday"));
    if (!birthday.isNull() && !birthday.toString().trimmed().isEmpty()) {
        const QDateTime d = dateTime(birthday);
        if (!d.isValid())
            return std::nullopt;
        c.PrivateBirthDate = orm::toIsoText(QDateTime(d.date(), QTime(0, 0), Qt::UTC));
    }
    c.WorkAddress = text(item, "BusinessAddressStreet");
    c.WorkCity = text(item, "BusinessAddressCity");
    c.WorkCountry = text(item, "BusinessAddressCountry");
    c.WorkPostalCode = text(item, "BusinessAddressPostalCode");
    c.WorkFax = text(item, "BusinessFaxNumber");
    c.WorkTelephone = text(item, "BusinessTelephoneNumber");
    c.PrivateAddress = text(item, "HomeAddressStreet");
    c.PrivateCity = text(item, "HomeAddressCity");
    c.PrivateCountry = text(item, "HomeAddressCountry");
    c.PrivatePostalCode = text(item, "HomeAddressPostalCode");
    c.PrivateFax = text(item, "HomeFaxNumber");
    c.PrivateTelephone = text(item, "HomeTelephoneNumber");
    c.PrivateMobile = text(item, "MobileTelephoneNumber");
    c.PrivateWebsite = text(item, "WebPage");
    c.PrivateEMail = text(item, "Email1Address");
    c.FullName = ContactFullName(c.PrivateLastName, c.PrivateFirstName, c.WorkCompany);
    c.Role = 0;
    return c;
}

TSQLAgenda EventFromOutlook(const QVariantMap& item)
{
    TSQLAgenda a;
    a.Title = text(item, "Subject");
    a.Place = text(item, "Location");
    a.Note = text(item, "Body");
    a.Priority = 2;
    a.Kind = 0;
    a.DateFrom = orm::toIsoText(dateTime(item.value(QStringLiteral("Start"))));
    a.DateTo = orm::toIsoText(dateTime(item.value(QStringLiteral("End"))));
    const QVariant allDay = item.value(QStringLiteral("AllDayEvent"));
    a.AllDay = (allDay.metaType().id() == QMetaType::Bool && allDay.toBool()) || allDay.toString() == QLatin1String("1")
               || allDay.toString().toLower() == QLatin1String("true");
    return a;
}

TSQLNotes NoteFromOutlook(const QVariantMap& item, QTextDocument& doc)
{
    TSQLNotes n;
    n.Title = text(item, "Subject");
    n.Text = text(item, "Body");
    doc.clear();
    doc.setPlainText(n.Text);
    n.Note = QString::fromLatin1(richtext::writeRtf(&doc));
    n.Parent = -1;
    n.Kind = 1;
    return n;
}

TImportOutcome ImportFromOutlookWith(TImportJob& job, TOutlookConnect& outlook)
{
    struct Disconnect {
        TOutlookConnect& o;
        ~Disconnect() { o.Disconnect(); }
    } disconnect{outlook};
    QString reason;
    if (!outlook.Connect(&reason))
        return TImportOutcome::Failure(reason);
    const auto cannotImport = QStringLiteral("Cannot import Item");
    switch (job.settings.destination) {
    case dsContacts:
        return TImportWriter::Run(job.client, TSQLContacts::info(), {}, [&](TImportWriter& w, QString& error) {
            for (int i = 1, n = outlook.ContactCount(); i <= n; ++i) {
                const auto item = outlook.ContactItem(i);
                const auto contact = item ? ContactFromOutlook(*item) : std::nullopt;
                if (!contact) {
                    error = cannotImport;
                    return false;
                }
                w.Add(*contact);
            }
            return true;
        });
    case dsAgenda:
        return TImportWriter::Run(job.client, TSQLAgenda::info(), {}, [&](TImportWriter& w, QString& error) {
            for (int i = 1, n = outlook.CalendarCount(); i <= n; ++i) {
                const auto item = outlook.CalendarItem(i);
                if (!item) {
                    error = cannotImport;
                    return false;
                }
                w.Add(EventFromOutlook(*item));
            }
            return true;
        });
    case dsNotes: {
        QTextDocument scratch;
        QTextDocument& doc = job.rtfNote ? *job.rtfNote->document() : scratch;
        TImportWriter::Options options;
        options.mode = TImportWriter::Mode::RecordByRecord;
        return TImportWriter::Run(job.client, TSQLNotes::info(), options, [&](TImportWriter& w, QString& error) {
            for (int i = 1, n = outlook.NoteCount(); i <= n; ++i) {
                const auto item = outlook.NoteItem(i);
                if (!item) {
                    error = cannotImport;
                    return false;
                }
                w.Add(NoteFromOutlook(*item, doc));
            }
            return true;
        });
    }
    default:
        return TImportOutcome::Failure(MSG_ERRNOREADER);
    }
}

TStepAnswer ImportFromOutlook(TImportJob& job)
{
    job.grid.clear();
    const std::unique_ptr<TOutlookConnect> outlook = OutlookConnectorFactory()();
    return TStepAnswer::Done(ImportFromOutlookWith(job, *outlook));
}

}  // namespace qvintake
