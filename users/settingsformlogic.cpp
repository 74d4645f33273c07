// The settings window's keys and checks without the window.
#include "users/settingsformlogic.h"

#include "data/messages.h"
#include "users/settingsfile.h"

#include <cstring>

namespace qvsettings {

namespace {

using K = TSettingKind;

// Every value list is indexed by position in this table. ReadSettingValues builds its list in this
// order, the window maps values to controls by it, and WriteSettingValues writes the entries in
// it. Each control name must match a child of the settings window, or ControlValues stores the
// default and SetControlValues skips the key.
constexpr TSettingKey kKeys[] = {
    {"Start", "WithWindows", K::Boolean, "1", 0, 1, "chkStartWithWindows"},
    {"Start", "LastDB", K::Boolean, "1", 0, 1, "chkStartLastDB"},
    {"Start", "LastDBRetry", K::Boolean, "1", 0, 1, "chkStartLastDBRetry"},
    {"Start", "DBRetryAttempts", K::Integer, "5", 0, 100, "spnStartDBRetryAttempts"},
    {"Backup", "Enabled", K::Boolean, "1", 0, 1, "chkBackupEnabled"},
    {"Backup", "Folder", K::Text, "", 0, 0, "edtBackupFolder"},
    {"Backup", "Interval", K::Integer, "25", 1, 3600, "spnBackupInterval"},
    {"Backup", "Copy", K::Integer, "3", 0, 10, "spnBackupCopy"},
    {"Backup", "Start", K::Boolean, "1", 0, 1, "chkBackupStart"},
    {"Advanced", "DatabasePort", K::Integer, "8080", 1, 10000, "spnAdvancedDatabasePort"},
    {"Advanced", "MessagePort", K::Integer, "3784", 1, 10000, "spnAdvancedMessagePort"},
    {"Update", "CheckUpdate", K::Boolean, "0", 0, 1, "chkUpdateCheckUpdate"},
    {"Refresh", "FromTraybar", K::Boolean, "1", 0, 1, "chkRefreshFromTraybar"},
    {"Refresh", "ToTraybar", K::Boolean, "1", 0, 1, "chkRefreshToTraybar"},
    {"Refresh", "Timed", K::Boolean, "0", 0, 1, "chkRefreshTimed"},
    {"Refresh", "Interval", K::Integer, "300", 60, 7200, "spnRefreshInterval"},
    {"Variables", "User1", K::Text, "[FirstName] [LastName]", 0, 0, "edtVariablesUser1"},
    {"Variables", "User2", K::Text,
     "[Address] - [PostalCode] [City] ([Province])[/n]F.C. [FiscalCode][/n]VAT-ID [VATID]", 0, 0,
     "edtVariablesUser2"},
    {"Variables", "User3", K::Text, "", 0, 0, "edtVariablesUser3"},
    {"Variables", "Contact1", K::Text,
     "[PrivateFirstName] [PrivateLastName] - F.C. [PrivateFiscalCode] - VAT-ID [WorkVATID][/n]        "
     "[PrivateAddress] - [PrivatePostalCode] [PrivateCity] ([PrivateProvince])",
     0, 0, "edtVariablesContact1"},
    {"Variables", "Contact2", K::Text, "", 0, 0, "edtVariablesContact2"},
    {"Variables", "Contact3", K::Text, "", 0, 0, "edtVariablesContact3"},
    {"Overview", "AgendaItems", K::Integer, "3", 1, 10, "spnOverviewAgendaItems"},
    {"Overview", "AgendaAllarmsDays", K::Boolean, "1", 0, 1, "rbtOverviewAgendaAllarmsDays"},
    {"Overview", "AgendaDays", K::Integer, "3", 1, 30, "spnOverviewAgendaDays"},
};

}  // namespace

// The span views the static table directly and stays valid for the program's run.
std::span<const TSettingKey> SettingKeys() { return kKeys; }

int SettingIndex(const char* section, const char* key)
{
    // Linear search with exact, case-sensitive comparison of both names; the first match wins.
    for (int i = 0; i < int(std::size(kKeys)); ++i)
        if (std::strcmp(kKeys[i].section, section) == 0 && std::strcmp(kKeys[i].key, key) == 0)
            return i;
    return -1;
}

QString DefaultSetting(const char* section, const char* key)
{
    const int i = SettingIndex(section, key);
    // A key not in the table gives the empty text.
    return i < 0 ? QString() : QString::fromUtf8(kKeys[i].defaultValue);
}

QStringList ReadSettingValues(const TSettingsFile& file)
{
    QStringList values;
    for (const TSettingKey& k : kKeys) {
        const QString section = QString::fromLatin1(k.section);
        const QString key = QString::fromLatin1(k.key);
        const QString fallback = QString::fromUtf8(k.defaultValue);
        switch (k.kind) {
        case K::Boolean:
            // The default text "1" reads as true. The result is always stored as "1" or "0", so a
            // file value of 5 becomes "1".
            values << (file.ReadBool(section, key, fallback == QLatin1String("1")) ? QStringLiteral("1")
                                                                                    : QStringLiteral("0"));
            break;
        case K::Integer:
            // The default is converted with toInt, so "8080" gives 8080; the file's value is kept
            // even outside minimum..maximum.
            values << QString::number(file.ReadInteger(section, key, fallback.toInt()));
            break;
        case K::Text:
            values << file.ReadString(section, key, fallback);
            break;
        }
    }
    return values;
}

QString RefusedSettingValues(const QStringList& values)
{
    const int database = SettingIndex("Advanced", "DatabasePort");
    const int message = SettingIndex("Advanced", "MessagePort");
    // The size check keeps the indexing in range; a list of another size passes here, but
    // WriteSettingValues refuses it before this check. Ports compare as numbers: "8080" and
    // "08080" are both 8080 and are refused.
    if (values.size() == int(std::size(kKeys)) && values[database].toInt() == values[message].toInt())
        return MSG_SETTINGSSAMEPORTS;
    return {};
}

bool WriteSettingValues(TSettingsFile& file, const QStringList& values, QString* error)
{
    // A list with other than exactly one value per key is refused before anything is written.
    if (values.size() != int(std::size(kKeys))) {
        if (error)
            *error = MSG_SETTINGEMPTY;
        return false;
    }
    const QString refused = RefusedSettingValues(values);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    QList<TSettingsValue> entries;
    // One entry per key in table order, handed to the file as a single write.
    for (int i = 0; i < int(std::size(kKeys)); ++i)
        entries.append({QString::fromLatin1(kKeys[i].section), QString::fromLatin1(kKeys[i].key), values[i]});
    return file.WriteValues(entries, error);
}

}  // namespace qvsettings
