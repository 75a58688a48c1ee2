#include "voice-command-panel/result/voice_command_mail_open_action.h"

#include "platform/fake/recording_url_opener.h"
#include "platform/linux/mail/mail_draft_opening.h"
#include "platform/session/url_opener.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/saved_mail_draft_fixture.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QUrl>

#include <memory>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::planOf;
using voice_command_test::readyOutcome;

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

// A result whose Mail draft was handed over while its note failed, on a panel: the draft's line
// offers "Open draft".
struct DraftResultPanel {
    voice_command_panel_test::PanelRig rig;
    VoiceCommandPreviewPlan plan;
    std::unique_ptr<VoiceCommandPreviewPanelModel> model;
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    VoiceCommandEffectResult result;
    std::unique_ptr<VoiceCommandPreviewPanelWidget> panel;

    explicit DraftResultPanel(const QString& subject = QStringLiteral("Lanterns & tea"))
    {
        VoiceCommandPreviewOutcome draft = readyOutcome("d1", VoiceCommandOutcomeKind::draft);
        draft.canonicalFields.insert("subject", { voice_command_test::textValue(subject), VoiceCommandFieldOrigin::explicitSource, {} });
        draft.canonicalFields.insert("recipients",
            { voice_command_test::listValue({ "ann@example.org" }), VoiceCommandFieldOrigin::explicitSource, {} });
        plan = planOf({ draft, readyOutcome("n1") });
        rig.load(plan);
        model = std::make_unique<VoiceCommandPreviewPanelModel>(rig.store, InterfaceLanguage::english, QMap<QString, QString> {}, rig.callbacks());
        model->setUrlOpener(opener);
        VoiceCommandConfirmedPlan confirmed;
        confirmed.runID = plan.runID;
        confirmed.planID = plan.planID;
        confirmed.previewVersion = plan.version;
        result.runID = plan.runID;
        result.planID = plan.planID;
        result.previewVersion = plan.version;
        for (const VoiceCommandPreviewOutcome& planned : plan.outcomes) {
            VoiceCommandConfirmedOutcome outcome;
            outcome.outcomeID = planned.outcomeID;
            outcome.kind = planned.kind;
            const bool isDraft = planned.kind == VoiceCommandOutcomeKind::draft;
            outcome.connectorID = isDraft ? QStringLiteral("apple_mail") : QStringLiteral("notes");
            outcome.effectKey = QStringLiteral("effect-") + planned.outcomeID;
            // What the connector wrote: the subject and the body, no addresses.
            if (isDraft) {
                outcome.projectedFields.insert(QStringLiteral("subject"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { subject } });
                outcome.projectedFields.insert(QStringLiteral("body"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Body") } });
            }
            confirmed.outcomes.append(outcome);
            VoiceCommandEffectReceipt receipt;
            receipt.outcomeID = outcome.outcomeID;
            receipt.effectKey = outcome.effectKey;
            // The note failed: the run has not settled, so the draft's own line offers the open.
            receipt.state = isDraft ? VoiceCommandEffectState::created : VoiceCommandEffectState::failedBeforeWrite;
            result.receipts.append(receipt);
        }
        result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
        model->adoptConfirmedPlan(confirmed);
        VoiceCommandPreviewHUDController::ResultContent content;
        content.canonicalOutcomes = plan.outcomes;
        EXPECT_TRUE(model->showResult(confirmed, result, content, {}));
        panel = std::make_unique<VoiceCommandPreviewPanelWidget>(model.get());
        panel->show();
        QCoreApplication::processEvents();
    }
    ~DraftResultPanel() { panel.reset(); }

    QPushButton* mailButtonOf(const char* outcomeID) const
    {
        QWidget* line = panel->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.") + QLatin1String(outcomeID));
        return line ? line->findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.outcomeOpenMail")) : nullptr;
    }
    // The reason a failed open shows on the line, when it is shown there.
    QString failureShownFor(const char* outcomeID) const
    {
        QWidget* line = panel->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.") + QLatin1String(outcomeID));
        auto* label = line ? line->findChild<QLabel*>(QStringLiteral("voiceCommandPreview.outcomeOpenMailFailure")) : nullptr;
        return label && label->isVisibleTo(panel.get()) ? label->text() : QString();
    }
    // Clicks the draft's Open draft and waits for the attempt to end.
    void open(QAbstractButton* button)
    {
        button->click();
        ASSERT_TRUE(testing::waitUntil([&] { return model->mailOpenAction() && !model->mailOpenAction()->isOpening(); }, "the open over"));
    }
};

// "Open draft" opens the saved draft's own file with the desktop's application for mail
// messages: the file the connector saved for this draft, not another draft, not a new message.
// Without the saved draft, or when the application does not start, it says it could not.
TEST(VoiceCommandMailOpenOwnProcess, ADraftsLineOpensTheSavedDraftWithTheApplicationForMailMessages)
{
    voice_command_panel_test::registerMailApplication();
    DraftResultPanel shown;
    ASSERT_TRUE(shown.mailButtonOf("d1") && shown.mailButtonOf("n1"));
    EXPECT_FALSE(shown.mailButtonOf("n1")->isVisibleTo(shown.panel.get())) << "only a Mail draft's line";
    ASSERT_TRUE(shown.mailButtonOf("d1")->isVisibleTo(shown.panel.get()));
    EXPECT_EQ(shown.mailButtonOf("d1")->text(), QStringLiteral("Open draft"));

    shown.open(shown.mailButtonOf("d1"));
    EXPECT_EQ(shown.mailButtonOf("d1")->text(), QStringLiteral("Could not open the draft")) << "no draft was saved";
    EXPECT_EQ(shown.failureShownFor("d1"), QStringLiteral("The saved draft is no longer in the Drafts folder."));
    EXPECT_TRUE(shown.opener->openedUrls().isEmpty());

    const QString other = voice_command_panel_test::saveMailDraft(QStringLiteral("Another"), QStringLiteral("Body"));
    const QString saved = voice_command_panel_test::saveMailDraft(QStringLiteral("Lanterns & tea"), QStringLiteral("Body"));
    ASSERT_FALSE(saved.isEmpty());
    shown.open(shown.mailButtonOf("d1"));
    ASSERT_EQ(shown.opener->openedUrls().size(), 1);
    EXPECT_EQ(shown.opener->openedUrls().first(), QUrl::fromLocalFile(saved));
    EXPECT_NE(shown.opener->openedUrls().first(), QUrl::fromLocalFile(other));
    EXPECT_EQ(shown.opener->openedTypes().first(), QStringLiteral("message/rfc822"));
    EXPECT_EQ(shown.mailButtonOf("d1")->text(), QStringLiteral("Open draft"));

    shown.opener->setResult(false);
    shown.open(shown.mailButtonOf("d1"));
    EXPECT_EQ(shown.mailButtonOf("d1")->text(), QStringLiteral("Could not open the draft"));
    EXPECT_TRUE(shown.mailButtonOf("d1")->isEnabled()) << "it can be tried again";
    auto* footer = shown.panel->findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.footerOpenMail"));
    ASSERT_TRUE(footer);
    EXPECT_FALSE(footer->isVisibleTo(shown.panel.get())) << "no Mail footer while an item failed";

    // Everything else settled: the footer offers the draft and its line no longer does.
    shown.opener->setResult(true);
    shown.result.receipts[1].state = VoiceCommandEffectState::created;
    shown.result.aggregateState = voiceCommandAggregateEffectState(shown.result.receipts);
    shown.model->applyResult(shown.result);
    QCoreApplication::processEvents();
    ASSERT_TRUE(footer->isVisibleTo(shown.panel.get()));
    EXPECT_EQ(footer->text(), QStringLiteral("Open draft"));
    EXPECT_FALSE(shown.mailButtonOf("d1")->isVisibleTo(shown.panel.get()));
    // A failed open is said on the footer's button, on the screen, not only in its tooltip.
    shown.opener->setResult(false);
    shown.open(footer);
    EXPECT_TRUE(footer->isVisibleTo(shown.panel.get()));
    EXPECT_EQ(footer->text(), QStringLiteral("Could not open the draft"));
    EXPECT_EQ(footer->accessibleName(), QStringLiteral("Could not open the draft"));
    EXPECT_TRUE(footer->isEnabled()) << "it can be tried again";
    shown.opener->setResult(true);
    footer->click();
    ASSERT_TRUE(testing::waitUntil([&] { return shown.opener->openedUrls().size() == 4; }, "the footer's open"));
    EXPECT_EQ(shown.opener->openedUrls().last(), QUrl::fromLocalFile(saved));
}

// The draft is looked up as the writer saved it: a planned subject with a decomposed accent and a
// direction override is kept composed and without the override, and that saved draft opens.
TEST(VoiceCommandMailOpenOwnProcess, ADraftWhoseSubjectWasCleanedAsItWasSavedStillOpens)
{
    voice_command_panel_test::registerMailApplication();
    DraftResultPanel shown(QStringLiteral("Cafe\u0301 \u202Eplan"));
    const QString saved = voice_command_panel_test::saveMailDraft(QStringLiteral("Caf\u00e9 plan"), QStringLiteral("Body"));
    ASSERT_FALSE(saved.isEmpty());
    ASSERT_TRUE(shown.mailButtonOf("d1"));
    shown.open(shown.mailButtonOf("d1"));
    ASSERT_EQ(shown.opener->openedUrls().size(), 1) << shown.failureShownFor("d1").toStdString();
    EXPECT_EQ(shown.opener->openedUrls().first(), QUrl::fromLocalFile(saved));
}

// A desktop without an application for mail messages: the saved draft is not handed to
// anything else, and the line says it could not be opened.
TEST(VoiceCommandMailOpenOwnProcess, WithoutAnApplicationForMailMessagesTheDraftDoesNotOpen)
{
    testing::hideSystemApplications();
    ASSERT_FALSE(voice_command_panel_test::saveMailDraft(QStringLiteral("Lanterns & tea"), QStringLiteral("Body")).isEmpty());
    DraftResultPanel shown;
    ASSERT_TRUE(shown.mailButtonOf("d1"));
    shown.open(shown.mailButtonOf("d1"));
    EXPECT_EQ(shown.mailButtonOf("d1")->text(), QStringLiteral("Could not open the draft"));
    EXPECT_TRUE(shown.opener->openedUrls().isEmpty());
    // Why, on the line where the person pressed, not only in the log.
    const QString why = QStringLiteral("The desktop has no application for mail messages. Install a mail program, such as Evolution, then try again.");
    EXPECT_EQ(shown.failureShownFor("d1"), why);
    EXPECT_EQ(shown.mailButtonOf("d1")->accessibleDescription(), why);
}

// Opens the draft saved with this subject through the desktop, as "Open draft" does, and answers
// whether it says it opened.
bool openedThroughTheDesktop(const QString& subject)
{
    std::optional<bool> opened;
    QCoro::connect(openSavedMailDraft(MailDraftMessage { {}, {}, {}, {}, {}, subject, QStringLiteral("Body") }, UrlOpener::system()),
        qApp, [&](MailDraftOpening answer) { opened = answer == MailDraftOpening::opened; });
    EXPECT_TRUE(testing::waitUntil([&] { return opened.has_value(); }, "the open's answer"));
    return opened.value_or(false);
}

// On a desktop whose text editor is the default for plain text, and so for a mail message too
// (a mail message is text), the draft goes to the application installed for mail messages, even
// one never chosen as the default: the editor would show the raw, encoded file.
TEST(MailDraftHandlerOwnProcess, TheDraftGoesToTheApplicationForMailMessagesNotToTheTextEditor)
{
    voice_command_panel_test::registerTextEditor();
    voice_command_panel_test::registerMailApplication(false);
    const QString saved = voice_command_panel_test::saveMailDraft(QStringLiteral("Lanterns & tea"), QStringLiteral("Body"));
    ASSERT_FALSE(saved.isEmpty());
    ASSERT_TRUE(openedThroughTheDesktop(QStringLiteral("Lanterns & tea")));
    ASSERT_TRUE(testing::waitUntil([] { return !testing::launchedApplications().isEmpty(); }, "an application started"));
    // GIO hands a local file over by its path.
    EXPECT_EQ(testing::launchedApplications(), QStringList { voice_command_panel_test::mailApplication + QLatin1Char(' ') + saved });
}

// The text editor alone: the draft is not handed to it, and the open says it could not.
TEST(MailDraftHandlerOwnProcess, WithTheTextEditorAloneTheDraftIsNotOpened)
{
    voice_command_panel_test::registerTextEditor();
    ASSERT_FALSE(voice_command_panel_test::saveMailDraft(QStringLiteral("Lanterns & tea"), QStringLiteral("Body")).isEmpty());
    EXPECT_FALSE(openedThroughTheDesktop(QStringLiteral("Lanterns & tea")));
    EXPECT_TRUE(testing::launchedApplications().isEmpty());
}

} // namespace
} // namespace venkal
