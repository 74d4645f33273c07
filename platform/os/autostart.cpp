/*
 * Creates and removes login autostart entries as .desktop files. The folder is taken from
 * XDG_CONFIG_HOME or else ~/.config, and the file name comes from fileStem of the entry name. The
 * Exec line is built with desktopExecArgument, and the file is written through writeFileAtomically
 * with mode 0644. An entry made once runs /bin/sh, which deletes the entry file before it execs
 * the program.
 */
#include "platform/os/autostart.h"
#include "platform/os/userstore.h"

#include "platform/os/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qvos {

namespace {

QString autostartFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in the same way as an unset one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

// A file name of our own from any value name.
QString fileStem(const QString& name)
{
    // For example, "Quorvel App" becomes "quorvel_app". Names that differ only in the characters
    // replaced here share one file.
    QString stem;
    for (QChar c : name.toLower())
        stem += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) ? c : QLatin1Char('_');
    return stem.isEmpty() ? QStringLiteral("_") : stem;
}

}  // namespace

QString desktopExecArgument(const QString& argument)
{
    // Reserved characters send the argument into double quotes, inside which
    // ", `, $ and \ take a backslash; a % is written twice everywhere.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted as "" so it still counts as an argument.
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        if (reserved.contains(c))
            quote = true;
    QString out;
    for (QChar c : argument) {
        // For example, /opt/My App/run becomes "/opt/My App/run", and 50% becomes 50%% with no
        // quotes.
        if (c == QLatin1Char('%'))
            out += QLatin1String("%%");
        else if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

QString autostartFilePath(const QString& name, bool once)
{
    return autostartFolder() + QLatin1Char('/') + fileStem(name) + (once ? QStringLiteral("-once") : QString())
         + QStringLiteral(".desktop");
}

bool writeAutostartEntry(const QString& name, const QString& program, bool once, QString* error)
{
    const QString path = autostartFilePath(name, once);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(autostartFolder())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(autostartFolder());
        return false;
    }
    QString exec = desktopExecArgument(program);
    // sh -c puts the entry path in $0 and the program in $1. The shell deletes the file, then exec
    // replaces itself with the program, so the entry runs only once.
    if (once) {
        // The entry goes before the program starts, as a run-once value does.
        QStringList quoted;
        for (const QString& a : {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                 QStringLiteral("rm -f -- \"$0\"; exec \"$1\""), path, program})
            quoted.append(desktopExecArgument(a));
        exec = quoted.join(QLatin1Char(' '));
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapeLineValue(name), escapeLineValue(exec));
    return writeFileAtomically(path, text.toUtf8(), 0644, error);
}

bool removeAutostartEntry(const QString& name, QString* error)
{
    // Only the plain entry is removed; a once entry keeps its own file.
    const QString path = autostartFilePath(name);
    // exists() follows symlinks, so a broken link would look missing. The isSymLink check makes
    // sure it is still removed.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    QFile f(path);
    if (!f.remove()) {
        if (error)
            *error = QStringLiteral("Cannot remove %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

}  // namespace qvos
