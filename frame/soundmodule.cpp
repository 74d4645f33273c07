// The sound device in a module of its own (libqvsound.so beside the
// program): the multimedia libraries behind it are large, and a start that
// linked them would map and relocate them before the window shows. The
// program loads the module when an alert first sounds (TSoundEffectPlayer).
// A plain C interface, so that nothing of the program's own code is needed
// here.

#include <QSoundEffect>
#include <QString>
#include <QUrl>

extern "C" {

Q_DECL_EXPORT void* qvSoundCreate() { return new QSoundEffect; }

// Plays the file (UTF-16, `length` units), replacing a sound still playing.
Q_DECL_EXPORT void qvSoundPlay(void* effect, const char16_t* file, qsizetype length)
{
    auto* sound = static_cast<QSoundEffect*>(effect);
    const QUrl source = QUrl::fromLocalFile(QString(reinterpret_cast<const QChar*>(file), length));
    if (sound->source() != source)
        sound->setSource(source);
    sound->play();
}

Q_DECL_EXPORT void qvSoundFree(void* effect) { delete static_cast<QSoundEffect*>(effect); }

}  // extern "C"
