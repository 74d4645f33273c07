/*
 * Checks the four built-in rights sets that a Model gives: admin, supervisor, user and guest. For
 * each set it checks which table indices each verb reaches, and that the set's text form parses
 * back to an equal set for the same table count. The model lists the auth tables first, so they
 * take indices 0 and 1 and the plain tables take 2 and 3.
 */
#include "platform/orm/accessrights.h"
#include "platform/orm/model.h"

#include <gtest/gtest.h>

using namespace orm;

namespace {
const TableInfo kUser(QStringLiteral("AuthUser"), {{QStringLiteral("LogonName"), FieldKind::RawUTF8}});
const TableInfo kGroup(QStringLiteral("AuthGroup"), {{QStringLiteral("Ident"), FieldKind::RawUTF8}});
const TableInfo kA(QStringLiteral("A"), {{QStringLiteral("X"), FieldKind::Integer}});
const TableInfo kB(QStringLiteral("B"), {{QStringLiteral("X"), FieldKind::Integer}});
}  // namespace

TEST(AccessRights, BuiltInGroupsAndTextRoundTrip)
{
    const Model m(QStringLiteral("root"), {&kUser, &kGroup, &kA, &kB});
    using V = AccessRights::Verb;
    // Each case gives the expected outcome for one set: whether services is on, then read and
    // write on tables 0-1, then read and write on tables 2-3.
    struct Case { AccessRights r; bool services; bool readAuth; bool writeAuth; bool readA; bool writeA; };
    const Case cases[] = {
        {AccessRights::admin(m), true, true, true, true, true},
        {AccessRights::supervisor(m), true, true, false, true, true},
        {AccessRights::user(m), true, false, false, true, true},
        {AccessRights::guest(m), false, false, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.services, c.services);
        for (int t : {0, 1}) {
            EXPECT_EQ(c.r.allows(V::Read, t), c.readAuth);
            EXPECT_EQ(c.r.allows(V::Add, t), c.writeAuth);
            EXPECT_EQ(c.r.allows(V::Update, t), c.writeAuth);
            EXPECT_EQ(c.r.allows(V::Delete, t), c.writeAuth);
        }
        for (int t : {2, 3}) {
            EXPECT_EQ(c.r.allows(V::Read, t), c.readA);
            EXPECT_EQ(c.r.allows(V::Delete, t), c.writeA);
        }
        EXPECT_EQ(AccessRights::fromText(c.r.toText(), m.tableCount()), c.r) << c.r.toText().toStdString();
    }
    // The user text lists only tables 2-3 for each verb, which leaves the auth tables 0 and 1 out.
    EXPECT_EQ(AccessRights::user(m).toText(),
              QStringLiteral("services=1;read=2-3;add=2-3;update=2-3;delete=2-3"));
    // The model has four tables, indices 0 to 3, so index 4 is refused even to admin.
    EXPECT_FALSE(AccessRights::admin(m).allows(V::Read, 4));  // beyond the model
    // The unreadable pieces and the out-of-range 9-99 must not grant read on table 3.
    EXPECT_FALSE(AccessRights::fromText(QStringLiteral("read=x,9-99;bogus"), 4).allows(V::Read, 3));
}
