#include "frame/alertwindow.h"

#include "data/messages.h"
#include "frame/icons.h"

#include "ui_alertwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSoundEffect>
#include <QUrl>

TAlertSound::~TAlertSound() = default;

TSoundEffectPlayer::TSoundEffectPlayer() = default;
TSoundEffectPlayer::~TSoundEffectPlayer() = default;

void TSoundEffectPlayer::Play(const QString& file)
{
    // One effect for the run: a new alert's sound replaces one still playing.
    if (!effect_)
        effect_ = std::make_unique<QSoundEffect>();
    const QUrl source = QUrl::fromLocalFile(file);
    if (effect_->source() != source)
        effect_->setSource(source);
    effect_->play();
}

TAlertWindow::TAlertWindow(const QString& title, const QString& htmlText, int kind, QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::TAlertWindow>())
{
    ui_->setupUi(this);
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
    setFixedWidth(300);
}

TAlertWindow::~TAlertWindow() = default;

QString TAlertWindow::Title() const { return ui_->lblAlertTitle->text(); }
QString TAlertWindow::HtmlText() const { return ui_->lblAlertText->text(); }
bool TAlertWindow::HasGlyph() const { return !ui_->lblAlertGlyph->pixmap().isNull(); }

void TAlertWindow::Repeat(const QString& htmlText, const QDateTime& at)
{
    ++repeats_;
    ui_->lblAlertText->setText(
        htmlText + QStringLiteral("<br><i>")
        + MSG_ALERTREPEATED.arg(QString::number(repeats_), at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))).toHtmlEscaped()
        + QStringLiteral("</i>"));
    // The text grew: the window keeps its bottom edge where it was.
    const int bottom = geometry().bottom();
    adjustSize();
    move(x(), bottom - height() + 1);
}

void TAlertWindow::Popup()
{
    adjustSize();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        // Above the alerts that are already up.
        const QRect area = screen->availableGeometry();
        int bottom = area.bottom() - 8;
        if (parentWidget()) {
            for (TAlertWindow* other : parentWidget()->findChildren<TAlertWindow*>(QString(), Qt::FindDirectChildrenOnly))
                if (other != this && other->isVisible())
                    bottom = std::min(bottom, other->geometry().top() - 6);
        }
        move(area.right() - width() - 8, std::max(area.top(), bottom - height()));
    }
    show();
}
