#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qvi18n {

// One language file: plain UTF-8 text of [Section] headers and key=value
// lines (docs/LANGUAGES.md). Section and key names compare without regard to
// case; values are kept exactly as written, escapes included.
class LanguageFile {
public:
    struct Entry {
        QString key;
        QString value;
        int line = 0;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
        int line = 0;
    };

    // Reads a file; on failure the file is left empty and error says why.
    bool load(const QString& path, QString* error = nullptr);
    bool parse(const QByteArray& utf8, QString* error = nullptr);
    void clear() { sections_.clear(); }

    const QList<Section>& sections() const { return sections_; }
    const Section* section(const QString& name) const;
    // The first entry of that key in that section, or null.
    const Entry* entry(const QString& sectionName, const QString& key) const;
    // Removes one section (no-op when absent).
    void removeSection(const QString& name);

private:
    QList<Section> sections_;
};

// The file's escapes as text: "\n" becomes a line break and "\t" a tab.
QString expandEscapes(const QString& text);

}  // namespace qvi18n
