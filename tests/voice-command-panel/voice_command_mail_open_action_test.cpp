#include "voice-command-panel/result/voice_command_mail_open_action.h"

#include "platform/fake/recording_url_opener.h"
#include "tests/support/test_wait.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QPushButton>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::planOf;
using voice_command_test::readyOutcome;

// Every field is encoded whole: nothing in a draft adds a field, a header or an address.
TEST(VoiceCommandMailDraftLink, EveryAddressAndFieldIsPercentEncodedWholeAndLinesEndInCRLF)
{
    struct Case {
        const char* name;
        VoiceCommandMailDraftLink link;
        const char* encoded;
    };
    const Case cases[] = {
        { "plain", { { "ann@example.org" }, {}, {}, "Lanterns", "Can you bring them?" },
            "mailto:ann%40example.org?subject=Lanterns&body=Can%20you%20bring%20them%3F" },
        { "two addresses, cc and bcc, a blank one dropped", { { "ann@example.org", " ", " bob@example.org " }, { "cy@example.org" },
                                                               { "dee@example.org" }, {}, {} },
            "mailto:ann%40example.org,bob%40example.org?cc=cy%40example.org&bcc=dee%40example.org" },
        { "delimiters inside the fields", { { "a,b@example.org?cc=x@evil.org" }, {}, {}, "Tea & cake? #1 = yes", "a&bcc=evil@x.org" },
            "mailto:a%2Cb%40example.org%3Fcc%3Dx%40evil.org?subject=Tea%20%26%20cake%3F%20%231%20%3D%20yes&body=a%26bcc%3Devil%40x.org" },
        { "a header smuggled into the subject", { {}, {}, {}, "Hi\r\nBcc: evil@x.org", {} },
            "mailto:?subject=Hi%0D%0ABcc%3A%20evil%40x.org" },
        { "lines of every kind end in CRLF", { {}, {}, {}, {}, "one\ntwo\r\nthree\rfour" },
            "mailto:?body=one%0D%0Atwo%0D%0Athree%0D%0Afour" },
        { "words of other scripts", { {}, {}, {}, "日付", {} }, "mailto:?subject=%E6%97%A5%E4%BB%98" },
        { "nothing", {}, "mailto:" },
    };
    for (const Case& each : cases) {
        const QUrl url = each.link.url();
        EXPECT_TRUE(url.isValid()) << each.name;
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto")) << each.name;
        EXPECT_EQ(url.toEncoded(), QByteArray(each.encoded)) << each.name;
    }
}

// One attempt at a time; a failed activation skips the navigation and a new attempt clears it.
TEST(VoiceCommandMailOpenAction, OneAttemptAtATimeAndOnlyAnActivatedMailIsNavigated)
{
    int activations = 0;
    int navigations = 0;
    std::optional<QPromise<bool>> pending;
    VoiceCommandMailOpenAction action(
        [&]() -> QCoro::Task<bool> {
            ++activations;
            pending.emplace();
            pending->start();
            QFuture<bool> answer = pending->future();
            co_return co_await answer;
        },
        [&]() -> QCoro::Task<void> {
            ++navigations;
            co_return;
        });
    std::optional<bool> first;
    QCoro::connect(action.open(), &action, [&](bool opened) { first = opened; });
    EXPECT_TRUE(action.isOpening());
    EXPECT_FALSE(action.failed());
    std::optional<bool> second;
    QCoro::connect(action.open(), &action, [&](bool opened) { second = opened; });
    ASSERT_TRUE(testing::waitUntil([&] { return second.has_value(); }, "the second open's answer"));
    EXPECT_FALSE(*second) << "refused while the first runs";
    EXPECT_EQ(activations, 1);

    pending->addResult(false);
    pending->finish();
    ASSERT_TRUE(testing::waitUntil([&] { return first.has_value(); }, "the first open's answer"));
    EXPECT_FALSE(*first);
    EXPECT_TRUE(action.failed());
    EXPECT_FALSE(action.isOpening());
    EXPECT_EQ(navigations, 0) << "no activation, no navigation";

    std::optional<bool> third;
    QCoro::connect(action.open(), &action, [&](bool opened) { third = opened; });
    EXPECT_FALSE(action.failed()) << "cleared while the new attempt runs";
    pending->addResult(true);
    pending->finish();
    ASSERT_TRUE(testing::waitUntil([&] { return third.has_value(); }, "the third open's answer"));
    EXPECT_TRUE(*third);
    EXPECT_FALSE(action.failed());
    EXPECT_EQ(navigations, 1);
}

// A Mail draft handed over offers "Open draft" on its line, which opens the draft as a mailto:
// link through the desktop's opener, and says so when nothing could open it.
TEST(VoiceCommandMailOpenAction, ADraftsLineOpensItInTheMailProgramAndSaysWhenItCouldNot)
{
    voice_command_panel_test::PanelRig rig;
    VoiceCommandPreviewOutcome draft = readyOutcome("d1", VoiceCommandOutcomeKind::draft);
    draft.canonicalFields.insert("subject", { voice_command_test::textValue("Lanterns & tea"), VoiceCommandFieldOrigin::explicitSource, {} });
    draft.canonicalFields.insert("recipients",
        { voice_command_test::listValue({ "ann@example.org" }), VoiceCommandFieldOrigin::explicitSource, {} });
    const VoiceCommandPreviewPlan plan = planOf({ draft, readyOutcome("n1") });
    rig.load(plan);
    VoiceCommandPreviewPanelModel model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    auto opener = std::make_shared<RecordingUrlOpener>();
    model.setUrlOpener(opener);

    VoiceCommandConfirmedPlan confirmed;
    confirmed.runID = plan.runID;
    confirmed.planID = plan.planID;
    confirmed.previewVersion = plan.version;
    VoiceCommandEffectResult result;
    result.runID = plan.runID;
    result.planID = plan.planID;
    result.previewVersion = plan.version;
    for (const VoiceCommandPreviewOutcome& planned : plan.outcomes) {
        VoiceCommandConfirmedOutcome outcome;
        outcome.outcomeID = planned.outcomeID;
        outcome.kind = planned.kind;
        outcome.connectorID = planned.kind == VoiceCommandOutcomeKind::draft ? QStringLiteral("apple_mail") : QStringLiteral("notes");
        outcome.effectKey = QStringLiteral("effect-") + planned.outcomeID;
        confirmed.outcomes.append(outcome);
        VoiceCommandEffectReceipt receipt;
        receipt.outcomeID = outcome.outcomeID;
        receipt.effectKey = outcome.effectKey;
        // The note failed: the run has not settled, so the draft's own line offers the open.
        receipt.state = planned.kind == VoiceCommandOutcomeKind::draft ? VoiceCommandEffectState::created
                                                                      : VoiceCommandEffectState::failedBeforeWrite;
        result.receipts.append(receipt);
    }
    result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
    model.adoptConfirmedPlan(confirmed);
    VoiceCommandPreviewHUDController::ResultContent content;
    content.canonicalOutcomes = plan.outcomes;
    ASSERT_TRUE(model.showResult(confirmed, result, content, {}));
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();
    QCoreApplication::processEvents();

    const auto mailButtonOf = [&](const char* outcomeID) {
        QWidget* line = panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.") + QLatin1String(outcomeID));
        return line ? line->findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.outcomeOpenMail")) : nullptr;
    };
    ASSERT_TRUE(mailButtonOf("d1") && mailButtonOf("n1"));
    EXPECT_FALSE(mailButtonOf("n1")->isVisibleTo(&panel)) << "only a Mail draft's line";
    ASSERT_TRUE(mailButtonOf("d1")->isVisibleTo(&panel));
    EXPECT_EQ(mailButtonOf("d1")->text(), QStringLiteral("Open draft"));

    mailButtonOf("d1")->click();
    ASSERT_TRUE(testing::waitUntil([&] { return opener->openedUrls().size() == 1; }, "the draft handed to the opener"));
    EXPECT_EQ(opener->openedUrls().first().toEncoded(),
        QByteArray("mailto:ann%40example.org?subject=Lanterns%20%26%20tea&body=Body"));
    ASSERT_TRUE(testing::waitUntil([&] { return model.mailOpenAction() && !model.mailOpenAction()->isOpening(); }, "the open over"));
    EXPECT_EQ(mailButtonOf("d1")->text(), QStringLiteral("Open draft"));

    opener->setResult(false);
    mailButtonOf("d1")->click();
    ASSERT_TRUE(testing::waitUntil([&] { return mailButtonOf("d1")->text() == QStringLiteral("Could not open the draft"); }, "the failure said"));
    EXPECT_TRUE(mailButtonOf("d1")->isEnabled()) << "it can be tried again";
    auto* footer = panel.findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.footerOpenMail"));
    ASSERT_TRUE(footer);
    EXPECT_FALSE(footer->isVisibleTo(&panel)) << "no Mail footer while an item failed";

    // Everything else settled: the footer offers the draft and its line no longer does.
    opener->setResult(true);
    result.receipts[1].state = VoiceCommandEffectState::created;
    result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
    model.applyResult(result);
    QCoreApplication::processEvents();
    ASSERT_TRUE(footer->isVisibleTo(&panel));
    EXPECT_EQ(footer->text(), QStringLiteral("Open draft"));
    EXPECT_FALSE(mailButtonOf("d1")->isVisibleTo(&panel));
    footer->click();
    ASSERT_TRUE(testing::waitUntil([&] { return opener->openedUrls().size() == 3; }, "the footer's open"));
    EXPECT_EQ(opener->openedUrls().last(), opener->openedUrls().first());
}

} // namespace
} // namespace venkal
