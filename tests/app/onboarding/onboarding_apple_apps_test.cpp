#include "app/onboarding/onboarding_apple_apps.h"
#include "tests/support/runner/test_wait.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QPromise>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <optional>

namespace venkal {
namespace {

using testing::resultOf;
using testing::waitUntil;
using Apps = OnboardingAppleApps;
using Kind = VoiceWorkflowConnectorKind;
using State = Apps::ConnectionState;
using Authorization = Apps::Authorization;

// A connect operation whose answers the test gives one at a time, recording the kinds asked.
struct HeldConnect {
    QList<Kind> asked;
    std::optional<QPromise<bool>> pending;

    Apps::ConnectOperation operation()
    {
        return [this](Kind kind) -> QCoro::Task<bool> {
            asked.append(kind);
            pending.emplace();
            pending->start();
            QFuture<bool> answer = pending->future();
            co_return co_await answer;
        };
    }
    void answer(bool value)
    {
        ASSERT_TRUE(pending.has_value());
        QPromise<bool> promise = std::move(*pending);
        pending.reset();
        promise.addResult(value);
        promise.finish();
    }
};

// A reading the test answers when it wants.
struct HeldReading {
    std::optional<QPromise<Apps::States>> pending;
    Apps::Reading reading()
    {
        return [this]() -> QCoro::Task<Apps::States> {
            pending.emplace();
            pending->start();
            QFuture<Apps::States> answer = pending->future();
            co_return co_await answer;
        };
    }
    void answer(const Apps::States& states)
    {
        QPromise<Apps::States> promise = std::move(*pending);
        pending.reset();
        promise.addResult(states);
        promise.finish();
    }
};

Apps::ConnectOperation answering(QList<Kind>& asked, std::function<bool(Kind)> answer)
{
    return [&asked, answer](Kind kind) -> QCoro::Task<bool> {
        asked.append(kind);
        co_return answer(kind);
    };
}

Apps::Reading readingOf(const Apps::States& states)
{
    return [states]() -> QCoro::Task<Apps::States> { co_return states; };
}

TEST(OnboardingAppleApps, AllConnectedNeedsEveryAppConnected)
{
    Apps apps;
    EXPECT_FALSE(apps.allConnected());
    resultOf(apps.refresh(readingOf({ { Kind::appleCalendar, State::connected }, { Kind::appleReminders, State::connected },
        { Kind::appleNotes, State::connected } })));
    EXPECT_FALSE(apps.allConnected()) << "Mail has no entry";
    resultOf(apps.refresh(readingOf({ { Kind::appleCalendar, State::connected }, { Kind::appleReminders, State::connected },
        { Kind::appleNotes, State::connected }, { Kind::appleMail, State::connected } })));
    EXPECT_TRUE(apps.allConnected());
}

TEST(OnboardingAppleApps, ConnectingTakesTheAppsNotConnectedInOrderAndGoesOnAfterAFailure)
{
    Apps apps;
    resultOf(apps.refresh(readingOf({ { Kind::appleCalendar, State::connected }, { Kind::appleReminders, State::failed } })));
    QList<Kind> asked;
    const QUuid before = apps.refreshID();
    resultOf(apps.connectApps(answering(asked, [](Kind kind) { return kind != Kind::appleNotes; })));
    EXPECT_EQ(asked, (QList<Kind> { Kind::appleReminders, Kind::appleNotes, Kind::appleMail }));
    EXPECT_EQ(apps.state(Kind::appleCalendar), State::connected);
    EXPECT_EQ(apps.state(Kind::appleReminders), State::connected);
    EXPECT_EQ(apps.state(Kind::appleNotes), State::failed);
    EXPECT_EQ(apps.state(Kind::appleMail), State::connected);
    EXPECT_FALSE(apps.isConnecting());
    EXPECT_NE(apps.refreshID(), before);

    // Everything connected: nothing is asked, the token still moves.
    Apps connected;
    resultOf(connected.refresh(readingOf({ { Kind::appleCalendar, State::connected }, { Kind::appleReminders, State::connected },
        { Kind::appleNotes, State::connected }, { Kind::appleMail, State::connected } })));
    QList<Kind> none;
    const QUuid token = connected.refreshID();
    resultOf(connected.connectApps(answering(none, [](Kind) { return true; })));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_NE(connected.refreshID(), token);
    EXPECT_FALSE(connected.isConnecting());
}

TEST(OnboardingAppleApps, OneRunAtATimeAndACancellationLeavesTheAppInHandIdle)
{
    Apps apps;
    HeldConnect held;
    CancellationToken cancellation;
    QCoro::Task<void> running = apps.connectApps(held.operation(), cancellation);
    EXPECT_TRUE(apps.isConnecting());
    EXPECT_EQ(apps.state(Kind::appleCalendar), State::connecting);

    QList<Kind> second;
    resultOf(apps.connectApps(answering(second, [](Kind) { return true; })));
    EXPECT_TRUE(second.isEmpty()) << "a second run returns at once";
    EXPECT_EQ(held.asked.size(), 1);

    held.answer(true);
    ASSERT_TRUE(waitUntil([&] { return held.asked.size() == 2; }));
    EXPECT_EQ(apps.state(Kind::appleCalendar), State::connected);
    EXPECT_EQ(apps.state(Kind::appleReminders), State::connecting);
    cancellation.cancel();
    held.answer(true);
    resultOf(running);
    EXPECT_EQ(apps.state(Kind::appleReminders), State::idle) << "cancelled mid-app";
    EXPECT_FALSE(apps.states().contains(Kind::appleNotes));
    EXPECT_FALSE(apps.states().contains(Kind::appleMail));
    EXPECT_EQ(held.asked.size(), 2);
    EXPECT_FALSE(apps.isConnecting());
}

TEST(OnboardingAppleApps, AnOlderRefreshNeverStoresOverARunOrANewerRefresh)
{
    // A refresh answering after a run began stores nothing.
    {
        Apps apps;
        HeldReading reading;
        QCoro::Task<void> refreshing = apps.refresh(reading.reading());
        QList<Kind> asked;
        HeldConnect held;
        QCoro::Task<void> running = apps.connectApps(held.operation());
        reading.answer({ { Kind::appleCalendar, State::denied } });
        resultOf(refreshing);
        EXPECT_EQ(apps.state(Kind::appleCalendar), State::connecting);
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(waitUntil([&] { return held.pending.has_value(); }));
            held.answer(true);
        }
        resultOf(running);
        EXPECT_TRUE(apps.allConnected());
    }
    // Two refreshes in flight: the one started last wins, whichever answers first.
    for (bool newerFirst : { true, false }) {
        SCOPED_TRACE(newerFirst ? "newer answers first" : "older answers first");
        Apps apps;
        HeldReading older;
        HeldReading newer;
        QCoro::Task<void> a = apps.refresh(older.reading());
        QCoro::Task<void> b = apps.refresh(newer.reading());
        const Apps::States olderStates { { Kind::appleMail, State::unavailable } };
        const Apps::States newerStates { { Kind::appleMail, State::authorized } };
        if (newerFirst) {
            newer.answer(newerStates);
            resultOf(b);
            older.answer(olderStates);
            resultOf(a);
        } else {
            older.answer(olderStates);
            resultOf(a);
            newer.answer(newerStates);
            resultOf(b);
        }
        EXPECT_EQ(apps.states(), newerStates);
    }
}

TEST(OnboardingAppleApps, ReconcilingExplainsOnlyFailedApps)
{
    Apps apps;
    QList<Kind> asked;
    resultOf(apps.connectApps(answering(asked, [](Kind kind) { return kind == Kind::appleCalendar; })));
    ASSERT_EQ(apps.state(Kind::appleMail), State::failed);
    apps.reconcileFailures({ { Kind::appleMail, State::unavailable }, { Kind::appleNotes, State::denied },
        { Kind::appleReminders, State::authorized }, { Kind::appleCalendar, State::denied } });
    EXPECT_EQ(apps.state(Kind::appleMail), State::unavailable);
    EXPECT_EQ(apps.state(Kind::appleNotes), State::denied);
    EXPECT_EQ(apps.state(Kind::appleReminders), State::failed);
    EXPECT_EQ(apps.state(Kind::appleCalendar), State::connected) << "only failed apps are touched";

    // Nothing while a run is going.
    Apps running;
    resultOf(running.connectApps(answering(asked, [](Kind) { return false; })));
    HeldConnect held;
    QCoro::Task<void> again = running.connectApps(held.operation());
    running.reconcileFailures({ { Kind::appleMail, State::denied } });
    EXPECT_EQ(running.state(Kind::appleMail), State::failed);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(waitUntil([&] { return held.pending.has_value(); }));
        held.answer(false);
    }
    resultOf(again);
}

TEST(OnboardingAppleApps, TheReadingMapsAccessAndValidatedConnectors)
{
    const auto connector = [](Kind kind, bool enabled, bool validated) {
        VoiceWorkflowConnectorConfig config;
        config.kind = kind;
        config.isEnabled = enabled;
        if (validated)
            config.validatedAt = QDateTime::currentDateTimeUtc();
        return config;
    };
    const QList<VoiceWorkflowConnectorConfig> saved { connector(Kind::appleCalendar, true, true),
        connector(Kind::appleReminders, true, false), connector(Kind::appleReminders, false, true),
        connector(Kind::appleMail, true, true) };
    QList<Kind> read;
    const Apps::AuthorizationRead access = [&read](Kind kind) {
        read.append(kind);
        switch (kind) {
        case Kind::appleCalendar:
        case Kind::appleReminders:
            return Authorization::granted;
        case Kind::appleNotes:
            return Authorization::notDetermined;
        default:
            return Authorization::unknown;
        }
    };
    const Apps::States reading = resultOf(Apps::connectionStates([&] { return saved; }, access));
    EXPECT_EQ(read, (QList<Kind> { Apps::kinds.begin(), Apps::kinds.end() })) << "one after the other, in order";
    EXPECT_EQ(reading.value(Kind::appleCalendar), State::connected);
    EXPECT_EQ(reading.value(Kind::appleReminders), State::authorized) << "neither enabled and validated";
    EXPECT_EQ(reading.value(Kind::appleNotes), State::idle);
    EXPECT_EQ(reading.value(Kind::appleMail), State::unavailable) << "no answer beats a validated connector";
    EXPECT_EQ(Apps::readingState(Authorization::denied, true), State::denied);

    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(resultOf(Apps::connectionStates([&] { return saved; }, access, cancelled)).isEmpty());
}

TEST(OnboardingAppleApps, AKnownReasonForAnUnavailableAppIsKeptThroughTheReading)
{
    const Apps::AuthorizationRead access = [](Kind kind) {
        switch (kind) {
        case Kind::appleNotes:
            return Authorization::notesAppMissing;
        case Kind::appleMail:
            return Authorization::draftsFolderMissing;
        default:
            return Authorization::unknown;
        }
    };
    const Apps::States reading = resultOf(Apps::connectionStates({}, access));
    EXPECT_EQ(reading.value(Kind::appleCalendar), State::unavailable);
    EXPECT_EQ(reading.value(Kind::appleNotes), State::notesAppMissing);
    EXPECT_EQ(reading.value(Kind::appleMail), State::draftsFolderMissing);

    // A failed connection is explained by the reason, the same as by a plain unavailable.
    Apps apps;
    QList<Kind> asked;
    resultOf(apps.connectApps(answering(asked, [](Kind) { return false; })));
    apps.reconcileFailures(reading);
    EXPECT_EQ(apps.state(Kind::appleCalendar), State::unavailable);
    EXPECT_EQ(apps.state(Kind::appleNotes), State::notesAppMissing);
    EXPECT_EQ(apps.state(Kind::appleMail), State::draftsFolderMissing);
}

TEST(OnboardingAppleApps, AHangingReadCostsOneWorkerAndLaterReadsAnswerUnknownAtOnce)
{
    auto release = std::make_shared<std::latch>(1);
    auto hung = std::make_shared<std::atomic<bool>>(false);
    const Apps::AuthorizationRead hanging = [release, hung](Kind) {
        hung->store(true);
        release->wait();
        return Authorization::granted;
    };
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(resultOf(Apps::authorization(Kind::appleCalendar, hanging)), Authorization::unknown);
    const qint64 firstWait = clock.elapsed();
    EXPECT_GE(firstWait, 700);
    EXPECT_TRUE(hung->load());
    EXPECT_GT(ticks, 10) << "the GUI thread went on while the read hung";

    std::atomic<int> laterCalls { 0 };
    clock.restart();
    EXPECT_EQ(resultOf(Apps::authorization(Kind::appleNotes, [&laterCalls](Kind) {
        ++laterCalls;
        return Authorization::granted;
    })),
        Authorization::unknown);
    EXPECT_LT(clock.elapsed(), 300) << "the busy reader refuses at once";
    EXPECT_EQ(laterCalls.load(), 0);

    // Once the hanging call returns, the reader answers again.
    release->count_down();
    ASSERT_TRUE(waitUntil([] {
        return resultOf(Apps::authorization(Kind::appleMail, [](Kind) { return Authorization::denied; }))
            == Authorization::denied;
    }));
}

TEST(OnboardingAppleApps, TheDesktopAnswersFromTheBusAndTheDraftsFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Apps::DesktopAccess access;
    access.calendarRegistryService = QStringLiteral("org.venkal.test.NoCalendarRegistry");
    access.notesService = QStringLiteral("org.venkal.test.NoNotes");
    access.draftsFolder = home.filePath(QStringLiteral(".Drafts"));
    access.busTimeoutMs = 2000;

    // No Drafts folder yet, then a writable one.
    EXPECT_EQ(Apps::desktopAuthorization(Kind::appleMail, access), Authorization::draftsFolderMissing);
    ASSERT_TRUE(QDir().mkpath(access.draftsFolder));
    EXPECT_EQ(Apps::desktopAuthorization(Kind::appleMail, access), Authorization::granted);
    // A file where the folder should be is no Drafts folder.
    Apps::DesktopAccess file = access;
    file.draftsFolder = home.filePath(QStringLiteral("drafts-file"));
    QFile placeholder(file.draftsFolder);
    ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly));
    placeholder.close();
    EXPECT_EQ(Apps::desktopAuthorization(Kind::appleMail, file), Authorization::draftsFolderMissing);
    EXPECT_EQ(Apps::desktopAuthorization(Kind::thingsURLScheme, access), Authorization::unknown);

    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus: run under dbus-run-session";
    // A bus that knows no calendar registry: denied; no notes program: said so.
    EXPECT_EQ(Apps::desktopAuthorization(Kind::appleCalendar, access), Authorization::denied);
    EXPECT_EQ(Apps::desktopAuthorization(Kind::appleReminders, access), Authorization::denied);
    EXPECT_EQ(Apps::desktopAuthorization(Kind::appleNotes, access), Authorization::notesAppMissing);
}

} // namespace
} // namespace venkal
