#pragma once

#include "platform/orm/model.h"

#include <QVariant>

#include <functional>
#include <memory>

namespace orm {

// Walks the columns of a record in declaration order, handing each member by
// reference. The record layer binds, reads and converts values through it, so
// no per-table code is ever written by hand.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void field(int index, QString& value) = 0;
    virtual void field(int index, qint32& value) = 0;
    virtual void field(int index, qint64& value) = 0;
    virtual void field(int index, bool& value) = 0;
    virtual void field(int index, QByteArray& value) = 0;
};

class ConstFieldVisitor {
public:
    virtual ~ConstFieldVisitor() = default;
    virtual void field(int index, const QString& value) = 0;
    virtual void field(int index, qint32 value) = 0;
    virtual void field(int index, qint64 value) = 0;
    virtual void field(int index, bool value) = 0;
    virtual void field(int index, const QByteArray& value) = 0;
};

// Hands each blob member of a record to a function, which answers success.
class BlobFieldVisitor final : public FieldVisitor {
public:
    explicit BlobFieldVisitor(std::function<bool(int index, QByteArray& blob)> f) : f_(std::move(f)) {}
    bool ok = true;
    void field(int, QString&) override {}
    void field(int, qint32&) override {}
    void field(int, qint64&) override {}
    void field(int, bool&) override {}
    void field(int i, QByteArray& v) override { ok = ok && f_(i, v); }

private:
    std::function<bool(int, QByteArray&)> f_;
};

// A row of one table. The record classes TSQL<Table> derive from it and add
// their columns as public members, in declaration order.
class Record {
public:
    virtual ~Record() = default;

    qint64 ID = 0;

    virtual const TableInfo& tableInfo() const = 0;
    virtual void visit(FieldVisitor& v) = 0;
    virtual void visit(ConstFieldVisitor& v) const = 0;
    virtual std::unique_ptr<Record> clone() const = 0;

    // Generic access by column index, for the wire and the services.
    QVariant value(int index) const;
    void setValue(int index, const QVariant& value);
    // Every column to its empty value (ID kept).
    void clearFields();
};

}  // namespace orm

// Declares a record class from an X-list of (kind, name) pairs:
//   #define QV_FIELDS_Notes(F) F(CreateTime, RecordCreated) F(RawUTF8, Title) ...
//   QV_DECLARE_RECORD(Notes)
#define QV_ORM_MEMBER(kind, name) ::orm::ftype::kind name{};
#define QV_ORM_VISIT(kind, name) v.field(i_++, name);
#define QV_ORM_INFO(kind, name) ::orm::FieldInfo{QStringLiteral(#name), ::orm::FieldKind::kind},

#define QV_DECLARE_RECORD(Table)                                                         \
    class TSQL##Table : public ::orm::Record {                                           \
    public:                                                                              \
        QV_FIELDS_##Table(QV_ORM_MEMBER)                                                 \
        static const ::orm::TableInfo& info();                                           \
        const ::orm::TableInfo& tableInfo() const override { return info(); }            \
        void visit(::orm::FieldVisitor& v) override { int i_ = 0; QV_FIELDS_##Table(QV_ORM_VISIT) (void)i_; } \
        void visit(::orm::ConstFieldVisitor& v) const override { int i_ = 0; QV_FIELDS_##Table(QV_ORM_VISIT) (void)i_; } \
        std::unique_ptr<::orm::Record> clone() const override { return std::make_unique<TSQL##Table>(*this); } \
    };

// The matching definition of info(), in one source file. Extra field settings
// (such as UNIQUE) are applied by `adjust`, a callable taking the field vector.
#define QV_DEFINE_RECORD(Table, ...)                                                     \
    const ::orm::TableInfo& TSQL##Table::info()                                          \
    {                                                                                    \
        static const ::orm::TableInfo t = [] {                                           \
            std::vector<::orm::FieldInfo> f{QV_FIELDS_##Table(QV_ORM_INFO)};             \
            __VA_ARGS__                                                                  \
            return ::orm::TableInfo(QStringLiteral(#Table), std::move(f));               \
        }();                                                                             \
        return t;                                                                        \
    }
