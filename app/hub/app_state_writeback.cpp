#include "app/hub/app_state.h"

#include "app/errors/error_center_log.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"

#include <QFileInfo>

namespace venkal {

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
}

} // namespace venkal
