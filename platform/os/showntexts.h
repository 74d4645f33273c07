#pragma once

#include <QString>

#include <functional>

class QFileDevice;

namespace qvos {

// The texts of this layer and the others below the message catalogue that a
// window ends up showing: a failure's detail and the system's reason in it.
// They are written here in English; once the program has handed in its
// catalogue (SetShownTexts) they come back in the interface's language, asked
// each time so that they follow a change of language. A text the program does
// not know stays English. Texts that only go to the log, or travel over the
// wire to another instance, are not passed through here.

// `english` in the interface's language.
QString ShownText(const QString& english);

// The system's reason for a failure, `error` being an errno value: the
// program's text for the common causes, otherwise the system's own text.
QString SystemReason(int error);

// The reason of a failed QFile or QSaveFile. Qt words the system's reason as
// the system does, so a reason the program knows is told in its language, as
// is a name that is a folder; any other (Qt's own, such as "Unknown error")
// stays as Qt wrote it.
QString FileReason(const QFileDevice& file);

// What the program's catalogue answers: the text for an English one (empty
// when it has none), and the reason for an errno value (empty when it has
// none). Either may be empty to go back to English.
void SetShownTexts(std::function<QString(const QString&)> text, std::function<QString(int)> reason);

}  // namespace qvos
