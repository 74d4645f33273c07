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

#include "platform/report/decimal.h"
#include "platform/report/report.h"

#include <QFontMetricsF>
#include <QImage>

namespace qvreport {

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

// The height in mm that a text needs in its box's width.
double textHeight(const ReportObject& o, const QString& text)
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(kMeasureDpi / 0.0254));
        image.setDotsPerMeterY(int(kMeasureDpi / 0.0254));
        return image;
    }();
    const QFontMetricsF metrics(objectFont(o), &device);
    const double pxPerMm = kMeasureDpi / 25.4;
    const int flags = int(o.align) | (o.wrap ? Qt::TextWordWrap : 0);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QRectF r = metrics.boundingRect(QRectF(0, 0, std::max(1.0, o.box.width() * pxPerMm), 1e7), flags, shown);
    return r.height() / pxPerMm;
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
            return bad(QStringLiteral("bad syntax in \"[%1]\"").arg(source()));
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
    std::nullopt_t unknown(const QString& name) { return bad(QStringLiteral("unknown object \"%1\"").arg(name)); }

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
                early_.message = QStringLiteral("bad syntax: \"%1\" in an expression").arg(c);
                return;
            }
            t.text = s.mid(from, i - from);
            tokens_.push_back(t);
            if (int(tokens_.size()) > kMaxTokens) {
                early_.message = QStringLiteral("an expression is too long");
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
                return bad(QStringLiteral("a number is too large"));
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
                return bad(QStringLiteral("division by zero"));
            left = times ? left->mul(*right) : left->div(*right);
            if (!left)
                return bad(QStringLiteral("a number is too large"));
        }
        return left;
    }

    std::optional<Fraction> factor(int depth)
    {
        if (depth > kMaxDepth)
            return bad(QStringLiteral("an expression is nested too deeply"));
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
                return bad(QStringLiteral("bad syntax: a bracket is not closed"));
            ++pos_;
            return inner;
        }
        if (t.kind == Token::Number) {
            ++pos_;
            if (t.text.count(QLatin1Char('.')) > 1)
                return bad(QStringLiteral("bad syntax: \"%1\" is not a number").arg(t.text));
            return Fraction::read(t.text);
        }
        if (t.kind == Token::Name) {
            ++pos_;
            auto text = resolve_(t.text);
            if (!text)
                return unknown(t.text);
            return Fraction::read(*text);
        }
        return bad(QStringLiteral("bad syntax in an expression"));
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
            if (b.kind != BandKind::Data) {
                if (!place(b))
                    return report(error);
                continue;
            }
            const int count = data_.recordCount(b.source);
            if (count > kMaxRecords) {
                fault_ = {QStringLiteral("%1 has more than %2 records").arg(b.source).arg(kMaxRecords)};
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
        if (!finishPage())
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
                if (!o.name.isEmpty())
                    doc_->named.insert(o.name, d.text);
                if (o.grow)
                    d.box.setHeight(std::max(o.box.height(), textHeight(o, d.text)));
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
            fault_ = {QStringLiteral("the report runs past %1 pages").arg(kMaxPages)};
            return false;
        }
        doc_->pages.emplace_back();
        ++page_;
        y_ = t_.margins[1];
        bodyStarted_ = false;
        if (header_) {
            std::vector<DrawnObject> drawn;
            const auto h = prepare(*header_, &drawn);
            if (!h)
                return false;
            put(drawn, y_);
            y_ += *h;
        }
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

    bool place(const ReportBand& b)
    {
        std::vector<DrawnObject> drawn;
        auto h = prepare(b, &drawn);
        if (!h)
            return false;
        // A band never splits: one that does not fit goes whole to a new page.
        if (y_ + *h > bodyBottom_ + 1e-9 && bodyStarted_) {
            if (!finishPage() || !newPage())
                return false;
            drawn.clear();
            h = prepare(b, &drawn);  // again, for [Page]
            if (!h)
                return false;
        }
        put(drawn, y_);
        y_ += *h;
        bodyStarted_ = true;
        return true;
    }

    const ReportTemplate& t_;
    const ReportData& data_;
    int knownPages_;
    const ReportBand* header_ = nullptr;
    const ReportBand* footer_ = nullptr;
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
            out += QLatin1Char('\n');
        }
    }
    return out;
}

}  // namespace qvreport
