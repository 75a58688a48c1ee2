// The official run's panels: the processing HUD, the structured result with its copy and
// close, and the writing-check suggestions with theirs. Every copy and close is bound to what
// is on screen now, so an old panel can neither copy nor close a newer one.

#include "smart-actions/official/official_actions_flow.h"

#include "catalog/discover_analytics.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/localization/text_characters.h"
#include "dictation/pipeline/opaque_text_pasteboard_copy.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_control_service.h"
#include "insertion/hud/status_hud_controller.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/official/official_action_analytics.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"
#include "app/actions/writing_check_applier.h"

#include <QJsonValue>

#include <algorithm>

namespace venkal {
namespace {

// The result mode of the Smart Actions panel, everything but its title and content empty.
SmartTranslateHUDPresentation resultBase(const QString& title, InterfaceLanguage language)
{
    SmartTranslateHUDPresentation presentation;
    presentation.mode = SmartTranslateHUDPresentation::Mode::result;
    presentation.chromeStyle = SmartTranslateHUDPresentation::ChromeStyle::contentActions;
    presentation.resultTitle = title;
    presentation.resultPresentationID = QUuid::createUuid();
    presentation.selectedAction = SmartProcessingAction::voiceCommand;
    presentation.selectedActionID = QStringLiteral("builtin.translate");
    presentation.interfaceLanguage = language;
    return presentation;
}

} // namespace

std::optional<OfficialCatalog> officialCachedCatalog(AppState& hub)
{
    const std::shared_ptr<const OfficialCatalog>& cached = hub.userData().workspace().discover.cachedCatalog;
    if (!cached)
        return std::nullopt;
    return *cached;
}

OfficialActionsFlow::OfficialActionsFlow(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_clock(m_dependencies.clock ? m_dependencies.clock : RecordingClock::system())
{
}

OfficialActionsFlow::~OfficialActionsFlow() = default;

void OfficialActionsFlow::attach(AppState& hub)
{
    m_hub = &hub;
}

InterfaceLanguage OfficialActionsFlow::language() const
{
    return m_hub ? m_hub->settingsModel().value().interfaceLanguage : InterfaceLanguage::english;
}

void OfficialActionsFlow::setStatusMessage(const QString& message)
{
    if (m_hub)
        m_hub->runtimeStatus().setStatusMessage(message);
}

void OfficialActionsFlow::presentOfficialActionProcessingHUD()
{
    if (!m_hub)
        return;
    const InterfaceLanguage lang = language();
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::polishing;
    presentation.title = interface_language::localized(lang, QStringLiteral("处理中"), QStringLiteral("Processing"));
    presentation.detail = interface_language::localized(
        lang, QStringLiteral("Venkal 正在处理当前内容。"), QStringLiteral("Venkal is processing the current content."));
    presentation.level = 0;
    presentation.progressStartedAt = m_clock->now();
    QPointer<RecordingControlService> control(m_dependencies.recordingControl);
    presentation.onCancel = [control] {
        QMetaObject::invokeMethod(
            control.data(),
            [control] {
                if (control)
                    control->cancelVoiceProcessing();
            },
            Qt::QueuedConnection);
    };
    presentation.entrance = StatusHUDController::Entrance::animated;
    m_hub->statusHUD().show(std::move(presentation), std::nullopt, true);
}

QCoro::Task<bool> OfficialActionsFlow::copyGuarded(QString text, std::function<bool()> guard)
{
    if (m_dependencies.copyText) {
        auto copying = m_dependencies.copyText(std::move(text), std::move(guard));
        co_return co_await std::move(copying);
    }
    OpaqueTextPasteboardCopy::Options options;
    options.authorize = std::move(guard);
    auto copying = OpaqueTextPasteboardCopy::copy(m_hub->pasteboard(), std::move(text), std::move(options));
    co_return co_await std::move(copying);
}

void OfficialActionsFlow::presentOfficialStructuredResult(const OfficialStructuredResult& result, const QString& title,
    const QUuid& accountGeneration, const QString& officialActionID, const std::optional<QUuid>& valueDeliveryID)
{
    if (!m_hub)
        return;
    HubPanelState& panels = m_hub->panels();
    // Read now: the copy reports the version the panel was shown under.
    const std::optional<OfficialCatalog> catalog = officialCachedCatalog(*m_hub);
    const std::optional<qint64> catalogVersion = catalog ? std::optional<qint64>(catalog->catalogVersion) : std::nullopt;
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    panels.setSmartTranslateDraft(std::nullopt);
    panels.setSmartTranslateResult(std::nullopt);
    panels.setWritingCheckResult(std::nullopt);
    OfficialActionPresentation shown;
    shown.account = accountGeneration;
    {
        OfficialActionLifetime lifetime = panels.officialActionLifetime();
        lifetime.presentation = QVariant::fromValue(shown);
        panels.setOfficialActionLifetime(std::move(lifetime));
    }
    SmartTranslateHUDPresentation presentation = resultBase(title, language());
    presentation.officialResult = result;
    QPointer<OfficialActionsFlow> self(this);
    presentation.onOfficialResultCopy = [self, shown, officialActionID, catalogVersion, valueDeliveryID](
                                            const QString& text, std::function<void(bool)> done) {
        if (!self) {
            if (done)
                done(false);
            return;
        }
        QCoro::connect(self->copyOfficialResult(text, shown, officialActionID, catalogVersion, valueDeliveryID),
            self.data(), [done](bool copied) {
                if (done)
                    done(copied);
            });
    };
    presentation.onClose = [self, shown] {
        if (self)
            self->closeOfficialResult(shown);
    };
    if (m_dependencies.panel)
        m_dependencies.panel->show(presentation);
}

QCoro::Task<bool> OfficialActionsFlow::copyOfficialResult(QString text, OfficialActionPresentation presentation,
    QString officialActionID, std::optional<qint64> catalogVersion, std::optional<QUuid> valueDeliveryID)
{
    QPointer<OfficialActionsFlow> self(this);
    const auto allowed = [self, presentation] {
        return self && self->m_hub
            && self->m_hub->panels().officialActionLifetime().canCopy(
                presentation, self->m_hub->account().agentAccountGeneration());
    };
    if (!allowed())
        co_return false;
    auto copying = copyGuarded(text, allowed);
    const bool copied = co_await std::move(copying);
    if (!allowed())
        co_return false;
    const InterfaceLanguage lang = language();
    if (!copied) {
        setStatusMessage(smart_actions_texts::copyFailed(lang));
        co_return false;
    }
    setStatusMessage(interface_language::localized(lang, QStringLiteral("已复制"), QStringLiteral("Copied")));
    AnalyticsParameters parameters = OfficialActionAnalytics::officialActionParameters(officialActionID, catalogVersion);
    parameters[QStringLiteral("output_length")] = AnalyticsValue(qint64(TextCharacters::count(text)));
    parameters[QStringLiteral("task_type")] = AnalyticsValue(QStringLiteral("official_action"));
    parameters[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("official_result_hud"));
    if (valueDeliveryID)
        parameters[QStringLiteral("value_delivery_id")] = AnalyticsValue(OfficialActionAnalytics::deliveryIDText(*valueDeliveryID));
    m_hub->analytics().logEvent(QStringLiteral("smart_translate_copy"), parameters);
    co_return true;
}

void OfficialActionsFlow::closeOfficialResult(const OfficialActionPresentation& presentation)
{
    if (!m_hub)
        return;
    HubPanelState& panels = m_hub->panels();
    const std::optional<QVariant>& current = panels.officialActionLifetime().presentation;
    // A newer panel owns the screen now: this one's close touches nothing.
    if (!current || !current->canConvert<OfficialActionPresentation>()
        || !(current->value<OfficialActionPresentation>() == presentation))
        return;
    panels.setOfficialActionLifetime(OfficialActionLifetime {});
    if (m_dependencies.panel)
        m_dependencies.panel->hide();
}

void OfficialActionsFlow::presentWritingCheckHUD(const WritingCheckResult& result, const QUuid& agentID,
    const QString& title, std::shared_ptr<WritingCheckTargetTransport> target)
{
    if (!m_hub)
        return;
    HubPanelState& panels = m_hub->panels();
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    if (const std::optional<HubTaskHandle> dismissal = panels.smartTranslateDismissTask())
        dismissal->cancel();
    panels.setSmartTranslateDismissTask(std::nullopt);
    panels.setSmartTranslateDraft(std::nullopt);
    panels.setSmartTranslateResult(std::nullopt);
    if (m_dependencies.uninstallSubmitKeys)
        m_dependencies.uninstallSubmitKeys();
    // What the panel shows: the suggestions that still apply to the text, and every one left out.
    const WritingCheckApplier::Validated kept = WritingCheckApplier::validated(result.suggestions, result.sourceText);
    WritingCheckResult content = result;
    content.suggestions = kept.suggestions;
    content.droppedCount = int(kept.dropped) + std::max(0, result.droppedCount);
    const QUuid account = m_hub->account().agentAccountGeneration();
    QPointer<AppState> hub = m_hub;
    auto delivery = std::make_shared<WritingCheckDelivery>(content, std::move(target), [hub, account, result] {
        return hub && hub->account().agentAccountGeneration() == account && hub->panels().writingCheckResult()
            && *hub->panels().writingCheckResult() == result;
    });
    const std::optional<OfficialCatalog> catalog = officialCachedCatalog(*m_hub);
    const std::optional<qint64> catalogVersion = catalog ? std::optional<qint64>(catalog->catalogVersion) : std::nullopt;
    const QString officialID = result.officialID;
    delivery->onAnalyticsEvent = [hub, officialID, catalogVersion](const WritingCheckDelivery::AnalyticsEvent& event) {
        if (!hub)
            return;
        const DiscoverAnalytics::Event built = DiscoverAnalytics::writingCheck(event, officialID, catalogVersion);
        hub->analytics().logEvent(built.name, built.parameters);
    };
    if (const std::shared_ptr<WritingCheckDelivery>& previous = panels.writingCheckDelivery())
        previous->invalidate();
    panels.setWritingCheckDelivery(delivery);

    SmartTranslateHUDPresentation presentation = resultBase(title, language());
    presentation.writingCheck = content;
    presentation.writingCheckDelivery = delivery;
    QPointer<OfficialActionsFlow> self(this);
    std::weak_ptr<WritingCheckDelivery> weakDelivery = delivery;
    presentation.onWritingCheckCopy = [self, weakDelivery, result, agentID](
                                          const QString& text, std::function<void(bool)> done) {
        const std::shared_ptr<WritingCheckDelivery> live = weakDelivery.lock();
        if (!live || !live->isValid() || !self) {
            if (done)
                done(false);
            return;
        }
        QCoro::connect(self->copyWritingCheckResult(text, result, agentID), self.data(), [done](bool copied) {
            if (done)
                done(copied);
        });
    };
    presentation.onClose = delivery->closeAction([self, weakDelivery, result] {
        if (!self || !self->m_hub)
            return;
        const std::shared_ptr<WritingCheckDelivery> live = weakDelivery.lock();
        HubPanelState& panels = self->m_hub->panels();
        if (!live || panels.writingCheckDelivery() != live)
            return;
        if (panels.writingCheckResult() && *panels.writingCheckResult() == result) {
            panels.setWritingCheckResult(std::nullopt);
            if (self->m_dependencies.panel)
                self->m_dependencies.panel->hide();
        }
    });
    if (m_dependencies.panel)
        m_dependencies.panel->show(presentation);
}

QCoro::Task<bool> OfficialActionsFlow::copyWritingCheckResult(QString text, WritingCheckResult result, QUuid agentID)
{
    QPointer<OfficialActionsFlow> self(this);
    const auto current = [self, result] {
        return self && self->m_hub && self->m_hub->panels().writingCheckResult()
            && *self->m_hub->panels().writingCheckResult() == result;
    };
    if (!current())
        co_return false;
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    auto copying = copyGuarded(text, [] { return true; });
    const bool copied = co_await std::move(copying);
    // The result was replaced or cleared meanwhile: whatever the copy did, this panel is done.
    if (!current())
        co_return false;
    const InterfaceLanguage lang = language();
    if (!copied) {
        setStatusMessage(smart_actions_texts::copyFailed(lang));
        co_return false;
    }
    if (const std::optional<ExpressionAgent> agent = m_hub->expressionAgent(agentID)) {
        AnalyticsParameters parameters = m_hub->analyticsAgentParameters(*agent);
        parameters[QStringLiteral("output_length")] = AnalyticsValue(qint64(TextCharacters::count(text)));
        parameters[QStringLiteral("task_type")] = AnalyticsValue(QStringLiteral("smart_processing"));
        parameters[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("smart_translate_result_hud"));
        m_hub->analytics().logEvent(QStringLiteral("smart_translate_copy"), parameters);
        if (agent->sourceOfficialAgentID && !agent->sourceOfficialAgentID->trimmed().isEmpty())
            m_hub->analytics().logEvent(QStringLiteral("official_agent_result_copied"), parameters);
        setStatusMessage(smart_actions_texts::resultCopied(lang, agent->name));
    }
    m_hub->panels().setSmartTranslateTriggerCooldownUntil(m_clock->now().addMSecs(600));
    co_return true;
}

} // namespace venkal
