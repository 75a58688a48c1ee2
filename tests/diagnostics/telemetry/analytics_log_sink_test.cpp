#include "app/analytics/analytics_log_sink.h"
#include "app/analytics/logging_analytics_service.h"
#include "platform/system/process/after_first_window.h"
#include "tests/support/files/killed_run_line_log.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/thread_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace venkal {
namespace {

QList<QJsonObject> lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QJsonObject> objects;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

int modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

TEST(AnalyticsLogSink, WritesEventsAndPropertiesInOrderToAPrivateFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs/analytics.jsonl"));
    auto sink = std::make_shared<AnalyticsLogSink>(path);
    LoggingAnalyticsService analytics(sink);
    ASSERT_TRUE(analytics.isConfigured());
    analytics.setUserProperty(QStringLiteral("daybreak"), QStringLiteral("theme"));
    analytics.logEvent(QStringLiteral("app_open"),
        { { QStringLiteral("platform"), AnalyticsValue(QStringLiteral("linux")) },
            { QStringLiteral("flag"), AnalyticsValue(true) }, { QStringLiteral("n"), AnalyticsValue(qint64(3)) } });
    analytics.setUserProperty(std::nullopt, QStringLiteral("theme"));
    sink->flush();

    const QList<QJsonObject> written = lines(path);
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0].value(QStringLiteral("user_property")).toString(), QStringLiteral("theme"));
    EXPECT_EQ(written[0].value(QStringLiteral("value")).toString(), QStringLiteral("daybreak"));
    EXPECT_EQ(written[1].value(QStringLiteral("event")).toString(), QStringLiteral("app_open"));
    const QJsonObject parameters = written[1].value(QStringLiteral("parameters")).toObject();
    EXPECT_EQ(parameters.value(QStringLiteral("platform")).toString(), QStringLiteral("linux"));
    EXPECT_EQ(parameters.value(QStringLiteral("flag")), QJsonValue(QStringLiteral("true"))) << "Booleans arrive as text";
    EXPECT_EQ(parameters.value(QStringLiteral("n")), QJsonValue(3));
    EXPECT_TRUE(written[2].value(QStringLiteral("value")).isNull()) << "a cleared property";
    EXPECT_FALSE(written[1].value(QStringLiteral("time")).toString().isEmpty());
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("logs"))), 0700);
}

// The program's writer starts once its window is shown; the start's own events come before.
TEST(AnalyticsLogSink, EventsLoggedBeforeTheWindowAreWrittenOnceItsWriterStartsOrOnTheWayOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("analytics.jsonl"));
    AfterFirstWindow::hold();
    struct Release {
        ~Release() { AfterFirstWindow::release(); }
    } release;
    {
        LoggingAnalyticsService analytics(std::make_shared<AnalyticsLogSink>(path));
        analytics.logEvent(QStringLiteral("ended_early"), {});
        EXPECT_EQ(testing::threadsNamed("analytics"), 0) << "the writer waits for the window";
    }
    ASSERT_EQ(lines(path).size(), 1) << "an event of a program ended before its window is kept";

    auto sink = std::make_shared<AnalyticsLogSink>(path);
    LoggingAnalyticsService analytics(sink);
    analytics.logEvent(QStringLiteral("app_open"), {});
    EXPECT_EQ(testing::threadsNamed("analytics"), 0);
    AfterFirstWindow::release();
    ASSERT_TRUE(testing::waitUntil([&] { return lines(path).size() == 2; }, "the early event written by the started writer"));
    EXPECT_EQ(testing::threadsNamed("analytics"), 1);
    const QList<QJsonObject> written = lines(path);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1].value(QStringLiteral("event")).toString(), QStringLiteral("app_open"));
}

TEST(AnalyticsLogSink, RotatesOncePastItsSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("analytics.jsonl"));
    AnalyticsLogSink sink(path, 400);
    for (int i = 0; i < 30; ++i)
        sink.writeEvent(QStringLiteral("e%1").arg(i), { { QStringLiteral("k"), AnalyticsValue(QString(20, QLatin1Char('v'))) } });
    sink.flush();
    EXPECT_LE(QFileInfo(path).size(), 400);
    EXPECT_LE(QFileInfo(path + QStringLiteral(".1")).size(), 400);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".2"))) << "one older file is kept, no more";
    const QList<QJsonObject> newest = lines(path);
    ASSERT_FALSE(newest.isEmpty());
    EXPECT_EQ(newest.last().value(QStringLiteral("event")).toString(), QStringLiteral("e29"));
    const QList<QJsonObject> older = lines(path + QStringLiteral(".1"));
    ASSERT_FALSE(older.isEmpty());
    EXPECT_EQ(older.last().value(QStringLiteral("event")).toString(),
        QStringLiteral("e%1").arg(29 - newest.size())) << "the two files hold the newest lines without a gap";
}

// A session killed while it wrote a line leaves the log without its last line break: the next
// session's records start lines of their own and read.
TEST(AnalyticsLogSink, ASessionAfterAKilledOneAppendsFromAWholeLine)
{
    for (const QByteArray& left : testing::logsLeftByTheRunBefore()) {
        SCOPED_TRACE(left.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("analytics.jsonl"));
        ASSERT_TRUE(testing::writeLogLeft(path, left));
        {
            AnalyticsLogSink sink(path);
            sink.writeEvent(QStringLiteral("app_open"), {});
            sink.writeUserProperty(QStringLiteral("auth_state"), QStringLiteral("guest"));
            sink.flush();
        }
        const QList<QJsonObject> added = testing::recordsAppendedAfter(path, left);
        ASSERT_EQ(added.size(), 2);
        EXPECT_EQ(added.at(0).value(QStringLiteral("event")).toString(), QStringLiteral("app_open"));
        EXPECT_EQ(added.at(1).value(QStringLiteral("user_property")).toString(), QStringLiteral("auth_state"));
    }
}

TEST(AnalyticsLogSink, NeverWritesThroughALinkInTheLogsPlace)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    QFile(target).open(QIODevice::WriteOnly);
    const QString path = dir.filePath(QStringLiteral("analytics.jsonl"));
    ASSERT_TRUE(QFile::link(target, path));
    {
        AnalyticsLogSink sink(path);
        sink.writeEvent(QStringLiteral("app_open"), {});
    }
    EXPECT_EQ(QFileInfo(target).size(), 0);
}

TEST(AnalyticsLogSink, WithoutASinkTheServiceIsNotConfigured)
{
    LoggingAnalyticsService analytics;
    EXPECT_FALSE(analytics.isConfigured());
    // Nothing to deliver to, and nothing is attempted.
    analytics.logEvent(QStringLiteral("app_open"), {});
    analytics.setUserProperty(QStringLiteral("x"), QStringLiteral("theme"));
}

} // namespace
} // namespace venkal
