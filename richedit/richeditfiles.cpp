/*
 * Opens RTF and text files into a QTextDocument, saves a document as RTF, text or HTML, and turns
 * picture files and clipboard data into picture resources of a document. Saving HTML first writes
 * each picture beside the page under a fresh img<n> name. It then passes the pairs of picture name
 * and file name to HtmlOfDocument, which rewrites the page's src values. The simplified HTML comes
 * from SimpleHtml, which walks the document's items, tables and fragments and builds one output
 * string. A paste reads HTML into a document that loads no resources, then keeps only pictures
 * whose bytes it carried or that the target already holds.
 */
#include "richedit/richeditfiles.h"

#include "data/codepage.h"
#include "platform/os/atomicfile.h"
#include "platform/richtext/docwalk.h"
#include "platform/richtext/pictures.h"
#include "platform/richtext/richtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace qvricheditor {

namespace {

// Written as the <title> of every saved page, both in the simplified HTML and in Qt's HTML.
const QString kTitle = QStringLiteral("Quorvel");

// Returns nothing when the file cannot be opened, reports more than `limit` bytes, or fails to
// read.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    // Asks for one byte past the limit, so a file that grew after the size check is still refused.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit || file.error() != QFile::NoError)
        return std::nullopt;
    return bytes;
}

// Walks every fragment of every block and keeps the first format seen for each non-empty picture
// name, in document order.
QList<QTextImageFormat> imageFormats(const QTextDocument* doc)
{
    QList<QTextImageFormat> out;
    QSet<QString> seen;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QTextImageFormat image = f.toImageFormat();
            if (!image.name().isEmpty() && !seen.contains(image.name())) {
                seen.insert(image.name());
                out << image;
            }
        }
    return out;
}

// Unknown kinds and Png both fall through to "png".
QString extensionOf(richtext::PictureKind kind)
{
    switch (kind) {
    case richtext::PictureKind::Jpeg: return QStringLiteral("jpg");
    case richtext::PictureKind::Emf: return QStringLiteral("emf");
    case richtext::PictureKind::Wmf: return QStringLiteral("wmf");
    case richtext::PictureKind::Png: break;
    }
    return QStringLiteral("png");
}

// ---- the simplified HTML ------------------------------------------------------

class SimpleHtml {
public:
    // `files` is kept by reference, so it must outlive the object; HtmlOfDocument builds and runs
    // it in one expression.
    SimpleHtml(const QTextDocument* doc, const QHash<QString, QString>& files) : doc_(doc), files_(files) {}

    // Restarts the output on each call, so a second run gives the same page instead of appending
    // to it.
    QString run()
    {
        out_ = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + kTitle
               + QStringLiteral("</title>\n</head>\n<body>\n");
        items(richtext::walk::items(doc_->rootFrame()->begin()));
        out_ += QStringLiteral("</body>\n</html>\n");
        return out_;
    }

private:
    // Each item is either a table, written whole by table(), or a single paragraph.
    void items(const std::vector<richtext::walk::Item>& list)
    {
        for (const richtext::walk::Item& item : list) {
            if (item.table)
                table(item.table);
            else
                paragraph(item.block);
        }
    }

    // Nested tables come back through items() from each cell's own walk.
    void table(QTextTable* t)
    {
        out_ += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n");
        for (int r = 0; r < t->rows(); ++r) {
            out_ += QStringLiteral("<tr>");
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt gives the spanning cell for every grid slot it covers, whose row and
                // column are its top-left slot; e.g. a cell spanning columns 0 and 1 is written at
                // c = 0 and skipped at c = 1.
                if (cell.row() != r || cell.column() != c)
                    continue;
                out_ += QStringLiteral("<td");
                if (cell.rowSpan() > 1)
                    out_ += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
                if (cell.columnSpan() > 1)
                    out_ += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
                out_ += u'>';
                items(richtext::walk::items(cell.begin()));
                out_ += QStringLiteral("</td>");
            }
            out_ += QStringLiteral("</tr>\n");
        }
        out_ += QStringLiteral("</table>\n");
    }

    // An empty ruler block becomes <hr>; any other block becomes one <p>, with links opened and
    // closed as the href changes between fragments.
    void paragraph(const QTextBlock& block)
    {
        const QTextBlockFormat bf = block.blockFormat();
        // Length 1 means the block holds only its own separator, so a ruler block that has text is
        // written as an ordinary paragraph.
        if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && block.length() <= 1) {
            out_ += QStringLiteral("<hr>\n");
            return;
        }
        // Left or no alignment writes no attribute; Trailing counts as right.
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        out_ += QStringLiteral("<p");
        if (a & Qt::AlignJustify)
            out_ += QStringLiteral(" align=\"justify\"");
        else if (a & Qt::AlignHCenter)
            out_ += QStringLiteral(" align=\"center\"");
        else if (a & (Qt::AlignRight | Qt::AlignTrailing))
            out_ += QStringLiteral(" align=\"right\"");
        out_ += u'>';
        QString href;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const QString target = f.isAnchor() ? f.anchorHref() : QString();
            // Neighbouring fragments with the same href share one <a>; a change closes the old
            // link before opening the new one.
            if (target != href) {
                if (!href.isEmpty())
                    out_ += QStringLiteral("</a>");
                if (!target.isEmpty())
                    out_ += QStringLiteral("<a href=\"") + target.toHtmlEscaped() + QStringLiteral("\">");
                href = target;
            }
            run(frag, f);
        }
        if (!href.isEmpty())
            out_ += QStringLiteral("</a>");
        out_ += QStringLiteral("</p>\n");
    }

    // Pictures become <img> with the saved file name when `files_` maps the name, else the name
    // itself; text becomes nested style tags around escaped characters.
    void run(const QTextFragment& frag, const QTextCharFormat& f)
    {
        if (f.isImageFormat()) {
            const QString name = f.toImageFormat().name();
            out_ += QStringLiteral("<img src=\"") + files_.value(name, name).toHtmlEscaped() + QStringLiteral("\">");
            return;
        }
        QString open, close;
        // `open` grows outward-in while `close` is prepended, so tags nest correctly: font then b
        // gives <font><b>text</b></font>.
        const auto wrap = [&](const QString& tag, const QString& attributes = {}) {
            open += u'<' + tag + attributes + u'>';
            close.prepend(QStringLiteral("</") + tag + u'>');
        };
        QString font;
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty() && !families.first().isEmpty())
            font += QStringLiteral(" face=\"") + families.first().toHtmlEscaped() + u'"';
        // A link takes the reader's link colour.
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush && !f.isAnchor())
            font += QStringLiteral(" color=\"") + f.foreground().color().name() + u'"';
        if (!font.isEmpty())
            wrap(QStringLiteral("font"), font);
        // Bold only for a weight actually set to DemiBold or above, so a format with no weight
        // stays plain.
        if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
            wrap(QStringLiteral("b"));
        if (f.fontItalic())
            wrap(QStringLiteral("i"));
        // Links get no <u>, like their colour: the reader's own link style applies.
        if (f.fontUnderline() && !f.isAnchor())
            wrap(QStringLiteral("u"));
        if (f.fontStrikeOut())
            wrap(QStringLiteral("s"));
        QString text;
        // Soft line breaks become <br>; object placeholders are dropped because pictures were
        // handled above.
        for (QChar c : frag.text()) {
            if (c == QChar::LineSeparator)
                text += QStringLiteral("<br>");
            else if (c != QChar::ObjectReplacementCharacter)
                text += QString(c).toHtmlEscaped();
        }
        out_ += open + text + close;
    }

    const QTextDocument* doc_;
    // A reference to the caller's map of picture names to saved file names.
    const QHash<QString, QString>& files_;
    QString out_;
};

}  // namespace

// True for a UTF-16 LE, UTF-16 BE or UTF-8 byte-order mark at the start.
bool IsUnicodeText(const QByteArray& bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF");
}

// The mark is stripped before decoding; a UTF-8 mark is tested first, so its bytes never reach the
// UTF-16 branches.
QString DecodeText(const QByteArray& bytes, bool unicode)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(bytes.mid(2));
    }
    // With `unicode` set and no mark, the whole input is read as UTF-16 LE, nothing stripped.
    if (bytes.startsWith("\xFF\xFE") || unicode) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(bytes.startsWith("\xFF\xFE") ? bytes.mid(2) : bytes);
    }
    return fromCodePageBytes(bytes);
}

// Any failure leaves the document cleared, because clear() runs before the read result is checked.
bool OpenFile(QTextDocument* doc, const QString& path, OpenKind kind, const QTextCharFormat& textFormat)
{
    const std::optional<QByteArray> bytes = readSmallFile(path, kMaxOpenBytes);
    doc->clear();
    if (!bytes)
        return false;
    if (kind == OpenKind::Rtf)
        return richtext::readRtf(*bytes, doc);
    // Autodetect counts as Unicode only with a byte-order mark; TextAnsi skips DecodeText
    // altogether, so a mark is then decoded as code-page text.
    bool unicode = kind == OpenKind::TextUnicode;
    if (kind == OpenKind::TextAutodetect)
        unicode = IsUnicodeText(*bytes);
    QString text = kind == OpenKind::TextAnsi ? fromCodePageBytes(*bytes) : DecodeText(*bytes, unicode);
    // CR LF is folded before lone CR; in the reverse order "\r\n" would become "\n\n" and add an
    // empty paragraph.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QTextCursor cursor(doc);
    cursor.setCharFormat(textFormat);
    // Each "\n" in the inserted text starts a new block, and every block takes `textFormat`.
    cursor.insertText(text, textFormat);
    cursor.movePosition(QTextCursor::Start);
    return true;
}

QString TextOfDocument(const QTextDocument* doc)
{
    // The separator passed for break lines is kTextLineWidth dashes.
    return richtext::plainText(doc, QString(kTextLineWidth, u'-'));
}

// ANSI goes through the code page; Unicode writes the FF FE mark and then each UTF-16 unit low
// byte first.
QByteArray EncodeText(const QString& text, bool unicode)
{
    if (!unicode)
        return toCodePageBytes(text);
    QByteArray out("\xFF\xFE", 2);
    out.reserve(2 + text.size() * 2);
    // e.g. 'A' (0x0041) is written as 41 00.
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QStringList ImageNames(const QTextDocument* doc)
{
    QStringList names;
    for (const QTextImageFormat& f : imageFormats(doc))
        names << f.name();
    return names;
}

// Names and file names pair by index; extra entries in the longer list are ignored.
QString HtmlOfDocument(const QTextDocument* doc, bool simplified, const QStringList& imageNames,
                       const QStringList& fileNames)
{
    QHash<QString, QString> files;
    for (qsizetype i = 0; i < imageNames.size() && i < fileNames.size(); ++i)
        files.insert(imageNames[i], fileNames[i]);
    if (simplified)
        return SimpleHtml(doc, files).run();
    // Qt's own HTML with CSS; pictures are renamed afterwards by text replacement.
    QString html = doc->toHtml();
    // The title goes first in the head; Qt writes one only when the document has one.
    const qsizetype head = html.indexOf(QLatin1String("<head>"));
    // 6 is the length of "<head>", so the title goes right after the tag.
    if (head >= 0)
        html.insert(head + 6, QStringLiteral("<title>") + kTitle + QStringLiteral("</title>"));
    // Only exact src="name" attributes are replaced, with both sides escaped as Qt escapes
    // attribute values.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        html.replace(QStringLiteral("src=\"") + it.key().toHtmlEscaped() + u'"',
                     QStringLiteral("src=\"") + it.value().toHtmlEscaped() + u'"');
    return html;
}

// RTF and text return at once; both HTML kinds fall through to write their pictures and then the
// page.
bool SaveFile(const QTextDocument* doc, const QString& path, SaveKind kind)
{
    switch (kind) {
    case SaveKind::Rtf: return qvos::writeFileAtomically(path, richtext::writeRtf(doc));
    case SaveKind::TextAnsi:
    case SaveKind::TextUnicode:
        return qvos::writeFileAtomically(path, EncodeText(TextOfDocument(doc), kind == SaveKind::TextUnicode));
    case SaveKind::HtmlCss:
    case SaveKind::HtmlSimple: break;
    }
    // Pictures beside the page, under names that no file there holds yet.
    const QDir folder = QFileInfo(path).absoluteDir();
    // Parallel lists: names[i] is a picture name in the document and files[i] its file beside the
    // page.
    QStringList names, files;
    // Shared by all pictures, so one save never reuses a number; e.g. with img1.png already in the
    // folder, the first picture is saved as img2.png.
    int serial = 0;
    for (const QTextImageFormat& image : imageFormats(doc)) {
        const std::optional<richtext::PictureData> data = richtext::pictureData(doc, image);
        // A picture with no data is not written and keeps its own name in the page.
        if (!data)
            continue;
        QString file;
        // Also skips the page's own file name, since the page is not written yet and exists()
        // cannot see it.
        do
            file = QStringLiteral("img%1.%2").arg(++serial).arg(extensionOf(data->kind));
        while (folder.exists(file) || file == QFileInfo(path).fileName());
        // A failed picture stops the save before the page is written.
        if (!qvos::writeFileAtomically(folder.filePath(file), data->bytes))
            return false;
        names << image.name();
        files << file;
    }
    // Pictures are written first, so the page names files that are already there.
    const QString html = HtmlOfDocument(doc, kind == SaveKind::HtmlSimple, names, files);
    return qvos::writeFileAtomically(path, html.toUtf8());
}

// `error` may be null; when given it is set on every return, to None on success.
std::optional<QTextImageFormat> LoadPicture(QTextDocument* doc, const QString& path, PictureError* error)
{
    const auto fail = [error](PictureError e) -> std::optional<QTextImageFormat> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    // Opened before the size check so an unopenable file reports Unreadable rather than TooLarge.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(PictureError::Unreadable);
    if (file.size() > kMaxPictureBytes)
        return fail(PictureError::TooLarge);
    // Read again with a limit, so a file that grew past the limit since the size check is still
    // refused.
    const std::optional<QByteArray> bytes = readSmallFile(path, kMaxPictureBytes);
    if (!bytes)
        return fail(PictureError::Unreadable);
    // Anything addPicture rejects is reported as NotAPicture.
    std::optional<QTextImageFormat> image = richtext::addPicture(doc, *bytes);
    if (!image)
        return fail(PictureError::NotAPicture);
    if (error)
        *error = PictureError::None;
    // The picture stands on the text's baseline.
    image->setVerticalAlignment(QTextCharFormat::AlignBaseline);
    return image;
}

namespace {

// A document that reads no resource: the HTML of a paste is read into it, and
// whatever its pictures name stays unread.
class TUnloadingDocument : public QTextDocument {
protected:
    // Every resource an <img> names loads as empty bytes, so setHtml never reads a file or fetches
    // a web address.
    QVariant loadResource(int, const QUrl&) override { return QByteArray(); }
};

// The bytes of a data: address, or nothing when it is none or carries more
// than the picture limit (`tooLarge` set).
std::optional<QByteArray> dataUrlBytes(const QString& name, bool* tooLarge)
{
    if (!name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    // The header is the text between "data:" and the first comma; the payload is everything after
    // the comma.
    const QStringView header = QStringView(name).mid(5, comma - 5);
    const QStringView payload = QStringView(name).mid(comma + 1);
    // Without ";base64" the payload is read as percent-encoded text.
    const bool base64 = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive);
    // Checked before decoding: a base64 text is a third longer than its bytes.
    if ((base64 ? payload.size() / 4 * 3 : payload.size() / 3) > kMaxPictureBytes) {
        *tooLarge = true;
        return std::nullopt;
    }
    // Decoded only after the estimate above passes, so an oversized payload is never expanded in
    // memory.
    QByteArray bytes = base64 ? QByteArray::fromBase64(payload.toLatin1())
                              : QByteArray::fromPercentEncoding(payload.toUtf8());
    // The real size is checked again, since the estimate above is only a lower bound.
    if (bytes.size() > kMaxPictureBytes) {
        *tooLarge = true;
        return std::nullopt;
    }
    return bytes;
}

// The clipboard's own picture bytes: those of an image format it carries,
// else its image encoded as PNG; empty when it has none.
QByteArray clipboardPicture(const QMimeData& data, bool* tooLarge)
{
    QStringList formats;
    for (const QString& f : data.formats())
        if (f.startsWith(QLatin1String("image/")))
            formats << f;
    // The forms kept as they are first, then what becomes PNG.
    std::stable_sort(formats.begin(), formats.end(), [](const QString& a, const QString& b) {
        const auto rank = [](const QString& f) {
            return f == QLatin1String("image/png") || f == QLatin1String("image/jpeg") ? 0 : 1;
        };
        return rank(a) < rank(b);
    });
    // Returns the first non-empty image bytes in ranked order; one oversized format refuses the
    // picture rather than trying the next.
    for (const QString& f : formats) {
        const QByteArray bytes = data.data(f);
        if (bytes.size() > kMaxPictureBytes) {
            *tooLarge = true;
            return {};
        }
        if (!bytes.isEmpty())
            return bytes;
    }
    // Falls back to the platform's decoded image and encodes it as PNG in memory.
    if (!data.hasImage())
        return {};
    const QImage image = qvariant_cast<QImage>(data.imageData());
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    if (png.size() > kMaxPictureBytes) {
        *tooLarge = true;
        return {};
    }
    return png;
}

// A refusal carries an empty fragment and a leftOut of zero.
TPaste refused(PasteRefusal why)
{
    TPaste p;
    p.refusal = why;
    return p;
}

// The pictures of pasted HTML made the target document's own: those whose
// bytes came with it are added to `doc`, those of `doc` stay, the others are
// taken out. Refuses the whole paste for a picture over the limit, before
// anything is added.
TPaste takePictures(QTextDocument& pasted, QTextDocument* doc)
{
    // One entry for each picture character in the pasted document.
    struct Found {
        int position;
        QTextImageFormat format;
        std::optional<QByteArray> bytes;  // set: a picture of its own
    };
    // Collected in a first pass, so an oversized picture refuses the paste before anything is
    // added to `doc`.
    std::vector<Found> found;
    for (QTextBlock b = pasted.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            // dataUrlBytes dereferences the flag, so it must always be given.
            bool tooLarge = false;
            std::optional<QByteArray> bytes = dataUrlBytes(image.name(), &tooLarge);
            if (tooLarge)
                return refused(PasteRefusal::PictureTooLarge);
            // An image fragment holds one character per picture.
            for (int i = 0; i < fragment.length(); ++i)
                found.push_back({fragment.position() + i, image, bytes});
        }
    TPaste out;
    // From the end, so that taking a picture out moves none still to come.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        // Selects the one picture character at this position.
        QTextCursor at(&pasted);
        at.setPosition(it->position);
        at.setPosition(it->position + 1, QTextCursor::KeepAnchor);
        const QUrl name(it->format.name());
        std::optional<QTextImageFormat> own;
        // Three outcomes: pasted bytes become a new resource of `doc`; an rtfpicture name that
        // `doc` already holds is kept as it is; anything else is removed and counted.
        if (it->bytes)
            own = richtext::addPicture(doc, *it->bytes);
        else if (name.scheme() == QLatin1String("rtfpicture")
                 && !doc->resource(QTextDocument::ImageResource, name).isNull())
            own = it->format;  // a picture of this document, copied and pasted
        // Also reached when addPicture rejects a data: address's bytes.
        if (!own) {
            at.removeSelectedText();
            ++out.leftOut;
            continue;
        }
        // Keeps the pasted format's other properties, such as its size, and takes from `own` only
        // the name and the picture properties listed.
        QTextImageFormat format = it->format;
        format.setName(own->name());
        for (int property : {int(richtext::pictures::kKindProperty), int(richtext::pictures::kPicwProperty),
                             int(richtext::pictures::kPichProperty), int(richtext::pictures::kMapModeProperty)})
            if (own->hasProperty(property))
                format.setProperty(property, own->property(property));
        at.setCharFormat(format);
    }
    // Built from the whole pasted document after all edits.
    out.fragment = QTextDocumentFragment(&pasted);
    return out;
}

}  // namespace

bool CanPaste(const QMimeData& data)
{
    if (data.hasImage() || data.hasHtml() || data.hasText())
        return true;
    for (const QString& f : data.formats())
        if (f.startsWith(QLatin1String("image/")))
            return true;
    return false;
}

// Sources are tried in order: picture bytes, then HTML, then plain text; the first one present
// decides the result.
TPaste ReadPaste(const QMimeData& data, QTextDocument* doc)
{
    bool tooLarge = false;
    // Checked before the HTML, so a clipboard holding both a picture and HTML pastes the picture
    // alone.
    const QByteArray picture = clipboardPicture(data, &tooLarge);
    if (tooLarge)
        return refused(PasteRefusal::PictureTooLarge);
    if (!picture.isEmpty()) {
        std::optional<QTextImageFormat> image = richtext::addPicture(doc, picture);
        if (!image)
            return refused(PasteRefusal::NotAPicture);
        image->setVerticalAlignment(QTextCharFormat::AlignBaseline);
        // The picture is wrapped in a scratch document, because a fragment is taken from a
        // document.
        QTextDocument one;
        QTextCursor(&one).insertImage(*image);
        TPaste p;
        p.fragment = QTextDocumentFragment(&one);
        return p;
    }
    // Read into a document that loads nothing, so only data: pictures bring bytes with them.
    if (data.hasHtml()) {
        TUnloadingDocument pasted;
        pasted.setHtml(data.html());
        return takePictures(pasted, doc);
    }
    if (data.hasText()) {
        TPaste p;
        p.fragment = QTextDocumentFragment::fromPlainText(data.text());
        return p;
    }
    // Nothing usable: no picture, HTML or text.
    return refused(PasteRefusal::Nothing);
}

}  // namespace qvricheditor
