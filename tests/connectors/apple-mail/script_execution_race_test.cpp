// Both executors' calls resume exactly once while the work, a cancel from another thread and
// (for mail) the deadline race.

#include "connectors/apple-mail/apple_mail_script_executor.h"
#include "connectors/apple-notes/apple_notes_script_executor.h"
#include "tests/support/runner/test_wait.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;

TEST(ScriptExecutionRace, EveryCallEndsOnceWhateverWins)
{
    // The evaluation takes 0-240 µs and the cancel comes after 0-120 µs, varied by round, so that
    // over the rounds either side wins however fast or loaded the machine is.
    std::atomic<int> evaluationMicroseconds = 0;
    const auto evaluate = [&evaluationMicroseconds] {
        std::this_thread::sleep_for(std::chrono::microseconds(evaluationMicroseconds.load()));
        return QStringList { QStringLiteral("v") };
    };
    SystemAppleNotesScriptExecutor notes([evaluate](const QString&) -> AppleNotesScriptOutcome { return evaluate(); });
    // A deadline that fires at once for every other call, racing the worker.
    int calls = 0;
    SystemAppleMailScriptExecutor mail(
        [evaluate](const QString&) -> AppleMailScriptOutcome { return evaluate(); }, 15, {}, {},
        [&calls](double, QObject* context, std::function<void()> fire) {
            if (++calls % 2 == 0)
                QTimer::singleShot(0, context, std::move(fire));
        });
    int notesValues = 0;
    int notesCancelled = 0;
    int mailValues = 0;
    int mailFailed = 0;
    for (int round = 0; round < 150; ++round) {
        evaluationMicroseconds = round % 5 * 60;
        CancellationToken notesToken;
        CancellationToken mailToken;
        auto notesCall = notes.executeListScript(QStringLiteral("s"), 1, {}, 5, notesToken);
        auto mailCall = mail.execute(QStringLiteral("s"), mailToken);
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(round % 7 * 20));
            notesToken.cancel();
            mailToken.cancel();
        });
        const auto notesAnswer = resultOf(std::move(notesCall));
        const auto mailAnswer = resultOf(std::move(mailCall));
        canceller.join();
        if (notesAnswer) {
            ++notesValues;
            EXPECT_EQ(notesAnswer->value(0), QStringLiteral("v"));
        } else {
            ++notesCancelled;
            EXPECT_TRUE(notesAnswer.error().as<ConnectorCancelled>());
        }
        if (mailAnswer) {
            ++mailValues;
            EXPECT_EQ(mailAnswer->value(0), QStringLiteral("v"));
        } else {
            ++mailFailed;
        }
    }
    // Both outcomes happen, so the race was run, not one side of it.
    EXPECT_GT(notesCancelled + mailFailed, 0);
    EXPECT_GT(notesValues + mailValues, 0);
}

} // namespace
} // namespace venkal
