/*
 * Gives Record access to one column by index, and a way to blank all columns, through its visit()
 * walk. Each helper visitor is handed every column in turn and acts only where the running index
 * equals the wanted one; the clearer acts on all of them. ID is not among the visited columns.
 */
#include "platform/orm/record.h"

namespace orm {

namespace {

// An index that no column has leaves `result` as an invalid QVariant.
class ValueGetter final : public ConstFieldVisitor {
public:
    explicit ValueGetter(int wanted) : wanted_(wanted) {}
    QVariant result;
    void field(int i, const QString& v) override { if (i == wanted_) result = v; }
    void field(int i, qint32 v) override { if (i == wanted_) result = v; }
    void field(int i, qint64 v) override { if (i == wanted_) result = v; }
    void field(int i, bool v) override { if (i == wanted_) result = v; }
    void field(int i, const QByteArray& v) override { if (i == wanted_) result = v; }
private:
    int wanted_;
};

class ValueSetter final : public FieldVisitor {
public:
    // Holds `v` by reference; this works because setValue's argument outlives the visitor.
    ValueSetter(int wanted, const QVariant& v) : wanted_(wanted), v_(v) {}
    void field(int i, QString& m) override { if (i == wanted_) m = v_.toString(); }
    // Converts with QVariant's rules: "12" gives 12, and text that does not convert gives 0.
    void field(int i, qint32& m) override { if (i == wanted_) m = v_.toInt(); }
    void field(int i, qint64& m) override { if (i == wanted_) m = v_.toLongLong(); }
    void field(int i, bool& m) override { if (i == wanted_) m = v_.toBool(); }
    void field(int i, QByteArray& m) override { if (i == wanted_) m = v_.toByteArray(); }
private:
    int wanted_;
    const QVariant& v_;
};

class Clearer final : public FieldVisitor {
public:
    void field(int, QString& m) override { m.clear(); }
    void field(int, qint32& m) override { m = 0; }
    void field(int, qint64& m) override { m = 0; }
    void field(int, bool& m) override { m = false; }
    void field(int, QByteArray& m) override { m.clear(); }
};

}  // namespace

QVariant Record::value(int index) const
{
    ValueGetter g(index);
    visit(g);
    return g.result;
}

void Record::setValue(int index, const QVariant& value)
{
    ValueSetter s(index, value);
    visit(s);
}

void Record::clearFields()
{
    Clearer c;
    visit(c);
}

}  // namespace orm
