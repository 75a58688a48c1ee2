#include "app/hub/app_state.h"
#include "app/hub/hub_live_preview.h"
#include "app/hub/hub_recording_state.h"
#include "app/localization/interface_language.h"
#include "app/settings/settings_model.h"
#include "audio/live-preview/status_hud_live_preview.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/scripted_speech_recognition_service.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class HubLivePreviewTest : public ::testing::Test {
protected:
    HubLivePreviewTest()
    {
        hub = std::make_unique<AppState>(
            testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle), HubServices {});
        // Recognition stays held: the tests drive the sessions themselves.
        service->setSupportedLocales({ { "en-US", "en-US" } });
        service->setAssetStatus("en-US", SpeechAssetStatus::installed);
        service->holdAnalysis();
    }
    ~HubLivePreviewTest() override { service->releaseAnalysis(); }

    std::shared_ptr<LocalLivePreviewSession> makeSession(std::shared_ptr<ScriptedSpeechRecognitionService> on = nullptr)
    {
        return LocalLivePreviewSession::makeIfAvailable(QUuid::createUuid(),
            HubLivePreview::makePresenter(*hub, { [this] { return &model; }, [this] { ++relayouts; } }),
            on ? on : service);
    }
    void beginSession(const std::shared_ptr<LocalLivePreviewSession>& session)
    {
        HubLivePreview::begin(*hub, session, QString(), {}, QStringList { "en-US" });
    }
    std::shared_ptr<LocalLivePreviewSession> current() const { return hub->recording().localLivePreview(); }

    StatusHUDLivePreview model;
    int relayouts = 0;
    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    std::shared_ptr<ScriptedSpeechRecognitionService> service = std::make_shared<ScriptedSpeechRecognitionService>();
    std::unique_ptr<AppState> hub;
};

TEST_F(HubLivePreviewTest, PresentsInTheInterfaceLanguageAndClearsOnlyAnActivePreview)
{
    AppSettings settings = hub->settingsModel().value();
    settings.interfaceLanguage = InterfaceLanguage::german;
    hub->settingsModel().setValue(settings);
    const std::function<void()> relayout = [this] { ++relayouts; };

    HubLivePreview::present(*hub, model, relayout, std::nullopt, false);
    EXPECT_EQ(relayouts, 0);

    HubLivePreview::present(*hub, model, relayout, LocalLivePreviewTranscript { " Guten", " Tag" }, true);
    EXPECT_EQ(relayouts, 1);
    EXPECT_TRUE(model.isActive());
    EXPECT_EQ(model.finalized(), "Guten");
    EXPECT_EQ(model.volatileText(), " Tag");
    EXPECT_TRUE(model.isProcessing());
    EXPECT_EQ(model.copy(), StatusHUDLivePreview::Copy::localLivePreview(InterfaceLanguage::german));

    HubLivePreview::present(*hub, model, relayout, std::nullopt, false);
    EXPECT_EQ(relayouts, 2);
    EXPECT_FALSE(model.isActive());
    EXPECT_EQ(model.finalized(), "");
}

TEST_F(HubLivePreviewTest, ThePresenterDoesNothingOnceTheHubIsGone)
{
    const auto presenter
        = HubLivePreview::makePresenter(*hub, { [this] { return &model; }, [this] { ++relayouts; } });
    hub.reset();
    presenter(LocalLivePreviewTranscript { "a", "" }, false);
    EXPECT_FALSE(model.isActive());
    EXPECT_EQ(relayouts, 0);
}

TEST_F(HubLivePreviewTest, BeginDismissesTheOlderSessionAndAsksForTheCandidates)
{
    hub->recording().localLivePreviewLanguageMemory().remember("de");
    auto older = makeSession(std::make_shared<ScriptedSpeechRecognitionService>());
    beginSession(older);
    auto newer = makeSession();
    HubLivePreview::begin(*hub, newer, " fr ", {}, QStringList { "en-US", "fr" });
    EXPECT_TRUE(older->isDismissed());
    EXPECT_FALSE(newer->isDismissed());
    EXPECT_EQ(current(), newer);
    // The listening card of the new session is on the HUD.
    EXPECT_TRUE(model.isActive());
    ASSERT_TRUE(testing::waitUntil([&] { return service->record().localeQueries.size() == 3; }));
    EXPECT_EQ(service->record().localeQueries, (QStringList { "fr", "de", "en-US" }));
}

TEST_F(HubLivePreviewTest, EndingRulesFollowTheRecordingIdentifiers)
{
    // A stop of another recording leaves the preview listening; the HUD take-down removes it.
    auto cancelled = makeSession();
    beginSession(cancelled);
    HubLivePreview::finishSpeaking(*hub, QUuid::createUuid());
    EXPECT_FALSE(cancelled->isProcessing());
    HubLivePreview::recordingHUDTakenDown(*hub);
    EXPECT_TRUE(cancelled->isDismissed());
    EXPECT_EQ(current(), nullptr);
    EXPECT_FALSE(model.isActive());

    // A stopped recording's preview survives the take-down while it finalizes, and goes when
    // its processing ends; an older recording's end leaves it alone.
    auto stopped = makeSession();
    beginSession(stopped);
    HubLivePreview::finishSpeaking(*hub, stopped->recordingID());
    EXPECT_TRUE(stopped->isProcessing());
    HubLivePreview::recordingHUDTakenDown(*hub);
    EXPECT_EQ(current(), stopped);
    HubLivePreview::processingEnded(*hub, cancelled->recordingID());
    EXPECT_EQ(current(), stopped);
    EXPECT_FALSE(stopped->isDismissed());
    HubLivePreview::processingEnded(*hub, stopped->recordingID());
    EXPECT_TRUE(stopped->isDismissed());
    EXPECT_EQ(current(), nullptr);
}

TEST_F(HubLivePreviewTest, DetectedLanguagesAreRememberedOnlyInInternalTestMode)
{
    HubLivePreview::rememberDetectedLanguage(*hub, "ja");
    EXPECT_EQ(hub->recording().localLivePreviewLanguageMemory().language(), std::nullopt);
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    qputenv("VENKAL_LOCAL_LIVE_PREVIEW", "0");
    HubLivePreview::rememberDetectedLanguage(*hub, "ja");
    EXPECT_EQ(hub->recording().localLivePreviewLanguageMemory().language(), std::nullopt);
    qunsetenv("VENKAL_LOCAL_LIVE_PREVIEW");
    HubLivePreview::rememberDetectedLanguage(*hub, "ja");
    EXPECT_EQ(hub->recording().localLivePreviewLanguageMemory().language(), QString("ja"));
}

} // namespace
} // namespace venkal
