// The settings file quorvel.ini.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The program's settings file "quorvel.ini", read and written by the rules of
// the Windows profile functions, so that a file written there reads the same
// here:
// - "[Section]" lines open sections and "key=value" lines are entries; names
//   compare without regard to case, the first section and the first key of
//   a name count, and blanks around names and values are dropped;
// - a value wholly inside a pair of double or single quotes loses them;
// - lines starting with ";" and lines before the first section are skipped;
// - integers are decimal or hexadecimal ("$1F", "0x1F"), with a sign; a value
//   that is not one reads as the default; booleans are integers, 0 is false.
// A write changes the first entry of the key in place, or adds it at the end
// of its section, or adds the section at the end of the file, and replaces
// the file whole (written as UTF-8). Every call reads the file as it is on
// disk now: UTF-8, or Windows-1252 when the bytes are not valid UTF-8.

// One entry to write.
struct TSettingsValue {
    QString section;
    QString key;
    QString value;
};

class TSettingsFile {
public:
    static constexpr const char* kFileName = "quorvel.ini";

    // The file beside the program when that folder takes it (the file is
    // there and writable, or it is not there and the folder is writable);
    // else quorvel.ini in $XDG_CONFIG_HOME/quorvel (~/.config/quorvel).
    static QString DefaultPath(const QString& programFolder);

    explicit TSettingsFile(const QString& path);

    QString FileName() const { return path_; }
    bool Exists() const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;

    bool WriteString(const QString& section, const QString& key, const QString& value, QString* error = nullptr);
    bool WriteInteger(const QString& section, const QString& key, int value, QString* error = nullptr);
    bool WriteBool(const QString& section, const QString& key, bool value, QString* error = nullptr);
    // Writes the entries in order in one replacement of the file: all of
    // them or, when one is refused or the file cannot be replaced, none (the
    // file stays byte for byte as it was); `error` says why.
    bool WriteValues(const QList<TSettingsValue>& values, QString* error = nullptr);

    // Why an entry cannot be written so that it reads back the same: a line
    // break anywhere, an empty section or one with "]", an empty key or one
    // with "=" or starting with ";" or "["; the empty text when it can.
    static QString RefusedEntry(const QString& section, const QString& key, const QString& value);

    // An integer as the profile functions read it; false when the text is none.
    static bool ParseInteger(const QString& text, int* value);

private:
    QStringList readLines(QString* lineBreak = nullptr) const;
    QString path_;
};
