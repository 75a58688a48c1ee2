#include "home/dashboard/home_dashboard_samples.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/localization/vocabulary_titles.h"
#include "app/settings/translation_target_language.h"
#include "home/history/home_history_samples.h"

namespace venkal::home_dashboard_samples {

namespace {

HomeDashboardView base(InterfaceLanguage language, const QDateTime& now, const QTimeZone& zone)
{
    HomeDashboardView view;
    view.language = language;
    view.clock = [now] { return now; };
    view.zone = zone;
    view.expressionPolishAgentID = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::messagePolish);
    view.crossLanguageAgentID = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage);
    view.contentActionsAgentID = built_in_expression_agent_kind::legacySmartTranslateID();
    view.quickCommandAgentID = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::voiceWorkflow);
    view.inputShortcut = Hotkey::doubleTapCommand();
    view.savingsSummary.storageAvailable = true;
    // The activity list's header shows only with somewhere to go.
    view.onManageActivity = [](HomeHistoryCategory) { };
    return view;
}

} // namespace

HomeDashboardView empty(InterfaceLanguage language, const QDateTime& now, const QTimeZone& zone)
{
    return base(language, now, zone);
}

HomeDashboardView profile(InterfaceLanguage language, const QDateTime& now, int dayCount, const QTimeZone& zone)
{
    HomeDashboardView view = base(language, now, zone);
    const QDate today = now.toTimeZone(zone).date();
    ExpressionAnalyticsSnapshot& stats = view.inputAnalytics;
    HomeWorkflowActivitySnapshot activity;
    for (int back = dayCount - 1; back >= 0; --back) {
        const QDateTime day = today.addDays(-back).startOfDay(zone);
        const qint64 dictations = 2 + back % 5;
        const qint64 words = dictations * (18 + back % 7);
        const qint64 translations = back % 2 == 0 ? 1 : 0;
        const qint64 actions = back % 3 == 0 ? 2 : 0;
        stats.agentDailyBuckets.append({ *view.expressionPolishAgentID, day, dictations, words, dictations * 9.5 });
        if (translations)
            stats.agentDailyBuckets.append({ *view.crossLanguageAgentID, day, translations, 24, 8.0 });
        if (actions)
            stats.agentDailyBuckets.append({ *view.contentActionsAgentID, day, actions, 60, 0.0 });
        const qint64 sessions = dictations + translations + actions;
        const qint64 units = words + translations * 24 + actions * 60;
        stats.dailyBuckets.append({ day, sessions, units, dictations * 9.5 + translations * 8.0 });
        stats.totalSessionCount += sessions;
        stats.totalOutputUnits += units;
        stats.totalRecordingSeconds += dictations * 9.5 + translations * 8.0;
        const qint64 runs = back % 2 == 0 ? 1 + back % 3 : 0;
        if (runs) {
            activity.agentDailyBuckets.append({ *view.quickCommandAgentID, day, runs });
            activity.dailyBuckets.append({ day, runs });
            activity.successfulRunCount += runs;
        }
    }
    const HomeHistoryList rows
        = home_history_samples::list(6, 4, now.toTimeZone(zone), language);
    view.inputEntries = rows.inputEntries;
    view.workflowEntries = rows.workflowEntries;
    activity.recentActivities = rows.workflowActivity.recentActivities;
    view.workflowActivity = activity;
    view.quickCommandUsageCount = activity.successfulRunCount;
    view.workflowShortcut = Hotkey { 15, Hotkey::option };
    view.crossLanguageShortcut = Hotkey { 17, Hotkey::option };
    view.contentActionsShortcut = Hotkey::off();
    view.translationTargetName = title(TranslationTargetLanguage::japanese, language);
    const QStringList titles { QStringLiteral("Address"), QStringLiteral("Signature"), QStringLiteral("Meeting link") };
    for (qsizetype i = 0; i < titles.size(); ++i) {
        CommonTextSnippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.title = titles[i];
        snippet.body = titles[i] + QStringLiteral(" text");
        snippet.createdAt = now.addDays(-i);
        snippet.updatedAt = snippet.createdAt;
        snippet.sortOrder = i;
        view.snippets.append(snippet);
    }
    view.savingsSummary.totalSeconds = 3725;
    view.savingsSummary.contributions = { { HomeTimeSavingsFeature::aiDictation, 2400 },
        { HomeTimeSavingsFeature::vozudiRidi, 700 }, { HomeTimeSavingsFeature::voiceTranslation, 425 },
        { HomeTimeSavingsFeature::smartActions, 200 } };
    view.savingsSummary.coveredRuns = stats.totalSessionCount;
    return view;
}

} // namespace venkal::home_dashboard_samples
