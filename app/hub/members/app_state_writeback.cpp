#include "app/hub/app_state.h"

#include "app/errors/error_center_log.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"

#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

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
void settleWritebackEffectsOfEarlierRuns(QObject* hub, const QString& filePath, std::function<QDateTime()> now)
{
    if (filePath.isEmpty())
        return;
    const QDateTime runStartedAt = now();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    new WritebackLedgerSettlement(hub, promise->future());
    QThreadPool::globalInstance()->start([promise, filePath, now = std::move(now), runStartedAt] {
        FileWritebackEffectLedger(filePath, now).settleEffectsOfEarlierRuns(runStartedAt);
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
    // Its start-up load runs under the ledger's lock; a failure leaves it empty and is reported.
    m_expressionWritebackEffectLedger = std::make_shared<FileWritebackEffectLedger>(
        FileWritebackEffectLedger::defaultFilePath(), m_environment.now, std::move(report));
    settleWritebackEffectsOfEarlierRuns(this, m_expressionWritebackEffectLedger->filePath(), m_environment.now);
}

} // namespace venkal
