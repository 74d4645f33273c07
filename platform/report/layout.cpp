// The layout: bands placed on pages in millimetres, their texts evaluated.
//
// A text holds [expressions]. A lone reference answers its text as it is: a
// variable Group.Field (asked of the ReportData), a named object drawn
// earlier, [Page] or [Pages]. Anything else is arithmetic over numbers and
// references with + - * / and brackets, exact, written with two decimals.
// Answers are inserted and never read again for brackets.
//
// [Pages] needs the page count before the pages are drawn, so the report is
// laid out twice: once to count, once to draw with the count known.

#include "platform/os/showntexts.h"
#include "platform/report/decimal.h"
#include "platform/report/report.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

namespace qvreport {

// Its faults reach the invoice builder's boxes, worded by the catalogue.
using qvos::ShownText;

ReportData::~ReportData() = default;

namespace {

constexpr int kMaxPages = 2000;
constexpr int kMaxRecords = 100000;
constexpr int kMaxDepth = 32;
constexpr int kMaxTokens = 1000;
constexpr double kMeasureDpi = 300;

struct Fault {
    QString message;
};

QFont objectFont(const ReportObject& o)
{
    QFont f(o.fontFamily);
    f.setPointSizeF(o.fontSize);
    f.setBold(o.bold);
    f.setItalic(o.italic);
    return f;
}

// The font a growing text is measured and drawn with: unhinted, so that its
// widths scale with the resolution and the lines broken here are the lines
// every output draws.
QFont measuredFont(const ReportObject& o)
{
    QFont f = objectFont(o);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

struct BrokenText {
    std::vector<QString> lines;
    double lineHeight = 0;  // mm
};

// What texts are measured on: a picture at the measuring resolution.
QImage& measureDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(kMeasureDpi / 0.0254));
        image.setDotsPerMeterY(int(kMeasureDpi / 0.0254));
        return image;
    }();
    return device;
}

// The lines a text takes in its box's width (at word boundaries, inside a
// word only when it is wider than the box) and the height of one line.
BrokenText breakLines(const ReportObject& o, const QString& text)
{
    QImage& device = measureDevice();
    const QFont font = measuredFont(o);
    const double pxPerMm = kMeasureDpi / 25.4;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font, &device);
    QTextOption option;
    option.setWrapMode(o.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    BrokenText out;
    out.lineHeight = QFontMetricsF(font, &device).lineSpacing() / pxPerMm;
    const double width = std::max(1.0, o.box.width() * pxPerMm);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = shown.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back().isSpace()))
            part.chop(1);
        out.lines.push_back(part);
    }
    layout.endLayout();
    if (out.lines.empty())
        out.lines.emplace_back();
    return out;
}

// A text a person reads as a number: an amount, a percentage, a count.
bool isNumber(QStringView text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!QStringView(u" .,'+-%\u20AC$").contains(c))
            return false;
    }
    return digit;
}

// A text drawn smaller than its object's size keeps this much of it at least;
// a number that would need less refuses the report.
constexpr double kLeastShrink = 0.5;
// What a text's measured width is taken up by before it is compared with its
// box: the outputs draw with hinted glyphs a little wider than measured.
constexpr double kFitSlack = 1.03;

// The width the text needs whole, in mm, at the object's size: its widest
// line when it does not wrap, its widest number when it does (a wrapped word
// is never broken by the painter). `number` tells whether that widest piece
// is a number.
double neededWidth(const ReportObject& o, const QString& text, bool* number)
{
    const QFontMetricsF metrics(measuredFont(o), &measureDevice());
    const double pxPerMm = kMeasureDpi / 25.4;
    double widest = 0;
    *number = false;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = shown.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList pieces =
            o.wrap ? line.split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{line};
        for (const QString& piece : pieces) {
            const bool figure = isNumber(piece);
            if (o.wrap && !figure)
                continue;
            const double width = metrics.horizontalAdvance(piece) / pxPerMm * kFitSlack;
            if (width > widest) {
                widest = width;
                *number = figure;
            }
        }
    }
    return widest;
}

struct Token {
    enum Kind { Number, Name, Op, End } kind = End;
    QString text;
};

class Expression {
public:
    Expression(const QString& source, std::function<std::optional<QString>(const QString&)> resolve)
        : resolve_(std::move(resolve))
    {
        tokenize(source);
    }

    // The text the expression stands for; nothing with `fault` set.
    std::optional<QString> evaluate(Fault* fault)
    {
        if (!early_.message.isEmpty()) {
            *fault = early_;
            return std::nullopt;
        }
        fault_ = fault;
        if (tokens_.size() == 2 && tokens_[0].kind == Token::Name) {
            auto text = resolve_(tokens_[0].text);
            if (!text)
                return unknown(tokens_[0].text);
            return text;
        }
        auto value = sum(0);
        if (!value)
            return std::nullopt;
        if (tokens_[pos_].kind != Token::End)
            return bad(ShownText(QStringLiteral("bad syntax in \"[%1]\"")).arg(source()));
        return value->format(2);
    }

private:
    QString source() const
    {
        QStringList parts;
        for (const Token& t : tokens_)
            parts << t.text;
        return parts.join(QLatin1Char(' ')).trimmed();
    }

    std::nullopt_t bad(const QString& message)
    {
        if (fault_->message.isEmpty())
            fault_->message = message;
        return std::nullopt;
    }
    std::nullopt_t unknown(const QString& name) { return bad(ShownText(QStringLiteral("unknown object \"%1\"")).arg(name)); }

    void tokenize(const QString& s)
    {
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            const qsizetype from = i;
            if (c.isDigit()) {
                while (i < s.size() && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                    ++i;
                t.kind = Token::Number;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('.')))
                    ++i;
                t.kind = Token::Name;
            } else if (QStringLiteral("+-*/()").contains(c)) {
                ++i;
                t.kind = Token::Op;
            } else {
                tokens_.push_back({Token::End, {}});
                early_.message = ShownText(QStringLiteral("bad syntax: \"%1\" in an expression")).arg(c);
                return;
            }
            t.text = s.mid(from, i - from);
            tokens_.push_back(t);
            if (int(tokens_.size()) > kMaxTokens) {
                early_.message = ShownText(QStringLiteral("an expression is too long"));
                tokens_.push_back({Token::End, {}});
                return;
            }
        }
        tokens_.push_back({Token::End, {}});
    }

    bool isOp(const char* op) const
    {
        return tokens_[pos_].kind == Token::Op && tokens_[pos_].text == QLatin1String(op);
    }

    std::optional<Fraction> sum(int depth)
    {
        auto left = product(depth);
        while (left && (isOp("+") || isOp("-"))) {
            const bool plus = isOp("+");
            ++pos_;
            auto right = product(depth);
            if (!right)
                return std::nullopt;
            left = plus ? left->add(*right) : left->sub(*right);
            if (!left)
                return bad(ShownText(QStringLiteral("a number is too large")));
        }
        return left;
    }

    std::optional<Fraction> product(int depth)
    {
        auto left = factor(depth);
        while (left && (isOp("*") || isOp("/"))) {
            const bool times = isOp("*");
            ++pos_;
            auto right = factor(depth);
            if (!right)
                return std::nullopt;
            if (!times && right->isZero())
                return bad(ShownText(QStringLiteral("division by zero")));
            left = times ? left->mul(*right) : left->div(*right);
            if (!left)
                return bad(ShownText(QStringLiteral("a number is too large")));
        }
        return left;
    }

    std::optional<Fraction> factor(int depth)
    {
        if (depth > kMaxDepth)
            return bad(ShownText(QStringLiteral("an expression is nested too deeply")));
        const Token& t = tokens_[pos_];
        if (isOp("-")) {
            ++pos_;
            auto inner = factor(depth + 1);
            return inner ? std::optional<Fraction>(inner->negated()) : std::nullopt;
        }
        if (isOp("(")) {
            ++pos_;
            auto inner = sum(depth + 1);
            if (!inner)
                return std::nullopt;
            if (!isOp(")"))
                return bad(ShownText(QStringLiteral("bad syntax: a bracket is not closed")));
            ++pos_;
            return inner;
        }
        if (t.kind == Token::Number) {
            ++pos_;
            if (t.text.count(QLatin1Char('.')) > 1)
                return bad(ShownText(QStringLiteral("bad syntax: \"%1\" is not a number")).arg(t.text));
            return Fraction::read(t.text);
        }
        if (t.kind == Token::Name) {
            ++pos_;
            auto text = resolve_(t.text);
            if (!text)
                return unknown(t.text);
            return Fraction::read(*text);
        }
        return bad(ShownText(QStringLiteral("bad syntax in an expression")));
    }

    std::function<std::optional<QString>(const QString&)> resolve_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    Fault early_;
    Fault* fault_ = &early_;
};

class Layouter {
public:
    Layouter(const ReportTemplate& t, const ReportData& data, int knownPages)
        : t_(t), data_(data), knownPages_(knownPages)
    {
        for (const ReportBand& b : t_.bands) {
            if (b.kind == BandKind::PageHeader)
                header_ = &b;
            else if (b.kind == BandKind::PageFooter)
                footer_ = &b;
        }
    }

    bool run(ReportDocument* doc, ReportError* error)
    {
        doc_ = doc;
        doc_->pageSize = t_.pageSize;
        const double footerHeight = footer_ ? footer_->height : 0;
        bodyBottom_ = t_.pageSize.height() - t_.margins[3] - footerHeight;
        if (!newPage())
            return report(error);
        for (const ReportBand& b : t_.bands) {
            if (&b == header_ || &b == footer_)
                continue;
            if (b.kind == BandKind::ColumnHeader) {
                // Placed with the first record after it, so that it never
                // stands alone at a page's foot.
                if (!placePendingHeader())
                    return report(error);
                columnHeader_ = &b;
                pendingHeader_ = true;
                continue;
            }
            if (b.kind != BandKind::Data) {
                // A title or summary ends the column header's run.
                if (!placePendingHeader())
                    return report(error);
                columnHeader_ = nullptr;
                if (!place(b))
                    return report(error);
                continue;
            }
            const int count = data_.recordCount(b.source);
            if (count > kMaxRecords) {
                fault_ = {ShownText(QStringLiteral("%1 has more than %2 records")).arg(b.source).arg(kMaxRecords)};
                faultLine_ = b.line;
                return report(error);
            }
            for (int r = 0; r < count; ++r) {
                records_[b.source] = r;
                if (!place(b))
                    return report(error);
            }
            records_.remove(b.source);
        }
        if (!placePendingHeader() || !finishPage())
            return report(error);
        return true;
    }

private:
    bool report(ReportError* error)
    {
        if (error)
            *error = ReportError{t_.file, faultLine_, fault_.message};
        return false;
    }

    std::optional<QString> resolve(const QString& name)
    {
        if (name == QLatin1String("Page"))
            return QString::number(page_);
        if (name == QLatin1String("Pages"))
            return QString::number(knownPages_);
        if (name.contains(QLatin1Char('.'))) {
            std::optional<QString> slot;
            data_.getValue(name, records_, slot);
            return slot.value_or(QString());
        }
        const auto it = doc_->named.constFind(name);
        if (it == doc_->named.constEnd())
            return std::nullopt;
        return *it;
    }

    std::optional<QString> evaluate(const ReportObject& o)
    {
        QString out;
        const QString& s = o.text;
        qsizetype i = 0;
        while (i < s.size()) {
            const qsizetype open = s.indexOf(QLatin1Char('['), i);
            const qsizetype close = open < 0 ? -1 : s.indexOf(QLatin1Char(']'), open + 1);
            if (open < 0 || close < 0) {
                out += s.mid(i);
                break;
            }
            out += s.mid(i, open - i);
            Expression e(s.mid(open + 1, close - open - 1), [this](const QString& n) { return resolve(n); });
            const auto value = e.evaluate(&fault_);
            if (!value) {
                faultLine_ = o.line;
                return std::nullopt;
            }
            out += *value;
            i = close + 1;
        }
        return out;
    }

    // Evaluates a band's objects and answers its height, or nothing on a fault.
    std::optional<double> prepare(const ReportBand& b, std::vector<DrawnObject>* drawn)
    {
        double height = b.height;
        for (const ReportObject& o : b.objects) {
            DrawnObject d{&o, o.box, {}};
            if (o.kind == ObjectKind::Text) {
                auto text = evaluate(o);
                if (!text)
                    return std::nullopt;
                d.text = *text;
                d.fontSize = o.fontSize;
                if (!o.name.isEmpty())
                    doc_->named.insert(o.name, d.text);
                bool number = false;
                // A growing text that wraps breaks even a long number into
                // lines and shows it whole.
                const double needed = d.text.isEmpty() || (o.wrap && o.grow) ? 0 : neededWidth(o, d.text, &number);
                if (needed > o.box.width()) {
                    const double scale = o.box.width() / needed;
                    if (scale < kLeastShrink && number) {
                        fault_ = {ShownText(QStringLiteral("the number \"%1\" does not fit its box of %2 mm"))
                                      .arg(d.text)
                                      .arg(o.box.width(), 0, 'f', 1)};
                        faultLine_ = o.line;
                        return std::nullopt;
                    }
                    d.fontSize = o.fontSize * std::max(scale, kLeastShrink);
                }
                if (o.grow) {
                    BrokenText broken = breakLines(o, d.text);
                    d.lines = std::move(broken.lines);
                    d.lineHeight = broken.lineHeight;
                    d.box.setHeight(std::max(o.box.height(), double(d.lines.size()) * d.lineHeight));
                }
            }
            if (b.grow)
                height = std::max(height, d.box.bottom());
            drawn->push_back(std::move(d));
        }
        return height;
    }

    void put(std::vector<DrawnObject>& drawn, double top)
    {
        for (DrawnObject& d : drawn) {
            d.box.translate(t_.margins[0], top);
            doc_->pages.back().objects.push_back(std::move(d));
        }
    }

    bool newPage()
    {
        if (int(doc_->pages.size()) >= kMaxPages) {
            fault_ = {ShownText(QStringLiteral("the report runs past %1 pages")).arg(kMaxPages)};
            return false;
        }
        doc_->pages.emplace_back();
        ++page_;
        y_ = t_.margins[1];
        bodyStarted_ = false;
        for (const ReportBand* b : {header_, pendingHeader_ ? nullptr : columnHeader_}) {
            if (!b)
                continue;
            std::vector<DrawnObject> drawn;
            const auto h = prepare(*b, &drawn);
            if (!h)
                return false;
            put(drawn, y_);
            y_ += *h;
        }
        // What a band taller than this can hold is split across pages.
        freeHeight_ = bodyBottom_ - y_;
        return true;
    }

    bool finishPage()
    {
        if (!footer_)
            return true;
        std::vector<DrawnObject> drawn;
        if (!prepare(*footer_, &drawn))
            return false;
        put(drawn, bodyBottom_);
        return true;
    }

    bool placePendingHeader()
    {
        if (!pendingHeader_)
            return true;
        pendingHeader_ = false;
        return place(*columnHeader_);
    }

    bool place(const ReportBand& b)
    {
        std::vector<DrawnObject> drawn;
        auto h = prepare(b, &drawn);
        if (!h)
            return false;
        // A column header waiting for its first record goes with it.
        std::vector<DrawnObject> head;
        double headHeight = 0;
        if (pendingHeader_ && b.kind == BandKind::Data) {
            const auto hh = prepare(*columnHeader_, &head);
            if (!hh)
                return false;
            headHeight = *hh;
        }
        // A band that fits a page but not what is left of this one starts a
        // new page; one taller than a page is split from here on.
        if (y_ + headHeight + *h > bodyBottom_ + 1e-9 && bodyStarted_ && headHeight + *h <= freeHeight_ + 1e-9) {
            if (!finishPage())
                return false;
            pendingHeader_ = false;  // the new page repeats it
            if (!newPage())
                return false;
            head.clear();
            headHeight = 0;
            drawn.clear();
            h = prepare(b, &drawn);  // again, for [Page]
            if (!h)
                return false;
        }
        if (!head.empty()) {
            pendingHeader_ = false;
            put(head, y_);
            y_ += headHeight;
            bodyStarted_ = true;
        }
        bool whole = true;
        while (y_ + *h > bodyBottom_ + 1e-9) {
            std::vector<DrawnObject> kept = drawn;
            std::vector<DrawnObject> rest;
            const auto restHeight = split(kept, bodyBottom_ - y_, *h, &rest);
            if (!restHeight && whole && bodyStarted_) {
                // Nothing of it fits below what this page holds: a new page.
                if (!finishPage() || !newPage())
                    return false;
                drawn.clear();
                h = prepare(b, &drawn);
                if (!h)
                    return false;
                continue;
            }
            if (!restHeight) {
                const QString record = b.kind == BandKind::Data
                                           ? QLatin1Char(' ') + ShownText(QStringLiteral("(record %1 of %2)")).arg(records_.value(b.source) + 1).arg(b.source)
                                           : QString();
                fault_ = {ShownText(QStringLiteral("the band%1 does not fit on a page and cannot be split")).arg(record)};
                faultLine_ = b.line;
                return false;
            }
            put(kept, y_);
            bodyStarted_ = true;
            if (!finishPage() || !newPage())
                return false;
            drawn = std::move(rest);
            h = *restHeight;
            whole = false;
        }
        put(drawn, y_);
        y_ += *h;
        bodyStarted_ = true;
        return true;
    }

    // Splits a prepared band at `cut` mm from its top: what lies above stays
    // in `drawn`, the rest moves to `rest` from its top, with growing texts
    // cut between lines. The rest's height, or nothing when no line of the
    // band fits above the cut (an object that cannot split crosses it at
    // its top).
    static std::optional<double> split(std::vector<DrawnObject>& drawn, double cut, double bandHeight,
                                       std::vector<DrawnObject>* rest)
    {
        constexpr double eps = 1e-9;
        // Lower the cut above every object that cannot split across it.
        for (bool moved = true; moved;) {
            moved = false;
            for (const DrawnObject& d : drawn) {
                const bool crosses = d.box.top() < cut - eps && d.box.bottom() > cut + eps;
                if (crosses && d.lines.empty() && d.box.top() < cut) {
                    cut = d.box.top();
                    moved = true;
                }
            }
        }
        std::vector<DrawnObject> kept;
        bool progress = false;
        for (DrawnObject& d : drawn) {
            if (d.box.bottom() <= cut + eps) {
                progress = true;
                kept.push_back(std::move(d));
                continue;
            }
            if (d.box.top() >= cut - eps || d.lines.empty()) {
                d.box.translate(0, -std::min(cut, d.box.top()));
                rest->push_back(std::move(d));
                continue;
            }
            const int fit = d.lineHeight > 0 ? int(std::floor((cut - d.box.top()) / d.lineHeight + eps)) : 0;
            if (fit <= 0) {
                d.box.translate(0, -d.box.top());
                rest->push_back(std::move(d));
                continue;
            }
            progress = true;
            DrawnObject tail = d;
            tail.lines.assign(d.lines.begin() + fit, d.lines.end());
            d.lines.resize(size_t(fit));
            d.box.setHeight(fit * d.lineHeight);
            d.text = QStringList(d.lines.begin(), d.lines.end()).join(QLatin1Char(' '));
            tail.text = QStringList(tail.lines.begin(), tail.lines.end()).join(QLatin1Char(' '));
            tail.box = QRectF(d.box.left(), 0, d.box.width(), double(tail.lines.size()) * tail.lineHeight);
            kept.push_back(std::move(d));
            rest->push_back(std::move(tail));
        }
        drawn = std::move(kept);
        if (!progress || cut <= eps)
            return std::nullopt;
        double height = std::max(0.0, bandHeight - cut);
        for (const DrawnObject& d : *rest)
            height = std::max(height, d.box.bottom());
        return height;
    }

    const ReportTemplate& t_;
    const ReportData& data_;
    int knownPages_;
    const ReportBand* header_ = nullptr;
    const ReportBand* footer_ = nullptr;
    // The column header of the data bands now placed, and whether it still
    // waits for its first record.
    const ReportBand* columnHeader_ = nullptr;
    bool pendingHeader_ = false;
    double freeHeight_ = 0;
    ReportDocument* doc_ = nullptr;
    QHash<QString, int> records_;
    int page_ = 0;
    double y_ = 0;
    double bodyBottom_ = 0;
    bool bodyStarted_ = false;
    Fault fault_;
    int faultLine_ = 0;
};

}  // namespace

std::optional<ReportDocument> LayoutReport(const ReportTemplate& tmpl, const ReportData& data, ReportError* error)
{
    ReportDocument counted;
    if (!Layouter(tmpl, data, 0).run(&counted, error))
        return std::nullopt;
    ReportDocument doc;
    if (!Layouter(tmpl, data, int(counted.pages.size())).run(&doc, error))
        return std::nullopt;
    return doc;
}

QString ReportDocument::describe() const
{
    QString out;
    for (size_t p = 0; p < pages.size(); ++p) {
        out += QStringLiteral("page %1\n").arg(p + 1);
        for (const DrawnObject& d : pages[p].objects) {
            static const char* kinds[] = {"text", "line", "rect", "picture"};
            out += QStringLiteral("  %1 %2 (%3,%4 %5x%6)")
                       .arg(QLatin1String(kinds[int(d.object->kind)]), d.object->name)
                       .arg(d.box.x(), 0, 'f', 1)
                       .arg(d.box.y(), 0, 'f', 1)
                       .arg(d.box.width(), 0, 'f', 1)
                       .arg(d.box.height(), 0, 'f', 1);
            if (d.object->kind == ObjectKind::Text)
                out += QStringLiteral(" \"%1\"").arg(d.text);
            if (d.object->kind == ObjectKind::Text && d.fontSize > 0 && d.fontSize < d.object->fontSize)
                out += QStringLiteral(" at %1 pt").arg(d.fontSize, 0, 'f', 1);
            out += QLatin1Char('\n');
        }
    }
    return out;
}

}  // namespace qvreport
