#include "app/home/home_workflow_activity_display.h"
#include "app/localization/interface_language.h"
#include "home/activity/home_workflow_activity_store.h"
#include "platform/system/files/user_defaults.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

HomeWorkflowActivity displayed(const std::optional<QString>& preview, std::optional<HomeWorkflowDestination> destination = {},
    std::optional<VoiceWorkflowIntentCategory> intent = {})
{
    HomeWorkflowActivity activity;
    activity.id = QUuid::createUuid();
    activity.completedAt = QDateTime::currentDateTimeUtc();
    activity.intentCategory = intent;
    activity.destination = destination;
    activity.outcomePreview = preview;
    return activity;
}

TEST(HomeWorkflowActivityDisplay, TheRowShowsTheTopicElseWhatWasDoneWhere)
{
    using D = HomeWorkflowDestination;
    using I = VoiceWorkflowIntentCategory;
    const InterfaceLanguage en = InterfaceLanguage::english;
    const struct {
        const char* name;
        HomeWorkflowActivity activity;
        InterfaceLanguage language;
        QString title;
    } cases[] = {
        { "a topic", displayed("  Lunch with Ana  ", D::appleNotes), en, "Lunch with Ana" },
        { "an action phrase only", displayed("  Create   TASK. ", D::appleReminders, I::task), en, "Task capture · Tasks" },
        { "an intent title in another language", displayed("Notiz erfassen!", D::appleNotes, I::note),
            InterfaceLanguage::german, "Notiz erfassen · Notizen" },
        { "a calendar's name and date cut off", displayed("Calendar: Team sync, 2024-03-10 09:00", D::appleCalendar),
            en, "Team sync" },
        { "a date written in characters", displayed("日历：周会，2024年3月10日 上午9点", D::googleCalendar), en, "周会" },
        { "the same for notes stays whole", displayed("Calendar: Team sync, 2024-03-10 09:00", D::appleNotes), en,
            "Calendar: Team sync, 2024-03-10 09:00" },
        { "cleaning that leaves nothing", displayed("Calendar:", D::appleCalendar), en, "Calendar:" },
        { "another name before the colon", displayed("Agenda: Team sync, 2024-03-10", D::appleCalendar), en,
            "Agenda: Team sync" },
        { "nothing but other", displayed(std::nullopt, std::nullopt, I::other), en, "Action completed" },
        { "nothing, in Korean", displayed("   "), InterfaceLanguage::korean, "작업 완료" },
        // The title as every store keeps it: no override reordering the row, one line.
        { "a direction override", displayed(QString::fromUtf8("Invoice \u202Efdp.exe"), D::appleNotes), en, "Invoice fdp.exe" },
        { "an isolate and a line end", displayed(QString::fromUtf8("\u2067שלום\u2069\nnext"), D::appleNotes), en,
            QString::fromUtf8("שלום next") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(home_workflow_activity_display::displayTopic(c.activity, c.language), c.title) << c.name;
    EXPECT_FALSE(home_workflow_activity_display::displayMetadata(displayed("x", std::nullopt, I::other), en));
}

TEST(HomeWorkflowActivityDisplay, StoredPreviewsAreCleanedAsShown)
{
    HomeWorkflowActivityStore store(UserDefaults::standard());
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_FALSE(store.recordSuccessfulRun(QUuid::createUuid(), now, std::nullopt, QStringLiteral(" \n\t "))
                     .snapshot.recentActivities.first()
                     .outcomePreview);
    EXPECT_FALSE(store.recordSuccessfulRun(QUuid::createUuid(), now, std::nullopt, QStringLiteral("Create event"))
                     .snapshot.recentActivities.first()
                     .outcomePreview);
    const QString exact(48, QLatin1Char('x'));
    EXPECT_EQ(store.recordSuccessfulRun(QUuid::createUuid(), now, std::nullopt, exact).snapshot.recentActivities.first().outcomePreview,
        exact);
    EXPECT_EQ(store.recordSuccessfulRun(QUuid::createUuid(), now, std::nullopt, exact + QLatin1Char('y'))
                  .snapshot.recentActivities.first()
                  .outcomePreview,
        QString(47, QLatin1Char('x')) + QChar(0x2026));
}

TEST(HomeWorkflowCloudSTTProvider, ProviderNamesAreMatchedLoosely)
{
    const struct {
        std::optional<QString> name;
        std::optional<HomeWorkflowCloudSTTProvider> provider;
    } cases[] = {
        { QStringLiteral("ElevenLabs"), HomeWorkflowCloudSTTProvider::elevenLabs },
        { QStringLiteral("  scribe-v2 \n"), HomeWorkflowCloudSTTProvider::elevenLabs },
        { QStringLiteral("Azure-OpenAI"), HomeWorkflowCloudSTTProvider::azureOpenAI },
        { QStringLiteral("openai"), HomeWorkflowCloudSTTProvider::azureOpenAI },
        { QStringLiteral("whisper"), std::nullopt },
        { QString(), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(homeWorkflowCloudSTTProvider(c.name), c.provider) << c.name.value_or("(none)").toStdString();
}

} // namespace
} // namespace venkal
