#include "platform/linux/x11/prepared_for_display.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace venkal {
namespace {

// What a display's user would otherwise make itself; the label says who made it.
struct Made {
    explicit Made(const char* by) : by(by) { }
    const char* by;
};
using Prepared = PreparedForDisplay<Made>;

// Each test names displays of its own: the preparations are shared by the process.
std::shared_ptr<Made> takeOrMake(const QByteArray& display, std::atomic<int>& made)
{
    return Prepared::takeOr(display, [&made] {
        ++made;
        return std::make_shared<Made>("user");
    });
}

// The user made while its preparation still runs waits for it: it gets what the preparing
// thread makes, whichever of the two comes first, and never makes a second one beside it.
TEST(PreparedForDisplay, AUserMadeWhileThePreparationRunsWaitsForItAndMakesNone)
{
    for (int round = 0; round < 50; ++round) {
        const QByteArray display = ":prepared-" + QByteArray::number(round);
        std::promise<std::shared_ptr<Made>> preparing = Prepared::expect(display);
        std::promise<void> release;
        std::thread preparation([&preparing, gate = release.get_future()]() mutable {
            gate.wait();
            preparing.set_value(std::make_shared<Made>("preparation"));
        });
        std::atomic<int> made = 0;
        std::shared_ptr<Made> taken;
        // Odd rounds: the preparation ends before the user asks. Even rounds: the user asks
        // first (mostly while the preparation waits for its gate).
        if (round % 2 == 1) {
            release.set_value();
            preparation.join();
        }
        std::thread user([&] { taken = takeOrMake(display, made); });
        if (round % 2 == 0) {
            release.set_value();
            preparation.join();
        }
        user.join();
        ASSERT_NE(taken, nullptr);
        EXPECT_STREQ(taken->by, "preparation") << "round " << round;
        EXPECT_EQ(made.load(), 0) << "round " << round;
    }
}

TEST(PreparedForDisplay, EachPreparationIsTakenOnceAndOnlyByItsDisplay)
{
    std::atomic<int> made = 0;
    // Nothing prepared: the user makes its own.
    EXPECT_STREQ(takeOrMake(":once-a", made)->by, "user");
    EXPECT_EQ(made.load(), 1);

    Prepared::expect(":once-a").set_value(std::make_shared<Made>("preparation"));
    // Another display's user does not take it.
    EXPECT_STREQ(takeOrMake(":once-b", made)->by, "user");
    EXPECT_STREQ(takeOrMake(":once-a", made)->by, "preparation");
    // Taken once: the next user of the display makes its own again.
    EXPECT_STREQ(takeOrMake(":once-a", made)->by, "user");
    EXPECT_EQ(made.load(), 3);
}

// A preparation that could not make anything (its value null), or that ended without setting
// one, leaves the user to make its own rather than failing it.
TEST(PreparedForDisplay, APreparationThatMadeNothingLeavesTheUserToMakeItsOwn)
{
    std::atomic<int> made = 0;
    Prepared::expect(":nothing-null").set_value(nullptr);
    EXPECT_STREQ(takeOrMake(":nothing-null", made)->by, "user");
    {
        std::promise<std::shared_ptr<Made>> dropped = Prepared::expect(":nothing-dropped");
    }
    EXPECT_STREQ(takeOrMake(":nothing-dropped", made)->by, "user");
    EXPECT_EQ(made.load(), 2);
}

// A start prepares for the display of its environment without naming it; a user that names
// that display takes the same preparation, and so does one that names none.
TEST(PreparedForDisplay, NoNameIsTheDisplayOfTheEnvironment)
{
    const QByteArray before = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":environment-display");
    std::atomic<int> made = 0;
    Prepared::expect({}).set_value(std::make_shared<Made>("preparation"));
    EXPECT_STREQ(takeOrMake(":environment-display", made)->by, "preparation");
    Prepared::expect(":environment-display").set_value(std::make_shared<Made>("preparation"));
    EXPECT_STREQ(takeOrMake({}, made)->by, "preparation");
    EXPECT_EQ(made.load(), 0);
    if (before.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", before);
}

} // namespace
} // namespace venkal
