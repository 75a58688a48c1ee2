// Prints, as JSON, what the Home page's data stores hold for the profile of the current XDG
// folders: the usage statistics, the time-savings summaries of the page's three periods (in
// the system zone), the workflow activity tally and its recent activities as stored (kind,
// destination, topic and, from internal test builds, timings).
//
//   venkal-home-report [--namespace N]
//
// The stores run as the program runs them, so a load migrates older statistics and saves the
// result, exactly as the next start of the program would.

#include "app/assistants/history/expression_history_store.h"
#include "app/home/home_savings_window.h"
#include "app/home/home_scoped_data.h"
#include "app/storage/background_file_store.h"
#include "app/storage/firebase_local_data_scope.h"
#include "home/activity/home_workflow_activity_store.h"
#include "home/home_data_service.h"
#include "platform/system/files/user_defaults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace venkal;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the Home page's statistics, time savings and workflow activity as JSON."));
    parser.addHelpOption();
    const QCommandLineOption space(QStringLiteral("namespace"),
        QStringLiteral("The account namespace, e.g. firebase.<uid>.live; none reads the keys of the signed-out profile."),
        QStringLiteral("N"));
    parser.addOption(space);
    parser.process(app);

    const std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    ExpressionHistoryStore history(defaults, BackgroundFileStore::shared());
    HomeDataService home(defaults);
    if (parser.isSet(space)) {
        const QString name = parser.value(space).trimmed();
        if (name.isEmpty()) {
            QTextStream(stderr) << "venkal-home-report: --namespace needs a name\n";
            return 2;
        }
        FirebaseLocalDataScope scope;
        scope.currentNamespace = name;
        scope.migratesUnscopedLegacyData = false;
        history.storage().setNamespace(scope.currentNamespace, std::nullopt, false);
        home.setStatisticsAndSavingsScope(scope);
        home.setWorkflowActivityScope(scope);
    }
    const HomeScopedData data = home.loadAtStartup(history.load());

    QJsonObject report;
    report.insert(QStringLiteral("namespace"), parser.isSet(space) ? QJsonValue(parser.value(space).trimmed()) : QJsonValue());
    report.insert(QStringLiteral("statistics"),
        QJsonDocument::fromJson(ExpressionAnalyticsStore::encode(data.expressionAnalytics)).object());
    const HomeWorkflowActivitySnapshot& activity = data.workflowActivity;
    QJsonObject tally {
        { QStringLiteral("successfulRunCount"), activity.successfulRunCount },
        { QStringLiteral("recentActivities"), activity.recentActivities.size() },
        { QStringLiteral("recordedSuccessfulRunIDs"), activity.recordedSuccessfulRunIDs.size() },
        { QStringLiteral("dailyBuckets"), activity.dailyBuckets.size() },
        { QStringLiteral("agentDailyBuckets"), activity.agentDailyBuckets.size() },
    };
    if (activity.firstSuccessfulRunAt)
        tally.insert(QStringLiteral("firstSuccessfulRunAt"), activity.firstSuccessfulRunAt->toUTC().toString(Qt::ISODateWithMs));
    report.insert(QStringLiteral("activity"), tally);
    report.insert(QStringLiteral("recentActivities"),
        QJsonDocument::fromJson(HomeWorkflowActivityStore::encode(activity)).object().value(QStringLiteral("recentActivities")));

    // Without a namespace there is no savings ledger: the summaries say storage is unavailable.
    QJsonObject savings;
    const QDateTime now = QDateTime::currentDateTime();
    for (const TarvoTrendWindow window : allCases<TarvoTrendWindow>()) {
        const HomeSavingsWindowBounds bounds = homeSavingsWindowBounds(window, now, QTimeZone::systemTimeZone());
        const HomeSavingsSummary summary = home.homeSavingsSummary(bounds.start, bounds.end);
        QJsonObject contributions;
        for (auto it = summary.contributions.constBegin(); it != summary.contributions.constEnd(); ++it)
            contributions.insert(rawValue(it.key()), it.value());
        QJsonObject entry {
            { QStringLiteral("storageAvailable"), summary.storageAvailable },
            { QStringLiteral("totalSeconds"), summary.totalSeconds ? QJsonValue(*summary.totalSeconds) : QJsonValue() },
            { QStringLiteral("contributions"), contributions },
            { QStringLiteral("coveredRuns"), summary.coveredRuns },
            { QStringLiteral("uncoveredRuns"), summary.uncoveredRuns },
        };
        if (summary.coverageStart)
            entry.insert(QStringLiteral("coverageStart"), summary.coverageStart->toUTC().toString(Qt::ISODateWithMs));
        savings.insert(rawValue(window), entry);
    }
    report.insert(QStringLiteral("savings"), savings);
    QTextStream(stdout) << QJsonDocument(report).toJson(QJsonDocument::Indented);
    return 0;
}
