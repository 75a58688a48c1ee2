#include "app/hub/hub_analytics_trackers.h"

namespace venkal {

namespace {

std::optional<AnalyticsValue> text(const QString& value)
{
    return AnalyticsValue(value);
}

std::optional<AnalyticsValue> text(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    return AnalyticsValue(*value);
}

std::optional<AnalyticsValue> integer(qint64 value)
{
    return AnalyticsValue(value);
}

std::optional<AnalyticsValue> flag(bool value)
{
    return AnalyticsValue(value);
}

std::optional<AnalyticsValue> bucket(qint64 count)
{
    return AnalyticsValue(analyticsCountBucket(count));
}

std::optional<AnalyticsValue> categoryWord(std::optional<HomeHistoryCategory> category)
{
    if (!category)
        return std::nullopt;
    return AnalyticsValue(analyticsHistoryCategoryWord(*category));
}

}  // namespace

HubAnalyticsTrackers::HubAnalyticsTrackers(std::shared_ptr<AnalyticsService> analytics)
    : m_analytics(std::move(analytics))
{
}

void HubAnalyticsTrackers::send(const QString& event, const AnalyticsParameters& parameters)
{
    if (m_analytics)
        m_analytics->logEvent(event, parameters);
}

void HubAnalyticsTrackers::trackHomeInteraction(const QString& action, const QString& feature)
{
    send(QStringLiteral("home_interaction"),
        { { QStringLiteral("action"), text(action) }, { QStringLiteral("feature"), text(feature) },
            { QStringLiteral("surface"), text(QStringLiteral("home_dashboard")) } });
}

void HubAnalyticsTrackers::trackNavigationItemClicked(const QString& targetPage, const QString& entrySource)
{
    send(QStringLiteral("navigation_item_clicked"),
        { { QStringLiteral("target_page"), text(targetPage) }, { QStringLiteral("entry_source"), text(entrySource) } });
}

void HubAnalyticsTrackers::trackCustomAgentEditorOpened(const AnalyticsAgentFacts& agent, const QString& openMode)
{
    send(QStringLiteral("custom_agent_editor_open"),
        { { QStringLiteral("open_mode"), text(openMode) },
            { QStringLiteral("agent_mode"), text(analyticsAgentModeWord(agent.mode)) },
            { QStringLiteral("agent_kind"), text(analyticsAgentKind(agent)) } });
}

void HubAnalyticsTrackers::trackHistoryInteraction(
    const QString& action, std::optional<HomeHistoryCategory> category, const QString& surface)
{
    send(QStringLiteral("history_interaction"),
        { { QStringLiteral("action"), text(action) }, { QStringLiteral("category"), categoryWord(category) },
            { QStringLiteral("surface"), text(surface) } });
}

void HubAnalyticsTrackers::trackHistoryLearningCardInteraction(const QString& action,
    std::optional<HomeHistoryCategory> category, HomeHistoryTranslationSubcategory subcategory,
    const std::optional<AnalyticsLearningCardOutcomeFacts>& outcome, const QString& surface)
{
    send(QStringLiteral("history_interaction"),
        { { QStringLiteral("action"), text(action) }, { QStringLiteral("category"), categoryWord(category) },
            { QStringLiteral("surface"), text(surface) },
            { QStringLiteral("subcategory"), text(analyticsHistorySubcategoryWord(subcategory)) } });
    if (action != QLatin1String("learning_card_expanded") || !outcome)
        return;
    AnalyticsParameters parameters { { QStringLiteral("action"), text(QStringLiteral("history_expanded")) },
        { QStringLiteral("surface"), text(QStringLiteral("history")) },
        { QStringLiteral("companion_delivery_id"), text(outcome->companionDeliveryID) } };
    if (outcome->cardItemCount)
        parameters.insert_or_assign(QStringLiteral("item_count"), bucket(*outcome->cardItemCount));
    if (outcome->cardFormat)
        parameters.insert_or_assign(
            QStringLiteral("card_format"), text(analyticsLearningCardFormatWord(*outcome->cardFormat)));
    send(QStringLiteral("translation_learning_card_interaction"), parameters);
}

void HubAnalyticsTrackers::logDictionaryLearningChanged(const QString& action, const QString& source)
{
    send(QStringLiteral("personal_dictionary_learning_changed"),
        { { QStringLiteral("action"), text(action) }, { QStringLiteral("source"), text(source) } });
}

void HubAnalyticsTrackers::trackModalOpened(const QString& surface, const std::optional<QString>& entrySource)
{
    send(QStringLiteral("modal_opened"),
        { { QStringLiteral("surface"), text(surface) }, { QStringLiteral("entry_source"), text(entrySource) } });
}

void HubAnalyticsTrackers::trackModalClosed(const QString& surface, const QString& closeReason)
{
    send(QStringLiteral("modal_closed"),
        { { QStringLiteral("surface"), text(surface) }, { QStringLiteral("close_reason"), text(closeReason) } });
}

void HubAnalyticsTrackers::trackDictionaryEntryDeleted(
    const QString& entryType, const QString& surface, qint64 deleteCount)
{
    send(QStringLiteral("dictionary_entry_deleted"),
        { { QStringLiteral("entry_type"), text(entryType) }, { QStringLiteral("surface"), text(surface) },
            { QStringLiteral("delete_count"), bucket(deleteCount) } });
}

void HubAnalyticsTrackers::logCorrectionAutoLearningFinished(const QString& result, const QString& source)
{
    send(QStringLiteral("correction_auto_learning_finished"),
        { { QStringLiteral("result"), text(result) }, { QStringLiteral("source"), text(source) } });
}

void HubAnalyticsTrackers::trackOnboardingPersonalizationSubmitted(const AnalyticsProfileFacts& profile)
{
    send(QStringLiteral("onboarding_profile_submit"),
        { { QStringLiteral("has_name"), flag(!profile.displayName.trimmed().isEmpty()) },
            { QStringLiteral("interests_len"), integer(analyticsCharacterCount(profile.commonPlatforms)) },
            { QStringLiteral("topics_len"), integer(analyticsCharacterCount(profile.commonScenarios)) } });
}

void HubAnalyticsTrackers::trackOnboardingDemoStarted(const QString& stepName, qint64 stepIndex)
{
    send(QStringLiteral("onboarding_demo_started"),
        { { QStringLiteral("step_name"), text(stepName) }, { QStringLiteral("step_index"), integer(stepIndex) } });
}

void HubAnalyticsTrackers::trackOnboardingDemoFailed(const QString& stepName, qint64 stepIndex, const QString& reason)
{
    send(QStringLiteral("onboarding_demo_failed"),
        { { QStringLiteral("step_name"), text(stepName) }, { QStringLiteral("step_index"), integer(stepIndex) },
            { QStringLiteral("reason"), text(reason) } });
}

void HubAnalyticsTrackers::trackOnboardingTranslationDemoCompleted(
    TranslationTargetLanguage targetLanguage, qint64 outputLength)
{
    send(QStringLiteral("onboarding_xlang_demo_done"),
        { { QStringLiteral("target_lang"), text(rawValue(targetLanguage)) },
            { QStringLiteral("output_len"), integer(outputLength) } });
}

void HubAnalyticsTrackers::trackExpressionProfileEditorOpened(const QString& source, bool hasProfile)
{
    send(QStringLiteral("expression_profile_editor_open"),
        { { QStringLiteral("source"), text(source) }, { QStringLiteral("has_profile"), flag(hasProfile) } });
}

void HubAnalyticsTrackers::trackExpressionProfileSaved(const QString& source, bool hasProfile)
{
    send(QStringLiteral("expression_profile_saved"),
        { { QStringLiteral("source"), text(source) }, { QStringLiteral("has_profile"), flag(hasProfile) } });
}

void HubAnalyticsTrackers::trackBenchmarkCompleted(const AnalyticsBenchmarkRunFacts& run)
{
    const bool failed = run.errorMessage.has_value();
    AnalyticsParameters parameters { { QStringLiteral("sample_id"), text(run.sampleID) },
        { QStringLiteral("result"), text(failed ? QStringLiteral("failed") : QStringLiteral("success")) } };
    if (const auto milliseconds = analyticsDurationMilliseconds(run.totalDurationSeconds))
        parameters.insert_or_assign(QStringLiteral("duration_ms"), integer(*milliseconds));
    if (failed)
        parameters.insert_or_assign(QStringLiteral("error_code"), text(QStringLiteral("benchmark_request_failed")));
    send(QStringLiteral("benchmark_completed"), parameters);
}

void HubAnalyticsTrackers::trackBenchmarkResultReviewed(const AnalyticsBenchmarkRunFacts& run, bool hasHistory)
{
    send(QStringLiteral("benchmark_result_reviewed"),
        { { QStringLiteral("sample_id"), text(run.sampleID) }, { QStringLiteral("has_history"), flag(hasHistory) } });
}

void HubAnalyticsTrackers::trackDictionaryBootstrapStarted(
    const QString& contextDescription, const QString& namedTerms, const QString& sampleText)
{
    const qint64 total = analyticsCharacterCount(contextDescription) + analyticsCharacterCount(namedTerms)
        + analyticsCharacterCount(sampleText);
    send(QStringLiteral("dictionary_bootstrap_started"),
        { { QStringLiteral("context_length_bucket"), text(analyticsContextLengthBucket(total)) } });
}

void HubAnalyticsTrackers::trackDictionaryBootstrapCompleted(
    qint64 suggestionCount, const QString& result, const std::optional<QString>& errorCode)
{
    send(QStringLiteral("dictionary_bootstrap_completed"),
        { { QStringLiteral("suggestion_count"), bucket(suggestionCount) }, { QStringLiteral("result"), text(result) },
            { QStringLiteral("error_code"), text(errorCode) } });
}

void HubAnalyticsTrackers::trackDictionarySuggestionImported(qint64 importCount, const QString& source)
{
    send(QStringLiteral("dictionary_suggestion_imported"),
        { { QStringLiteral("import_count"), bucket(importCount) }, { QStringLiteral("source"), text(source) } });
}

void HubAnalyticsTrackers::trackDictionaryManualAddStarted(const QString& source, const QString& surface)
{
    send(QStringLiteral("dictionary_manual_add_started"),
        { { QStringLiteral("source"), text(source) }, { QStringLiteral("surface"), text(surface) } });
}

void HubAnalyticsTrackers::trackDictionaryEntryAdded(
    const PersonalDictionaryEntry& entry, const QString& surface, const std::optional<QString>& entrySource)
{
    send(QStringLiteral("dictionary_entry_added"),
        { { QStringLiteral("entry_type"), text(analyticsDictionaryEntryType(entry.source)) },
            { QStringLiteral("surface"), text(surface) }, { QStringLiteral("entry_source"), text(entrySource) } });
}

void HubAnalyticsTrackers::trackDictionaryEntryUpdated(const PersonalDictionaryEntry& entry, const QString& surface)
{
    send(QStringLiteral("dictionary_entry_updated"),
        { { QStringLiteral("entry_type"), text(analyticsDictionaryEntryType(entry.source)) },
            { QStringLiteral("surface"), text(surface) } });
}

void HubAnalyticsTrackers::trackCommonTextSaved(const QString& saveMode, const QString& surface)
{
    send(QStringLiteral("common_text_saved"),
        { { QStringLiteral("save_mode"), text(saveMode) }, { QStringLiteral("surface"), text(surface) } });
}

void HubAnalyticsTrackers::trackCommonTextInserted(const QString& deliveryMethod, const QString& surface)
{
    send(QStringLiteral("common_text_inserted"),
        { { QStringLiteral("delivery_method"), text(deliveryMethod) }, { QStringLiteral("surface"), text(surface) } });
}

void HubAnalyticsTrackers::trackWorkflowStarted(const QString& workflowKind, const std::optional<QString>& surface)
{
    send(QStringLiteral("workflow_started"),
        { { QStringLiteral("workflow_kind"), text(workflowKind) }, { QStringLiteral("surface"), text(surface) } });
}

void HubAnalyticsTrackers::trackAppConnectionTested(
    const QString& connectorKind, const QString& status, const std::optional<QString>& errorCode)
{
    send(QStringLiteral("app_connection_tested"),
        { { QStringLiteral("connector_kind"), text(connectorKind) }, { QStringLiteral("status"), text(status) },
            { QStringLiteral("error_code"), text(errorCode) } });
}

}  // namespace venkal
