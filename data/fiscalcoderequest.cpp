/*
 * Reads one character of the first name; the comparison is exact, so a lower-case "a" gives "M".
 */
#include "data/fiscalcoderequest.h"

QString FiscalCodeSexPreset(const QString& firstName)
{
    if (firstName.isEmpty())
        return QStringLiteral("M");
    const QChar c = firstName.size() == 1 ? firstName[0] : firstName[firstName.size() - 2];
    return c == QLatin1Char('A') ? QStringLiteral("F") : QStringLiteral("M");
}
