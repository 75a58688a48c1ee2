#include "app/hub/app_state.h"

#include "app/errors/error_center_log.h"

#include <QFileInfo>

namespace venkal {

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

std::shared_ptr<VoiceCommandPreviewEffectLedger> AppState::voiceCommandPreviewEffectLedger()
{
    if (!m_voiceCommandPreviewEffectLedger && m_services.makeVoiceCommandPreviewEffectLedger) {
        m_voiceCommandPreviewEffectLedger = m_services.makeVoiceCommandPreviewEffectLedger(
            m_environment.secrets, effectLedgerReport(QStringLiteral("The voice-command effect ledger is unavailable")));
    }
    return m_voiceCommandPreviewEffectLedger;
}

std::shared_ptr<VoiceCommandPreviewEffectLedger> AppState::castEffectLedger()
{
    if (!m_castEffectLedger && m_services.makeCastEffectLedger) {
        m_castEffectLedger
            = m_services.makeCastEffectLedger(m_environment.secrets, effectLedgerReport(QStringLiteral("The cast effect ledger is unavailable")));
    }
    return m_castEffectLedger;
}

std::shared_ptr<FileVoiceCommandEffectLedger> AppState::voiceCommandEffectLedger()
{
    if (!m_voiceCommandEffectLedger && m_services.makeVoiceCommandEffectLedger) {
        m_voiceCommandEffectLedger
            = m_services.makeVoiceCommandEffectLedger(effectLedgerReport(QStringLiteral("The voice-workflow effect ledger is unavailable")));
    }
    return m_voiceCommandEffectLedger;
}

} // namespace venkal
