#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace qvtest {

// A temporary folder that lives as long as the fixture.
class TempDir {
public:
    TempDir() { dir_.setAutoRemove(true); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

}  // namespace qvtest
