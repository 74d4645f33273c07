/*
 * Turns an account's Users row into the gate codes it holds, and those codes into the reach the
 * server grants over each table. UserFlagsOf reads each flag column into its code, and reads the
 * administrator flag separately. ReachOf then walks AccessActions and grants every step of each
 * action whose code the account holds, and of each action that needs no code. kRightsColumns names
 * the Users columns that carry these rights, and ReachOf hands them to the account's own row.
 */
#include "frame/accessareas.h"

#include "frame/accessactions.h"

#include "platform/orm/model.h"

#include <QVariantMap>

namespace {

// The gate's codes (frame/databasesession.h names them AccessCode::...).
constexpr int kAny = 0;
// These numbers must equal the ones in frame/accessactions.cpp, since ReachOf compares action
// codes with the codes built here.
constexpr int kProjects = 10, kProjectsW = 11, kContacts = 30, kContactsW = 31, kAgenda = 40, kAgendaW = 41,
              kSettings = 50, kSettingsW = 51, kAccounting = 60, kAccountingW = 61, kDocuments = 70,
              kDocumentsW = 71, kPasswords = 80, kPasswordsW = 81, kNotes = 90, kNotesW = 91, kInvoicing = 100,
              kReports = 110, kReportsW = 111;

// The Users flag of each code.
struct TFlagCode {
    const char* column;
    int code;
};
// Any nonzero value in a column grants its code.
constexpr TFlagCode kFlagCodes[] = {
    {"AccessReadProject", kProjects},     {"AccessWriteProject", kProjectsW},
    {"AccessReadContacts", kContacts},    {"AccessWriteContacts", kContactsW},
    {"AccessReadAgenda", kAgenda},        {"AccessWriteAgenda", kAgendaW},
    {"AccessReadSettings", kSettings},    {"AccessWriteSettings", kSettingsW},
    {"AccessReadAccouting", kAccounting}, {"AccessWriteAccouting", kAccountingW},
    {"AccessReadDocuments", kDocuments},  {"AccessWriteDocuments", kDocumentsW},
    {"AccessReadPassword", kPasswords},   {"AccessWritePassword", kPasswordsW},
    {"AccessReadNotes", kNotes},          {"AccessWriteNotes", kNotesW},
    {"InvoiceUse", kInvoicing},           {"AccessReadReports", kReports},
    {"AccessWriteReports", kReportsW},
};

}  // namespace

const QStringList kRightsColumns = [] {
    // ID, AuthUserID and AsAdministrator come first, then each flag column in kFlagCodes order.
    QStringList out{QStringLiteral("ID"), QStringLiteral("AuthUserID"), QStringLiteral("AsAdministrator")};
    for (const TFlagCode& f : kFlagCodes)
        out << QString::fromLatin1(f.column);
    return out;
}();

TUserFlags UserFlagsOf(const QVariantMap& row)
{
    TUserFlags flags;
    // Only the value 1 makes an administrator, while the flags below accept any nonzero value. A
    // row with 2 in both is not an administrator but does hold that flag's code.
    flags.administrator = row.value(QStringLiteral("AsAdministrator")).toLongLong() == 1;
    // A column missing from the row reads as an invalid QVariant, whose value is 0, so its code is
    // not granted.
    for (const TFlagCode& f : kFlagCodes)
        if (row.value(QString::fromLatin1(f.column)).toLongLong() != 0)
            flags.codes.insert(f.code);
    return flags;
}

orm::TableReach ReachOf(const orm::Model& model, const QSet<int>& codes, qint64 ownUsersRow)
{
    orm::TableReach reach(model.tableCount());
    // The own Users row is set only for a positive ID. The third argument tells whether the
    // account holds the settings write code.
    if (ownUsersRow > 0)
        reach.setOwnRow(model.tableIndex(QStringLiteral("Users")), ownUsersRow, codes.contains(kSettingsW),
                        kRightsColumns);
    for (const TAction& action : AccessActions()) {
        // Code 0 actions apply to every account; any other action needs its code.
        if (action.code != kAny && !codes.contains(action.code))
            continue;
        for (const TActionStep& step : action.steps) {
            const int t = model.tableIndex(QLatin1String(step.table));
            // "ID FullName AuthUserID" gives three columns. A null `columns` gives an empty list.
            const QStringList columns = QString::fromLatin1(step.columns).split(' ', Qt::SkipEmptyParts);
            switch (step.kind) {
            case TStepKind::Read: reach.allowRead(t); break;
            case TStepKind::ReadColumns:
                for (const QString& c : columns)
                    reach.allowColumn(t, c);
                break;
            case TStepKind::Write: reach.allowWrite(t); break;
            // AddOwn uses only the first column, or an empty name when none was given.
            case TStepKind::AddOwn: reach.allowOwnAdd(t, columns.value(0)); break;
            }
        }
    }
    return reach;
}
