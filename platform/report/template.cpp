// The template reader. A template is a text file of directives, one a line:
//   QVREPORT 1
//   page size=A4 orientation=portrait margins=15,15,15,15 font="DejaVu Sans" fontsize=9
//   band title height=40 grow
//   text name=EditFee box=120,0,60,6 align=right text="[Invoice.TotalWithdrawals] - [Invoice.TotalDeposits]"
// Words are key=value pairs or bare flags; a value may be quoted, with \" and
// \\ inside. docs/REPORTS.md describes every directive.

#include "platform/os/showntexts.h"
#include "platform/report/report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

namespace qvreport {

// Its faults reach the invoice builder's boxes, worded by the catalogue.
using qvos::ShownText;

namespace {

// These limits apply to a template's bytes, its lines and its objects, to a text's characters, to
// a picture's bytes and sides, and to any value in millimetres.
constexpr qint64 kMaxTemplateBytes = 1 << 20;
constexpr int kMaxLines = 20000;
constexpr int kMaxObjects = 5000;
constexpr int kMaxTextLength = 10000;
constexpr qint64 kMaxPictureBytes = 16 << 20;
constexpr int kMaxPictureSide = 8000;
// number() takes this as its default upper bound, and numbers() takes its negative as its default
// lower bound.
constexpr double kMaxMillimetres = 2000;

// One word after a directive's keyword: the key lower-cased and the value unquoted, with flag true
// when no '=' followed the key.
struct Word {
    QString key;
    QString value;
    bool flag = true;  // no "=value"
};

// Reads one template. parse checks the size, the line count and the header, then hands each
// directive line to directive, which sends it to page, band or object, and each of these adds to
// tmpl_. The first error fills the caller's ReportError through fail and stops the parse. names_
// and objects_ span the whole file, so names are unique across bands and the object limit counts
// the whole template. tmpl_ is moved out at the end, so one parser serves one parse.
class Parser {
public:
    Parser(QString file, QString folder) : file_(std::move(file)), folder_(std::move(folder)) {}

    std::optional<ReportTemplate> parse(const QByteArray& bytes, ReportError* error)
    {
        error_ = error;
        // Checked here as well, since ParseTemplate can be given bytes that never passed through
        // LoadTemplate.
        if (bytes.size() > kMaxTemplateBytes)
            return fail(0, ShownText(QStringLiteral("the template is larger than 1 MiB")));
        const QString text = QString::fromUtf8(bytes);
        // Lines are split on \n only; a \r left by \r\n line ends is chopped line by line below.
        // Empty bytes give one empty line, which fails the header check.
        const QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.size() > kMaxLines)
            return fail(0, ShownText(QStringLiteral("the template has more than %1 lines")).arg(kMaxLines));
        tmpl_.file = file_;
        const QString first = lines.value(0).trimmed();
        const QString header = QString::fromLatin1(kTemplateHeader);
        // "QVREPORT 1" passes this check and "QVREPORTX" fails it; "QVREPORT" alone passes, then
        // fails the version check, since nothing follows it to read as a number.
        if (!first.startsWith(header + QLatin1Char(' ')) && first != header)
            return fail(1, ShownText(QStringLiteral("not a report template (the first line must be \"%1 %2\")"))
                               .arg(header)
                               .arg(kTemplateVersion));
        bool versionOk = false;
        // Whatever follows the header word must be exactly the version as an integer: "1" passes,
        // while "2" and "1.0" fail.
        const int version = first.mid(header.size()).trimmed().toInt(&versionOk);
        if (!versionOk || version != kTemplateVersion)
            return fail(1, ShownText(QStringLiteral("template version %1 is not supported (this program reads version %2)"))
                               .arg(first.mid(header.size()).trimmed())
                               .arg(kTemplateVersion));
        // Lines are counted from 1 in messages, so index i is line i + 1; blank lines and lines
        // starting with # are skipped.
        for (int i = 1; i < lines.size(); ++i) {
            QString line = lines[i];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            // The first failing directive ends the parse, and its message is already set.
            if (!directive(i + 1, trimmed))
                return std::nullopt;
        }
        return std::move(tmpl_);
    }

private:
    // Fills the error when the caller gave one, and returns nullopt so that parse can return it
    // directly.
    std::nullopt_t fail(int line, const QString& message)
    {
        if (error_)
            *error_ = ReportError{file_, line, message};
        return std::nullopt;
    }
    // The same for the steps that return bool.
    bool failed(int line, const QString& message)
    {
        fail(line, message);
        return false;
    }

    // Splits a directive into its lower-cased keyword and its words. A bare run ends at a blank,
    // an '=' or a '"'. A value is bare or quoted; inside quotes a backslash takes the next
    // character as it stands, except n, which gives a line break. Each word must be followed by a
    // blank or the end: text="a"b fails near b, and a word that starts with '=' or '"' has an
    // empty key and fails.
    bool split(int line, const QString& text, QString* keyword, std::vector<Word>* words)
    {
        qsizetype i = 0;
        const auto skipBlanks = [&] {
            while (i < text.size() && text[i].isSpace())
                ++i;
        };
        const auto bare = [&] {
            const qsizetype from = i;
            while (i < text.size() && !text[i].isSpace() && text[i] != QLatin1Char('=') && text[i] != QLatin1Char('"'))
                ++i;
            return text.mid(from, i - from);
        };
        *keyword = bare().toLower();
        for (;;) {
            skipBlanks();
            if (i >= text.size())
                return true;
            Word w;
            w.key = bare().toLower();
            if (w.key.isEmpty())
                return failed(line, ShownText(QStringLiteral("bad syntax near \"%1\"")).arg(text.mid(i, 20)));
            if (i < text.size() && text[i] == QLatin1Char('=')) {
                ++i;
                w.flag = false;
                if (i < text.size() && text[i] == QLatin1Char('"')) {
                    ++i;
                    bool closed = false;
                    while (i < text.size()) {
                        const QChar c = text[i++];
                        if (c == QLatin1Char('\\') && i < text.size()) {
                            const QChar n = text[i++];
                            // A backslash at the very end of the line is kept as a character, and
                            // the quote then fails as not closed.
                            w.value += n == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : n;
                        } else if (c == QLatin1Char('"')) {
                            closed = true;
                            break;
                        } else {
                            w.value += c;
                        }
                    }
                    if (!closed)
                        return failed(line, ShownText(QStringLiteral("bad syntax: a quoted value is not closed")));
                } else {
                    w.value = bare();
                }
            }
            if (i < text.size() && !text[i].isSpace())
                return failed(line, ShownText(QStringLiteral("bad syntax near \"%1\"")).arg(text.mid(i, 20)));
            words->push_back(std::move(w));
        }
    }

    // Reads a value as a number from min to max; a flag or a value that is not a number fails, and
    // the negated test also turns away a NaN. The defaults span 0 to 2000 mm.
    bool number(int line, const Word& w, double* out, double min = 0, double max = kMaxMillimetres)
    {
        bool ok = false;
        const double v = w.value.toDouble(&ok);
        if (!ok || w.flag || !(v >= min && v <= max))
            return failed(line, ShownText(QStringLiteral("bad syntax: %1 must be a number from %2 to %3"))
                                    .arg(w.key)
                                    .arg(min)
                                    .arg(max));
        *out = v;
        return true;
    }

    // Reads exactly count comma-separated numbers into out, each from min up to 2000:
    // box=120,0,60,6 gives four values, while box=1,2,3 fails on the count.
    bool numbers(int line, const Word& w, int count, double* out, double min = -kMaxMillimetres)
    {
        const QStringList parts = w.value.split(QLatin1Char(','));
        if (w.flag || parts.size() != count)
            return failed(line, ShownText(QStringLiteral("bad syntax: %1 takes %2 numbers separated by commas")).arg(w.key).arg(count));
        for (int k = 0; k < count; ++k) {
            // Each part is wrapped as a word with a value, so that number reports it under the
            // original key.
            Word part{w.key, parts[k].trimmed(), false};
            if (!number(line, part, &out[k], min))
                return false;
        }
        return true;
    }

    bool unknownWord(int line, const Word& w)
    {
        return failed(line, ShownText(QStringLiteral("bad syntax: unknown setting \"%1\"")).arg(w.key));
    }

    // Sends a line to its handler by its keyword; an unknown keyword is reported as an unknown
    // object.
    bool directive(int line, const QString& text)
    {
        QString keyword;
        std::vector<Word> words;
        if (!split(line, text, &keyword, &words))
            return false;
        if (keyword == QLatin1String("page"))
            return page(line, words);
        if (keyword == QLatin1String("band"))
            return band(line, words);
        if (keyword == QLatin1String("text") || keyword == QLatin1String("line") || keyword == QLatin1String("rect") ||
            keyword == QLatin1String("picture"))
            return object(line, keyword, words);
        return failed(line, ShownText(QStringLiteral("unknown object \"%1\"")).arg(keyword));
    }

    // Sets the page. size is a named paper, or WIDTHxHEIGHT in mm with each side at least 20.
    // Landscape swaps the sides only after every word is read, so the order of size and
    // orientation does not matter. Each page line sets the size again, to A4 when it names none,
    // while the margins and the font stay as earlier lines left them.
    bool page(int line, const std::vector<Word>& words)
    {
        bool landscape = false;
        QSizeF size(210, 297);
        for (const Word& w : words) {
            if (w.key == QLatin1String("size")) {
                const QString v = w.value.toUpper();
                if (v == QLatin1String("A4"))
                    size = QSizeF(210, 297);
                else if (v == QLatin1String("A5"))
                    size = QSizeF(148, 210);
                else if (v == QLatin1String("LETTER"))
                    size = QSizeF(215.9, 279.4);
                else {
                    double wh[2];
                    // 100x150 becomes the pair "100,150" for numbers(); only a lowercase x
                    // separates, so 100X150 fails.
                    const QStringList parts = w.value.split(QLatin1Char('x'));
                    Word pair{w.key, parts.join(QLatin1Char(',')), false};
                    // When numbers() fails it sets its own message first, and this general message
                    // then replaces it.
                    if (parts.size() != 2 || !numbers(line, pair, 2, wh, 20))
                        return failed(line, ShownText(QStringLiteral("bad syntax: size is A4, A5, Letter or WIDTHxHEIGHT in mm")));
                    size = QSizeF(wh[0], wh[1]);
                }
            } else if (w.key == QLatin1String("orientation")) {
                if (w.value != QLatin1String("portrait") && w.value != QLatin1String("landscape"))
                    return failed(line, ShownText(QStringLiteral("bad syntax: orientation is portrait or landscape")));
                // The orientation is matched case-sensitively, unlike the size.
                landscape = w.value == QLatin1String("landscape");
            } else if (w.key == QLatin1String("margins")) {
                if (!numbers(line, w, 4, tmpl_.margins, 0))
                    return false;
            } else if (w.key == QLatin1String("font")) {
                tmpl_.fontFamily = w.value;
            } else if (w.key == QLatin1String("fontsize")) {
                if (!number(line, w, &tmpl_.fontSize, 1, 200))
                    return false;
            } else {
                return unknownWord(line, w);
            }
        }
        tmpl_.pageSize = landscape ? size.transposed() : size;
        // The margins must leave a positive width and height: 15 + 15 on a 210 mm width leaves
        // 180, while 110 + 100 fails.
        if (tmpl_.margins[0] + tmpl_.margins[2] >= tmpl_.pageSize.width() ||
            tmpl_.margins[1] + tmpl_.margins[3] >= tmpl_.pageSize.height())
            return failed(line, ShownText(QStringLiteral("the margins leave no room on the page")));
        return true;
    }

    // Adds a band whose first word, a bare flag, is its kind; after that come height (0 to 2000
    // mm), source and grow. The object lines that follow belong to this band until the next band
    // line.
    bool band(int line, const std::vector<Word>& words)
    {
        if (words.empty() || !words[0].flag)
            return failed(line, ShownText(QStringLiteral("bad syntax: a band starts with its kind")));
        static const QHash<QString, BandKind> kinds = {
            {QStringLiteral("pageheader"), BandKind::PageHeader}, {QStringLiteral("title"), BandKind::Title},
            {QStringLiteral("data"), BandKind::Data},             {QStringLiteral("summary"), BandKind::Summary},
            {QStringLiteral("pagefooter"), BandKind::PageFooter}, {QStringLiteral("columnheader"), BandKind::ColumnHeader},
        };
        if (!kinds.contains(words[0].key))
            return failed(line, ShownText(QStringLiteral("unknown object \"band %1\"")).arg(words[0].key));
        ReportBand b;
        b.kind = kinds.value(words[0].key);
        b.line = line;
        for (size_t k = 1; k < words.size(); ++k) {
            const Word& w = words[k];
            if (w.key == QLatin1String("height")) {
                if (!number(line, w, &b.height))
                    return false;
            } else if (w.key == QLatin1String("source")) {
                if (w.value != QLatin1String("DepositsDB") && w.value != QLatin1String("WithdrawalsDB") &&
                    w.value != QLatin1String("ClientsDB"))
                    return failed(line, ShownText(QStringLiteral("unknown object \"%1\": a data band's source is DepositsDB, WithdrawalsDB or ClientsDB"))
                                            .arg(w.value));
                b.source = w.value;
            } else if (w.key == QLatin1String("grow") && w.flag) {
                b.grow = true;
            } else {
                return unknownWord(line, w);
            }
        }
        // A data band must name a source, and no other kind may; the test fails whenever being
        // Data and having a source disagree.
        if ((b.kind == BandKind::Data) != !b.source.isEmpty())
            return failed(line, ShownText(QStringLiteral("bad syntax: a data band, and only a data band, names its source")));
        // The room is the page's height between the top and bottom margins, as the page lines read
        // so far set them.
        const double room = tmpl_.pageSize.height() - tmpl_.margins[1] - tmpl_.margins[3];
        if (b.height > room)
            return failed(line, ShownText(QStringLiteral("the band is taller than the page")));
        // Only one page header and one page footer are allowed; the other kinds may repeat.
        for (const ReportBand& other : tmpl_.bands)
            if (other.kind == b.kind && (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter))
                return failed(line, ShownText(QStringLiteral("bad syntax: a second page header or page footer")));
        tmpl_.bands.push_back(std::move(b));
        return true;
    }

    // Adds an object to the last band, with its font and size taken from the page's defaults as
    // they stand at this line. A key that does not belong to the object's kind falls through to
    // the unknown setting: fill on a text, or size on a rect.
    bool object(int line, const QString& keyword, const std::vector<Word>& words)
    {
        if (tmpl_.bands.empty())
            return failed(line, ShownText(QStringLiteral("bad syntax: an object before the first band")));
        // The count spans every band of the template.
        if (++objects_ > kMaxObjects)
            return failed(line, ShownText(QStringLiteral("the template has more than %1 objects")).arg(kMaxObjects));
        ReportObject o;
        o.line = line;
        o.fontFamily = tmpl_.fontFamily;
        o.fontSize = tmpl_.fontSize;
        o.kind = keyword == QLatin1String("text") ? ObjectKind::Text
                 : keyword == QLatin1String("line") ? ObjectKind::Line
                 : keyword == QLatin1String("rect") ? ObjectKind::Rect
                                                    : ObjectKind::Picture;
        bool haveBox = false;
        QString pictureFile;
        for (const Word& w : words) {
            const bool text = o.kind == ObjectKind::Text;
            if (w.key == QLatin1String("box")) {
                // A box is x, y, width and height in mm from the band's top left corner, each from
                // -2000 to 2000.
                double b[4];
                if (!numbers(line, w, 4, b))
                    return false;
                o.box = QRectF(b[0], b[1], b[2], b[3]);
                haveBox = true;
            } else if (w.key == QLatin1String("name") && !w.flag) {
                // A name must be non-empty and hold no point, and no other object in the template
                // may have it; a second name word on the same object fails as taken.
                if (w.value.isEmpty() || w.value.contains(QLatin1Char('.')) || names_.contains(w.value))
                    return failed(line, ShownText(QStringLiteral("bad syntax: the name \"%1\" is empty, has a point or is taken"))
                                            .arg(w.value));
                names_.insert(w.value);
                o.name = w.value;
            } else if (w.key == QLatin1String("width") && o.kind != ObjectKind::Picture) {
                if (!number(line, w, &o.lineWidth, 0, 20))
                    return false;
            } else if (text && w.key == QLatin1String("text") && !w.flag) {
                if (w.value.size() > kMaxTextLength)
                    return failed(line, ShownText(QStringLiteral("the text is longer than %1 characters")).arg(kMaxTextLength));
                o.text = w.value;
            } else if (text && w.key == QLatin1String("font") && !w.flag) {
                o.fontFamily = w.value;
            } else if (text && w.key == QLatin1String("size")) {
                if (!number(line, w, &o.fontSize, 1, 200))
                    return false;
            } else if (text && w.flag && w.key == QLatin1String("bold")) {
                o.bold = true;
            } else if (text && w.flag && w.key == QLatin1String("italic")) {
                o.italic = true;
            } else if (text && w.flag && w.key == QLatin1String("wrap")) {
                o.wrap = true;
            } else if (text && w.flag && w.key == QLatin1String("grow")) {
                o.grow = true;
            } else if (text && w.key == QLatin1String("align")) {
                // Each align word starts again from left and top before it reads its parts, so
                // align=right means right and top, and a later align word replaces an earlier one.
                Qt::Alignment h = Qt::AlignLeft;
                Qt::Alignment v = Qt::AlignTop;
                for (const QString& part : w.value.split(QLatin1Char(','))) {
                    if (part == QLatin1String("left"))
                        h = Qt::AlignLeft;
                    else if (part == QLatin1String("center"))
                        h = Qt::AlignHCenter;
                    else if (part == QLatin1String("right"))
                        h = Qt::AlignRight;
                    else if (part == QLatin1String("top"))
                        v = Qt::AlignTop;
                    else if (part == QLatin1String("middle"))
                        v = Qt::AlignVCenter;
                    else if (part == QLatin1String("bottom"))
                        v = Qt::AlignBottom;
                    else
                        return failed(line, ShownText(QStringLiteral("bad syntax: align takes left, center, right, top, middle or bottom")));
                }
                o.align = h | v;
            } else if (text && w.key == QLatin1String("frame")) {
                // Frame parts add up, and a second frame word adds to the first; none adds no
                // side, and it does not clear the sides already set.
                for (const QString& part : w.value.split(QLatin1Char(','))) {
                    if (part == QLatin1String("all"))
                        o.frame |= FrameLeft | FrameTop | FrameRight | FrameBottom;
                    else if (part == QLatin1String("left"))
                        o.frame |= FrameLeft;
                    else if (part == QLatin1String("top"))
                        o.frame |= FrameTop;
                    else if (part == QLatin1String("right"))
                        o.frame |= FrameRight;
                    else if (part == QLatin1String("bottom"))
                        o.frame |= FrameBottom;
                    else if (part != QLatin1String("none"))
                        return failed(line, ShownText(QStringLiteral("bad syntax: frame takes all, none, left, top, right or bottom")));
                }
            } else if (o.kind == ObjectKind::Rect && w.key == QLatin1String("fill")) {
                // Any colour that QColor parses from a name or a # form is taken; anything else
                // fails.
                o.fill = QColor(w.value);
                if (!o.fill.isValid())
                    return failed(line, ShownText(QStringLiteral("bad syntax: fill takes a colour such as #f0f0f0")));
            } else if (o.kind == ObjectKind::Picture && w.key == QLatin1String("file") && !w.flag) {
                pictureFile = w.value;
            } else {
                return unknownWord(line, w);
            }
        }
        // Every object needs a box; only a line may have a negative width or height, which sets
        // the line's direction.
        if (!haveBox)
            return failed(line, ShownText(QStringLiteral("bad syntax: the object has no box")));
        if (o.kind != ObjectKind::Line && (o.box.width() < 0 || o.box.height() < 0))
            return failed(line, ShownText(QStringLiteral("bad syntax: a box has no negative size")));
        // A picture object without a file word reaches loadPicture with an empty name and fails
        // there.
        if (o.kind == ObjectKind::Picture && !loadPicture(line, pictureFile, &o.picture))
            return false;
        tmpl_.bands.back().objects.push_back(std::move(o));
        return true;
    }

    bool loadPicture(int line, const QString& name, QImage* out)
    {
        // Only a plain file name beside the template: a template may not reach
        // into other folders.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
            name.startsWith(QLatin1Char('.')))
            return failed(line, ShownText(QStringLiteral("bad syntax: a picture's file is a plain name beside the template")));
        const QString path = QDir(folder_).filePath(name);
        // A missing file reports size 0, passes this check, and then fails when it is read.
        if (QFileInfo(path).size() > kMaxPictureBytes)
            return failed(line, ShownText(QStringLiteral("the picture \"%1\" is larger than 16 MiB")).arg(name));
        QImageReader reader(path);
        // The reader gives the size before it decodes the pixels, so a picture with too large a
        // side is turned away first; when the size is not known, the check is skipped.
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
            return failed(line, ShownText(QStringLiteral("the picture \"%1\" is too large")).arg(name));
        *out = reader.read();
        if (out->isNull())
            return failed(line, ShownText(QStringLiteral("cannot read the picture \"%1\"")).arg(name));
        return true;
    }

    QString file_;
    QString folder_;
    ReportError* error_ = nullptr;
    ReportTemplate tmpl_;
    QSet<QString> names_;
    int objects_ = 0;
};

}  // namespace

// Gives "invoice.qvr:12: message", or "invoice.qvr: message" when the line is 0.
QString ReportError::text() const
{
    return line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message)
                    : QStringLiteral("%1: %2").arg(file, message);
}

// The parser looks for pictures in folder; fileName only names the template in messages.
std::optional<ReportTemplate> ParseTemplate(const QByteArray& bytes, const QString& fileName, const QString& folder,
                                            ReportError* error)
{
    return Parser(fileName, folder).parse(bytes, error);
}

std::optional<ReportTemplate> LoadTemplate(const QString& path, ReportError* error)
{
    // Messages name the file alone, not its path, and pictures are looked for in the file's
    // absolute folder.
    const QFileInfo info(path);
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = ReportError{info.fileName(), 0, ShownText(QStringLiteral("cannot read the template file"))};
        return std::nullopt;
    }
    // Checked before reading, so a file that is too large is never loaded into memory.
    if (f.size() > kMaxTemplateBytes) {
        if (error)
            *error = ReportError{info.fileName(), 0, ShownText(QStringLiteral("the template is larger than 1 MiB"))};
        return std::nullopt;
    }
    return ParseTemplate(f.readAll(), info.fileName(), info.absolutePath(), error);
}

}  // namespace qvreport
