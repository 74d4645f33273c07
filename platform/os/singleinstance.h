#pragma once

#include <QString>

namespace qvos {

// Named locks that stand in for named mutexes: a file locked (flock) as long
// as the process holds it. The system lets go of the lock when the process
// ends, however it ends; the file stays. A plain name lives in the user's runtime folder
// ($XDG_RUNTIME_DIR), so it is seen by every program of this user's session;
// a name that starts with "Global\" lives in the system's temporary folder,
// shared by every user, like the global namespace of a named mutex.
QString namedLockPath(const QString& name);

class NamedLock {
public:
    explicit NamedLock(const QString& name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    QString name() const { return name_; }
    QString path() const { return path_; }

    // Takes the lock. False when a running process (this one included) holds
    // it already; a lock left by a process that has ended is taken over.
    bool create();
    bool isHeld() const;

private:
    QString name_;
    QString path_;
    int fd_ = -1;
};

// The program's single-instance check: the lock of the name and its
// "Global\" twin, both held for the life of the process.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();

    // False when another instance already holds the name; the twin is then
    // not taken. Otherwise the twin is taken too, whatever its result.
    bool start();
    bool isRunning() const;

private:
    NamedLock lock_;
    NamedLock global_;
};

}  // namespace qvos
