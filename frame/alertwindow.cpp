/*
 * Implements the alert sound and the desktop alert window. TSoundEffectPlayer looks for its sound
 * module only once, at the first Play, keeps the effect it created for the object's whole life,
 * and frees it in the destructor through the module's own free function. TAlertWindow fills its
 * labels from the designer form and shows the glyph only for kinds 1 and 2. Its close button
 * deletes it. Popup places it in the lower right corner, above the visible alerts of the same
 * owner. Repeat appends a repeat count and a time while the window's bottom edge stays fixed.
 */
#include "frame/alertwindow.h"

#include "data/messages.h"
#include "frame/icons.h"

#include "ui_alertwindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QScreen>

TAlertSound::~TAlertSound() = default;

TSoundEffectPlayer::TSoundEffectPlayer(const QString& folder) : folder_(folder) {}

TSoundEffectPlayer::~TSoundEffectPlayer()
{
    // effect_ is set only after all three entry points resolved, and a failed Load resets free_,
    // so nothing is freed when the module never loaded.
    if (effect_ && free_)
        free_(effect_);
}

bool TSoundEffectPlayer::Load()
{
    // Only the first call tries the module; later calls answer from the effect already made, so a
    // missing module is looked for once, not at every alert.
    if (tried_)
        return effect_ != nullptr;
    tried_ = true;
    // The module stays loaded for the run: its effect may still be playing.
    QLibrary module(QDir(folder_).filePath(QStringLiteral("libqvsound.so")));
    module.setLoadHints(QLibrary::PreventUnloadHint);
    const auto create = reinterpret_cast<void* (*)()>(module.resolve("qvSoundCreate"));
    play_ = reinterpret_cast<void (*)(void*, const char16_t*, qsizetype)>(module.resolve("qvSoundPlay"));
    free_ = reinterpret_cast<void (*)(void*)>(module.resolve("qvSoundFree"));
    // All three entry points must resolve; with any one missing, both stored pointers are reset
    // and LoadError keeps the library's reason.
    if (!create || !play_ || !free_) {
        loadError_ = module.errorString();
        play_ = nullptr;
        free_ = nullptr;
        return false;
    }
    // A create that returns null leaves effect_ null, and every later Load then answers false.
    effect_ = create();
    return effect_ != nullptr;
}

void TSoundEffectPlayer::Play(const QString& file)
{
    // One effect for the run: a new alert's sound replaces one still playing.
    if (Load())
        play_(effect_, reinterpret_cast<const char16_t*>(file.utf16()), file.size());
}

TAlertWindow::TAlertWindow(const QString& title, const QString& htmlText, int kind, QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::TAlertWindow>())
{
    ui_->setupUi(this);
    // The window deletes itself when closed, so no owner may keep a pointer to it past that;
    // showing it without activation leaves the focus where the user works.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFD, 0xF4));
    setPalette(p);
    ui_->lblAlertTitle->setText(title);
    ui_->lblAlertText->setText(htmlText);
    // Agenda alerts (kinds 1 and 2) carry the agenda's glyph.
    if (kind == 1 || kind == 2)
        ui_->lblAlertGlyph->setPixmap(qvicons::alertGlyph());
    else
        ui_->lblAlertGlyph->hide();
    connect(ui_->btnAlertClose, &QToolButton::clicked, this, &QWidget::close);
    // Only the height follows the text, through adjustSize in Popup and Repeat.
    setFixedWidth(300);
}

TAlertWindow::~TAlertWindow() = default;

QString TAlertWindow::Title() const { return ui_->lblAlertTitle->text(); }
QString TAlertWindow::HtmlText() const { return ui_->lblAlertText->text(); }
bool TAlertWindow::HasGlyph() const { return !ui_->lblAlertGlyph->pixmap().isNull(); }

void TAlertWindow::Repeat(const QString& htmlText, const QDateTime& at)
{
    // SetFailure starts the count at 1, so the first repeat shows 2.
    ++repeats_;
    ui_->lblAlertText->setText(
        htmlText + QStringLiteral("<br><i>")
        + MSG_ALERTREPEATED.arg(QString::number(repeats_), at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))).toHtmlEscaped()
        + QStringLiteral("</i>"));
    // The text grew: the window keeps its bottom edge where it was.
    const int bottom = geometry().bottom();
    adjustSize();
    // Example: bottom 1000 and new height 150 give y 851, since QRect::bottom is top + height - 1.
    move(x(), bottom - height() + 1);
}

void TAlertWindow::Popup()
{
    // The size is settled first because the placement uses width() and height().
    adjustSize();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        // Above the alerts that are already up.
        const QRect area = screen->availableGeometry();
        int bottom = area.bottom() - 8;
        if (parentWidget()) {
            // Only direct children of the same owner count. Example: screen bottom 1060 gives
            // 1052; a visible alert with top 900 lowers it to 894.
            for (TAlertWindow* other : parentWidget()->findChildren<TAlertWindow*>(QString(), Qt::FindDirectChildrenOnly))
                if (other != this && other->isVisible())
                    bottom = std::min(bottom, other->geometry().top() - 6);
        }
        // std::max keeps the top inside the screen when the stack grows taller than the area;
        // without a primary screen the window is shown unplaced.
        move(area.right() - width() - 8, std::max(area.top(), bottom - height()));
    }
    show();
}
