/*
 * Reads a version string stamped into an ELF file's note section without loading the file. The
 * identification bytes give the word size and byte order, and the header says where the section
 * table lies. Each note section listed there is read whole and its notes are walked by
 * versionInNotes. The first matching note's text is kept only if isVersion accepts it.
 */
#include "platform/os/fileversion.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

namespace qvos {

namespace {

constexpr quint32 kNoteSection = 7;  // SHT_NOTE
constexpr quint32 kVersionNote = 1;
// A note section of ours is a few dozen bytes; larger ones are not read.
constexpr quint64 kMaxNoteSection = 1 << 20;

// The fields of an ELF file read in its own byte order, each checked
// against the bytes at hand.
class ElfReader {
public:
    ElfReader(const QByteArray& bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}
    // The check is written as a subtraction from the size, so a huge offset plus size cannot wrap
    // round and pass.
    bool has(quint64 offset, quint64 size) const
    {
        return offset <= quint64(bytes_.size()) && size <= quint64(bytes_.size()) - offset;
    }
    quint64 u16(quint64 at) const { return read<quint16>(at); }
    quint64 u32(quint64 at) const { return read<quint32>(at); }
    quint64 u64(quint64 at) const { return read<quint64>(at); }

private:
    // Callers check has() for the field first, because read itself checks nothing.
    template <typename T>
    quint64 read(quint64 at) const
    {
        const auto* p = reinterpret_cast<const uchar*>(bytes_.constData()) + at;
        return big_ ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
    }
    const QByteArray& bytes_;
    bool big_;
};

// Notes pad the name and descriptor to four bytes, so 5 becomes 8 and 8 stays 8.
quint64 align4(quint64 n) { return (n + 3) & ~quint64(3); }

// The version text of a note section's notes; empty when none is ours.
QString versionInNotes(const QByteArray& notes, bool bigEndian)
{
    const ElfReader r(notes, bigEndian);
    quint64 at = 0;
    while (r.has(at, 12)) {
        const quint64 nameSize = r.u32(at), descSize = r.u32(at + 4), type = r.u32(at + 8);
        const quint64 name = at + 12;
        const quint64 desc = name + align4(nameSize);
        // A note whose sizes run past the section ends the whole walk with no version, not just
        // that note.
        if (!r.has(name, align4(nameSize)) || !r.has(desc, descSize))
            return {};
        if (type == kVersionNote && nameSize == 8 && notes.mid(qsizetype(name), 8) == QByteArray("Quorvel\0", 8)) {
            QByteArray text = notes.mid(qsizetype(desc), qsizetype(descSize));
            // The text ends at its first NUL, or at the end of the descriptor when it has none.
            text.truncate(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
            return QString::fromLatin1(text);
        }
        at = desc + align4(descSize);
    }
    return {};
}

bool isVersion(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    // Five digits allow values up to 99999, so each part is checked again against 65535.
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 0xFFFF)
            return false;
    return true;
}

}  // namespace

QString fileVersionText(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray ident = file.read(16);
    if (ident.size() < 16 || !ident.startsWith("\x7f" "ELF"))
        return {};
    const bool wide = ident[4] == 2;  // ELFCLASS64
    const bool big = ident[5] == 2;   // ELFDATA2MSB
    if ((ident[4] != 1 && !wide) || (ident[5] != 1 && !big))
        return {};
    // This reads the rest of the header, which is 64 bytes in all for 64-bit files and 52 for
    // 32-bit ones.
    const QByteArray header = ident + file.read(wide ? 48 : 36);
    const ElfReader h(header, big);
    if (!h.has(0, wide ? 64 : 52))
        return {};
    const quint64 tableAt = wide ? h.u64(40) : h.u32(32);
    const quint64 entrySize = wide ? h.u16(58) : h.u16(46);
    const quint64 count = wide ? h.u16(60) : h.u16(48);
    // An entry size below the standard one would let the field reads below run past each entry.
    if (tableAt == 0 || count == 0 || entrySize < (wide ? 64u : 40u) || !file.seek(qint64(tableAt)))
        return {};
    const QByteArray table = file.read(qint64(entrySize * count));
    const ElfReader t(table, big);
    if (!t.has(0, entrySize * count))
        return {};  // truncated
    for (quint64 i = 0; i < count; ++i) {
        const quint64 e = i * entrySize;
        if (t.u32(e + 4) != kNoteSection)
            continue;
        const quint64 offset = wide ? t.u64(e + 24) : t.u32(e + 16);
        const quint64 size = wide ? t.u64(e + 32) : t.u32(e + 20);
        if (size > kMaxNoteSection || !file.seek(qint64(offset)))
            continue;
        const QByteArray notes = file.read(qint64(size));
        if (quint64(notes.size()) != size)
            continue;
        const QString text = versionInNotes(notes, big);
        // The first note section that holds the expected note decides the result, even when its
        // text is malformed.
        if (!text.isEmpty())
            return isVersion(text) ? text : QString();
    }
    return {};
}

}  // namespace qvos
