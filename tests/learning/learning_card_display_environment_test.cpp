#include "learning/cards/learning_card_display_environment.h"

#include "platform/fake/scripted_screen_environment.h"
#include "platform/fake/scripted_sleep_notices.h"
#include "platform/fake/scripted_workspace_notices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace venkal {
namespace {

struct DisplayEnvironmentFixture {
    ScriptedSleepNotices sleep;
    ScriptedWorkspaceNotices workspace;
    ScriptedScreenEnvironment screens;
    LearningCardDisplayEnvironment environment { { &sleep, &workspace, &screens } };
    int invalidations = 0;
    int displayChanges = 0;
    std::vector<qint64> unavailable;

    DisplayEnvironmentFixture()
    {
        environment.didInvalidate = [this] { ++invalidations; };
        environment.displaysDidChange = [this] { ++displayChanges; };
        environment.targetDidBecomeUnavailable = [this](qint64 process) { unavailable.push_back(process); };
    }
};

// Each notice moves exactly one counter by exactly one, and its action runs once.
TEST(LearningCardDisplayEnvironment, EachNoticeAdvancesItsOneCounter)
{
    struct Case {
        const char* name;
        std::function<void(DisplayEnvironmentFixture&)> notice;
        LearningCardDisplayEpochs expected;
    };
    const std::vector<Case> cases = {
        { "a desktop switch", [](DisplayEnvironmentFixture& f) { f.workspace.postActiveSpaceDidChange(); }, { 1, 0, 0 } },
        { "sleep", [](DisplayEnvironmentFixture& f) { f.sleep.postWillSleep(); }, { 1, 0, 0 } },
        { "the displays going dark", [](DisplayEnvironmentFixture& f) { f.sleep.postScreensDidSleep(); }, { 1, 0, 0 } },
        { "a screen lock", [](DisplayEnvironmentFixture& f) { f.sleep.postScreenDidLock(); }, { 1, 0, 0 } },
        { "the session turning inactive", [](DisplayEnvironmentFixture& f) { f.sleep.postSessionDidResignActive(); }, { 1, 0, 0 } },
        { "new screens", [](DisplayEnvironmentFixture& f) { f.screens.setScreens({}); }, { 0, 0, 1 } },
        { "a wake", [](DisplayEnvironmentFixture& f) { f.sleep.postDidWake(); }, { 0, 0, 0 } },
        { "the displays waking", [](DisplayEnvironmentFixture& f) { f.sleep.postScreensDidWake(); }, { 0, 0, 0 } },
        { "a window resized", [](DisplayEnvironmentFixture& f) { f.screens.postWindowResized(); }, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayEnvironmentFixture f;
        c.notice(f);
        EXPECT_EQ(f.environment.epochs(), c.expected);
        EXPECT_EQ(f.invalidations, int(c.expected.space));
        EXPECT_EQ(f.displayChanges, int(c.expected.display));
        EXPECT_TRUE(f.unavailable.empty());
        // The counters only grow.
        c.notice(f);
        EXPECT_EQ(f.environment.epochs().space, 2 * c.expected.space);
        EXPECT_EQ(f.environment.epochs().display, 2 * c.expected.display);
    }
}

TEST(LearningCardDisplayEnvironment, AnUnavailableApplicationIsToldOnlyWithItsProcess)
{
    DisplayEnvironmentFixture f;
    f.workspace.postApplicationBecameUnavailable(-1);
    f.workspace.postApplicationBecameUnavailable(0);
    EXPECT_TRUE(f.unavailable.empty()) << "no process could be told: nothing is called";
    f.workspace.postApplicationBecameUnavailable(4242);
    EXPECT_EQ(f.unavailable, std::vector<qint64> { 4242 });
    EXPECT_EQ(f.environment.epochs(), LearningCardDisplayEpochs {});
}

// A notice after the environment is gone reaches nothing; one without sources counts nothing.
TEST(LearningCardDisplayEnvironment, OutlivedSourcesAndNoSourcesCountNothing)
{
    ScriptedWorkspaceNotices workspace;
    int invalidations = 0;
    {
        LearningCardDisplayEnvironment environment({ nullptr, &workspace, nullptr });
        environment.didInvalidate = [&] { ++invalidations; };
        workspace.postActiveSpaceDidChange();
    }
    workspace.postActiveSpaceDidChange();
    EXPECT_EQ(invalidations, 1);
    LearningCardDisplayEnvironment unobserved({});
    EXPECT_EQ(unobserved.epochs(), LearningCardDisplayEpochs {});
}

} // namespace
} // namespace venkal
