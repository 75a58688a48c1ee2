#include "app/hub/app_state.h"

#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/errors/error_center_log.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "app/hub/earlier_runs_history_recovery.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/storage/file_store_written.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "insertion/writeback/outcome/delivery_outcome.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "platform/system/process/environment.h"
#include "platform/system/process/heap_release.h"
#include "platform/system/tasks/program_pool.h"

#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWritebackHistory, "venkal.writeback.history")

namespace venkal {

namespace {

// Holds the hub's start-up settlement of the ledger until it ended: a hub that goes first
// waits for it, so no ledger cycle outlives the hub that started it.
class WritebackLedgerSettlement final : public QObject {
public:
    WritebackLedgerSettlement(QObject* hub, QFuture<void> done)
        : QObject(hub)
        , m_done(std::move(done))
    {
    }
    ~WritebackLedgerSettlement() override { m_done.waitForFinished(); }

private:
    QFuture<void> m_done;
};

// Effects an earlier run started and never finished are settled on a worker, through a
// ledger object of its own (the file lock orders it with the hub's ledger): the first window
// never waits for it.
void settleWritebackEffectsOfEarlierRuns(AppState* hub, const QString& filePath, std::function<QDateTime()> now,
    FileWritebackEffectLedger::KeptAsideReport keptAside)
{
    if (filePath.isEmpty())
        return;
    const QDateTime runStartedAt = now();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    new WritebackLedgerSettlement(hub, promise->future());
    programPool()->start([promise, filePath, now = std::move(now), runStartedAt, keptAside] {
        FileWritebackEffectLedger(filePath, now, {}, keptAside).settleEffectsOfEarlierRuns(runStartedAt);
        promise->finish();
    });
}

std::optional<ExpressionHistoryEntry> historyEntryOf(const QList<ExpressionHistoryEntry>& history, const QUuid& id)
{
    const auto found = std::find_if(history.cbegin(), history.cend(), [&](const ExpressionHistoryEntry& e) { return e.id == id; });
    return found == history.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

void AppState::makeExpressionWritebackEffectLedger()
{
    // The ledger reports each distinct cause once; the entry names the file, never its content.
    auto report = [this](const QString& cause, const QString& filePath) {
        const QString title = QStringLiteral("The writeback effect ledger is unavailable");
        const QString name = filePath.isEmpty() ? QStringLiteral("writeback-effect-ledger-v1.json") : QFileInfo(filePath).fileName();
        const QString detail = QStringLiteral("%1: %2. Results are offered for copying instead of being written.").arg(name, cause);
        auto record = [this, title, detail] {
            m_errorCenter->recordAppError(title, detail, QStringLiteral("writeback"), std::nullopt, {});
        };
        if (m_errorLogLoaded)
            record();
        else
            m_errorReportsBeforeErrorLog.push_back(std::move(record));
    };
    // The settlement's ledger finds a file damaged meanwhile on its worker: told on this thread.
    auto keptAside = effectLedgerKeptAsideReport(EffectLedgerKind::writeback);
    auto keptAsideOnWorker = keptAside;
    // Its start-up load runs under the ledger's lock; a failure leaves it empty and is reported.
    m_expressionWritebackEffectLedger = std::make_shared<FileWritebackEffectLedger>(
        FileWritebackEffectLedger::defaultFilePath(), m_environment.now, std::move(report), std::move(keptAside));
    settleWritebackEffectsOfEarlierRuns(
        this, m_expressionWritebackEffectLedger->filePath(), m_environment.now, std::move(keptAsideOnWorker));
}

void AppState::claimDeliveredHistory(const QUuid& completionID)
{
    claimDeliveredHistoryOnceWritten({ completionID });
}

void AppState::claimDeliveredHistoryOnceWritten(const QList<QUuid>& sessionIDs)
{
    if (sessionIDs.isEmpty())
        return;
    // The ledger's kept record is all that brings the entry back after a kill until the
    // history document holding it is on disk (the file store writes it a moment later, on
    // its own thread): the record goes only after that write. A history that could not be
    // written leaves the records, and so does a run that ends first; a later start finds
    // them, makes the entries it does not have, and claims them then. A claim that cannot
    // be stored leaves the record the same way.
    for (const QUuid& sessionID : sessionIDs)
        m_historyClaimsAwaitingTheirWrite.insert(sessionID);
    auto writing = writtenToDisk([store = m_historyStore.get()](std::function<void(bool)> done) {
        store->afterWriting(std::move(done));
    });
    QCoro::connect(std::move(writing), this, [this, sessionIDs](bool written) {
        if (!written) {
            // Only what the ledger's file holds comes back after a kill; a ledger that could
            // not write its own file keeps nothing, and the log says so.
            qsizetype kept = 0;
            for (const QUuid& sessionID : sessionIDs) {
                if (m_expressionWritebackEffectLedger->keepsRecordOf(sessionID).value_or(false)
                    || keepOfferedWordsForALaterStart(sessionID))
                    ++kept;
                tellHistoryUnsavedInTheFallbackPanel(sessionID);
            }
            if (kept > 0)
                qCWarning(lcWritebackHistory) << "the history was not written; the ledger keeps" << kept
                                              << "dictations' history records for a later start";
            if (kept < sessionIDs.size())
                qCWarning(lcWritebackHistory) << "the history was not written and the ledger holds no record of"
                                              << sessionIDs.size() - kept
                                              << "dictations: only History's next write keeps them, a kill before it loses them";
        }
        for (const QUuid& sessionID : sessionIDs) {
            // Claimed on the way out already, or left for a later start.
            if (m_historyClaimsAwaitingTheirWrite.remove(sessionID) && written)
                m_expressionWritebackEffectLedger->claimEffects(sessionID);
        }
        // This was the dictation's last step. What it made on its way and let go of (History's
        // new list and its document, the Home page and the History list made again beside the
        // old ones, the ledgers' texts) lies freed in the heap, most of it below the blocks it
        // keeps, where the allocator never gives pages back by itself: each dictation's passing
        // peak stayed resident for the rest of the run, the heap grew in steps of up to a
        // megabyte, and more in one run than in the next. Every whole free page goes back now,
        // on a worker: the GUI thread does not make the walk over the heap, and only an
        // allocation of its own meanwhile waits for the heap's lock. Nothing of a delivery's
        // short window is left by then.
        programPool()->start([] { HeapRelease::releaseFreePages(); });
    });
}

bool AppState::keepOfferedWordsForALaterStart(const QUuid& sessionID)
{
    // Words that went to the fallback panel started no write, so the ledger holds nothing of
    // them: a record of their own is kept, under a generation no write uses, that the next
    // start turns into their History entry as it does a killed write's.
    const std::optional<ExpressionHistoryEntry> entry = historyEntryOf(recentExpressions(), sessionID);
    if (!entry)
        return false;
    const WritebackEffectKey key { sessionID, offeredWordsGeneration };
    const QDateTime now = m_environment.now();
    const DeliveredHistoryRecord record { *entry, m_firebaseDataNamespace };
    if (m_expressionWritebackEffectLedger->beginEffect(key, { now, record.toJson() }).kind != WritebackEffectStartResult::Kind::started)
        return false;
    // Nothing was written into a field: read back as unknown, never as an insertion.
    return m_expressionWritebackEffectLedger->markTerminal(DeliveryOutcome::outcomeUnknown(), key)
        && m_expressionWritebackEffectLedger->keepsRecordOf(sessionID).value_or(false);
}

void AppState::tellHistoryUnsavedInTheFallbackPanel(const QUuid& sessionID)
{
    const std::optional<ExpressionHistoryEntry> entry = historyEntryOf(recentExpressions(), sessionID);
    const std::optional<VoiceInsertFallbackHUDController::Presentation>& shown = voiceInsertFallbackHUD().currentPresentation();
    if (!entry || !shown || shown->text != entry->outputText)
        return;
    // The words the person reads there are not in History: they are told where they look.
    VoiceInsertFallbackHUDController::Presentation told = *shown;
    const QString unsaved = VenkalCopy(settingsModel().value().interfaceLanguage)
                                .text(QStringLiteral("无法保存到历史记录。"), QStringLiteral("History could not be saved."));
    if (told.detail && told.detail->contains(unsaved))
        return;
    told.detail = told.detail && !told.detail->isEmpty() ? *told.detail + QLatin1Char(' ') + unsaved : unsaved;
    voiceInsertFallbackHUD().show(std::move(told));
}

void AppState::claimDeliveredHistoryOnTheWayOut()
{
    // The quit wrote the history already: the claims still waiting for its answer are made
    // now, so that an entry removed just before the quit does not come back at the next start.
    if (m_historyClaimsAwaitingTheirWrite.isEmpty() || !m_historyStore->writeNow())
        return;
    for (const QUuid& sessionID : std::as_const(m_historyClaimsAwaitingTheirWrite))
        m_expressionWritebackEffectLedger->claimEffects(sessionID);
    m_historyClaimsAwaitingTheirWrite.clear();
}

void AppState::recoverDeliveredHistory(const QDateTime& runStartedAt, int attempt)
{
    EarlierRunsHistoryRecovery& recovery = EarlierRunsHistoryRecovery::of(*this);
    recovery.begin();
    // Against the History as stored, with what the stop left in its change record applied: a
    // large one is still decoding at this point of the start.
    if (m_historyStore->isLoading()) {
        m_historyStore->afterLoading([this, runStartedAt, attempt] { recoverDeliveredHistory(runStartedAt, attempt); });
        return;
    }
    const std::optional<QList<FileWritebackEffectLedger::UnclaimedEffect>> unclaimed
        = m_expressionWritebackEffectLedger->readUnclaimedEffects(runStartedAt);
    if (!unclaimed) {
        // Most often the start's own settlement of earlier runs holds the ledger's lock, through
        // an fsync a busy machine makes slow, past the lock's wait: the kept records are still
        // there, and taken for none the killed dictations would never reach the history this
        // run. They are read again a while later (0.1 s, doubled each time, about 13 s in all);
        // a ledger unavailable for longer keeps them for the next start.
        int tries = 8;
        std::chrono::milliseconds delay = std::chrono::milliseconds(100) * (1 << std::min(attempt, 10));
        // A test desktop holds the lock past a person's steps in the program (internal test
        // mode only): the wait is made longer by more tries, each at most a second apart.
        if (VenkalRuntimeFeatures::internalTestMode()) {
            if (const std::optional<QString> more = venkal::Environment::value(QLatin1String("VENKAL_TEST_LEDGER_READ_TRIES"))) {
                tries = std::clamp(more->toInt(), 1, 600);
                delay = std::min(delay, std::chrono::milliseconds(1000));
            }
        }
        if (attempt + 1 < tries) {
            QTimer::singleShot(delay, this,
                [this, runStartedAt, attempt] { recoverDeliveredHistory(runStartedAt, attempt + 1); });
        } else {
            qCWarning(lcWritebackHistory) << "the writeback ledger stayed unavailable; its kept history records wait for the next start";
            recovery.settle();
        }
        return;
    }
    QList<ExpressionHistoryEntry> history = recentExpressions();
    QSet<QUuid> known = historyEntryIDs(history);
    QList<QUuid> claimed;
    bool added = false;
    for (const FileWritebackEffectLedger::UnclaimedEffect& effect : *unclaimed) {
        const std::optional<DeliveredHistoryRecord> kept = DeliveredHistoryRecord::fromJson(effect.keptRecord);
        if (!kept) {
            qCWarning(lcWritebackHistory).noquote()
                << "the history record kept with a writeback effect cannot be read; dropped:" << effect.key.ledgerText();
            claimed.append(effect.key.sessionID);
            continue;
        }
        // Another account's dictation waits for that account (until its record expires).
        if (!expressionRecordBelongsToCurrentAccount({ kept->dataNamespace, std::nullopt }))
            continue;
        // Deleted from History before its own write (the record holds the delete): it stays out.
        if (!known.contains(kept->entry.id) && !m_historyStore->takeRecordedRemoval(kept->entry.id)) {
            ExpressionHistoryEntry entry = kept->entry;
            entry.confirmedInsertion = effect.outcome && effect.outcome->isInserted();
            // Its learning card, shown before the stop, waits in History's change record.
            m_historyStore->takeRecordedLearning(entry);
            history.prepend(entry);
            known.insert(entry.id);
            added = true;
            qCInfo(lcWritebackHistory).noquote()
                << "a dictation an earlier run wrote got its history entry at this start:" << effect.key.ledgerText();
        }
        claimed.append(effect.key.sessionID);
    }
    // The entries first, then the claims once they are on disk: a run that ends between the
    // two finds the entries at its next start and only claims them then.
    if (added)
        storeRecentExpressions(ExpressionHistoryStore::boundedEntries(history));
    claimDeliveredHistoryOnceWritten(claimed);
    recovery.settle();
}

} // namespace venkal
