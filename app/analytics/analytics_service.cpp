#include "app/analytics/analytics_service.h"

#include "app/analytics/analytics_values.h"
#include "account/signin/firebase_authenticated_user.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/recording/recording_session.h"
#include "app/settings/app_settings.h"
#include "app/storage/raw_value_enum.h"

#include <QList>

#include <algorithm>
#include <initializer_list>

namespace venkal {
namespace {

struct AllowList {
    const char* event;
    std::initializer_list<const char*> keys;
};

// What each listed event may carry; every other parameter a caller measures stays on the
// device. Events that are not listed keep all their parameters but "agent_name".
const std::initializer_list<AllowList> kAllowLists = {
    { "app_main_thread_stall", { "stage", "duration_bucket", "status" } },
    { "output_delivery_completed",
        { "delivery_route", "status", "duration_ms", "output_len", "manual_copy_reason", "entry_source", "surface",
            "delivery_block_reason", "focus_owner", "paste_receipt" } },
    { "voice_delivery",
        { "delivery_method", "delivery_success", "agent_kind", "agent_mode", "error_code", "delivery_confidence",
            "delivery_backup" } },
    { "voice_process_done",
        { "operation", "input_mode", "result", "duration_ms", "transcript_len", "output_len", "service_path",
            "server_stt_ms", "server_l1_ms", "server_total_ms", "fallback_used", "fallback_reason", "error_code",
            "simulated" } },
    { "voice_asr_route_decided",
        { "operation", "input_mode", "backend_environment", "asr_route", "cloud_outcome", "route_reason",
            "cloud_stt_provider", "cloud_stt_fallback_used", "cloud_stt_fallback_reason", "cloud_stt_primary_error",
            "cloud_stt_status_code", "cloud_stt_latency_ms", "service_timeout_ms", "client_wait_ms",
            "audio_duration_ms" } },
    { "voice_workflow_clarification_shown",
        { "clarification_kind", "field_code", "action_kind", "option_count", "required", "plan_version" } },
    { "voice_workflow_clarification_answered",
        { "clarification_kind", "field_code", "answer_source", "status", "plan_version" } },
    { "expression_polish_quality_outcome",
        { "processing_tier", "delivered_tier", "prompt_version", "source_language_bucket", "length_bucket",
            "app_category", "mixed_language_input", "fallback_used", "delivery_outcome", "fallback_reason",
            "history_count", "personal_vocabulary_count", "context_included", "duration_ms", "dictation_mode" } },
    // Home and snippets.
    { "home_interaction", { "action", "feature", "surface" } },
    { "history_interaction", { "action", "category", "surface", "subcategory" } },
    { "common_text_palette_opened", { "entry_source" } },
    { "common_text_saved", { "save_mode", "surface" } },
    { "common_text_deleted", { "surface" } },
    { "common_text_copied", { "surface" } },
    { "common_text_inserted", { "delivery_method", "surface" } },
    // Voice commands.
    { "vc_run_started", { "analytics_run_token", "source", "input_mode", "input_language" } },
    { "vc_plan_decided",
        { "analytics_run_token", "outcome_count_bucket", "ready_count", "clarification_count", "blocked_count",
            "dependency_edge_count", "plan_latency_ms", "client_e2e_latency_ms", "server_total_latency_ms",
            "server_stt_latency_ms", "server_planning_latency_ms", "prompt_tokens", "completion_tokens",
            "cached_tokens", "reasoning_tokens" } },
    { "vc_preview_shown",
        { "analytics_run_token", "outcome_count_bucket", "ready_count", "needs_input_count", "unsupported_count",
            "preview_version" } },
    { "vc_preview_changed", { "analytics_run_token", "change_kind", "outcome_kind", "preview_version" } },
    { "vc_preview_confirmed", { "analytics_run_token", "outcome_count_bucket", "preview_version" } },
    { "vc_preview_cancelled", { "analytics_run_token", "phase", "not_started_count" } },
    { "vc_profile_lifecycle", { "trust_class", "operation_family", "state", "reason" } },
    { "vc_availability_action",
        { "analytics_run_token", "analytics_outcome_token", "outcome_kind", "availability_state", "action", "phase",
            "result" } },
    { "vc_outcome_retry_requested", { "analytics_run_token", "analytics_outcome_token", "terminal" } },
    { "vc_outcome_effect",
        { "analytics_run_token", "analytics_outcome_token", "connector_kind", "action_family", "gate_result",
            "order_index" } },
    { "vc_outcome_finished",
        { "analytics_run_token", "analytics_outcome_token", "terminal", "evidence_kind", "duration_ms",
            "error_code" } },
    { "vc_run_finished",
        { "analytics_run_token", "aggregate_terminal", "created_count", "accepted_count", "blocked_count",
            "unknown_count", "total_duration_ms", "first_created_latency_ms" } },
};

// Never ends on half of a surrogate pair.
QString cutText(QString text, int maximumLength)
{
    int length = std::min<int>(text.size(), maximumLength);
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    text.truncate(length);
    return text;
}

QString themeWord(TarvoAppearanceMode mode)
{
    switch (mode) {
    case TarvoAppearanceMode::dark:
    case TarvoAppearanceMode::sunset:
        return QStringLiteral("nocturne");
    case TarvoAppearanceMode::creative:
        return QStringLiteral("letterpress");
    case TarvoAppearanceMode::atelier:
    case TarvoAppearanceMode::nimbus:
    case TarvoAppearanceMode::light:
    case TarvoAppearanceMode::peach:
    case TarvoAppearanceMode::mosaic:
        break;
    }
    return QStringLiteral("daybreak");
}

QString permissionWord(bool granted)
{
    return granted ? QStringLiteral("granted") : QStringLiteral("missing");
}

} // namespace

AnalyticsService::AnalyticsService() = default;

AnalyticsService::~AnalyticsService() = default;

void AnalyticsService::logScreenView(
    const QString& screenName, const QString& surface, const std::optional<QString>& entrySource)
{
    AnalyticsParameters parameters { { QStringLiteral("screen_name"), AnalyticsValue(screenName) },
        { QStringLiteral("surface"), AnalyticsValue(surface) } };
    if (entrySource)
        parameters.insert_or_assign(QStringLiteral("entry_source"), AnalyticsValue(*entrySource));
    logEvent(QStringLiteral("screen_view"), parameters);
}

QString AnalyticsService::normalizedName(const QString& name, int maximumLength)
{
    QString result = name.toLower();
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!allowed)
            c = QLatin1Char('_');
    }
    return result.left(maximumLength);
}

std::optional<AnalyticsValue> AnalyticsService::normalizedValue(
    const std::optional<AnalyticsValue>& value, int maximumLength)
{
    if (!value)
        return std::nullopt;
    if (value->kind == AnalyticsValue::Kind::text) {
        const QString trimmed = cutText(value->text.trimmed(), maximumLength);
        if (trimmed.isEmpty())
            return std::nullopt;
        return AnalyticsValue(trimmed);
    }
    return value;
}

void AnalyticsService::setParameterAllowList(const QString& eventName, const QSet<QString>& keys)
{
    m_allowLists.insert(normalizedName(eventName), keys);
}

bool AnalyticsService::keepsParameter(const QString& normalizedEventName, const QString& key) const
{
    if (const auto found = m_allowLists.constFind(normalizedEventName); found != m_allowLists.constEnd())
        return found->contains(key);
    for (const AllowList& list : kAllowLists) {
        if (normalizedEventName == QLatin1String(list.event))
            return std::any_of(list.keys.begin(), list.keys.end(), [&key](const char* listed) { return key == QLatin1String(listed); });
    }
    return true;
}

void AnalyticsService::logEvent(const QString& name, const AnalyticsParameters& parameters)
{
    if (!isConfigured())
        return;
    const QString event = normalizedName(name);
    AnalyticsEventParameters normalized;
    for (const auto& [key, value] : parameters) {
        // Both tests read the name as the caller wrote it, before normalizing.
        if (!keepsParameter(event, key))
            continue;
        if (key == QLatin1String("agent_name"))
            continue;
        if (auto kept = normalizedValue(value))
            normalized.insert_or_assign(normalizedName(key), std::move(*kept));
    }
    deliver(event, normalized);
}

void AnalyticsService::setUserProperty(const std::optional<QString>& value, const QString& name)
{
    if (!isConfigured())
        return;
    std::optional<QString> kept;
    if (value) {
        const QString trimmed = cutText(value->trimmed(), maximumUserPropertyValueLength);
        if (!trimmed.isEmpty())
            kept = trimmed;
    }
    deliverUserProperty(normalizedName(name, maximumUserPropertyNameLength), kept);
}

QString AnalyticsService::userPropertyCustomBucket(qsizetype customAgentCount)
{
    if (customAgentCount <= 0)
        return QStringLiteral("0");
    if (customAgentCount == 1)
        return QStringLiteral("1");
    if (customAgentCount <= 3)
        return QStringLiteral("2_3");
    return QStringLiteral("4_plus");
}

void AnalyticsService::syncUserProperties(const AppSettings& settings, const ExpressionWorkspace& workspace,
    const PermissionSnapshot& permissions, const std::optional<FirebaseAuthenticatedUser>& user)
{
    if (!isConfigured())
        return;
    deliverUserID(user ? std::optional<QString>(user->uid) : std::nullopt);
    setUserProperty(rawValue(settings.interfaceLanguage), QStringLiteral("ui_lang"));
    setUserProperty(themeWord(settings.appearanceMode), QStringLiteral("theme"));
    setUserProperty(workspace.hasCompletedOnboarding ? QStringLiteral("done")
            : workspace.hasDismissedOnboarding       ? QStringLiteral("skipped")
                                                     : QStringLiteral("pending"),
        QStringLiteral("onboarding"));
    setUserProperty(analyticsAuthState(user), QStringLiteral("auth_state"));
    setUserProperty(permissionWord(permissions.microphone), QStringLiteral("mic_perm"));
    setUserProperty(permissionWord(permissions.accessibility), QStringLiteral("ax_perm"));
    const QList<ExpressionAgent> agents = workspace.orderedAgents();
    const qsizetype custom = std::count_if(agents.begin(), agents.end(), [](const ExpressionAgent& agent) {
        return !agent.isBuiltIn && agent.origin != ExpressionAgentOrigin::officialAgent;
    });
    setUserProperty(custom > 0 ? QStringLiteral("true") : QStringLiteral("false"), QStringLiteral("has_custom"));
    setUserProperty(userPropertyCustomBucket(custom), QStringLiteral("custom_bucket"));
}

} // namespace venkal
