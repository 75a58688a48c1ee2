#include "home/dashboard/home_dashboard_view.h"

#include "app/assistants/history/expression_history_entry.h"
#include "home/history/home_history_entry_metrics.h"

#include <QHash>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <memory>

namespace venkal {

namespace {

int windowDayCount(TarvoTrendWindow window)
{
    return window == TarvoTrendWindow::today ? 1 : 7;
}

// The local days of a period of `days` days ending today, moved back by `offset` periods:
// start ≤ t < end.
struct DashboardWindow {
    QDateTime start;
    QDateTime end;
    bool holds(const QDateTime& t) const { return t >= start && t < end; }
};

DashboardWindow dashboardWindow(int days, int offset, const QTimeZone& zone, const QDateTime& now)
{
    const QDate today = now.toTimeZone(zone).date();
    const QDate first = today.addDays(1 - days).addDays(-qint64(days) * std::max(0, offset));
    return { first.startOfDay(zone), first.addDays(days).startOfDay(zone) };
}

// The medium-date formatter of a language in a zone, made once: ICU's formatters are costly to
// make and every bar of every chart asks for its dates. GUI thread only.
icu::DateFormat* mediumDateFormat(InterfaceLanguage language, const QTimeZone& zone)
{
    static constexpr std::array<const char*, 8> locales { "en_US", "es_ES", "de_DE", "fr_FR", "pt_PT", "zh_CN",
        "ja_JP", "ko_KR" };
    static QHash<QString, std::shared_ptr<icu::DateFormat>> formats;
    const QByteArray id = zone.id();
    const QString key = QString::number(static_cast<int>(language)) + QLatin1Char('/') + QString::fromUtf8(id);
    if (const auto found = formats.constFind(key); found != formats.cend())
        return found->get();
    std::shared_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale(locales[static_cast<std::size_t>(language)])));
    if (format)
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString())));
    formats.insert(key, format);
    return format.get();
}

QString formatMediumDate(icu::DateFormat* format, const QDateTime& date)
{
    if (!format)
        return date.date().toString(Qt::ISODate);
    icu::UnicodeString text;
    format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QDateTime HomeDashboardView::now() const
{
    return clock ? clock() : QDateTime::currentDateTimeUtc();
}

QList<ExpressionHistoryEntry> HomeDashboardView::workflowEntriesFor(const std::optional<QUuid>& agentID) const
{
    if (!agentID)
        return {};
    QList<ExpressionHistoryEntry> matching;
    for (const ExpressionHistoryEntry& entry : workflowEntries) {
        if (entry.agentID == agentID)
            matching.append(entry);
    }
    return matching;
}

ExpressionAnalyticsWindowSummary HomeDashboardView::inputWindowSummary(int offsetWindows) const
{
    if (!expressionPolishAgentID)
        return {};
    if (metricWindow == TarvoTrendWindow::all)
        return inputAnalytics.overallSummaryAssigningLegacyUnattributed(*expressionPolishAgentID);
    const DashboardWindow bounds = dashboardWindow(windowDayCount(metricWindow), offsetWindows, zone, now());
    QList<ExpressionAgentAnalyticsDayBucket> inWindow;
    for (const ExpressionAgentAnalyticsDayBucket& bucket : inputAnalytics.agentDailyBuckets) {
        if (bucket.agentID == *expressionPolishAgentID && bounds.holds(bucket.dayStart))
            inWindow.append(bucket);
    }
    return ExpressionAnalyticsSnapshot::summary(inWindow);
}

namespace {

// The run count shared by the Vozudi Ridi and Smart Actions cards; `statistics` is the
// snapshot whose sessions of the assistant add to the runs (an empty one for Vozudi Ridi).
qint64 assistantRunCount(const HomeDashboardView& view, const std::optional<QUuid>& agentID, qint64 usageCount,
    const ExpressionAnalyticsSnapshot& statistics, int offset)
{
    if (!agentID)
        return 0;
    const HomeWorkflowActivitySnapshot& activity = view.workflowActivity;
    if (view.metricWindow == TarvoTrendWindow::all) {
        qint64 runs = 0;
        for (const HomeWorkflowAgentActivityDayBucket& bucket : activity.agentDailyBuckets) {
            if (bucket.agentID == *agentID)
                runs += std::max<qint64>(bucket.successfulRunCount, 0);
        }
        const qint64 sessions = statistics.overallSummary(*agentID).sessionCount;
        return std::max<qint64>(std::max(runs + sessions, usageCount), 0);
    }
    const int days = windowDayCount(view.metricWindow);
    const QDateTime now = view.now();
    const DashboardWindow bounds = dashboardWindow(days, offset, view.zone, now);
    qint64 sessions = 0;
    for (const ExpressionAgentAnalyticsDayBucket& bucket : statistics.agentDailyBuckets) {
        if (bucket.agentID == *agentID && bounds.holds(bucket.dayStart))
            sessions += bucket.sessionCount;
    }
    const bool hasBucket = std::any_of(activity.agentDailyBuckets.cbegin(), activity.agentDailyBuckets.cend(),
        [&](const HomeWorkflowAgentActivityDayBucket& bucket) { return bucket.agentID == *agentID; });
    if (hasBucket)
        return activity.successfulRunSummary(*agentID, days, offset, view.zone, now) + sessions;
    // Runs from before the activity kept buckets per assistant are read from the history.
    qint64 entries = 0;
    for (const ExpressionHistoryEntry& entry : view.workflowEntriesFor(agentID)) {
        if (bounds.holds(entry.createdAt))
            ++entries;
    }
    return entries + sessions;
}

} // namespace

qint64 HomeDashboardView::workflowRunCount(int offsetWindows) const
{
    static const ExpressionAnalyticsSnapshot none;
    return assistantRunCount(*this, quickCommandAgentID, quickCommandUsageCount, none, offsetWindows);
}

qint64 HomeDashboardView::contentActionsRunCount() const
{
    return assistantRunCount(*this, contentActionsAgentID, contentActionsUsageCount, inputAnalytics, 0);
}

QList<HomeDashboardTrendPoint> HomeDashboardView::contentActionsTrendValues() const
{
    if (!contentActionsAgentID)
        return {};
    QList<HomeTrendValue> values = workflowActivity.agentAllTimeTrendValues(*contentActionsAgentID);
    for (const ExpressionAgentAnalyticsDayBucket& bucket : inputAnalytics.agentDailyBuckets) {
        if (bucket.agentID == *contentActionsAgentID)
            values.append({ bucket.dayStart, bucket.sessionCount });
    }
    // One value per day: the runs and the sessions of a day add up.
    QHash<qint64, qsizetype> indexOfDay;
    QList<HomeTrendValue> summed;
    for (const HomeTrendValue& value : values) {
        const qint64 key = value.dayStart.toMSecsSinceEpoch();
        const auto found = indexOfDay.constFind(key);
        if (found == indexOfDay.cend()) {
            indexOfDay.insert(key, summed.size());
            summed.append(value);
        } else {
            summed[*found].value += value.value;
        }
    }
    return trendPoints(summed);
}

QList<HomeDashboardTrendPoint> HomeDashboardView::quickCommandTrendValues() const
{
    if (!quickCommandAgentID)
        return {};
    return trendPoints(workflowActivity.agentAllTimeTrendValues(*quickCommandAgentID));
}

QList<HomeDashboardTrendPoint> HomeDashboardView::inputTrendValues() const
{
    if (!expressionPolishAgentID)
        return {};
    return trendPoints(inputAnalytics.agentAllTimeTrendValuesAssigningLegacyUnattributed(*expressionPolishAgentID, zone));
}

QList<HomeDashboardTrendPoint> HomeDashboardView::trendPoints(const QList<HomeTrendValue>& values) const
{
    return HomeDashboardTrendPoint::make(values, metricWindow == TarvoTrendWindow::all, zone, now());
}

QString HomeDashboardView::trendPointDescription(const HomeDashboardTrendPoint& point, const QString& unit) const
{
    icu::DateFormat* format = mediumDateFormat(language, zone);
    const QString start = formatMediumDate(format, point.start);
    const QString end = formatMediumDate(format, point.end);
    const QString label = start == end ? start : start + QStringLiteral(" \u2013 ") + end;
    return label + QStringLiteral(": ") + formattedNumber(point.value) + QLatin1Char(' ') + unit;
}

TranslationOutputSummary HomeDashboardView::crossLanguageSummary() const
{
    const std::optional<int> days
        = metricWindow == TarvoTrendWindow::all ? std::nullopt : std::optional<int>(windowDayCount(metricWindow));
    return inputAnalytics.translationOutputSummary(days, zone, now());
}

QString HomeDashboardView::formattedNumber(qint64 value) const
{
    return homeHistoryFormattedNumber(value < 1 ? 0 : value, language);
}

double HomeDashboardView::barHeight(const QList<HomeDashboardTrendPoint>& points, qsizetype index)
{
    if (index < 0 || index >= points.size())
        return 0;
    qint64 maxValue = 0;
    for (const HomeDashboardTrendPoint& point : points)
        maxValue = std::max(maxValue, point.value);
    const double divisor = maxValue < 2 ? 1.0 : double(maxValue);
    return double(std::max<qint64>(points[index].value, 0)) * 56.0 / divisor;
}

} // namespace venkal
