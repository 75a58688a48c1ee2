// The preview footer's primary button: its words by the store's state, and when it can be pressed.
#include "voice-command-panel/preview/voice_command_preview_footer.h"

#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"

#include <functional>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_panel_test;
using voice_command_test::appCandidate;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using Key = VoiceCommandPreviewCopy::Key;
using Stage = VoiceCommandPreviewStore::ConfirmationStage;
namespace Footer = VoiceCommandPreviewFooter;
using Model = VoiceCommandPreviewPanelModel;

TEST(VoiceCommandPreviewFooter, TheLabelFollowsTheFirstStateThatHolds)
{
    const struct {
        const char* label;
        std::function<void(VoiceCommandPreviewStore&)> set;
        Footer::Label expected;
        bool busy;
    } cases[] = {
        { "ready", [](VoiceCommandPreviewStore&) {}, { Key::confirmCreate, 2 }, false },
        { "saving the submission", [](VoiceCommandPreviewStore& s) {
             s.setIsConfirming(true);
             s.setConfirmationStage(Stage::savingSubmission);
         }, { Key::saving, std::nullopt }, true },
        { "at the server", [](VoiceCommandPreviewStore& s) {
             s.setIsConfirming(true);
             s.setConfirmationStage(Stage::serverConfirmation);
         }, { Key::confirming, std::nullopt }, true },
        { "checking the status", [](VoiceCommandPreviewStore& s) {
             s.setIsConfirming(true);
             s.setConfirmationStage(Stage::checkingStatus);
         }, { Key::checking, std::nullopt }, true },
        { "confirming without a stage", [](VoiceCommandPreviewStore& s) { s.setIsConfirming(true); }, { Key::confirming, std::nullopt },
            true },
        { "the confirmation before a correction", [](VoiceCommandPreviewStore& s) {
             s.setIsCorrectingRequest(true);
             s.setIsConfirming(true);
             s.setConfirmationStage(Stage::savingConfirmation);
         }, { Key::saving, std::nullopt }, true },
        { "correcting the request", [](VoiceCommandPreviewStore& s) { s.setIsCorrectingRequest(true); },
            { Key::updatePreview, std::nullopt }, true },
        { "requalifying", [](VoiceCommandPreviewStore& s) { s.setIsRequalifying(true); }, { Key::checking, std::nullopt }, true },
        { "saving the draft again", [](VoiceCommandPreviewStore& s) { s.setIsRetryingDraftPersistence(true); },
            { Key::saving, std::nullopt }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PanelRig rig;
        rig.load(planOf({ readyOutcome("o1"), readyOutcome("o2") }));
        c.set(*rig.store);
        EXPECT_EQ(Footer::label(*rig.store, *rig.store->plan()), c.expected);
        EXPECT_EQ(Footer::isPrimaryActionBusy(*rig.store), c.busy);
    }
}

TEST(VoiceCommandPreviewFooter, OneCreatableMailDraftIsCreatedAsADraft)
{
    VoiceCommandPreviewOutcome draft = readyOutcome("d1", VoiceCommandOutcomeKind::draft);
    draft.selectedApp = appCandidate("apple_mail");
    EXPECT_EQ(Footer::creationLabelKey(planOf({ draft })), Key::createDraft);
    EXPECT_EQ(Footer::creationLabelKey(planOf({ draft, readyOutcome("n1") })), Key::confirmCreate) << "two outcomes";
    VoiceCommandPreviewOutcome elsewhere = draft;
    elsewhere.selectedApp = appCandidate("gmail");
    EXPECT_EQ(Footer::creationLabelKey(planOf({ elsewhere })), Key::confirmCreate) << "another app";
    VoiceCommandPreviewOutcome blocked = draft;
    blocked.availability.state = VoiceCommandCapabilityAvailability::connectRequired;
    EXPECT_EQ(Footer::creationLabelKey(planOf({ blocked })), Key::confirmCreate) << "not creatable";

    PanelRig rig;
    rig.load(planOf({ draft }));
    Model model(rig.store, InterfaceLanguage::german, {}, rig.callbacks());
    EXPECT_EQ(model.confirmTitle(), QStringLiteral("Entwurf erstellen"));
}

TEST(VoiceCommandPreviewFooter, NothingIsConfirmedWhileARecoveryIsOfferedOrThePlanIsCheckedAgain)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome blocked = readyOutcome("o2");
    blocked.availability.state = VoiceCommandCapabilityAvailability::connectRequired;
    blocked.availability.action = QStringLiteral("connect_app");
    rig.load(planOf({ readyOutcome("o1"), blocked }));
    EXPECT_TRUE(Footer::canConfirm(*rig.store, false));
    EXPECT_FALSE(Footer::canConfirm(*rig.store, true)) << "a field edit open";
    ASSERT_TRUE(rig.store->beginConnectionRecovery("o2").hasValue());
    EXPECT_FALSE(Footer::canConfirm(*rig.store, false));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    EXPECT_FALSE(model.canConfirm());
    model.cancelConnectionRecovery();
    EXPECT_TRUE(model.canConfirm());
    rig.store->setIsRequalifying(true);
    EXPECT_FALSE(model.canConfirm());
}

} // namespace
} // namespace venkal
