#include "app/hub/app_state.h"

#include "app/errors/error_center_log.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"

#include <QFileInfo>
#include <QFuture>
#include <QPointer>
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
    auto keptAside = [this](const QString& cause, const QString& asidePath) { tellWritebackLedgerKeptAside(cause, asidePath); };
    // The settlement's ledger finds a file damaged meanwhile on its worker: told on this thread.
    const QPointer<AppState> weakHub(this);
    auto keptAsideOnWorker = [weakHub](const QString& cause, const QString& asidePath) {
        QMetaObject::invokeMethod(
            weakHub.get(),
            [weakHub, cause, asidePath] {
                if (weakHub)
                    weakHub->tellWritebackLedgerKeptAside(cause, asidePath);
            },
            Qt::QueuedConnection);
    };
    // Its start-up load runs under the ledger's lock; a failure leaves it empty and is reported.
    m_expressionWritebackEffectLedger = std::make_shared<FileWritebackEffectLedger>(
        FileWritebackEffectLedger::defaultFilePath(), m_environment.now, std::move(report), std::move(keptAside));
    settleWritebackEffectsOfEarlierRuns(
        this, m_expressionWritebackEffectLedger->filePath(), m_environment.now, std::move(keptAsideOnWorker));
}

void AppState::tellWritebackLedgerKeptAside(const QString& cause, const QString& asidePath)
{
    // The entry names the files, never their content. Told while the hub's ledger is being
    // made, too: the copy's name gives the ledger's.
    const QString asideName = QFileInfo(asidePath).fileName();
    const QString name = asideName.section(QStringLiteral(".corrupt-"), 0, 0);
    const QString title = QStringLiteral("The writeback effect ledger was damaged and started again");
    const QString detail = QStringLiteral("%1: %2. Its bytes are kept in %3; results from before the new ledger are "
                                          "never written into another application again.")
                               .arg(name, cause, asideName);
    auto tell = [this, title, detail] {
        m_errorCenter->recordAppError(title, detail, QStringLiteral("writeback"), std::nullopt, {});
        const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
        StatusHUDController::Presentation notice;
        notice.kind = StatusHUDController::Kind::error;
        notice.title = copy.text(QStringLiteral("Venkal 已修复写入记录"), QStringLiteral("Venkal repaired its record of entered text"));
        notice.detail = copy.text(QStringLiteral("该记录已损坏，已另存一份副本。听写可以再次写入文本，之前的结果不会重复写入。"),
            QStringLiteral("The record was damaged; a copy was kept. Dictation can enter text again, and earlier results "
                           "are not entered twice."));
        notice.showsDetail = true;
        statusHUD().show(std::move(notice), 6.0);
    };
    if (m_errorLogLoaded)
        tell();
    else
        m_errorReportsBeforeErrorLog.push_back(std::move(tell));
}

} // namespace venkal
