// Escape over the assistant panels: a writing check on screen takes the press; one whose panel
// is not on screen is closed on the way and the press goes on to the next panel.

#include "tests/dictation/recording/recording_control_fixture.h"

#include "app/actions/writing_check_states.h"
#include "app/hub/hub_panel_state.h"

namespace venkal::testing {
namespace {

// The Smart Actions panel as Escape sees it: on screen or not, and how often it was hidden.
class ScriptedPanels final : public PanelHubService {
public:
    void hideSmartTranslateHUD() override { ++hides; }
    bool isSmartTranslateHUDVisible() const override { return visible; }
    void hideStatusHUD() override { }
    bool officialActionWorkspaceDidChange(OfficialActionLifetime&, const ExpressionWorkspace&) override { return false; }
    bool visible = false;
    int hides = 0;
};

class CountingReplyFlow final : public SmartReplyFlowHubService {
public:
    void toggleBuiltInSmartReply(const QUuid&) override { }
    void dismissSmartReplyDraft() override { ++draftDismissals; }
    void dismissSmartReplyResultHUD() override { }
    int draftDismissals = 0;
};

class EscapePanelDismissalTest : public RecordingControlFixture {
protected:
    void SetUp() override
    {
        prepareHub = [this](AppState::Environment&, HubServices& services) {
            auto scripted = std::make_unique<ScriptedPanels>();
            panels = scripted.get();
            services.panels = std::move(scripted);
            auto reply = std::make_unique<CountingReplyFlow>();
            replyFlow = reply.get();
            services.smartReplyFlow = std::move(reply);
        };
        RecordingControlFixture::SetUp();
    }

    ScriptedPanels* panels = nullptr;
    CountingReplyFlow* replyFlow = nullptr;
};

TEST_F(EscapePanelDismissalTest, AWritingCheckOnScreenTakesThePressAndAnUnseenOneLetsItGoOn)
{
    struct Row {
        const char* name;
        bool onScreen;
        bool replyDraft;
        int replyDismissals;
    };
    for (const Row& row : { Row { "on screen, a reply draft under it", true, true, 0 },
             Row { "not on screen, a reply draft under it", false, true, 1 },
             Row { "not on screen, nothing under it", false, false, 0 } }) {
        SCOPED_TRACE(row.name);
        HubPanelState& state = hub->panels();
        state.setSmartReplyDraft(std::nullopt);
        const WritingCheckResult check { QStringLiteral("official.writing_check"), QStringLiteral("Teh"),
            { WritingSuggestion { QStringLiteral("Teh"), QStringLiteral("The"), QStringLiteral("spelling"), QString(), 0 } }, 0 };
        state.setWritingCheckResult(check);
        auto delivery = std::make_shared<WritingCheckDelivery>(check, nullptr);
        state.setWritingCheckDelivery(delivery);
        if (row.replyDraft)
            state.setSmartReplyDraft(SmartReplyDraftState { QUuid::createUuid(), QStringLiteral("Hi") });
        panels->visible = row.onScreen;
        panels->hides = 0;
        replyFlow->draftDismissals = 0;
        control->installVoiceCancellationHotkeyIfNeeded();

        EXPECT_TRUE(control->cancelActiveVoiceOperationViaEscape(QStringLiteral("system_hotkey")));
        EXPECT_FALSE(state.writingCheckResult());
        EXPECT_TRUE(delivery->isInvalidated());
        EXPECT_EQ(panels->hides, 1);
        EXPECT_EQ(replyFlow->draftDismissals, row.replyDismissals);
    }
    // With nothing left, Escape is not taken.
    hub->panels().setSmartReplyDraft(std::nullopt);
    control->installVoiceCancellationHotkeyIfNeeded();
    EXPECT_FALSE(control->cancelActiveVoiceOperationViaEscape(QStringLiteral("system_hotkey")));
}

} // namespace
} // namespace venkal::testing
