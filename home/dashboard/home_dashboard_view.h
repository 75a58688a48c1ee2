#pragma once

#include "app/assistants/text/common_text_snippet.h"
#include "app/assistants/history/expression_history_entry.h"
#include "app/home/expression_analytics_snapshot.h"
#include "app/home/home_history_category.h"
#include "app/home/home_savings_summary.h"
#include "app/home/home_workflow_activity_snapshot.h"
#include "app/learning/history_word_correction.h"
#include "app/localization/interface_language.h"
#include "app/settings/dictation_mode.h"
#include "app/shell/pages/tarvo_trend_window.h"
#include "app/shortcuts/hotkey.h"
#include "home/dashboard/home_dashboard_copy.h"
#include "home/dashboard/home_dashboard_trend_point.h"
#include "home/dashboard/home_savings_presentation.h"
#include "home/history/home_history_list_model.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace venkal {

// The parts of the dashboard above its activity list, in the page's order.
enum class HomeDashboardPart { header, estimate, primaryRow, secondaryRow };

// The Home page's dashboard as plain values: its inputs, in the order the host gives them, and
// every figure, chart point, text and condition the page draws, each a function of them. The
// page is rebuilt from a new value whenever the host's data changes; the value keeps nothing.
// The period is the host's: `metricWindow` is its current value and `setMetricWindow` writes it.
struct HomeDashboardView {
    using Action = std::function<void()>;

    InterfaceLanguage language = InterfaceLanguage::english;
    QList<ExpressionHistoryEntry> inputEntries;
    QList<ExpressionHistoryEntry> workflowEntries;
    ExpressionAnalyticsSnapshot inputAnalytics;
    HomeWorkflowActivitySnapshot workflowActivity;
    TarvoTrendWindow metricWindow = TarvoTrendWindow::today;
    std::function<void(TarvoTrendWindow)> setMetricWindow;
    Hotkey inputShortcut = Hotkey::doubleTapCommand();
    std::optional<Hotkey> workflowShortcut;
    std::optional<Hotkey> crossLanguageShortcut;
    std::optional<Hotkey> contentActionsShortcut;
    std::optional<QUuid> expressionPolishAgentID;
    std::optional<QUuid> quickCommandAgentID;
    std::optional<QUuid> crossLanguageAgentID;
    std::optional<QUuid> contentActionsAgentID;
    qint64 quickCommandUsageCount = 0;
    qint64 contentActionsUsageCount = 0;
    Action onEditInputFlow;
    Action onEditQuickCommand;
    Action onEditCrossLanguage;
    Action onEditContentActions;
    std::function<void(HomeHistoryCategory)> onManageActivity;
    std::function<void(const QUuid&)> onCopyActivityOutput;
    std::function<void(HomeDashboardActivity::Kind, const QUuid&)> onDeleteActivity;
    // The kept recordings of failed dictations, listed with the recent activity.
    QList<HomeHistoryList::KeptRecording> keptRecordings;
    std::function<void(const QUuid&)> onSendKeptRecordingAgain;
    std::function<void(const QUuid&)> onDiscardKeptRecording;
    std::function<void(const QUuid&)> onCancelKeptRecordingWait;
    DictationMode dictationMode = DictationMode::fast;
    std::function<void(DictationMode)> onSetDictationMode;
    HomeSavingsSummary savingsSummary;
    std::optional<QString> translationTargetName;
    QList<CommonTextSnippet> snippets;
    Action onAddSnippet;
    Action onManageSnippets;
    double primaryCardHeight = 260;
    double secondaryCardHeight = 176;
    std::function<void(const QString& action, const QString& feature)> onInteraction;
    std::function<void(const QString& action, HomeHistoryCategory)> onHistoryInteraction;
    HomeHistoryList::LearningCardInteraction onHistoryLearningCardInteraction;
    std::function<void(const QString& name, const QVariantMap& parameters)> onHistoryLearningCardReading;
    HomeHistoryList::FixWord onFixHistoryWord;
    // The day windows' clock and time zone (the system's unless a test sets them).
    std::function<QDateTime()> clock;
    QTimeZone zone = QTimeZone::systemTimeZone();
    // The internal test switches, as the host reads them.
    bool internalTestMode = false;
    bool internalTestUIVisible = false;

    QDateTime now() const;

    // ---- Figures and charts

    // The AI Dictation assistant's totals in the period moved back by `offsetWindows` periods.
    ExpressionAnalyticsWindowSummary inputWindowSummary(int offsetWindows = 0) const;
    // Vozudi Ridi runs in the period moved back by `offsetWindows` periods.
    qint64 workflowRunCount(int offsetWindows = 0) const;
    qint64 contentActionsRunCount() const;
    QList<HomeDashboardTrendPoint> contentActionsTrendValues() const;
    QList<HomeDashboardTrendPoint> quickCommandTrendValues() const;
    QList<HomeDashboardTrendPoint> inputTrendValues() const;
    QList<HomeDashboardTrendPoint> trendPoints(const QList<HomeTrendValue>& values) const;
    // A bar's tooltip: its day or days, ": ", the value and the unit.
    QString trendPointDescription(const HomeDashboardTrendPoint& point, const QString& unit) const;
    QList<ExpressionHistoryEntry> workflowEntriesFor(const std::optional<QUuid>& agentID) const;
    TranslationOutputSummary crossLanguageSummary() const;
    // A headline figure: below 1 reads 0; grouped as the language's fixed locale groups.
    QString formattedNumber(qint64 value) const;

    // ---- Texts

    QString pageTitle() const;
    QString statisticsPeriodLabel() const;
    // The period's value in analytics ("today", "seven_days", "all").
    static QString periodFeature(TarvoTrendWindow window);
    QString quickCommandTitle() const;
    QString quickCommandDescription() const;
    QString contentActionsTitle() const;
    QString contentActionsDescription() const;
    QString contentActionsTrendTitle() const;
    QString inputTitle() const;
    QString crossLanguageTitle() const;
    QString crossLanguageDescription() const;
    QString inputTrendTitle() const;
    QString workflowTrendTitle() const;
    QString workflowMetricUnit() const;
    // A card's edit button: named after the card's feature; its tooltip names the place it
    // opens, or says that the feature has no settings of its own in this build yet.
    QString editAccessibleName(const QString& featureTitle) const;
    QString editTooltip(bool opensSettings) const;
    QString trendCaption() const;
    QString text(HomeDashboardCopy key, std::optional<qint64> count = std::nullopt) const;
    // The keycap of a shortcut: its keys, or "—" when there is none or it is switched off.
    static QString keycapText(const std::optional<Hotkey>& shortcut);
    static bool isShortcutConfigured(const std::optional<Hotkey>& shortcut);
    // At least 52 points, 9 per character.
    static double keycapWidth(const QString& text);
    QString shortcutAccessibilityLabel(const QString& value, bool isConfigured) const;
    // The keys of the common-text palette, which the snippets card shows.
    static Hotkey snippetShortcut() { return { 8, Hotkey::option }; }
    QString dictationModeAccessibilityLabel() const;

    // ---- Period control

    // A chip's activation: the selected one does nothing; another sets the period, then reports
    // "period_selected".
    void selectMetricWindow(TarvoTrendWindow window) const;

    // ---- Estimated time saved

    HomeSavingsPresentation savingsPresentation() const { return HomeSavingsPresentation(savingsSummary); }
    // The stored account waits for the keyring: its estimate is not read yet.
    bool accountWaitsForKeyring = false;
    // The notice shown instead of a figure; none while there is a figure.
    std::optional<QString> estimateNotice() const;
    struct ContributionSegment {
        HomeTimeSavingsFeature feature;
        double x = 0;
        double width = 0;
        bool operator==(const ContributionSegment&) const = default;
    };
    // The bar's segments in `width`, 2 apart; none when the bar is not drawn.
    QList<ContributionSegment> contributionSegments(double width) const;
    struct LegendRow {
        HomeTimeSavingsFeature feature;
        QString name;
        QString duration;
        bool operator==(const LegendRow&) const = default;
    };
    // One row per feature with a part, in the features' order; none without a figure.
    QList<LegendRow> legendRows() const;
    static double featureOpacity(HomeTimeSavingsFeature feature);
    QString featureName(HomeTimeSavingsFeature feature) const;

    // ---- Recent activity

    bool showsInternalTestUI() const { return internalTestMode && internalTestUIVisible; }
    bool showsLearningCardDiagnostic() const { return internalTestMode; }
    HomeHistoryList recentActivityList() const;

    // ---- Parts

    // Whether `other`, of the same language, period and day, draws `part` as this view does:
    // the inputs each part reads, beside the texts of the language. An action a part calls is
    // read from the view when it is called, so only whether there is one counts.
    bool drawsAlike(HomeDashboardPart part, const HomeDashboardView& other) const;

    // ---- Bars

    // A bar's height in a 56-point chart for the point at `index`.
    static double barHeight(const QList<HomeDashboardTrendPoint>& points, qsizetype index);
    static double barOpacity(qsizetype index, qsizetype count) { return index == count - 1 ? 0.9 : 0.35; }
};

} // namespace venkal
