#pragma once

#include <QDateTime>
#include <QFrame>
#include <QString>

#include <memory>

namespace Ui {
class TAlertWindow;
}

// Plays the sound of an alert without waiting for it; tests put a recorder
// in place of the sound device.
class TAlertSound {
public:
    virtual ~TAlertSound();
    virtual void Play(const QString& file) = 0;
};

// The sound device, through the module libqvsound.so of `folder` (the
// program's folder), loaded at the first sound. Without the module the
// alerts are silent, and LoadError() says why.
class TSoundEffectPlayer : public TAlertSound {
public:
    explicit TSoundEffectPlayer(const QString& folder);
    ~TSoundEffectPlayer() override;
    void Play(const QString& file) override;
    QString LoadError() const { return loadError_; }

private:
    bool Load();

    QString folder_;
    QString loadError_;
    bool tried_ = false;
    void* effect_ = nullptr;
    void (*play_)(void*, const char16_t*, qsizetype) = nullptr;
    void (*free_)(void*) = nullptr;
};

// A desktop alert: a small frameless window in the lower right corner of
// the screen with a bold title, a close button and an HTML text. It stays
// until it is closed and frees itself then; alerts open at once stack
// upwards.
class TAlertWindow : public QFrame {
    Q_OBJECT
public:
    TAlertWindow(const QString& title, const QString& htmlText, int kind, QWidget* owner);
    ~TAlertWindow() override;

    QString Title() const;
    QString HtmlText() const;
    bool HasGlyph() const;

    // Shows the window in its place on the screen.
    void Popup();

    // The kind of failure a failure alert stands for; empty for others.
    QString Failure() const { return failure_; }
    int Repeats() const { return repeats_; }
    // Makes it the alert of a kind of failure, shown once so far.
    void SetFailure(const QString& failure) { failure_ = failure, repeats_ = 1; }
    // The failure happened again: the text says how often and when last.
    void Repeat(const QString& htmlText, const QDateTime& at);

private:
    std::unique_ptr<Ui::TAlertWindow> ui_;
    QString failure_;
    int repeats_ = 0;
};
