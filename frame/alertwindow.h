#pragma once

#include <QFrame>
#include <QString>

#include <memory>

class QSoundEffect;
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

class TSoundEffectPlayer : public TAlertSound {
public:
    TSoundEffectPlayer();
    ~TSoundEffectPlayer() override;
    void Play(const QString& file) override;

private:
    std::unique_ptr<QSoundEffect> effect_;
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

private:
    std::unique_ptr<Ui::TAlertWindow> ui_;
};
