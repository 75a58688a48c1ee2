// The result card and its copy; the upload panel of a submitted file.

#include "smart-actions/flow/smart_actions_flow.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/localization/text_characters.h"
#include "dictation/pipeline/opaque_text_pasteboard_copy.h"
#include "dictation/recording/recording_clock.h"
#include "insertion/hud/status_hud_controller.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"

namespace venkal {

void SmartActionsFlow::presentSmartTranslateResultHUD(const QUuid& agentID, const QString& translatedText,
    SmartProcessingAction action, const QString& title, const QString& copyCompletedStatusMessage,
    const std::optional<QUuid>& valueDelivery)
{
    if (!m_hub)
        return;
    HubPanelState& panels = m_hub->panels();
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    cancelDismissTask();
    panels.setSmartTranslateDraft(std::nullopt);
    uninstallSmartTranslateSubmitHotkeysIfNeeded();
    panels.setWritingCheckResult(std::nullopt);
    panels.setSmartTranslateResult(
        SmartTranslateResultState { QUuid::createUuid(), agentID, translatedText, valueDelivery });

    SmartTranslateHUDPresentation presentation;
    presentation.mode = SmartTranslateHUDPresentation::Mode::result;
    presentation.chromeStyle = SmartTranslateHUDPresentation::ChromeStyle::contentActions;
    presentation.resultTitle = title;
    presentation.resultPresentationID = QUuid::createUuid();
    presentation.translatedText = translatedText;
    presentation.selectedAction = action;
    presentation.selectedActionID = QStringLiteral("builtin.translate");
    presentation.interfaceLanguage = language();
    QPointer<SmartActionsFlow> self(this);
    // The card learns whether the copy happened: a failed copy keeps the card and its text.
    presentation.onCopy = [self, copyCompletedStatusMessage](std::function<void(bool)> done) {
        if (!self) {
            if (done)
                done(false);
            return;
        }
        self->copySmartTranslateResult(copyCompletedStatusMessage, std::move(done));
    };
    presentation.onClose = [self] {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self || !self->m_hub)
                    return;
                self->m_hub->panels().setSmartTranslateResult(std::nullopt);
                self->uninstallSmartTranslateSubmitHotkeysIfNeeded();
                if (self->m_dependencies.panel)
                    self->m_dependencies.panel->hide();
            },
            Qt::QueuedConnection);
    };
    if (m_dependencies.panel)
        m_dependencies.panel->show(presentation);
}

void SmartActionsFlow::copySmartTranslateResult(const QString& statusMessage, std::function<void(bool)> done)
{
    if (!m_hub || !m_hub->panels().smartTranslateResult()) {
        if (done)
            done(false);
        return;
    }
    const SmartTranslateResultState shown = *m_hub->panels().smartTranslateResult();
    auto copying = [](QPointer<SmartActionsFlow> self, SmartTranslateResultState result, QString message,
                       std::function<void(bool)> report) -> QCoro::Task<void> {
        const auto current = [&self, &result] {
            return self && self->m_hub && self->m_hub->panels().smartTranslateResult()
                && self->m_hub->panels().smartTranslateResult()->id == result.id;
        };
        if (!current()) {
            if (report)
                report(false);
            co_return;
        }
        self->m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
        QCoro::Task<bool> writing = self->m_dependencies.copyText
            ? self->m_dependencies.copyText(result.translatedText)
            : OpaqueTextPasteboardCopy::copy(self->m_hub->pasteboard(), result.translatedText);
        const bool copied = co_await std::move(writing);
        // A card closed or replaced meanwhile hears nothing of the copy it started.
        if (!current())
            co_return;
        if (copied) {
            if (const std::optional<ExpressionAgent> agent = self->m_hub->expressionAgent(result.agentID)) {
                AnalyticsParameters parameters = self->m_hub->analyticsAgentParameters(*agent);
                parameters[QStringLiteral("output_len")]
                    = AnalyticsValue(qint64(TextCharacters::count(result.translatedText)));
                parameters[QStringLiteral("task_type")] = AnalyticsValue(QStringLiteral("smart_processing"));
                parameters[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("smart_translate_result_hud"));
                if (result.valueDeliveryID)
                    parameters[QStringLiteral("value_delivery_id")]
                        = AnalyticsValue(result.valueDeliveryID->toString(QUuid::WithoutBraces).toLower());
                self->m_hub->analytics().logEvent(QStringLiteral("smart_translate_copy"), parameters);
                if (agent->sourceOfficialAgentID && !agent->sourceOfficialAgentID->trimmed().isEmpty())
                    self->m_hub->analytics().logEvent(QStringLiteral("official_agent_result_copied"), parameters);
            }
            self->m_hub->panels().setSmartTranslateTriggerCooldownUntil(self->m_clock->now().addMSecs(600));
            self->setStatusMessage(message);
        } else {
            self->setStatusMessage(smart_actions_texts::copyFailed(self->language()));
        }
        if (report)
            report(copied);
    };
    QCoro::connect(copying(QPointer<SmartActionsFlow>(this), shown, statusMessage, std::move(done)), this, [] { });
}

void SmartActionsFlow::cancelSmartProcessingFileImport()
{
    if (!m_hub)
        return;
    HubPanelState& panels = m_hub->panels();
    const std::optional<QUuid> running = panels.smartProcessingFileImportID();
    if (const std::optional<HubTaskHandle> task = panels.smartProcessingFileImportTask())
        task->cancel();
    panels.setSmartProcessingFileImportTask(std::nullopt);
    panels.setSmartProcessingFileImportID(std::nullopt);
    if (!running)
        return;
    const std::optional<StatusHUDController::Presentation>& shown = m_hub->statusHUD().currentPresentation();
    if (shown && shown->lifecycleID == QStringLiteral("content-import:") + running->toString(QUuid::WithoutBraces).toUpper())
        m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
}

void SmartActionsFlow::presentSmartProcessingFileUploadHUD(
    const std::optional<QString>& fileName, const std::optional<QUuid>& importID)
{
    const InterfaceLanguage lang = language();
    const QString name = fileName.value_or(QString()).trimmed();
    const QString detail = smart_actions_texts::uploadDetail(lang, name);
    setStatusMessage(detail);
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::uploading;
    presentation.title = smart_actions_texts::uploadTitle(lang);
    presentation.detail = detail;
    presentation.level = 0;
    presentation.progressStartedAt = m_clock->now();
    if (importID) {
        presentation.lifecycleID = QStringLiteral("content-import:") + importID->toString(QUuid::WithoutBraces).toUpper();
        QPointer<SmartActionsFlow> self(this);
        const QUuid id = *importID;
        presentation.onCancel = [self, id] {
            if (self && self->m_hub && self->m_hub->panels().smartProcessingFileImportID() == id)
                self->dismissSmartTranslateDraft(false);
        };
        presentation.onDismiss = [self, id](StatusHUDController::DismissReason) {
            if (self && self->m_hub && self->m_hub->panels().smartProcessingFileImportID() == id)
                self->cancelSmartProcessingFileImport();
        };
    }
    m_hub->statusHUD().show(std::move(presentation), std::nullopt, true);
}

} // namespace venkal
