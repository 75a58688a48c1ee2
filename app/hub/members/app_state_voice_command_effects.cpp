#include "app/hub/app_state.h"

#include "app/errors/error_center_log.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/hub/held_confirmed_runs.h"
#include "app/localization/venkal_copy.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_services.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_command_preview_records.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/system/files/plain_stored_text.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace venkal {

namespace {

// A notice is read at a glance: a long plan is named by its first items and a count.
constexpr qsizetype namedWaitingItems = 4;

QStringList waitingItemLines(const QList<VoiceCommandWaitingItem>& items, const VenkalCopy& copy)
{
    // A count of one would take the line the item's own name needs, and read as "1 more items":
    // a single item left over is named like the others.
    const qsizetype named = items.size() <= namedWaitingItems + 1 ? items.size() : namedWaitingItems;
    QStringList lines;
    for (const VoiceCommandWaitingItem& item : items.first(named)) {
        lines.append(copy.templateText(QStringLiteral("“{0}”可能已写入；请在{1}中确认。"),
            QStringLiteral("“{0}” may have been written; check {1}."),
            { PlainStoredText::storedTitle(item.headline), voiceWorkflowTitle(item.app, copy.language()) }));
    }
    if (items.size() > named) {
        lines.append(copy.templateText(QStringLiteral("另有 {0} 项可能已写入。"), QStringLiteral("{0} more items may have been written."),
            { QString::number(items.size() - named) }));
    }
    return lines;
}

} // namespace

std::function<void(const QString& cause, const QString& filePath)> AppState::effectLedgerReport(const QString& title)
{
    // The entry names the file, never its content; reports before the log is loaded wait for it.
    return [this, title](const QString& cause, const QString& filePath) {
        const QString name = filePath.isEmpty() ? QStringLiteral("(no location)") : QFileInfo(filePath).fileName();
        const QString detail = QStringLiteral("%1: %2. Items of confirmed voice commands are not created until this is resolved.").arg(name, cause);
        auto record = [this, title, detail] { m_errorCenter->recordAppError(title, detail, QStringLiteral("voiceCommand"), std::nullopt, {}); };
        if (m_errorLogLoaded)
            record();
        else
            m_errorReportsBeforeErrorLog.push_back(std::move(record));
    };
}

DurableLedgerFile::KeptAsideReport AppState::effectLedgerKeptAsideReport(EffectLedgerKind kind)
{
    // Said on the hub's thread once the ledger's operation has answered (a ledger that works on
    // a worker tells from there), never inside it.
    const QPointer<AppState> weakHub(this);
    return [weakHub, kind](const DurableLedgerFile::KeptAside& kept) {
        QMetaObject::invokeMethod(
            weakHub.get(),
            [weakHub, kind, kept] {
                if (weakHub)
                    weakHub->tellEffectLedgerKeptAside(kind, kept);
            },
            Qt::QueuedConnection);
    };
}

void AppState::tellEffectLedgerKeptAside(EffectLedgerKind kind, const DurableLedgerFile::KeptAside& kept)
{
    const QString told = kept.asidePaths.join(QLatin1Char('\n'));
    if (kept.asidePaths.isEmpty() || m_toldKeptAsideLedgers.contains(told))
        return;
    m_toldKeptAsideLedgers.insert(told);
    // The entry names the files, never their content.
    QStringList asideNames;
    for (const QString& path : kept.asidePaths)
        asideNames.append(QFileInfo(path).fileName());
    const QString name = QFileInfo(kept.filePath).fileName();
    QString ledger;
    QString consequence;
    switch (kind) {
    case EffectLedgerKind::writeback:
        ledger = QStringLiteral("writeback");
        consequence = QStringLiteral("results from before the new ledger are never written into another application again.");
        break;
    case EffectLedgerKind::voiceCommands:
        ledger = QStringLiteral("voice-command");
        break;
    case EffectLedgerKind::voiceWorkflows:
        ledger = QStringLiteral("voice-workflow");
        break;
    case EffectLedgerKind::casts:
        ledger = QStringLiteral("cast");
        break;
    case EffectLedgerKind::contentActions:
        ledger = QStringLiteral("content-action");
        break;
    }
    if (consequence.isEmpty())
        consequence = QStringLiteral("items confirmed before the new ledger are never created again, and whether they were "
                                     "created is no longer known: the person is asked to check in the connected application.");
    const QString title = QStringLiteral("The %1 effect ledger was damaged and started again").arg(ledger);
    const QString detail = QStringLiteral("%1: %2. Its bytes are kept in %3; %4")
                               .arg(name, kept.cause, asideNames.join(QStringLiteral(", ")), consequence);
    const QString area = kind == EffectLedgerKind::writeback ? QStringLiteral("writeback")
        : kind == EffectLedgerKind::contentActions          ? QStringLiteral("contentAction")
                                                            : QStringLiteral("voiceCommand");
    // The notice is what the person has to act on (check what may have been written before asking
    // again): it stays until they dismiss it, and a panel shown over it brings it back after.
    auto notify = std::make_shared<std::function<void()>>();
    *notify = [this, kind, weakNotify = std::weak_ptr<std::function<void()>>(notify)] {
        const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
        StatusHUDController::Presentation notice;
        notice.kind = StatusHUDController::Kind::error;
        if (kind == EffectLedgerKind::writeback) {
            notice.title = copy.text(QStringLiteral("Venkal 已修复写入记录"), QStringLiteral("Venkal repaired its record of entered text"));
            notice.detail = copy.text(QStringLiteral("该记录已损坏，已另存一份副本。听写可以再次写入文本，之前的结果不会重复写入。"),
                QStringLiteral("The record was damaged; a copy was kept. Dictation can enter text again, and earlier results "
                               "are not entered twice."));
        } else {
            notice.title = copy.text(QStringLiteral("Venkal 已修复创建记录"), QStringLiteral("Venkal repaired its record of created items"));
            notice.detail = copy.text(QStringLiteral("该记录已损坏，已另存一份副本。现在可以再次创建项目。之前确认的项目不会重复创建，"
                                                     "但 Venkal 已无法判断它们是否已创建：再次请求之前，请在对应的 App 中确认。"),
                QStringLiteral("The record was damaged; a copy was kept. New items can be created again. Items confirmed earlier "
                               "are not created twice, but Venkal can no longer tell whether they were created: check in the "
                               "connected app before asking for them again."));
            // The record names no item; the confirmed plans still waiting to be resumed do, and so
            // does the run a flow holds now: theirs are the items whose writing the lost record no
            // longer vouches for.
            QList<VoiceCommandPreviewPendingEntry> parked;
            QList<VoiceCommandWaitingItem> waiting;
            if (kind == EffectLedgerKind::voiceCommands) {
                parked = panels().pendingVozudiRidiTasks();
                waiting = HeldConfirmedRuns::of(*this).items(HeldConfirmedRuns::Ledger::voiceCommands);
            } else if (kind == EffectLedgerKind::casts) {
                if (services().contentActions)
                    parked = services().contentActions->pendingCastTasks();
                waiting = HeldConfirmedRuns::of(*this).items(HeldConfirmedRuns::Ledger::casts);
            }
            for (const VoiceCommandPreviewPendingEntry& entry : std::as_const(parked))
                waiting += entry.waiting;
            const QStringList named = waitingItemLines(waiting, copy);
            if (!named.isEmpty())
                notice.detail += QLatin1Char('\n') + named.join(QLatin1Char('\n'));
        }
        notice.showsDetail = true;
        StatusHUDController::Action dismiss;
        dismiss.title = copy.text(QStringLiteral("关闭"), QStringLiteral("Dismiss"));
        dismiss.answersEscape = true;
        dismiss.handler = [this] { statusHUD().hide(StatusHUDController::DismissReason::manual); };
        notice.actions = { std::move(dismiss) };
        // The shown notice holds what shows it again; the notice dropped, so is that.
        notice.onDismiss = [this, again = weakNotify.lock()](StatusHUDController::DismissReason reason) {
            if (reason != StatusHUDController::DismissReason::replaced || !again)
                return;
            QMetaObject::invokeMethod(
                this, [this, again] { showWhenNoHUDIsShown([again] { (*again)(); }); }, Qt::QueuedConnection);
        };
        statusHUD().show(std::move(notice));
    };
    auto tell = [this, kind, title, detail, area, notify] {
        m_errorCenter->recordAppError(title, detail, area, std::nullopt, {});
        if (kind == EffectLedgerKind::writeback) {
            showWhenNoHUDIsShown([notify] { (*notify)(); });
            return;
        }
        // A start-up finds the damage while it checks the run left over, a moment before it
        // lists the parked work whose items the notice names.
        whenStartupParkedWorkListed([this, notify] { showWhenNoHUDIsShown([notify] { (*notify)(); }); });
    };
    if (m_errorLogLoaded)
        tell();
    else
        m_errorReportsBeforeErrorLog.push_back(std::move(tell));
}

void AppState::showWhenNoHUDIsShown(std::function<void()> show)
{
    if (!VenkalHUDPresentationArbiter::shared().hasVisiblePresentation()) {
        show();
        return;
    }
    QTimer::singleShot(500, this, [this, show = std::move(show)]() mutable { showWhenNoHUDIsShown(std::move(show)); });
}

std::shared_ptr<VoiceCommandPreviewEffectLedger> AppState::voiceCommandPreviewEffectLedger()
{
    if (!m_voiceCommandPreviewEffectLedger && m_services.makeVoiceCommandPreviewEffectLedger) {
        m_voiceCommandPreviewEffectLedger = m_services.makeVoiceCommandPreviewEffectLedger(m_environment.secrets,
            effectLedgerReport(QStringLiteral("The voice-command effect ledger is unavailable")),
            effectLedgerKeptAsideReport(EffectLedgerKind::voiceCommands));
    }
    return m_voiceCommandPreviewEffectLedger;
}

std::shared_ptr<VoiceCommandPreviewEffectLedger> AppState::castEffectLedger()
{
    if (!m_castEffectLedger && m_services.makeCastEffectLedger) {
        m_castEffectLedger = m_services.makeCastEffectLedger(m_environment.secrets,
            effectLedgerReport(QStringLiteral("The cast effect ledger is unavailable")), effectLedgerKeptAsideReport(EffectLedgerKind::casts));
    }
    return m_castEffectLedger;
}

std::shared_ptr<FileVoiceCommandEffectLedger> AppState::voiceCommandEffectLedger()
{
    if (!m_voiceCommandEffectLedger && m_services.makeVoiceCommandEffectLedger) {
        m_voiceCommandEffectLedger = m_services.makeVoiceCommandEffectLedger(
            effectLedgerReport(QStringLiteral("The voice-workflow effect ledger is unavailable")),
            effectLedgerKeptAsideReport(EffectLedgerKind::voiceWorkflows));
    }
    return m_voiceCommandEffectLedger;
}

} // namespace venkal
