#include "voice-workflows/payloads/voice_workflow_diagnostics_privacy.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace venkal {

namespace {

// Built once, on first use (thread-safe static initialisation), never changed.
struct KeySets {
    QSet<QString> forbiddenExactKeys { "answer", "app_name", "arguments", "body", "connector_display_name", "content",
        "credential", "credentials", "custom_text", "debug_description", "destination_name", "detail", "display_name",
        "field_value", "fields", "input", "input_hint", "instruction", "label", "localized_message", "option_label",
        "prompt", "question", "rationale", "raw_reason", "reason", "server_name", "source_text", "summary", "title",
        "tool_name", "validation_error", "value", "window_title" };
    QStringList forbiddenKeyFragments { "audio_path", "content_preview", "credential", "custom_text", "endpoint",
        "instruction", "option_label", "private_", "response_body", "secret", "source_text", "transcript" };
    QStringList forbiddenSuffixes { "_display_name", "_server_name", "_tool_name", "_token" };
    QSet<QString> allowedStringKeys { "action", "action_kind", "action_mode", "analytics_error_code", "app_build",
        "app_bundle_identifier", "app_version", "binding_reason", "binding_state", "classification_source",
        "confirmation_reason", "confirmation_reasons", "decision", "decision_source", "error_code", "event",
        "event_kind", "field", "field_code", "format_profile", "input_mode", "kind", "matched_connector_kind",
        "missing_capability", "operation", "phase", "product_profile", "recorded_at", "route", "route_reason",
        "safety_policy", "source", "status", "transport", "workflow_mode" };
    QSet<QString> allowedIdentifierKeys { "agent_id", "backend_run_id", "app_bundle_identifier", "app_build",
        "app_version", "catalog_fingerprint", "connector_id", "decision_id", "lifecycle_id", "matched_connector_id",
        "plan_fingerprint", "plan_id", "request_id", "run_id", "step_id", "attention_ids", "attention_step_ids",
        "ready_ids", "ready_step_ids", "unknown_outcome_ids" };
    QSet<QString> allowedNumericKeys { "action_confidence", "index", "margin_bucket", "plan_version",
        "route_confidence", "route_margin", "score", "selected_index", "step_index", "top_score_bucket",
        "unknown_gate_revision" };
    QStringList numericSuffixes { "_count", "_length", "_len", "_bytes", "_milliseconds", "_ms" };
    QSet<QString> allowedBooleanKeys { "enabled", "app_context_present", "finalizes_workflow", "is_dispatchable",
        "is_enabled", "is_supported", "is_validated", "has_configured_destination", "has_validation_error", "matched",
        "needs_calendar_datetime", "needs_clarification", "presents_hud", "remember_preference",
        "remember_preference_for_single_step", "required", "requires_auto_write_permission", "requires_confirmation",
        "shows_success_hud", "supported", "validated" };
};

const KeySets& keySets()
{
    static const KeySets sets;
    return sets;
}

bool endsWithAny(const QString& key, const QStringList& suffixes)
{
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString& s) { return key.endsWith(s); });
}

bool isForbiddenKey(const QString& key)
{
    const KeySets& sets = keySets();
    if (sets.forbiddenExactKeys.contains(key))
        return true;
    if (std::any_of(sets.forbiddenKeyFragments.begin(), sets.forbiddenKeyFragments.end(),
            [&](const QString& fragment) { return key.contains(fragment); }))
        return true;
    return endsWithAny(key, sets.forbiddenSuffixes);
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

template <class Map> QVariant filteredMap(const Map& map)
{
    Map kept;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (auto entry = VoiceWorkflowDiagnosticsPrivacy::sanitizedValue(it.value(), it.key()))
            kept.insert(it.key(), *entry);
    }
    return kept;
}

} // namespace

std::optional<QVariant> VoiceWorkflowDiagnosticsPrivacy::sanitizedValue(const QVariant& value, const QString& key)
{
    const KeySets& sets = keySets();
    const QString k = key.toLower();
    const int type = value.typeId();
    if (type != QMetaType::Bool && isNumber(value)) {
        if (sets.allowedNumericKeys.contains(k) || endsWithAny(k, sets.numericSuffixes))
            return value;
    }
    if (isForbiddenKey(k))
        return std::nullopt;
    if (type == QMetaType::Bool)
        return sets.allowedBooleanKeys.contains(k) ? std::optional<QVariant>(value) : std::nullopt;
    if (type == QMetaType::QVariantMap)
        return filteredMap(value.toMap());
    if (type == QMetaType::QVariantHash)
        return filteredMap(value.toHash());
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        QVariantList kept;
        for (const QVariant& element : value.toList()) {
            if (auto entry = sanitizedValue(element, k))
                kept.append(*entry);
        }
        return kept;
    }
    if (type == QMetaType::QString && (sets.allowedStringKeys.contains(k) || sets.allowedIdentifierKeys.contains(k)))
        return value;
    return std::nullopt;
}

} // namespace venkal
