#include "app/onboarding/venkal_onboarding_progress.h"
#include "platform/fake/in_memory_user_defaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(VenkalOnboardingProgress, FlagsSurviveANewInstanceAndEveryAssignmentWritesAndNotifies)
{
    const auto defaults = std::make_shared<InMemoryUserDefaults>();
    {
        VenkalOnboardingProgress fresh(defaults);
        EXPECT_FALSE(fresh.vozudiRidiDemoCompleted());
        EXPECT_FALSE(fresh.smartActionsDemoCompleted());
        EXPECT_FALSE(fresh.tutorialCardDismissed());
        EXPECT_TRUE(defaults->keys().isEmpty()) << "reading writes nothing";
        fresh.setSmartActionsDemoCompleted(true);
    }
    VenkalOnboardingProgress reread(defaults);
    EXPECT_TRUE(reread.smartActionsDemoCompleted());
    EXPECT_EQ(defaults->object(VenkalOnboardingProgress::smartActionsDemoCompletedKey), QVariant(true));

    // The reset writes false under all three keys, also where they already read false.
    QSignalSpy tutorial(&reread, &VenkalOnboardingProgress::tutorialCardDismissedChanged);
    reread.setVozudiRidiDemoCompleted(false);
    reread.setSmartActionsDemoCompleted(false);
    reread.setTutorialCardDismissed(false);
    EXPECT_EQ(tutorial.count(), 1);
    for (const QString& key : { VenkalOnboardingProgress::vozudiRidiDemoCompletedKey,
             VenkalOnboardingProgress::smartActionsDemoCompletedKey, VenkalOnboardingProgress::tutorialCardDismissedKey })
        EXPECT_EQ(defaults->object(key), QVariant(false)) << key.toStdString();
}

TEST(VenkalOnboardingProgress, TutorialCardShowsOnlyForANewUserUntilClosedAndNeverAfterTheDemo)
{
    VenkalOnboardingProgress progress(std::make_shared<InMemoryUserDefaults>());
    EXPECT_TRUE(progress.showsTutorialCard(false));
    EXPECT_FALSE(progress.showsTutorialCard(true));
    progress.setTutorialCardDismissed(true);
    EXPECT_FALSE(progress.showsTutorialCard(false));
    progress.setTutorialCardDismissed(false);
    progress.setVozudiRidiDemoCompleted(true);
    EXPECT_FALSE(progress.showsTutorialCard(false));
}

}  // namespace
}  // namespace venkal
