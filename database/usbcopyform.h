// The copy to a drive window.
#pragma once

// The window that copies the program folder onto a mounted drive, with a
// progress window and a truthful result: the success box only when every
// file was copied, the error box with the failed paths otherwise (the
// window stays open), nothing after a cancel.

#include "database/usbcopylogic.h"
#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace Ui {
class TUsbCopyForm;
}

struct TUsbCopyContext {
    QString programFolder;
    // The drive roots to offer; ListLogicalDrives when empty. Asked again
    // before each file: the chosen drive must still be among them.
    std::function<QStringList()> drives;
    // Holds the open database still (its lock, the backup timer paused)
    // while the guard it answers lives; none when empty.
    std::function<std::shared_ptr<void>()> holdStill;
};

class TUsbCopyForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TUsbCopyForm(TUsbCopyContext context, QWidget* parent = nullptr);
    ~TUsbCopyForm() override;

    void FormShow();
    // With a drive chosen and the question answered Yes, copies; closes the
    // window only after a complete copy.
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TUsbCopyContext context_;
    std::unique_ptr<Ui::TUsbCopyForm> ui_;
    bool shown_ = false;
    // The listed drives as they were when listed, in the list's order.
    QList<qvusbcopy::TDriveMark> marks_;
};
