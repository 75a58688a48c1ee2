#include "home/dashboard/home_dashboard_view.h"

#include <array>

namespace venkal {

namespace {

constexpr std::array<HomeTimeSavingsFeature, 4> kSavingsFeatureOrder { HomeTimeSavingsFeature::aiDictation,
    HomeTimeSavingsFeature::vozudiRidi, HomeTimeSavingsFeature::voiceTranslation, HomeTimeSavingsFeature::smartActions };

constexpr double kSegmentGap = 2;

} // namespace

void HomeDashboardView::selectMetricWindow(TarvoTrendWindow window) const
{
    if (window == metricWindow)
        return;
    if (setMetricWindow)
        setMetricWindow(window);
    if (onInteraction)
        onInteraction(QStringLiteral("period_selected"), periodFeature(window));
}

std::optional<QString> HomeDashboardView::estimateNotice() const
{
    if (savingsPresentation().hasValue())
        return std::nullopt;
    // The estimate is the account's: while the account waits for the keyring there is nothing
    // wrong with its data, it is only not here yet.
    if (accountWaitsForKeyring)
        return text(HomeDashboardCopy::estimateWaitsForAccount);
    return text(savingsSummary.storageAvailable ? HomeDashboardCopy::estimateInsufficientData
                                                : HomeDashboardCopy::estimateUnavailable);
}

QList<HomeDashboardView::ContributionSegment> HomeDashboardView::contributionSegments(double width) const
{
    const HomeSavingsPresentation presentation = savingsPresentation();
    double total = 0;
    bool anyNegative = false;
    for (double value : presentation.contributions) {
        total += value;
        anyNegative = anyNegative || value < 0;
    }
    if (!savingsSummary.storageAvailable || !(total > 0) || anyNegative)
        return {};
    QList<HomeTimeSavingsFeature> positive;
    for (HomeTimeSavingsFeature feature : kSavingsFeatureOrder) {
        if (presentation.contributions.value(feature, 0) > 0)
            positive.append(feature);
    }
    const double room = std::max(0.0, width - kSegmentGap * double(positive.size() - 1));
    QList<ContributionSegment> segments;
    double x = 0;
    for (HomeTimeSavingsFeature feature : positive) {
        const double segment = room * presentation.contributions.value(feature) / total;
        segments.append({ feature, x, segment });
        x += segment + kSegmentGap;
    }
    return segments;
}

QList<HomeDashboardView::LegendRow> HomeDashboardView::legendRows() const
{
    const HomeSavingsPresentation presentation = savingsPresentation();
    if (!presentation.hasValue())
        return {};
    QList<LegendRow> rows;
    for (HomeTimeSavingsFeature feature : kSavingsFeatureOrder) {
        const auto found = presentation.contributions.constFind(feature);
        if (found != presentation.contributions.cend())
            rows.append({ feature, featureName(feature), HomeSavingsPresentation::duration(*found, language) });
    }
    return rows;
}

HomeHistoryList HomeDashboardView::recentActivityList() const
{
    HomeHistoryList list;
    list.language = language;
    list.inputEntries = inputEntries;
    list.workflowEntries = workflowEntries;
    list.workflowActivity = workflowActivity;
    list.agentIDs = { expressionPolishAgentID, contentActionsAgentID, quickCommandAgentID, crossLanguageAgentID };
    list.showsInternalTestUI = showsInternalTestUI();
    list.showsLearningCardDiagnostic = showsLearningCardDiagnostic();
    list.limit = 10;
    list.initialCategory = HomeHistoryCategory::all;
    list.initialTranslationSubcategory = HomeHistoryTranslationSubcategory::all;
    list.onViewAll = onManageActivity;
    list.onCopy = onCopyActivityOutput;
    list.onDelete = onDeleteActivity;
    list.keptRecordings = keptRecordings;
    list.onSendAgain = onSendKeptRecordingAgain;
    list.onDiscard = onDiscardKeptRecording;
    list.onCancelSending = onCancelKeptRecordingWait;
    list.onInteraction = onHistoryInteraction;
    list.onLearningCardInteraction = onHistoryLearningCardInteraction;
    list.onLearningCardReading = onHistoryLearningCardReading;
    list.onFixWord = onFixHistoryWord;
    return list;
}

bool HomeDashboardView::drawsAlike(HomeDashboardPart part, const HomeDashboardView& other) const
{
    const HomeDashboardView& a = *this;
    const HomeDashboardView& b = other;
    switch (part) {
    case HomeDashboardPart::header:
        return true;
    case HomeDashboardPart::estimate:
        return a.savingsSummary == b.savingsSummary;
    case HomeDashboardPart::primaryRow:
        return a.workflowActivity == b.workflowActivity && a.workflowEntries == b.workflowEntries
            && a.inputAnalytics == b.inputAnalytics && a.quickCommandAgentID == b.quickCommandAgentID
            && a.contentActionsAgentID == b.contentActionsAgentID && a.expressionPolishAgentID == b.expressionPolishAgentID
            && a.quickCommandUsageCount == b.quickCommandUsageCount && a.contentActionsUsageCount == b.contentActionsUsageCount
            && a.workflowShortcut == b.workflowShortcut && a.contentActionsShortcut == b.contentActionsShortcut
            && a.inputShortcut == b.inputShortcut && a.dictationMode == b.dictationMode
            && bool(a.onEditQuickCommand) == bool(b.onEditQuickCommand)
            && bool(a.onEditContentActions) == bool(b.onEditContentActions)
            && bool(a.onEditInputFlow) == bool(b.onEditInputFlow) && a.primaryCardHeight == b.primaryCardHeight;
    case HomeDashboardPart::secondaryRow:
        return a.inputAnalytics == b.inputAnalytics && a.crossLanguageAgentID == b.crossLanguageAgentID
            && a.crossLanguageShortcut == b.crossLanguageShortcut && a.translationTargetName == b.translationTargetName
            && a.snippets == b.snippets && bool(a.onEditCrossLanguage) == bool(b.onEditCrossLanguage)
            && a.secondaryCardHeight == b.secondaryCardHeight;
    }
    return false;
}

} // namespace venkal
