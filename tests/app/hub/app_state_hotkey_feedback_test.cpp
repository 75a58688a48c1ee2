#include "app/hub/app_state.h"
#include "tests/app/hub_test_environment.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/fakes/fake_hotkey_center.h"
#include "tests/support/fakes/recording_analytics_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QUuid feedbackVoiceCommandAgentID { QStringLiteral("A1E00005-4D2B-4A00-9000-000000000005") };

class AppStateHotkeyFeedbackTest : public ::testing::Test {
protected:
    AppStateHotkeyFeedbackTest()
    {
        AppState::Environment env = testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle);
        env.analytics = analytics;
        HubServices services;
        auto center = std::make_unique<testing::FakeHotkeyCenter>();
        hotkeys = center.get();
        services.hotkeys = std::move(center);
        hub = std::make_unique<AppState>(std::move(env), std::move(services));
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const auto& event : analytics->events)
            names.append(event.name);
        return names;
    }
    std::optional<QString> textParameter(const QString& event, const QString& key) const
    {
        for (const auto& recorded : analytics->events) {
            if (recorded.name == event && recorded.parameters.count(key))
                return recorded.parameters.at(key).text;
        }
        return std::nullopt;
    }

    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    std::shared_ptr<testing::RecordingAnalyticsService> analytics
        = std::make_shared<testing::RecordingAnalyticsService>();
    testing::FakeHotkeyCenter* hotkeys = nullptr;
    std::unique_ptr<AppState> hub;
};

TEST_F(AppStateHotkeyFeedbackTest, EveryPressGetsANewTokenAndOnlyTheVoiceCommandAssistantIsCounted)
{
    hub->recordHotkeyInvocation(HotkeyInvocation::Kind::base());
    const auto first = hub->userData().lastHotkeyInvocation();
    hub->recordHotkeyInvocation(HotkeyInvocation::Kind::base());
    const auto second = hub->userData().lastHotkeyInvocation();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->token, second->token);
    EXPECT_EQ(second->kind, HotkeyInvocation::Kind::base());
    analytics->events.clear();

    hub->recordHotkeyInvocation(HotkeyInvocation::Kind::agent(QUuid::createUuid()));
    EXPECT_TRUE(eventNames().isEmpty());

    hub->recordHotkeyInvocation(HotkeyInvocation::Kind::agent(feedbackVoiceCommandAgentID));
    EXPECT_EQ(textParameter("voice_workflow_invoke", "source"), QStringLiteral("hotkey"));
    EXPECT_EQ(textParameter("workflow_started", "workflow_kind"), QStringLiteral("voice_workflow"));

    analytics->events.clear();
    hub->hotkeyRegistrar()->setOnboardingHotkeyGate(OnboardingHotkeyGate::voiceWorkflowIntro());
    hub->recordHotkeyInvocation(HotkeyInvocation::Kind::agent(feedbackVoiceCommandAgentID));
    EXPECT_EQ(textParameter("voice_workflow_invoke", "source"), QStringLiteral("onboarding"));
    EXPECT_EQ(textParameter("workflow_started", "surface"), QStringLiteral("onboarding"));
}

TEST_F(AppStateHotkeyFeedbackTest, IgnoredDoubleTapPressesAreLoggedByModifierName)
{
    const std::pair<quint32, const char*> cases[] = { { Hotkey::command, "command" }, { Hotkey::shift, "shift" },
        { Hotkey::option, "option" }, { Hotkey::control, "control" }, { Hotkey::command | Hotkey::shift, "other" } };
    for (const auto& [mask, name] : cases) {
        analytics->events.clear();
        ASSERT_TRUE(hotkeys->reportPostActivationTapSuppressed(mask)) << "the hub set no callback";
        EXPECT_EQ(textParameter("modifier_double_tap_activation_ignored", "modifier"), QString::fromLatin1(name));
    }
}

TEST_F(AppStateHotkeyFeedbackTest, FeedbackComesFromTheLastRegistrationPass)
{
    AppSettings settings = hub->settingsModel().value();
    const Hotkey voiceInput { 41, Hotkey::control | Hotkey::option };
    settings.voiceInputModule.shortcut = voiceInput;
    hotkeys->failRegistration(voiceInput, HotkeyRegistrationFailure::systemRegistrationFailed(10));
    hub->settingsModel().setValue(settings);
    hub->configureHotkeys();

    const auto feedback = hub->hotkeyRegistrationFeedback(voiceInput, ShortcutValidationScope::voiceInput());
    ASSERT_TRUE(feedback);
    EXPECT_EQ(feedback->message, QStringLiteral("Shortcut registration failed"));
    EXPECT_EQ(hub->hotkeyRegistrationFeedback(voiceInput, ShortcutValidationScope::base()), std::nullopt);
    EXPECT_EQ(hub->shortcutConflictDisplayName(voiceInput, std::nullopt), QStringLiteral("Cloud Voice Input"));

    const QSet<Hotkey> own = hub->currentVenkalHotkeys();
    EXPECT_TRUE(own.contains(voiceInput));
    EXPECT_TRUE(own.contains(HotkeyRegistrar::commonTextsHotkey));
    for (const Hotkey& hotkey : own)
        EXPECT_FALSE(hotkey.isOff());
}

} // namespace
} // namespace venkal
