// The access reads against a real calendar registry of the test's own. Each test runs in its
// own process: the session bus is the one the process first connected to.

#include "app/onboarding/onboarding_apple_apps.h"
#include "tests/support/services/private_evolution_data_server.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Apps = OnboardingAppleApps;
using Kind = VoiceWorkflowConnectorKind;
using Authorization = Apps::Authorization;
using Server = testing::PrivateEvolutionDataServer;

TEST(OnboardingAppleAppsOwnProcess, ARunningRegistryGrantsCalendarAndTasks)
{
    Server server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    EXPECT_EQ(testing::resultOf(Apps::authorization(Kind::appleCalendar)), Authorization::granted);
    EXPECT_EQ(testing::resultOf(Apps::authorization(Kind::appleReminders)), Authorization::granted);
    // No notes program on this bus: said so, never denied or not determined.
    EXPECT_EQ(testing::resultOf(Apps::authorization(Kind::appleNotes)), Authorization::notesAppMissing);
}

TEST(OnboardingAppleAppsOwnProcess, ABusWithoutARegistryDeniesCalendarAndTasks)
{
    Server server({}, false);
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    EXPECT_EQ(testing::resultOf(Apps::authorization(Kind::appleCalendar)), Authorization::denied);
    const Apps::States reading = testing::resultOf(Apps::connectionStates({}));
    EXPECT_EQ(reading.value(Kind::appleCalendar), Apps::ConnectionState::denied);
    EXPECT_EQ(reading.value(Kind::appleReminders), Apps::ConnectionState::denied);
    EXPECT_EQ(reading.value(Kind::appleNotes), Apps::ConnectionState::notesAppMissing);
}

} // namespace
} // namespace venkal
