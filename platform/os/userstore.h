#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace qvos {

// The per-user store that stands in for the registry: one INI file,
// $XDG_CONFIG_HOME/quorvel/registry.ini (~/.config when that is not set),
// readable and writable by its owner only, replaced whole on every write.
// Sections play the part of keys ("Software\Hollowmere\Quorvel") and their
// entries of values; names compare without regard to case.
class UserStore {
public:
    using Values = QList<QPair<QString, QString>>;

    static QString defaultPath();
    explicit UserStore(const QString& path = defaultPath());

    QString path() const { return path_; }

    bool hasSection(const QString& section) const;
    // Nothing when the file, the section or the value is missing.
    std::optional<QString> value(const QString& section, const QString& name) const;
    // Creates the section when missing and sets the values, all in one write.
    bool setValues(const QString& section, const Values& values, QString* error = nullptr);
    // Removes a value; a missing file, section or value is no error.
    bool removeValue(const QString& section, const QString& name, QString* error = nullptr);

private:
    QString path_;
};

// A value on one line: backslashes and line breaks escaped ("\\", "\n",
// "\r"). Used by the store and the autostart entry alike.
QString escapeLineValue(const QString& text);

}  // namespace qvos
