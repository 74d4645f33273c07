// The report engine: templates and their faults, the arithmetic of texts,
// paging, the shipped invoice templates, and the outputs (PDF, printer, RTF).

#include "platform/report/decimal.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/richtext/richtext.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTextDocument>

namespace {

using qvreport::Fraction;

// Values by name; datasets as lists of records, each a map of its fields.
class MapData : public qvreport::ReportData {
public:
    // Plain values, looked up by their full name.
    QHash<QString, QString> values;
    // Each dataset as a list of records, each record a map from field name to text.
    QHash<QString, QList<QHash<QString, QString>>> datasets;  // "DepositsDB" -> records
    // Maps the prefix before the first dot of a field name to the dataset that holds it, so
    // "Deposit.Amount" reads the Amount field of DepositsDB.
    QHash<QString, QString> groupOf = {{"Deposit", "DepositsDB"}, {"Withdrawal", "WithdrawalsDB"}, {"Client", "ClientsDB"}};

    int recordCount(const QString& dataset) const override { return int(datasets.value(dataset).size()); }
    void getValue(const QString& name, const QHash<QString, int>& records, std::optional<QString>& slot) const override
    {
        // For a name with a known prefix, the text after the first dot is looked up in the record
        // whose index records gives for that dataset. When records has no index for the dataset,
        // slot stays empty.
        const QString group = name.section('.', 0, 0);
        if (groupOf.contains(group)) {
            const QString set = groupOf.value(group);
            if (records.contains(set))
                slot = datasets.value(set).value(records.value(set)).value(name.section('.', 1));
            return;
        }
        // A name that is neither grouped nor in values leaves slot empty, so "[Invoice.Missing]"
        // is drawn as an empty text.
        if (values.contains(name))
            slot = values.value(name);
    }
};

std::optional<qvreport::ReportDocument> layout(const QByteArray& body, const qvreport::ReportTemplate** kept,
                                               const MapData& data, QString* error)
{
    // Templates are kept for the whole run, because a laid-out document points back to the
    // template's objects through DrawnObject::object.
    static std::vector<std::unique_ptr<qvreport::ReportTemplate>> templates;
    qvreport::ReportError e;
    auto t = qvreport::ParseTemplate("QVREPORT 1\n" + body, "t.frf", QString(), &e);
    if (!t) {
        *error = e.text();
        return std::nullopt;
    }
    // The parsed template is moved into the kept list, and the layout works on that copy.
    templates.push_back(std::make_unique<qvreport::ReportTemplate>(std::move(*t)));
    if (kept)
        *kept = templates.back().get();
    auto doc = qvreport::LayoutReport(*templates.back(), data, &e);
    // On a failed layout, error takes the engine's message and the returned optional is empty.
    if (!doc)
        *error = e.text();
    return doc;
}

QString evaluate(const QString& text, const MapData& data = {})
{
    QString error;
    // Puts the text into one text object on a title band, so the result is the first object of
    // page 1.
    QString body = "band title height=10\ntext box=0,0,50,5 text=\"" + text + "\"\n";
    auto doc = layout(body.toUtf8(), nullptr, data, &error);
    if (!doc)
        return "error: " + error;
    return doc->pages[0].objects[0].text;
}

TEST(ReportDecimal, ExactArithmeticRoundsHalfAwayFromZero)
{
    const std::pair<const char*, const char*> reads[] = {
        {"12,5", "12.50"}, {" 3 ", "3.00"}, {"", "0.00"}, {"abc", "0.00"}, {"-0.005", "-0.01"}, {"1.005", "1.01"},
        {"2.675", "2.68"}, {"1.2.3", "0.00"},
    };
    for (const auto& [text, expected] : reads)
        EXPECT_EQ(Fraction::read(text).format(2), expected) << text;
    // 10.25 × 50 = 512.5, and / 100 gives 5.125, which rounds to 5.13.
    EXPECT_EQ(Fraction::read("10.25").mul(Fraction::read("50"))->div(Fraction::read("100"))->format(2), "5.13");
    // 1/3 × 3 is exactly 1 here, because the value stays a fraction until it is formatted.
    EXPECT_EQ(Fraction::read("1").div(Fraction::read("3"))->mul(Fraction::read("3"))->format(2), "1.00");
    // Division by zero gives no value rather than a number.
    EXPECT_FALSE(Fraction::read("5").div(Fraction::read("0")).has_value());
}

TEST(ReportText, ExpressionsAnswerVariablesObjectsAndSums)
{
    MapData data;
    data.values = {{"Invoice.Title", "Lavori [CompanyName] 50% (a)"},
                   {"Invoice.TotalWithdrawals", "10.25"},
                   {"Invoice.Parameter1", "50"},
                   {"Invoice.Comma", "12,5"}};
    const std::pair<const char*, const char*> cases[] = {
        {"[Invoice.Title]", "Lavori [CompanyName] 50% (a)"},  // inserted as it is, never read again
        {"x [Invoice.TotalWithdrawals] * [Invoice.Parameter1] / 100 y", "x 10.25 * 50 / 100 y"},
        {"[Invoice.TotalWithdrawals * Invoice.Parameter1 / 100]", "5.13"},
        {"[(Invoice.Comma + 1) * -2]", "-27.00"},
        {"[Invoice.Missing]", ""},
        {"[Invoice.Missing + 1]", "1.00"},
        {"[Page]/[Pages]", "1/1"},
        {"no brackets [ here", "no brackets [ here"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(evaluate(text, data), expected) << text;
}

TEST(ReportText, NamedObjectsAreReadInDrawingOrder)
{
    MapData data;
    QString error;
    auto doc = layout("band title height=10\n"
                      "text name=A box=0,0,10,5 text=\"[2 * 3]\"\n"
                      "text name=B box=0,5,10,5 text=\"[A + 1]\"\n"
                      "text box=0,5,10,5 text=\"[A] and [B]\"\n",
                      nullptr, data, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    EXPECT_EQ(doc->named.value("A"), "6.00");
    EXPECT_EQ(doc->named.value("B"), "7.00");
    // A = 2 × 3 = 6.00 and B = A + 1 = 7.00. The third object reads both by name.
    EXPECT_EQ(doc->pages[0].objects[2].text, "6.00 and 7.00");
}

TEST(ReportErrors, NameTheFileTheLineAndTheFault)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"no header", "band title height=5\n", "t.frf:1: not a report template"},
        {"another version", "QVREPORT 2\n", "t.frf:1: template version 2 is not supported"},
        {"an unknown object", "QVREPORT 1\nband title height=5\n\ncircle box=0,0,1,1\n", "t.frf:4: unknown object \"circle\""},
        {"an open quote", "QVREPORT 1\nband title height=5\ntext box=0,0,1,1 text=\"abc\n", "t.frf:3: bad syntax"},
        {"an unknown setting", "QVREPORT 1\nband title height=5 colour=red\n", "t.frf:2: bad syntax: unknown setting"},
        {"a bad number", "QVREPORT 1\npage margins=1,2,x,4\n", "t.frf:2: bad syntax: margins"},
        {"an object before a band", "QVREPORT 1\ntext box=0,0,1,1\n", "t.frf:2: bad syntax: an object before"},
        {"a repeated name", "QVREPORT 1\nband title height=5\ntext name=A box=0,0,1,1\ntext name=A box=0,0,1,1\n",
         "t.frf:4: bad syntax: the name \"A\""},
        {"an unknown source", "QVREPORT 1\nband data source=Other height=5\n", "t.frf:2: unknown object \"Other\""},
        {"a picture outside its folder", "QVREPORT 1\nband title height=5\npicture box=0,0,1,1 file=../x.png\n",
         "t.frf:3: bad syntax: a picture's file"},
        {"a band taller than the page", "QVREPORT 1\nband title height=1999\n", "t.frf:2: the band is taller"},
        {"too large", "QVREPORT 1\n" + QByteArray(2 << 20, '#'), "t.frf: the template is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        qvreport::ReportError e;
        // Only the start of each message is compared, so text that follows the named fault is free
        // to change.
        EXPECT_FALSE(qvreport::ParseTemplate(c.bytes, "t.frf", QString(), &e)) << c.name;
        EXPECT_TRUE(e.text().startsWith(c.expected)) << c.name << ": " << e.text().toStdString();
    }

    const std::pair<const char*, const char*> drawing[] = {
        {"[1 / (2 - 2)]", "error: t.frf:3: division by zero"},
        {"[Nobody]", "error: t.frf:3: unknown object \"Nobody\""},
        {"[Later + 1]", "error: t.frf:3: unknown object \"Later\""},
        {"[1 + ]", "error: t.frf:3: bad syntax"},
        {"[(((1)]", "error: t.frf:3: bad syntax"},
        {"[1 ; 2]", "error: t.frf:3: bad syntax"},
        {"[99999999999999999999999999 * 99999999999999999999999999 * 99999999999999999999999999]",
         "error: t.frf:3: a number is too large"},
    };
    for (const auto& [text, expected] : drawing)
        EXPECT_TRUE(evaluate(text).startsWith(expected)) << text << ": " << evaluate(text).toStdString();
    // Two hundred nested parentheses around 1.
    const QString deep = "[" + QString(200, '(') + "1" + QString(200, ')') + "]";
    EXPECT_TRUE(evaluate(deep).startsWith("error: t.frf:3: an expression is nested too deeply"));

    qvreport::ReportError missing;
    // The message names only the file, not the folder it was looked for in.
    EXPECT_FALSE(qvreport::LoadTemplate("/nonexistent/Gone.frf", &missing));
    EXPECT_EQ(missing.text(), "Gone.frf: cannot read the template file");
}

TEST(ReportLayout, DataBandsRepeatAndPagesRepeatHeaderAndFooter)
{
    MapData data;
    for (int i = 0; i < 120; ++i)
        data.datasets["WithdrawalsDB"].append({{"Description", QString("Line %1").arg(i)}});
    QString error;
    auto doc = layout("page size=A5 margins=10,10,10,10\n"
                      "band pageheader height=10\ntext box=0,0,100,5 text=\"Head\"\n"
                      "band title height=20\ntext box=0,0,100,5 text=\"Title\"\n"
                      "band data source=WithdrawalsDB height=6\ntext box=0,0,100,5 text=\"[Withdrawal.Description]\"\n"
                      "band summary height=30\ntext box=0,0,100,5 text=\"Sum\"\n"
                      "band pagefooter height=8\ntext box=0,0,100,5 text=\"Page [Page] of [Pages]\"\n",
                      nullptr, data, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    // A5 is 210 mm high: 190 mm between the margins, 172 for the body; 28 lines a page.
    const int pages = int(doc->pages.size());
    EXPECT_EQ(pages, 5);
    QStringList lines;
    for (int p = 0; p < pages; ++p) {
        const auto& objects = doc->pages[size_t(p)].objects;
        EXPECT_EQ(objects.front().text, "Head");
        EXPECT_EQ(objects.back().text, QString("Page %1 of %2").arg(p + 1).arg(pages));
        // The footer is expected to sit at 210 − 10 − 8 = 192 mm on every page.
        EXPECT_DOUBLE_EQ(objects.back().box.top(), 210 - 10 - 8);
        for (const auto& o : objects) {
            if (o.text.startsWith("Line"))
                lines << o.text;
            if (o.text != "Page" && o.object->kind == qvreport::ObjectKind::Text)
                EXPECT_LE(o.box.bottom(), 200.0) << o.text.toStdString();
        }
    }
    ASSERT_EQ(lines.size(), 120);
    EXPECT_EQ(lines.first(), "Line 0");
    EXPECT_EQ(lines.last(), "Line 119");
    // On the last page the footer comes last, so the summary is the object before it.
    EXPECT_EQ(doc->pages.back().objects[doc->pages.back().objects.size() - 2].text, "Sum");
    // Positions in the description are on the page, margins included, which is why Head shows at
    // 10.0,10.0.
    EXPECT_TRUE(doc->describe().startsWith("page 1\n  text  (10.0,10.0 100.0x5.0) \"Head\"\n"));
}

TEST(ReportLayout, AGrowingTextGrowsItsBand)
{
    MapData data;
    // Four lines joined by CR LF, more than the band's 5 mm can hold.
    data.values["User.Variable1"] = "one\r\ntwo\r\nthree\r\nfour";
    QString error;
    auto doc = layout("band title height=5 grow\ntext box=0,0,100,5 grow wrap text=\"[User.Variable1]\"\n"
                      "band summary height=5\ntext box=0,0,100,5 text=\"after\"\n",
                      nullptr, data, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    const auto& objects = doc->pages[0].objects;
    // The grown text is expected to be taller than 12 mm, and the summary is expected to start
    // below it.
    EXPECT_GT(objects[0].box.height(), 12.0);
    EXPECT_GE(objects[1].box.top(), objects[0].box.bottom());
}

// Numbered words, so that a word lost, repeated or out of order shows.
QString words(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QString("w%1").arg(i, 4, 10, QChar('0'));
    return out.join(' ');
}

// A grown text is drawn in the height the layout gave it, on every output:
// its last inked row lies in its last line, with no blank lines below and
// nothing below the box.
TEST(ReportLayout, AGrownTextTakesTheHeightItIsDrawnIn)
{
    MapData data;
    data.values["User.Variable1"] = words(400);
    QString error;
    auto doc = layout("page margins=10,10,10,10\nband title height=5 grow\n"
                      "text box=0,0,100,5 grow wrap text=\"[User.Variable1]\"\n",
                      nullptr, data, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    const qvreport::DrawnObject& text = doc->pages[0].objects[0];
    ASSERT_GT(text.lines.size(), 20u);
    // The box height is expected to equal the line count times the line height.
    EXPECT_NEAR(text.box.height(), double(text.lines.size()) * text.lineHeight, 1e-6);
    for (double dpi : {96.0, 300.0}) {
        const QImage page = qvreport::RenderPage(*doc, 0, dpi);
        const double pxPerMm = dpi / 25.4;
        int lowest = -1;
        // In each row the scan stops at the first dark pixel, since x only runs while lowest < y.
        // lowest ends up as the last row with ink between 10 and 110 mm.
        for (int y = 0; y < page.height(); ++y)
            for (int x = int(10 * pxPerMm); x < int(110 * pxPerMm) && lowest < y; ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    lowest = y;
        const double inkBottom = lowest / pxPerMm;
        // Ink ending more than one line above the box bottom would mean the box holds blank lines.
        EXPECT_GT(inkBottom, text.box.bottom() - text.lineHeight) << dpi << " dpi: blank lines below the text";
        EXPECT_LE(inkBottom, text.box.bottom() + 0.5) << dpi << " dpi: the text runs below its box";
    }
}

TEST(ReportLayout, ABandTallerThanAPageSplitsBetweenLinesOrStopsNamingIt)
{
    MapData data;
    // The middle record's 1500 words cannot fit on one A5 page, so its band has to split.
    data.datasets["WithdrawalsDB"] = {{{"Description", "short"}}, {{"Description", words(1500)}},
                                      {{"Description", "after"}}};
    const QByteArray head = "page size=A5 margins=10,10,10,10\n"
                            "band pageheader height=10\ntext box=0,0,100,5 text=\"Head\"\n"
                            "band title height=20\ntext box=0,0,100,5 text=\"Title\"\n"
                            "band columnheader height=6\ntext box=0,0,100,5 text=\"Columns\"\n";
    const QByteArray foot = "band summary height=10\ntext box=0,0,100,5 text=\"Sum\"\n"
                            "band pagefooter height=8\ntext box=0,0,100,5 text=\"Page [Page]\"\n";
    QString error;
    auto doc = layout(head + "band data source=WithdrawalsDB height=6 grow\n"
                             "text box=20,0,100,6 grow wrap text=\"[Withdrawal.Description]\"\n" + foot,
                      nullptr, data, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    ASSERT_GT(doc->pages.size(), 2u);
    QStringList printed;
    for (size_t p = 0; p < doc->pages.size(); ++p) {
        double columns = -1, firstLine = 1e9;
        for (const auto& o : doc->pages[p].objects) {
            if (o.text == "Columns")
                columns = o.box.top();
            // Pieces of the description are found by the template object's left of 20 mm, whatever
            // their text.
            if (o.object->box.left() == 20) {
                firstLine = std::min(firstLine, o.box.top());
                printed << o.text;
            }
            // 210 mm less the bottom margin and the footer.
            if (!o.text.startsWith("Page"))
                EXPECT_LE(o.box.bottom(), 192.0 + 1e-6) << "page " << p + 1 << ": " << o.text.left(20).toStdString();
        }
        // Every page of lines carries the column titles above them.
        if (firstLine < 1e9) {
            EXPECT_GE(columns, 0) << "page " << p + 1;
            EXPECT_LT(columns, firstLine) << "page " << p + 1;
        }
    }
    // Joining every piece in page order must give back the three descriptions in full, with no
    // word lost, repeated or reordered.
    EXPECT_EQ(printed.join(' '), "short " + words(1500) + " after");

    // A band that cannot split where the page ends stops the layout, named.
    error.clear();
    EXPECT_FALSE(layout(head + "band data source=WithdrawalsDB height=6 grow\n"
                               "rect box=0,0,10,195\n"
                               "text box=20,0,100,6 grow wrap text=\"[Withdrawal.Description]\"\n" + foot,
                        nullptr, data, &error));
    EXPECT_EQ(error, "t.frf:9: the band (record 1 of WithdrawalsDB) does not fit on a page and cannot be split");
}

// ---------------------------------------------------------------------------
// The shipped templates

class ShippedTemplates : public ::testing::TestWithParam<const char*> {
protected:
    MapData invoice()
    {
        MapData data;
        // Total withdrawals 100.00 and deposits 30.00, with parameters 4, 22 and 20.
        data.values = {{"Invoice.TotalWithdrawals", "100.00"}, {"Invoice.TotalDeposits", "30.00"},
                       {"Invoice.Parameter1", "4"},          {"Invoice.Parameter2", "22"},
                       {"Invoice.Parameter3", "20"},         {"Invoice.Number", "7/2026"},
                       {"Invoice.Date", "12/12/2026"},       {"Invoice.Kind", "Fattura"},
                       {"Invoice.Title", "Ristrutturazione"}, {"User.Variable1", "Studio Bianchi\r\nVia Roma 1"}};
        data.datasets["WithdrawalsDB"] = {{{"Description", "Progetto àèìòù"}, {"Amount", "100.00"}, {"Date", "01/12/2026"}}};
        data.datasets["DepositsDB"] = {{{"Description", "Anticipo"}, {"Amount", "30.00"}, {"Date", "02/12/2026"}}};
        // The second client's text has brackets, which must be drawn as they are.
        data.datasets["ClientsDB"] = {{{"Variable1", "Rossi Mario"}}, {{"Variable1", "[CompanyName] S.r.l."}}};
        return data;
    }
    // QV_SOURCE_DIR is expected to be defined by the build as the source tree's folder.
    QString path() const { return QString(QV_SOURCE_DIR "/resources/templates/") + GetParam(); }
};

TEST_P(ShippedTemplates, DrawTheTotalsFromTheParameters)
{
    qvreport::ReportError e;
    auto t = qvreport::LoadTemplate(path(), &e);
    ASSERT_TRUE(t) << e.text().toStdString();
    const MapData data = invoice();
    auto doc = qvreport::LayoutReport(*t, data, &e);
    ASSERT_TRUE(doc) << e.text().toStdString();
    // The expected figures agree with 100.00 − 30.00 = 70.00; 4% of that is 2.80, so 72.80. 22% of
    // 72.80 is 16.016, rounded to 16.02; 20% of 70.00 is 14.00. 72.80 + 16.02 − 14.00 = 74.82.
    EXPECT_EQ(doc->named.value("EditFee"), "70.00");
    EXPECT_EQ(doc->named.value("EditParameter1"), "2.80");
    EXPECT_EQ(doc->named.value("EditVATAssessment"), "72.80");
    EXPECT_EQ(doc->named.value("EditParameter2"), "16.02");
    EXPECT_EQ(doc->named.value("EditParameter3"), "14.00");
    EXPECT_EQ(doc->named.value("EditDue"), "74.82");
    EXPECT_FALSE(doc->named.contains("EditParameter4"));
    const QString described = doc->describe();
    EXPECT_TRUE(described.contains("\"Progetto àèìòù\"")) << described.toStdString();
    EXPECT_TRUE(described.contains("\"[CompanyName] S.r.l.\"")) << described.toStdString();
    // The deposit is expected to appear as a negative amount.
    EXPECT_TRUE(described.contains("\"-30.00\"")) << described.toStdString();
}

TEST_P(ShippedTemplates, ExportToPdfAndRtfAndPrint)
{
    qvtest::TempDir dir;
    qvreport::ReportError e;
    auto t = qvreport::LoadTemplate(path(), &e);
    ASSERT_TRUE(t);
    const MapData data = invoice();
    auto doc = qvreport::LayoutReport(*t, data, &e);
    ASSERT_TRUE(doc);
    doc->title = "Quorvel - Fattura";

    QString error;
    ASSERT_TRUE(qvreport::ExportPdf(*doc, dir.file("out.pdf"), &error)) << error.toStdString();
    QProcess text;
    // pdftotext and pdfinfo have to be on the PATH. Their output is read only after each process
    // finishes, within a 60 s limit each.
    text.start("pdftotext", {"-layout", dir.file("out.pdf"), "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"74.82", "16.02", "Progetto àèìòù", "Rossi Mario", "Studio Bianchi"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(expected))) << expected << "\n" << pdf.toStdString();
    QProcess info;
    info.start("pdfinfo", {dir.file("out.pdf")});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains("Quorvel - Fattura"));

    ASSERT_TRUE(qvreport::ExportRtf(*doc, dir.file("out.rtf"), &error)) << error.toStdString();
    QTextDocument back;
    ASSERT_TRUE(richtext::readRtf(qvtest::readFile(dir.file("out.rtf")), &back));
    const QString rtfText = richtext::plainText(&back);
    for (const char* expected : {"74.82", "Progetto àèìòù", "[CompanyName] S.r.l."})
        EXPECT_TRUE(rtfText.contains(QString::fromUtf8(expected))) << expected;
    // The client name is expected before the total in the RTF's text order.
    EXPECT_LT(rtfText.indexOf("Rossi Mario"), rtfText.indexOf("74.82"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("printed.pdf"));
    ASSERT_TRUE(qvreport::PrintReport(*doc, printer, &error)) << error.toStdString();
    EXPECT_EQ(printer.docName(), "Quorvel - Fattura");
    EXPECT_GT(QFile(dir.file("printed.pdf")).size(), 1000);

    // A folder that does not exist makes the export fail and fill error.
    EXPECT_FALSE(qvreport::ExportPdf(*doc, dir.file("no/such/folder/out.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A 6 000-character description prints whole, over as many pages as it
// needs, and every page of lines carries the column titles.
TEST_P(ShippedTemplates, ALongDescriptionPrintsWholeUnderTheColumnTitlesOfEveryPage)
{
    qvreport::ReportError e;
    auto t = qvreport::LoadTemplate(path(), &e);
    ASSERT_TRUE(t) << e.text().toStdString();
    MapData data = invoice();
    const QString description = words(1200);
    // 1200 words of five characters each, plus spaces, come to 7199 characters.
    ASSERT_GE(description.size(), 6000);
    data.datasets["WithdrawalsDB"].append({{"Description", description}, {"Amount", "5.00"}});
    data.datasets["WithdrawalsDB"].append({{"Description", "Ultima riga"}, {"Amount", "1.00"}});
    auto doc = qvreport::LayoutReport(*t, data, &e);
    ASSERT_TRUE(doc) << e.text().toStdString();
    ASSERT_GT(doc->pages.size(), 1u);
    // The Italian template titles the column "Descrizione" and the English one "Description".
    const QString title = QString(GetParam()) == "Fattura.frf" ? "Descrizione" : "Description";
    QString printed;
    for (size_t p = 0; p < doc->pages.size(); ++p) {
        double titleTop = -1, firstLine = 1e9;
        for (const auto& o : doc->pages[p].objects) {
            if (o.text == title)
                titleTop = o.box.top();
            // Pieces of the description are found by the template object's left of 44 mm, with the
            // column title left out.
            if (o.object->box.left() == 44 && o.text != title) {
                firstLine = std::min(firstLine, o.box.top());
                if (o.text.startsWith("w"))
                    printed += (printed.isEmpty() ? "" : " ") + o.text;
            }
            // A4: 297 mm less the bottom margin of 15 and the footer of 8.
            if (!o.text.contains("Pag"))
                EXPECT_LE(o.box.bottom(), 274.0 + 1e-6) << "page " << p + 1;
        }
        if (firstLine < 1e9) {
            EXPECT_GE(titleTop, 0) << "page " << p + 1;
            EXPECT_LT(titleTop, firstLine) << "page " << p + 1;
        }
    }
    EXPECT_EQ(printed, description);
    EXPECT_TRUE(doc->describe().contains("\"Ultima riga\""));
}

INSTANTIATE_TEST_SUITE_P(Both, ShippedTemplates, ::testing::Values("Fattura.frf", "Invoice.frf"));

// ---------------------------------------------------------------------------
// Numbers whole in their boxes

// A number wider than its box is drawn smaller, down to half its size;
// beyond that the report refuses, naming the line; a text that is no number
// shrinks as far and is never refused.
TEST(ReportLayout, ANumberWiderThanItsBoxShrinksToFitOrRefuses)
{
    struct Case {
        const char* name;
        QString text;
        double width;  // mm
        bool wrap;
        double smallest, largest;  // the drawn size, in points
        QString fault;
    };
    const Case cases[] = {
        {"fits as it is", "1234.50", 30, false, 10, 10, {}},
        {"twelve digits in 30 mm", "-123456789012.34", 30, false, 5, 9.5, {}},
        {"a number in a wrapping text", "Totale 123456789012.34", 20, true, 5, 9.5, {}},
        {"beyond half its size", "123456789012345678.90", 15, false, 0, 0,
         "t.frf:3: the number \"123456789012345678.90\" does not fit its box of 15.0 mm"},
        {"a word is cut, never refused", "Ristrutturazione straordinaria", 10, false, 5, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray body = QStringLiteral("band title height=10\n"
                                               "text box=0,0,%1,5 size=10 align=right%2 text=\"%3\"\n")
                                    .arg(c.width)
                                    .arg(c.wrap ? " wrap" : "")
                                    .arg(c.text)
                                    .toUtf8();
        QString error;
        const auto doc = layout(body, nullptr, {}, &error);
        if (!c.fault.isEmpty()) {
            EXPECT_FALSE(doc);
            EXPECT_EQ(error, c.fault);
            continue;
        }
        ASSERT_TRUE(doc) << error.toStdString();
        const qvreport::DrawnObject& drawn = doc->pages[0].objects[0];
        EXPECT_EQ(drawn.text, c.text);
        EXPECT_GE(drawn.fontSize, c.smallest);
        EXPECT_LE(drawn.fontSize, c.largest);
    }
}

// The due amount of both invoices at twelve digits: whole in its 30 mm box,
// on the page's picture that the preview, the printer and PDF all draw.
class WindowsInUse : public ShippedTemplates {};

TEST_P(WindowsInUse, ATwelveDigitDueAmountPrintsWholeInItsBox)
{
    qvreport::ReportError e;
    auto t = qvreport::LoadTemplate(path(), &e);
    ASSERT_TRUE(t) << e.text().toStdString();
    MapData data = invoice();
    // 935000000000.00 has twelve digits before the point, and the due amount is expected to as
    // well.
    data.values["Invoice.TotalWithdrawals"] = "935000000000.00";
    data.values["Invoice.TotalDeposits"] = "0";
    data.datasets["WithdrawalsDB"] = {{{"Description", "Opera"}, {"Amount", "935000000000.00"}, {"Date", "01/12/2026"}}};
    auto doc = qvreport::LayoutReport(*t, data, &e);
    ASSERT_TRUE(doc) << e.text().toStdString();
    const QString due = doc->named.value("EditDue");
    ASSERT_EQ(due.indexOf('.'), 12) << due.toStdString();
    const qvreport::DrawnObject* box = nullptr;
    int page = 0;
    for (size_t p = 0; p < doc->pages.size(); ++p)
        for (const auto& o : doc->pages[p].objects)
            if (o.object->name == "EditDue") {
                box = &o;
                page = int(p);
            }
    ASSERT_NE(box, nullptr);
    EXPECT_DOUBLE_EQ(box->box.width(), 30.0);
    // The drawn size is expected to be smaller than the size the template gives the object.
    EXPECT_LT(box->fontSize, box->object->fontSize);

    // On the picture: ink in the box's row starts inside the box, clear of
    // its left edge, and none of it lies right of the box.
    const double dpi = 300, px = dpi / 25.4;
    const QImage picture = qvreport::RenderPage(*doc, page, dpi);
    // The page as printed, for a person to look at, when QV_SHOTS names a folder.
    if (const QString folder = qEnvironmentVariable("QV_SHOTS"); !folder.isEmpty())
        picture.save(folder + "/invoice-due-" + QString(GetParam()).section('.', 0, 0) + ".png");
    // One pixel inside the box's top and bottom, so that the box's own border rows are not taken
    // as ink.
    const int top = int(box->box.top() * px) + 1, bottom = int(box->box.bottom() * px) - 1;
    // The scan starts 10 mm left of the box and runs to the page's right edge, so ink outside the
    // box is seen too.
    const int left = int((box->box.left() - 10) * px), right = int(picture.width() - 1);
    int firstInk = -1, lastInk = -1;
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y)
            if (qGray(picture.pixel(x, y)) < 128) {
                if (firstInk < 0)
                    firstInk = x;
                lastInk = x;
                // Ends only the scan of this column. firstInk keeps the leftmost column with ink
                // and lastInk the rightmost.
                break;
            }
    ASSERT_GE(firstInk, 0) << "no amount drawn";
    // Ink that starts on the box's left edge means the amount was cut there.
    EXPECT_GT(firstInk, int(box->box.left() * px) + 1) << "the amount is cut at the box's left edge";
    EXPECT_LE(lastInk, int(box->box.right() * px) + 1);
}

INSTANTIATE_TEST_SUITE_P(Both, WindowsInUse, ::testing::Values("Fattura.frf", "Invoice.frf"));

TEST(ReportRtf, PagesBreakAndLinesBecomeTableRows)
{
    MapData data;
    for (int i = 0; i < 60; ++i)
        data.datasets["DepositsDB"].append({{"SKU", QString("S%1").arg(i)}, {"Description", QString("D%1").arg(i)}});
    QString error;
    auto doc = layout("page size=A5\nband data source=DepositsDB height=6\n"
                      "text box=0,0,20,5 text=\"[Deposit.SKU]\"\ntext box=30,0,20,5 text=\"[Deposit.Description]\"\n",
                      nullptr, data, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    ASSERT_GT(doc->pages.size(), 1u);
    QTextDocument rtf;
    qvreport::BuildRtfDocument(*doc, &rtf);
    const QByteArray bytes = richtext::writeRtf(&rtf);
    // One page break between each two pages, and one table row per record.
    EXPECT_EQ(bytes.count("\\pagebb"), qsizetype(doc->pages.size() - 1));
    EXPECT_EQ(bytes.count("\\row"), 60);
    const QString text = richtext::plainText(&rtf);
    // Within a row the SKU comes first, and each row ends before the next record starts.
    EXPECT_LT(text.indexOf("S0"), text.indexOf("D0"));
    EXPECT_LT(text.indexOf("D0"), text.indexOf("S1"));
}

}  // namespace

namespace {

TEST(ReportPreviewWidget, ZoomsAndFitsThePages)
{
    MapData data;
    for (int i = 0; i < 60; ++i)
        data.datasets["DepositsDB"].append({{"SKU", QString("S%1").arg(i)}});
    QString error;
    auto doc = layout("page size=A5\nband data source=DepositsDB height=6\ntext box=0,0,20,5 text=\"[Deposit.SKU]\"\n",
                      nullptr, data, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    const int pages = int(doc->pages.size());
    qvreport::ReportPreview preview;
    preview.resize(500, 400);
    preview.show();
    preview.setDocument(&*doc);
    preview.setZoom(100);
    const int height100 = preview.widget()->height();
    preview.setZoom(200);
    // Takes the canvas to be the pages stacked with 10 px around and between them, and gives the
    // height of one page.
    const auto pageHeight = [pages](int canvas) { return (canvas - 10) / pages - 10; };
    EXPECT_NEAR(pageHeight(preview.widget()->height()), 2 * pageHeight(height100), 2);
    preview.setFit(qvreport::ReportPreview::Fit::Page);
    const int fitted = preview.zoom();
    EXPECT_LT(fitted, 100);
    preview.resize(1000, 800);
    // While a fit is set, the zoom follows the view's size. Setting a zoom by hand clears the fit,
    // so the zoom then stays at 150.
    EXPECT_GT(preview.zoom(), fitted);  // the fit follows the view
    preview.setZoom(150);
    EXPECT_EQ(preview.fit(), qvreport::ReportPreview::Fit::None);
    preview.resize(500, 400);
    EXPECT_EQ(preview.zoom(), 150);
    // The pages are drawn: the canvas is not all grey.
    const QImage shot = preview.widget()->grab().toImage();
    bool white = false;
    // Every seventh pixel is checked for white paper; a grey-only canvas would mean no page was
    // drawn.
    for (int y = 0; y < shot.height() && !white; y += 7)
        for (int x = 0; x < shot.width() && !white; x += 7)
            white = shot.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_TRUE(white);
}

}  // namespace
