#include "platform/os/showntexts.h"

#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace qvos {

namespace {

struct Sources {
    std::function<QString(const QString&)> text;
    std::function<QString(int)> reason;
};

Sources& sources()
{
    static Sources s;
    return s;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString ShownText(const QString& english)
{
    const Sources& s = sources();
    const QString text = s.text ? s.text(english) : QString();
    return text.isEmpty() ? english : text;
}

QString SystemReason(int error)
{
    const Sources& s = sources();
    const QString text = s.reason ? s.reason(error) : QString();
    return text.isEmpty() ? systemText(error) : text;
}

QString FileReason(const QFileDevice& file)
{
    const QString said = file.errorString();
    // The causes a file's open, read or write meets; Qt put strerror's text
    // in the reason, which names the number again.
    static const int kFileCauses[] = {ENOENT, EACCES, EPERM,  ENOSPC,       EROFS,  EEXIST, EMFILE,
                                      ENFILE, EIO,    ENOTDIR, EISDIR, ENAMETOOLONG, EDQUOT, EBUSY};
    for (int cause : kFileCauses)
        if (said == systemText(cause))
            return SystemReason(cause);
    // QSaveFile refuses a name that is a folder in words of its own.
    if (!file.fileName().isEmpty() && QFileInfo(file.fileName()).isDir())
        return SystemReason(EISDIR);
    return said;
}

void SetShownTexts(std::function<QString(const QString&)> text, std::function<QString(int)> reason)
{
    sources() = Sources{std::move(text), std::move(reason)};
}

}  // namespace qvos
