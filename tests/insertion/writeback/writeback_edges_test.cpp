#include "insertion/writeback/outcome/expression_polish_v2_delivery_gate.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writeback/coordinator/writeback_fixture_launcher.h"

#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace venkal;

TEST(ExpressionPolishV2DeliveryGateTest, ReleasesOnlyTheEligibleServerText)
{
    using O = ExpressionPolishClientLocalEditOutcome;
    const QString composed = QStringLiteral("Caf\u00e9 au lait");
    const QString decomposed = QStringLiteral("Cafe\u0301 au lait");
    struct Case {
        const char* name;
        ExpressionPolishDeliveryFacts response;
        QString candidate;
        std::optional<O> outcome;
    };
    const std::vector<Case> cases {
        { "identical", { composed, true }, composed, O::notApplied },
        { "canonically equivalent", { composed, true }, decomposed, O::notApplied },
        { "differs in case", { composed, true }, composed.toLower(), O::rolledBackToServerResult },
        { "empty candidate", { composed, true }, QString(), O::rolledBackToServerResult },
        { "empty result", { QString(), true }, composed, std::nullopt },
        { "ineligible", { composed, false }, composed, std::nullopt },
    };
    for (const auto& c : cases) {
        const auto released = ExpressionPolishV2DeliveryGate::finalizeInsertedText(c.response, c.candidate,
            { { ExpressionPolishLocalEditSource::personalDictionary, "a", "b", 1 } }, true);
        ASSERT_EQ(released.has_value(), c.outcome.has_value()) << c.name;
        if (released) {
            EXPECT_EQ(released->finalText, c.response.result) << c.name;
            EXPECT_EQ(released->clientLocalEditOutcome, *c.outcome) << c.name;
        }
    }
    EXPECT_EQ(writebackRawValue(O::rolledBackToServerResult), QStringLiteral("rolled_back_to_server_result"));
}

TEST(WritebackFixtureLauncherTest, OpensOnlyABundleFolderWithItsProgram)
{
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const auto restore = qScopeGuard([&] { qputenv("HOME", previousHome); });

    EXPECT_EQ(WritebackFixtureLauncher::launch(), WritebackFixtureLaunchResult::unavailable);
    QDir(home.path()).mkpath(QStringLiteral("Applications"));
    {
        QFile plain(WritebackFixtureLauncher::bundlePath());
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(WritebackFixtureLauncher::launch(), WritebackFixtureLaunchResult::unavailable);
    QFile::remove(WritebackFixtureLauncher::bundlePath());

    ASSERT_TRUE(QDir().mkpath(WritebackFixtureLauncher::bundlePath()));
    EXPECT_EQ(WritebackFixtureLauncher::launch(), WritebackFixtureLaunchResult::failed);
    const QString program = QDir(WritebackFixtureLauncher::bundlePath()).filePath(QStringLiteral("venkal-writeback-fixture"));
    const QString marker = home.filePath(QStringLiteral("launched"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    }
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(WritebackFixtureLauncher::launch(), WritebackFixtureLaunchResult::launched);
    EXPECT_TRUE(venkal::testing::waitUntil([&] { return QFile::exists(marker); }, "the fixture program ran"));
}

TEST(SystemExpressionWritebackClockTest, ACanceledSleepReturnsEarly)
{
    SystemExpressionWritebackClock clock;
    CancellationToken cancellation;
    QTimer::singleShot(5, [cancellation] { cancellation.cancel(); });
    QElapsedTimer waited;
    waited.start();
    venkal::testing::resultOf(clock.sleep(400, cancellation));
    EXPECT_LT(waited.elapsed(), 300);

    waited.restart();
    venkal::testing::resultOf(clock.sleep(20, CancellationToken()));
    EXPECT_GE(waited.elapsed(), 19);
    const quint64 before = clock.uptimeNanoseconds();
    EXPECT_GE(clock.uptimeNanoseconds(), before);
}
