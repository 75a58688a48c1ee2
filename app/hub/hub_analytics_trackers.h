#pragma once

#include "app/analytics/analytics_service.h"
#include "app/analytics/analytics_values.h"
#include "app/settings/translation_target_language.h"

#include <QString>

#include <memory>
#include <optional>

namespace venkal {

// What the learning-card history tracker reads of a card outcome.
struct AnalyticsLearningCardOutcomeFacts {
    std::optional<qint64> cardItemCount;  // absent when the outcome has no card
    std::optional<QString> companionDeliveryID;
    std::optional<LearningCardFormat> cardFormat;
};

// What the benchmark trackers read of a benchmark run.
struct AnalyticsBenchmarkRunFacts {
    QString sampleID;
    std::optional<double> totalDurationSeconds;
    std::optional<QString> errorMessage;
};

// What the onboarding tracker reads of the profile the user submitted.
struct AnalyticsProfileFacts {
    QString displayName;
    QString commonScenarios;
    QString commonPlatforms;
};

// The product events that several views and flows raise, one method per event. Each builds
// the event's parameters from its arguments, sends exactly one event (two for an expanded
// learning card) and never fails or blocks. Arguments not described otherwise are fixed
// words chosen by the caller and passed through; user text is never sent, only counts and
// lengths as buckets.
class HubAnalyticsTrackers {
public:
    explicit HubAnalyticsTrackers(std::shared_ptr<AnalyticsService> analytics);

    void trackHomeInteraction(const QString& action, const QString& feature);
    void trackNavigationItemClicked(const QString& targetPage, const QString& entrySource);
    void trackCustomAgentEditorOpened(const AnalyticsAgentFacts& agent, const QString& openMode);
    void trackHistoryInteraction(
        const QString& action, std::optional<HomeHistoryCategory> category, const QString& surface);
    void trackHistoryLearningCardInteraction(const QString& action, std::optional<HomeHistoryCategory> category,
        HomeHistoryTranslationSubcategory subcategory, const std::optional<AnalyticsLearningCardOutcomeFacts>& outcome,
        const QString& surface);
    void logDictionaryLearningChanged(const QString& action, const QString& source);
    void trackModalOpened(const QString& surface, const std::optional<QString>& entrySource = std::nullopt);
    void trackModalClosed(const QString& surface, const QString& closeReason);
    void trackDictionaryEntryDeleted(const QString& entryType, const QString& surface, qint64 deleteCount);
    void logCorrectionAutoLearningFinished(const QString& result, const QString& source);
    void trackOnboardingPersonalizationSubmitted(const AnalyticsProfileFacts& profile);
    void trackOnboardingDemoStarted(const QString& stepName, qint64 stepIndex);
    void trackOnboardingDemoFailed(const QString& stepName, qint64 stepIndex, const QString& reason);
    void trackOnboardingTranslationDemoCompleted(TranslationTargetLanguage targetLanguage, qint64 outputLength);
    void trackExpressionProfileEditorOpened(const QString& source, bool hasProfile);
    void trackExpressionProfileSaved(const QString& source, bool hasProfile);
    void trackBenchmarkCompleted(const AnalyticsBenchmarkRunFacts& run);
    void trackBenchmarkResultReviewed(const AnalyticsBenchmarkRunFacts& run, bool hasHistory);
    // Only the bucket of the three texts' total length is sent.
    void trackDictionaryBootstrapStarted(
        const QString& contextDescription, const QString& namedTerms, const QString& sampleText);
    void trackDictionaryBootstrapCompleted(
        qint64 suggestionCount, const QString& result, const std::optional<QString>& errorCode = std::nullopt);
    void trackDictionarySuggestionImported(qint64 importCount, const QString& source);
    void trackDictionaryManualAddStarted(const QString& source, const QString& surface);
    void trackDictionaryEntryAdded(const PersonalDictionaryEntry& entry, const QString& surface,
        const std::optional<QString>& entrySource = std::nullopt);
    void trackDictionaryEntryUpdated(const PersonalDictionaryEntry& entry, const QString& surface);
    void trackCommonTextSaved(const QString& saveMode, const QString& surface);
    void trackCommonTextInserted(const QString& deliveryMethod, const QString& surface);
    void trackWorkflowStarted(const QString& workflowKind, const std::optional<QString>& surface = std::nullopt);
    void trackAppConnectionTested(
        const QString& connectorKind, const QString& status, const std::optional<QString>& errorCode = std::nullopt);

private:
    void send(const QString& event, const AnalyticsParameters& parameters);

    std::shared_ptr<AnalyticsService> m_analytics;
};

}  // namespace venkal
