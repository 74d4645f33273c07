/*
 * An editor's save runs Check, its writes and Seal in one transaction, then Committed after the
 * commit; Remember or Forget prepares the guard as the item loads. Only Remember, Forget and
 * Committed change the remembered ID and version, so a rolled-back save keeps them.
 * AfterFailedSave and EndFailedSave turn Stop and the client's last failure into a question, a
 * closed window or a plain report.
 */
#include "data/rowguard.h"

#include "data/messages.h"
#include "data/requestfailure.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"

#include <QDialog>
#include <QTimer>

namespace {

// Statuses from lastStatus: 200 a row answered, 404 no such row, 412 a touch refused for a
// different version.
constexpr int kAnswered = 200;
constexpr int kGone = 404;
constexpr int kChanged = 412;

}  // namespace

void TRowGuard::Remember(orm::RestClient& client, qint64 id)
{
    // Forgetting first means a refused or failed read leaves no earlier item's version or Gone
    // flag behind.
    Forget();
    if (id <= 0)
        return;
    id_ = id;
    const auto version = client.rowVersion(*table_, id);
    if (!version) {
        // Only a 404 counts as deleted; any other failure leaves Gone false, and the editor's own
        // read reports it.
        gone_ = client.lastStatus() == kGone;
        return;
    }
    version_ = *version;
}

void TRowGuard::Forget()
{
    id_ = 0;
    version_.clear();
    sealed_.clear();
    sealedId_ = 0;
    stop_ = TGuardStop::None;
    gone_ = false;
}

bool TRowGuard::Check(orm::RestClient& client)
{
    // Cleared first, so nothing from an earlier failed attempt carries over; Committed after a
    // save that never reached Seal keeps the remembered version.
    stop_ = TGuardStop::None;
    sealed_.clear();
    sealedId_ = 0;
    if (!Holds())
        return true;
    if (client.touchIfUnchanged(*table_, id_, version_))
        return true;
    // A failed touch with any other status, such as a lost connection, leaves Stop None, so the
    // caller reports an ordinary failure.
    if (client.lastStatus() == kChanged)
        stop_ = TGuardStop::Changed;
    else if (client.lastStatus() == kGone)
        stop_ = TGuardStop::Deleted;
    return false;
}

bool TRowGuard::Seal(orm::RestClient& client, qint64 id)
{
    sealed_.clear();
    sealedId_ = id;
    const auto version = client.rowVersion(*table_, id);
    // A 200 without a version is a peer that knows no versions: sealed_ stays empty, Committed
    // copies that empty version, and Holds() turns false, so the next Check passes at once.
    if (!version)
        return client.lastStatus() == kAnswered;
    sealed_ = *version;
    return true;
}

void TRowGuard::Committed()
{
    if (sealedId_ <= 0)
        return;
    id_ = sealedId_;
    version_ = sealed_;
    sealed_.clear();
    sealedId_ = 0;
}

TGuardStop AskAfterStoppedSave(const TRowGuard& guard, const QString& caption, bool* reload,
                               const TGuardTexts* texts)
{
    *reload = false;
    using qvi18n::MessageButton;
    switch (guard.Stop()) {
    case TGuardStop::None:
        break;
    // Cancel is the default button, so reload is true only for an explicit Reload.
    case TGuardStop::Changed:
        *reload = qvi18n::prompter().message(caption, texts ? texts->changed : MSG_ITEMCHANGED, qvi18n::MessageKind::Warning,
                                             MessageButton::Reload | MessageButton::Cancel, MessageButton::Cancel)
               == MessageButton::Reload;
        break;
    case TGuardStop::Deleted:
        qvi18n::prompter().message(caption, texts ? texts->deleted : MSG_ITEMDELETED, qvi18n::MessageKind::Error);
        break;
    }
    return guard.Stop();
}

TFailedSave AfterFailedSave(TRowGuard& guard, orm::RestClient* client, const QString& caption,
                            const std::function<void()>& close, const TGuardTexts* texts)
{
    bool reload = false;
    if (guard.Stop() == TGuardStop::Deleted) {
        AskAfterStoppedSave(guard, caption, &reload, texts);
        return TFailedSave::Kept;
    }
    const bool foundNoRow = FailureMessage(client).cause == TFailureCause::Gone;
    if (client && guard.Id() > 0 && (foundNoRow || guard.Stop() == TGuardStop::Changed)) {
        // Only the server knows whether the missing row was the item's own.
        const auto version = client->rowVersion(guard.Table(), guard.Id());
        const int status = client->lastStatus();
        if (!version && status == kGone) {
            qvi18n::prompter().message(caption, texts ? texts->gone : MSG_ITEMNOLONGEREXISTS,
                                       qvi18n::MessageKind::Warning);
            close();
            return TFailedSave::Closed;
        }
        // The item's row is still there (a version, or a 200 without one), so the missing row was
        // a child row and counts as a change; a failed read leaves Stop as it was.
        if (foundNoRow && (version || status == kAnswered))
            guard.NoteRowGone();
    }
    // With Stop still None the guard played no part: the caller reports the failure.
    if (AskAfterStoppedSave(guard, caption, &reload, texts) == TGuardStop::None)
        return TFailedSave::Other;
    return reload ? TFailedSave::Reload : TFailedSave::Kept;
}

TFailedSave EndFailedSave(TRowGuard& guard, orm::RestClient* client, QDialog& editor, const QString& caption,
                          const std::function<void()>& reload)
{
    const TFailedSave after = AfterFailedSave(guard, client, caption, [&editor] { editor.reject(); });
    if (after == TFailedSave::Reload)
        reload();
    else if (after == TFailedSave::Other)
        ReportFailure(client, caption);
    return after;
}

bool CloseWhenItemGone(const TRowGuard& guard, QDialog& editor, const QString& caption, const TGuardTexts* texts)
{
    if (!guard.Gone())
        return false;
    qvi18n::prompter().message(caption, texts ? texts->gone : MSG_ITEMNOLONGEREXISTS, qvi18n::MessageKind::Warning);
    // The read runs while the window is being shown: closing it there would
    // leave a modal loop waiting on a hidden window.
    QTimer::singleShot(0, &editor, &QDialog::reject);
    return true;
}
