#pragma once

#include <QDate>
#include <QString>

// What the fiscal-code calculator starts with, from the contact editor or
// the users manager.
struct TFiscalCodeRequest {
    QString firstName;
    QString lastName;
    QString sex;  // "M" or "F"
    QString birthCountry;
    QString birthCity;
    QDate birthDate;
};

// The sex the fiscal-code calculator starts with: "F" when the second-to-last
// character of the first name (the only one of a one-letter name) is an
// upper-case "A", else "M".
QString FiscalCodeSexPreset(const QString& firstName);
