#include "app/hub/app_state.h"

#include "app/assistants/expression_history_entry.h"
#include "app/assistants/expression_history_store.h"
#include "app/errors/error_center_log.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"

#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QUuid>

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
    QThreadPool::globalInstance()->start([promise, filePath, now = std::move(now), runStartedAt, keptAside] {
        FileWritebackEffectLedger(filePath, now, {}, keptAside).settleEffectsOfEarlierRuns(runStartedAt);
        promise->finish();
    });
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
    // A claim that cannot be stored leaves the record: the next start finds the entry already
    // in the history and claims it then.
    m_expressionWritebackEffectLedger->claimEffects(completionID);
}

void AppState::recoverDeliveredHistory(const QDateTime& runStartedAt)
{
    QList<ExpressionHistoryEntry> history = recentExpressions();
    QSet<QUuid> known = historyEntryIDs(history);
    QList<QUuid> claimed;
    bool added = false;
    for (const FileWritebackEffectLedger::UnclaimedEffect& effect :
        m_expressionWritebackEffectLedger->unclaimedEffects(runStartedAt)) {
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
        if (!known.contains(kept->entry.id)) {
            ExpressionHistoryEntry entry = kept->entry;
            entry.confirmedInsertion = effect.outcome && effect.outcome->isInserted();
            history.prepend(entry);
            known.insert(entry.id);
            added = true;
            qCInfo(lcWritebackHistory).noquote()
                << "a dictation an earlier run wrote got its history entry at this start:" << effect.key.ledgerText();
        }
        claimed.append(effect.key.sessionID);
    }
    // The entries first, then the claims: a run that ends between the two finds the entries
    // at its next start and only claims them then.
    if (added)
        storeRecentExpressions(ExpressionHistoryStore::boundedEntries(history));
    for (const QUuid& sessionID : std::as_const(claimed))
        m_expressionWritebackEffectLedger->claimEffects(sessionID);
}

} // namespace venkal
