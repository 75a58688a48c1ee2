// The reply-intent question's submit: the session must still be the one asked for, the service
// must take the follow-up and the text must fit; then the panel ends and the same official
// action runs again with the user's intent.

#include "smart-actions/official/official_actions_flow.h"

#include "app/account/hub_account_state.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "catalog/official_action_input_budget.h"
#include "catalog/official_parameter_labels.h"
#include "app/localization/text_characters.h"
#include "dictation/recording/recording_clock.h"
#include "insertion/hud/status_hud_controller.h"
#include "smart-actions/official/official_action_analytics.h"
#include "smart-actions/official/official_action_owner.h"

#include <QMetaObject>
#include <QVariantMap>

#include <algorithm>

namespace venkal {
namespace {

const QString emailDraftActionID = QStringLiteral("official.draft_email");
constexpr int replyIntentInputBudget = 20000;

ContentActionDefinition definitionOf(const SmartReplyIntentSession& session)
{
    return session.definition.value<ContentActionDefinition>();
}

QMap<QString, OfficialParameterValue> typedOf(const QVariantMap& parameters)
{
    QMap<QString, OfficialParameterValue> typed;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        if (it.value().typeId() == QMetaType::Bool)
            typed.insert(it.key(), it.value().toBool());
        else
            typed.insert(it.key(), it.value().toString());
    }
    return typed;
}

int scalars(const QString& text)
{
    return int(text.toUcs4().size());
}

QString lengthBucket(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("0");
    if (count <= 40)
        return QStringLiteral("1_40");
    if (count <= 120)
        return QStringLiteral("41_120");
    if (count <= 300)
        return QStringLiteral("121_300");
    if (count <= 800)
        return QStringLiteral("301_800");
    return QStringLiteral("801_plus");
}

} // namespace

std::optional<QString> OfficialActionsFlow::intent(const SmartReplyIntentSession& session,
    std::optional<SmartReplyIntentDirection> direction, const QString& explanation)
{
    const QString trimmed = explanation.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (definitionOf(session).id != emailDraftActionID && direction)
        return rawValue(*direction);
    return std::nullopt;
}

bool OfficialActionsFlow::supportsFollowUp(const QString& officialID, const std::optional<OfficialCatalog>& catalog)
{
    return catalog && catalog->capabilitiesConfirmed && catalog->capabilities
        && catalog->capabilities->officialResultVersions.contains(officialID == emailDraftActionID ? 3 : 2);
}

int OfficialActionsFlow::followUpLimit(const SmartReplyIntentSession& session)
{
    qsizetype limit = replyIntentInputBudget - scalars(session.sourceText);
    if (definitionOf(session).id == emailDraftActionID)
        limit -= OfficialActionInputBudget::parameterCharacters(typedOf(session.parameters));
    return int(std::max<qsizetype>(0, limit));
}

void OfficialActionsFlow::submitSmartReplyIntent(
    const QUuid& sessionID, std::optional<SmartReplyIntentDirection> direction, const QString& explanation)
{
    if (!m_hub)
        return;
    AppState* hub = m_hub;
    HubPanelState& panels = hub->panels();
    const std::optional<SmartReplyIntentSession> stored = panels.smartReplyIntentLifecycle().session;
    if (!stored || stored->id != sessionID || hub->recording().isBusy())
        return;
    const ContentActionDefinition definition = definitionOf(*stored);
    const bool email = definition.id == emailDraftActionID;
    const bool supported = supportsFollowUp(definition.id, officialCachedCatalog(*hub));
    const QUuid account = hub->account().agentAccountGeneration();
    // Taken and cleared in one step, so a second submit of the same session finds nothing.
    std::optional<SmartReplyIntentSession> taken;
    const std::optional<QString> chosen = intent(*stored, direction, explanation);
    if (stored->accountGeneration == account && chosen && supported && !chosen->trimmed().isEmpty()) {
        qsizetype size = scalars(stored->sourceText) + scalars(*chosen);
        if (email)
            size += OfficialActionInputBudget::parameterCharacters(typedOf(stored->parameters));
        if (size <= replyIntentInputBudget) {
            taken = stored;
            panels.setSmartReplyIntentLifecycle(SmartReplyIntentLifecycle {});
        }
    }
    if (!taken && !supported) {
        const InterfaceLanguage lang = language();
        trackReplyIntentDecided(*stored, direction, ReplyIntentStatus::unsupported, explanation);
        panels.cancelSmartReplyIntent();
        const QString message = email
            ? OfficialParameterLabels::keyLabel(QStringLiteral("email_purpose_unavailable_detail"), lang)
            : interface_language::localized(lang, QStringLiteral("当前服务版本不支持回复意图。"),
                QStringLiteral("This service version does not support reply intent."));
        const QString title = email
            ? OfficialParameterLabels::keyLabel(QStringLiteral("email_purpose_unavailable"), lang)
            : interface_language::localized(lang, QStringLiteral("回复意图不可用"), QStringLiteral("Reply intent unavailable"));
        setStatusMessage(message);
        hub->errorCenter().recordAppError(title, message, QStringLiteral("general"), std::nullopt, {});
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::error;
        presentation.title = title;
        presentation.detail = message;
        presentation.level = 0;
        presentation.progressStartedAt = m_clock->now();
        presentation.entrance = StatusHUDController::Entrance::animated;
        hub->statusHUD().show(std::move(presentation), 2.6, true);
        return;
    }
    // Stale, another account, nothing typed or too long: the question stays open as it is.
    if (!taken)
        return;
    trackReplyIntentDecided(*taken, direction, ReplyIntentStatus::submitted, explanation);
    panels.cancelSmartReplyIntent();
    OfficialActionLifetime lifetime;
    const QUuid generation = lifetime.generation;
    if (auto owner = OfficialActionOwner::derive(definition.id, hub->userData().workspace(), officialCachedCatalog(*hub)))
        lifetime.owner = QVariant::fromValue(*owner);
    panels.setOfficialActionLifetime(std::move(lifetime));

    // The rerun starts from the event loop, so the panel's submit returns at once.
    const HubTaskHandle handle = HubTaskHandle::start();
    panels.setSmartReplyIntentSubmissionTask(handle);
    Run rerun;
    rerun.definition = definition;
    rerun.agent = taken->agent;
    rerun.sourceText = taken->sourceText;
    if (email)
        rerun.emailContext = chosen;
    else
        rerun.replyIntent = chosen;
    rerun.confirmedParameters = typedOf(taken->parameters);
    rerun.confirmedLanguage = taken->interfaceLanguage;
    QPointer<OfficialActionsFlow> self(this);
    const QUuid sessionAccount = taken->accountGeneration;
    QMetaObject::invokeMethod(
        this,
        [self, handle, sessionAccount, generation, rerun = std::move(rerun)]() mutable {
            if (!self || !self->m_hub || handle.isCancelled())
                return;
            AppState* hub = self->m_hub;
            if (hub->account().agentAccountGeneration() != sessionAccount
                || !hub->panels().officialActionLifetime().accepts(generation) || hub->recording().isBusy())
                return;
            hub->panels().setSmartReplyIntentSubmissionTask(std::nullopt);
            QCoro::connect(self->runOfficialSmartAction(std::move(rerun)), self.data(), [] { });
        },
        Qt::QueuedConnection);
}

void OfficialActionsFlow::trackReplyIntentDecided(const SmartReplyIntentSession& session,
    std::optional<SmartReplyIntentDirection> direction, ReplyIntentStatus status, const std::optional<QString>& explanation)
{
    if (!m_hub)
        return;
    const ContentActionDefinition definition = definitionOf(session);
    const std::optional<OfficialCatalog> catalog = officialCachedCatalog(*m_hub);
    AnalyticsParameters parameters = OfficialActionAnalytics::officialActionParameters(
        definition.id, catalog ? std::optional<qint64>(catalog->catalogVersion) : std::nullopt);
    parameters[QStringLiteral("follow_up_kind")]
        = AnalyticsValue(definition.id == emailDraftActionID ? QStringLiteral("email") : QStringLiteral("reply"));
    parameters[QStringLiteral("direction")] = AnalyticsValue(direction ? rawValue(*direction) : QStringLiteral("none"));
    static const char* const statuses[] = { "submitted", "cancelled", "unsupported" };
    parameters[QStringLiteral("status")] = AnalyticsValue(QString::fromLatin1(statuses[int(status)]));
    if (explanation) {
        const qsizetype length = TextCharacters::count(explanation->trimmed());
        parameters[QStringLiteral("has_explanation")] = AnalyticsValue(length > 0);
        parameters[QStringLiteral("explanation_len_bucket")] = AnalyticsValue(lengthBucket(length));
    }
    m_hub->analytics().logEvent(QStringLiteral("reply_intent_decided"), parameters);
}

} // namespace venkal
