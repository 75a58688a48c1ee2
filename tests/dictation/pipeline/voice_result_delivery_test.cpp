#include "dictation/pipeline/voice_result_delivery.h"
#include "dictation/pipeline/voice_success_accounting.h"

#include "app/assistants/history/expression_history_store.h"
#include "app/home/expression_analytics_snapshot.h"
#include "account/signin/firebase_authenticated_user.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/writeback/identity/expression_writeback_request.h"
#include "insertion/writer/unicode_typing.h"
#include "platform/fake/recording_synthetic_keyboard.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "tests/support/fakes/scripted_focus_workspace.h"
#include "scripted_voice_pipeline_host.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <set>

namespace venkal {
namespace {

using testing::ScriptedVoicePipelineHost;

const QUuid kDeliveryDictationAgentID { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };

// A coordinator that answers with a scripted receipt after a turn of the event loop.
class ScriptedDeliveryCoordinator final : public ExpressionWritebackCoordinating {
public:
    std::function<DeliveryReceipt(const ExpressionWritebackRequest&)> answer;
    std::vector<ExpressionWritebackRequest> requests;
    // Told as each request arrives, before the turn of the loop.
    std::function<void(const ExpressionWritebackRequest&)> received;
    QCoro::Task<DeliveryReceipt> deliver(ExpressionWritebackRequest request) override
    {
        requests.push_back(request);
        if (received)
            received(request);
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        co_return answer(request);
    }
    void cancel(const QUuid&, quint64) override { }
};

// The receipt of a write the field confirmed.
DeliveryReceipt insertedStrongReceipt(const ExpressionWritebackRequest& request)
{
    DeliveryReceipt receipt = VoiceResultDelivery::canceledReceipt(request.effectKey(), request.invocationContext);
    receipt.outcome = DeliveryOutcome::insertedStrong();
    receipt.writeState = DeliveryWriteState::confirmed;
    receipt.transportState = DeliveryTransportState::effectProvenConsumed;
    return receipt;
}

class VoiceResultDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_shared<ScriptedVoicePipelineHost>();
        session.id = QUuid::createUuid();
        session.writebackGeneration = 7;
        session.deliveryRoute = VoiceWritebackDeliveryRoute::unifiedResultTime;
        session.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
        session.agentID = kDeliveryDictationAgentID;
        host->pending = session;
    }

    QCoro::Task<DeliveryReceipt> deliver(const QString& text = QStringLiteral("Hello there."))
    {
        return VoiceResultDelivery::deliverResultTimeExpressionWriteback(host, text, session, host->clock,
            host->uptimeNanoseconds(), 0, {}, std::nullopt,
            AnalyticsParameters { { QStringLiteral("duration_ms"), AnalyticsValue(qint64(812)) } });
    }

    std::set<QString> keys(const AnalyticsParameters& parameters)
    {
        std::set<QString> names;
        for (const auto& [key, value] : parameters)
            names.insert(key);
        return names;
    }

    std::shared_ptr<ScriptedVoicePipelineHost> host;
    RecordingSession session;
};

// A field that kept only the start of a long result reads as that start; anything else says
// nothing of a cut.
TEST(VoiceResultDeliveryCut, TheFieldsKeptStartIsFoundOnlyForALongStart)
{
    QString text;
    while (text.size() < 40'000)
        text += QStringLiteral("Sentence %1 of a long result. ").arg(text.size());
    struct Case {
        const char* name;
        QString field;
        std::optional<qsizetype> kept;
    };
    const std::vector<Case> cases {
        { "a line edit's limit after Note: ", (QStringLiteral("Note: ") + text).left(32'767), 32'761 },
        { "cut with text after the caret", QStringLiteral("Note: ") + text.left(10'000) + QStringLiteral(" (draft)"), 10'000 },
        { "all of it", QStringLiteral("Note: ") + text, std::nullopt },
        { "nothing of it", QStringLiteral("Note: "), std::nullopt },
        { "a short start alone", QStringLiteral("Note: ") + text.left(40), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceResultDelivery::keptStartOf(text, c.field), c.kept);
    }
}

TEST_F(VoiceResultDeliveryTest, AnEmptyDeliveryPortOffersTheTextInTheFallbackPanel)
{
    const DeliveryReceipt receipt = testing::resultOf(deliver());
    EXPECT_EQ(receipt.outcome, DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::unifiedDeliveryDisabled));
    EXPECT_EQ(receipt.writeState, DeliveryWriteState::notIssued);
    EXPECT_EQ(receipt.transportState, DeliveryTransportState::rejectedBeforeEffect);
    ASSERT_TRUE(host->fallback);
    EXPECT_EQ(host->fallback->text, QStringLiteral("Hello there."));
    EXPECT_EQ(host->fallback->reason, ManualCopyReason::deliveryTemporarilyUnavailable);
    ASSERT_EQ(host->panels.size(), 1u);
    EXPECT_EQ(host->panels[0].title, QStringLiteral("Couldn’t enter text"));
    EXPECT_TRUE(bool(host->panels[0].onReinsert)) << "nothing was written: re-insert is offered";
    const auto* completed = host->event(QStringLiteral("output_delivery_completed"));
    ASSERT_TRUE(completed);
    EXPECT_EQ(keys(completed->parameters),
        (std::set<QString> { "delivery_route", "status", "duration_ms", "output_len", "manual_copy_reason", "entry_source",
            "surface", "delivery_block_reason", "focus_owner", "paste_receipt" }));
    EXPECT_EQ(completed->parameters.at(QStringLiteral("delivery_route"))->text, QStringLiteral("fallback_panel"));
    EXPECT_EQ(completed->parameters.at(QStringLiteral("duration_ms"))->integer, 812);
    EXPECT_EQ(completed->parameters.at(QStringLiteral("delivery_block_reason"))->text, QStringLiteral("unified_delivery_disabled"));
    EXPECT_TRUE(host->registry.isTerminal({ session.id, 7 }));
}

TEST_F(VoiceResultDeliveryTest, ConcurrentCallersShareOneDeliveryAndItsFeedback)
{
    auto coordinator = std::make_shared<ScriptedDeliveryCoordinator>();
    coordinator->answer = insertedStrongReceipt;
    host->coordinator = coordinator;
    QCoro::Task<DeliveryReceipt> first = deliver();
    QCoro::Task<DeliveryReceipt> second = deliver();
    const DeliveryReceipt a = testing::resultOf(first);
    const DeliveryReceipt b = testing::resultOf(second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(coordinator->requests.size(), 1u);
    EXPECT_EQ(host->deliveryStatusHUDs, QStringList { QStringLiteral("Input complete") });
    EXPECT_EQ(host->eventCount(QStringLiteral("voice_delivery")), 1);
    ASSERT_EQ(coordinator->requests.size(), 1u);
    const ExpressionWritebackRequest& request = coordinator->requests[0];
    EXPECT_EQ(request.deliveryDeadline->deadlineUptimeNanoseconds - request.deliveryDeadline->startedAtUptimeNanoseconds,
        740'000'000ull);

    // The same key once ended is refused, and changes nothing.
    const DeliveryReceipt again = testing::resultOf(deliver());
    EXPECT_EQ(again.outcome, DeliveryOutcome::canceledIgnored());
    EXPECT_EQ(coordinator->requests.size(), 1u);
    EXPECT_EQ(host->deliveryStatusHUDs.size(), 1);
}

// Work queued on the loop before the delivery began (Home rebuilt after the account's data came
// in, or after the result's own bookkeeping; on a busy machine longer than the whole window)
// runs after it: the coordinator has the request while the time to find the target still runs.
// The result comes in a turn of the loop of its own (a reply's queued signal) or outside any.
TEST_F(VoiceResultDeliveryTest, WorkQueuedBeforeTheDeliveryDoesNotSpendItsWindow)
{
    for (const bool insideALoopTurn : { false, true }) {
        SCOPED_TRACE(insideALoopTurn ? "the result in a turn of the loop" : "the result outside the loop's turns");
        SetUp();
        auto coordinator = std::make_shared<ScriptedDeliveryCoordinator>();
        std::optional<quint64> receivedAt;
        coordinator->received = [&](const ExpressionWritebackRequest&) { receivedAt = host->uptimeNanoseconds(); };
        coordinator->answer = insertedStrongReceipt;
        host->coordinator = coordinator;
        bool queuedWorkRan = false;
        const auto queueWork = [&] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    queuedWorkRan = true;
                    host->uptime += 0.8;
                },
                Qt::QueuedConnection);
        };
        std::optional<QCoro::Task<DeliveryReceipt>> delivering;
        const auto resultReady = [&] {
            queueWork();
            delivering.emplace(deliver());
        };
        if (insideALoopTurn)
            QMetaObject::invokeMethod(QCoreApplication::instance(), resultReady, Qt::QueuedConnection);
        else
            resultReady();

        ASSERT_TRUE(testing::waitUntil([&] { return delivering.has_value(); }, "the result"));
        const DeliveryReceipt receipt = testing::resultOf(*delivering);
        EXPECT_TRUE(queuedWorkRan) << "the queued work ran, after the delivery began";
        ASSERT_EQ(coordinator->requests.size(), 1u);
        ASSERT_TRUE(receivedAt);
        const ExpressionWritebackDeadline window = *coordinator->requests[0].deliveryDeadline;
        EXPECT_LT(*receivedAt, window.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::targetAcquisition))
            << "reached the coordinator " << (*receivedAt - window.startedAtUptimeNanoseconds) / 1'000'000
            << " ms after the result";
        EXPECT_EQ(receipt.outcome, DeliveryOutcome::insertedStrong());
    }
}

TEST_F(VoiceResultDeliveryTest, RefusalsBeforeTheCoordinatorGiveTheCanceledReceiptAndNoFeedback)
{
    struct Case {
        const char* name;
        std::function<void(RecordingSession&, ScriptedVoicePipelineHost&)> change;
    };
    const Case cases[] = {
        { "a voice workflow", [](RecordingSession& s, ScriptedVoicePipelineHost&) { s.operation = VoiceCaptureOperation::voiceWorkflow(); } },
        { "no assistant", [](RecordingSession& s, ScriptedVoicePipelineHost&) { s.agentID.reset(); } },
        { "a superseded recording", [](RecordingSession&, ScriptedVoicePipelineHost& h) { h.pending.reset(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.change(session, *host);
        const DeliveryReceipt receipt = testing::resultOf(deliver());
        EXPECT_EQ(receipt.outcome, DeliveryOutcome::canceledIgnored());
        EXPECT_EQ(receipt.transportState, DeliveryTransportState::notStarted);
        EXPECT_TRUE(host->events.empty());
        EXPECT_TRUE(host->panels.empty());
        EXPECT_FALSE(host->feedback);
    }
}

TEST_F(VoiceResultDeliveryTest, ReceiptOutcomesMapToTheirPanelsAndReasons)
{
    struct Case {
        const char* name;
        DeliveryOutcome outcome;
        DeliveryWriteState writeState;
        DeliveryTransportState transport;
        std::optional<QString> panelTitle;
        bool reinsert;
        std::optional<QString> errorCode;
    };
    const Case cases[] = {
        { "protected input", DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::protectedInput), DeliveryWriteState::notIssued,
            DeliveryTransportState::rejectedBeforeEffect, QStringLiteral("Couldn’t enter text"), true, QStringLiteral("secure_input") },
        { "unproven write", DeliveryOutcome::writeUnverified(), DeliveryWriteState::issued,
            DeliveryTransportState::effectCommitProvenanceUnknown, QStringLiteral("Insertion not confirmed"), false, std::nullopt },
        { "committed, unconfirmed", DeliveryOutcome::writeUnverified(), DeliveryWriteState::issued,
            DeliveryTransportState::effectCommitted, std::nullopt, false, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        DeliveryReceipt receipt = VoiceResultDelivery::canceledReceipt({ session.id, 7 }, std::nullopt);
        receipt.outcome = c.outcome;
        receipt.writeState = c.writeState;
        receipt.transportState = c.transport;
        VoiceResultDelivery::applyOwnedUnifiedDeliveryReceipt(host, receipt, QStringLiteral("Text."), session, {});
        EXPECT_EQ(host->panels.empty(), !c.panelTitle.has_value());
        if (c.panelTitle) {
            EXPECT_EQ(host->panels[0].title, *c.panelTitle);
            EXPECT_EQ(bool(host->panels[0].onReinsert), c.reinsert);
            EXPECT_EQ(host->panels[0].showsExpandedPreview, !c.reinsert);
        }
        const auto* delivery = host->event(QStringLiteral("voice_delivery"));
        ASSERT_TRUE(delivery);
        const auto error = delivery->parameters.find(QStringLiteral("error_code"));
        EXPECT_EQ(error != delivery->parameters.end(), c.errorCode.has_value());
        if (c.errorCode) {
            EXPECT_EQ(error->second->text, *c.errorCode);
        }
    }
}

// Only the start went in: a typing stopped on the way offers the rest, which copied or
// re-inserted where the typing ended does not repeat the start; a field that kept the start of
// the whole offers the whole, with no re-insert.
TEST_F(VoiceResultDeliveryTest, APartialWriteOffersWhatDidNotGoIn)
{
    using Cause = DeliveryPartialWrite::Cause;
    const QString text = QStringLiteral("First part typed. Second part not.");
    struct Case {
        const char* name;
        DeliveryPartialWrite partial;
        QString offered;
        bool reinsert;
    };
    const Case cases[] = {
        { "a typing stopped by the person's keys", { Cause::keyboardInUse, 18, text.size(), text.mid(18) }, text.mid(18), true },
        { "a typing stopped when the focus left", { Cause::focusLeft, 18, text.size(), text.mid(18) }, text.mid(18), true },
        { "the field kept its start", { Cause::fieldKept, 18, text.size(), {} }, text, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        DeliveryReceipt receipt = VoiceResultDelivery::canceledReceipt({ session.id, 7 }, std::nullopt);
        receipt.outcome = DeliveryOutcome::writeUnverified();
        receipt.writeState = DeliveryWriteState::issued;
        receipt.transportState = DeliveryTransportState::effectCommitted;
        receipt.partialWrite = c.partial;
        VoiceResultDelivery::applyOwnedUnifiedDeliveryReceipt(host, receipt, text, session, {});
        ASSERT_EQ(host->panels.size(), 1u);
        EXPECT_EQ(host->panels[0].text, c.offered);
        EXPECT_EQ(bool(host->panels[0].onReinsert), c.reinsert);
        ASSERT_TRUE(host->fallback);
        EXPECT_EQ(host->fallback->text, c.offered) << "Copy would put another text on the clipboard";
    }
}

TEST_F(VoiceResultDeliveryTest, CopyWritesOnlyForTheCurrentOfferAndReinsertOffersAgainWithoutTyping)
{
    VoiceResultDelivery::deliverVoiceResultViaManualCopy(host, QStringLiteral("Offered."), session,
        ManualCopyReason::noFocusedEditableElement, nullptr);
    ASSERT_TRUE(host->fallback);
    testing::resultOf(VoiceResultDelivery::copyVoiceInsertFallbackResult(host));
    EXPECT_EQ(host->copied, QStringList { QStringLiteral("Offered.") });
    EXPECT_FALSE(host->fallback);
    EXPECT_EQ(host->deliveryStatusHUDs, QStringList { QStringLiteral("Copied") });

    // A failed copy keeps the offer.
    host->clipboardWorks = false;
    VoiceResultDelivery::deliverVoiceResultViaManualCopy(host, QStringLiteral("Again."), session,
        ManualCopyReason::noFocusedEditableElement, nullptr);
    testing::resultOf(VoiceResultDelivery::copyVoiceInsertFallbackResult(host));
    ASSERT_TRUE(host->fallback);
    EXPECT_EQ(host->statusMessages.last(), QStringLiteral("Copy failed"));

    // Re-insert without anything to type into: the same text is offered again, with re-insert.
    const QUuid before = host->fallback->id;
    testing::resultOf(VoiceResultDelivery::reinsertVoiceInsertFallbackResult(host));
    ASSERT_TRUE(host->fallback);
    EXPECT_NE(host->fallback->id, before);
    EXPECT_EQ(host->fallback->text, QStringLiteral("Again."));
    EXPECT_TRUE(bool(host->panels.back().onReinsert));
}

// A text offered because the terminal would run its lines: Copy makes it the primary selection
// as well, which the terminal's own paste reads (xterm's only); any other offer leaves the
// person's primary selection alone.
TEST_F(VoiceResultDeliveryTest, CopyForATerminalSetsThePrimarySelectionToo)
{
    struct Case {
        ManualCopyReason reason;
        QStringList primary;
    };
    for (const Case& c : { Case { ManualCopyReason::terminalLineBreak, { QStringLiteral("ls\nmake") } },
             Case { ManualCopyReason::noFocusedEditableElement, {} } }) {
        SetUp();
        VoiceResultDelivery::deliverVoiceResultViaManualCopy(host, QStringLiteral("ls\nmake"), session, c.reason, nullptr);
        ASSERT_TRUE(host->fallback);
        testing::resultOf(VoiceResultDelivery::copyVoiceInsertFallbackResult(host));
        EXPECT_EQ(host->copied, QStringList { QStringLiteral("ls\nmake") });
        EXPECT_EQ(host->primarySelections, c.primary);
    }
}

// The rest of a typing stopped in a terminal is pasted there by hand: Copy makes it the primary
// selection too, which xterm's Shift+Insert and middle click read. Elsewhere the person's primary
// selection stays theirs.
TEST_F(VoiceResultDeliveryTest, CopyOfTheRestOfATypingIntoATerminalSetsThePrimarySelectionToo)
{
    const QString text = QStringLiteral("echo one; echo two");
    for (const bool intoTerminal : { true, false }) {
        SCOPED_TRACE(intoTerminal);
        SetUp();
        DeliveryReceipt receipt = VoiceResultDelivery::canceledReceipt({ session.id, 7 }, std::nullopt);
        receipt.outcome = DeliveryOutcome::writeUnverified();
        receipt.writeState = DeliveryWriteState::issued;
        receipt.transportState = DeliveryTransportState::effectCommitted;
        receipt.partialWrite = DeliveryPartialWrite { .cause = DeliveryPartialWrite::Cause::keyboardInUse,
            .deliveredUnits = 9,
            .totalUnits = text.size(),
            .rest = text.mid(9),
            .intoTerminal = intoTerminal };
        VoiceResultDelivery::applyOwnedUnifiedDeliveryReceipt(host, receipt, text, session, {});
        ASSERT_TRUE(host->fallback);
        testing::resultOf(VoiceResultDelivery::copyVoiceInsertFallbackResult(host));
        EXPECT_EQ(host->copied, QStringList { text.mid(9) });
        EXPECT_EQ(host->primarySelections, intoTerminal ? QStringList { text.mid(9) } : QStringList {});
    }
}

// An editor frontmost with its text field focused; keys go to a recording keyboard.
struct ReinsertTypingDesk {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    AccessibilityReader reader { client, 0.25F };
    TextInjectorConfiguration configuration = TextInjectorConfiguration::standard();
    testing::ScriptedFocusWorkspace workspace;
    FocusTargetSearch search { reader, configuration, workspace };
    std::shared_ptr<RecordingSyntheticKeyboard> keyboard = std::make_shared<RecordingSyntheticKeyboard>();
    std::shared_ptr<InputTransportTransactionCoordinator> transport = InputTransportTransactionCoordinator::create();
    AccessibilityElement field { QStringLiteral(":1.61"), QStringLiteral("/field") };
    std::unique_ptr<UnicodeTypingWriter> writer;

    ReinsertTypingDesk()
    {
        workspace.setFrontmost(RunningApplication { 812, QStringLiteral("org.example.Editor"), {}, QStringLiteral("Editor") });
        client->setApplication(812, AccessibilityElement { QStringLiteral(":1.61"), QStringLiteral("/root") });
        client->setProcess(QStringLiteral(":1.61"), 812);
        client->setValue(field, QStringLiteral("AXRole"), QStringLiteral("AXTextArea"));
        client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), field);
        UnicodeTypingWriter::Dependencies dependencies;
        dependencies.search = &search;
        dependencies.workspace = &workspace;
        dependencies.keyboard = keyboard;
        dependencies.inputTransport = transport;
        dependencies.leaseWait = std::chrono::milliseconds(40);
        dependencies.releaseKeyFocus = [] { return false; };
        writer = std::make_unique<UnicodeTypingWriter>(std::move(dependencies));
    }
};

TEST_F(VoiceResultDeliveryTest, ReinsertTypesIntoTheFocusedFieldOrOffersTheTextAgain)
{
    struct Case {
        const char* name;
        std::function<void(ReinsertTypingDesk&)> change;
        bool typed;
        // On failure: the status line in the interface language, and whether the new offer may
        // re-insert again.
        QString status;
        bool reinsertOffered;
        InterfaceLanguage language = InterfaceLanguage::english;
        // What the new offer's panel says under its title.
        std::optional<QString> detail = std::nullopt;
    };
    // What the user can do on this desktop, never the other system's permission.
    const QString denied = QStringLiteral("Venkal can’t type here. Click into another app’s text field (not a password "
                                          "field) and check that assistive technologies are on.");
    auto passwordField = [](ReinsertTypingDesk& d) {
        d.client->setValue(d.field, QStringLiteral("AXSubrole"), QStringLiteral("AXSecureTextField"));
    };
    auto keyboardHeldElsewhere = [](ReinsertTypingDesk& d) {
        testing::resultOf(d.transport->acquire(
            QUuid::createUuid(), InputTransportTransactionPurpose::deliveryWrite, std::nullopt, CancellationToken {}));
    };
    const Case cases[] = {
        { "another application's field", [](ReinsertTypingDesk&) { }, true, QString(), false },
        { "the keyboard stays with this application",
            [](ReinsertTypingDesk& d) { d.client->setProcess(QStringLiteral(":1.61"), d.workspace.ownProcess); }, false, denied, true },
        { "a password field", passwordField, false, denied, true },
        { "the keyboard held by another delivery", keyboardHeldElsewhere, false,
            QStringLiteral("Failed to create a keyboard event for text insertion."), false },
        // The status line speaks the interface language, from the text or its catalog row.
        { "a password field, in Chinese", passwordField, false,
            QStringLiteral("Venkal 无法在这里输入。请点一下其他 App 的文本框（不能是密码框），并确认辅助技术已开启。"), true,
            InterfaceLanguage::chinese },
        { "a password field, in Japanese", passwordField, false,
            QStringLiteral("Venkal はここに入力できません。ほかのアプリのテキストフィールド（パスワード欄以外）をクリックし、"
                           "支援技術がオンになっていることを確認してください。"),
            true, InterfaceLanguage::japanese },
        { "the keyboard held by another delivery, in German", keyboardHeldElsewhere, false,
            QStringLiteral("Für die Texteingabe konnte kein Tastaturereignis erzeugt werden."), false,
            InterfaceLanguage::german },
        // Told in the panel the person acted in, never as a keyboard event that could not be made;
        // some of it may be in the field already, so no re-insert.
        { "the field's program stopped answering",
            [](ReinsertTypingDesk& d) { d.keyboard->failTypingFrom(1, SyntheticKeyError::clientUnresponsive); }, false,
            QStringLiteral("The field’s app stopped responding, so typing stopped. The whole text is kept here to paste or copy."),
            false, InterfaceLanguage::english,
            QStringLiteral("The field’s app stopped responding, so typing stopped. The whole text is kept here to paste or copy.") },
        { "the field's program stopped answering, in Korean",
            [](ReinsertTypingDesk& d) { d.keyboard->failTypingFrom(1, SyntheticKeyError::clientUnresponsive); }, false,
            QStringLiteral("입력란의 앱이 응답하지 않아 입력을 멈췄습니다. 전체 텍스트는 여기에 남아 있으니 붙여 넣거나 복사하세요."),
            false, InterfaceLanguage::korean,
            QStringLiteral("입력란의 앱이 응답하지 않아 입력을 멈췄습니다. 전체 텍스트는 여기에 남아 있으니 붙여 넣거나 복사하세요.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host->language = c.language;
        ReinsertTypingDesk desk;
        c.change(desk);
        host->typingWriter = desk.writer.get();
        VoiceResultDelivery::deliverVoiceResultViaManualCopy(host, QStringLiteral("Typed again."), session,
            ManualCopyReason::noFocusedEditableElement, nullptr);
        const QUuid offered = host->fallback->id;
        const size_t panelsBefore = host->panels.size();
        testing::resultOf(VoiceResultDelivery::reinsertVoiceInsertFallbackResult(host));
        const auto* completed = host->events.back().name == QStringLiteral("output_delivery_completed") ? &host->events.back() : nullptr;
        if (c.typed) {
            EXPECT_EQ(desk.keyboard->typedTexts().join(QString()), QStringLiteral("Typed again."));
            EXPECT_FALSE(host->fallback) << "the offer is gone once typed";
            EXPECT_EQ(host->panels.size(), panelsBefore);
            EXPECT_EQ(host->lastOutputText, QStringLiteral("Typed again."));
            ASSERT_TRUE(completed);
            EXPECT_EQ(completed->parameters.at(QStringLiteral("delivery_route"))->text, QStringLiteral("simulated_typing"));
            EXPECT_EQ(completed->parameters.at(QStringLiteral("status"))->text, QStringLiteral("unverified"));
        } else {
            EXPECT_TRUE(desk.keyboard->typedTexts().isEmpty());
            ASSERT_TRUE(host->fallback) << "nothing is lost";
            EXPECT_NE(host->fallback->id, offered);
            EXPECT_EQ(host->fallback->text, QStringLiteral("Typed again."));
            EXPECT_EQ(host->fallback->reason, ManualCopyReason::noFocusedEditableElement);
            EXPECT_EQ(host->statusMessages.last(), c.status);
            ASSERT_EQ(host->panels.size(), panelsBefore + 1);
            EXPECT_EQ(host->panels.back().title,
                interface_language::localized(c.language, QStringLiteral("无法输入文本"), QStringLiteral("Couldn’t enter text")));
            EXPECT_EQ(bool(host->panels.back().onReinsert), c.reinsertOffered);
            EXPECT_EQ(host->panels.back().detail, c.detail);
        }
    }
}

TEST(VoiceSuccessAccountingTest, OneCompletionIsCountedOnceAndOnlyForItsAccount)
{
    int usage = 0;
    int pipelineStats = 0;
    int savings = 0;
    QList<ExpressionHistoryEntry> history;
    std::optional<QString> dataNamespace = QStringLiteral("user-a");
    std::optional<FirebaseAuthenticatedUser> user;
    VoiceSuccessSinks sinks;
    sinks.currentDataNamespace = [&] { return dataNamespace; };
    sinks.currentUser = [&] { return user; };
    sinks.expressionAgent = [](const std::optional<QUuid>& id) -> std::optional<ExpressionAgent> {
        ExpressionAgent agent;
        agent.id = *id;
        agent.isBuiltIn = true;
        agent.name = QStringLiteral("AI Dictation");
        return agent;
    };
    sinks.recordUsageStats = [&](const QString&, double) { ++usage; };
    sinks.recordPipelineStats = [&](const std::optional<QUuid>&, const PipelineTimingSnapshot&) { ++pipelineStats; };
    QString savedText;
    sinks.recordDictationSavings = [&](const QUuid&, const QString&, const QString&, const QString& text, std::optional<double>) {
        ++savings;
        savedText = text;
    };
    sinks.historyEntries = [&] { return history; };
    sinks.setHistoryEntries = [&](const QList<ExpressionHistoryEntry>& entries) { history = entries; };

    VoiceSuccessRecord record;
    record.completionID = QUuid::createUuid();
    record.agentID = kDeliveryDictationAgentID;
    record.insertedText = QStringLiteral("Done 你好.");
    record.recordingDuration = -1;
    record.deliveryAppIdentifier = QStringLiteral("  Org.Example.Editor\n");
    record.pipelineTiming = PipelineTimingSnapshot {};
    record.accountingScope.firebaseDataNamespace = QStringLiteral("user-a");

    VoiceSuccessAccounting::recordSuccessfulVoiceInput(record, sinks);
    VoiceSuccessAccounting::recordSuccessfulVoiceInput(record, sinks);
    EXPECT_EQ(usage, 1);
    EXPECT_EQ(pipelineStats, 1);
    EXPECT_EQ(savings, 1);
    ASSERT_EQ(history.size(), 1);
    // History's list has one of the store's few sizes, whatever it held before.
    EXPECT_EQ(history.capacity() % ExpressionHistoryStore::historyCapacityStep, 0);
    EXPECT_EQ(history[0].deliveryAppIdentifier, QStringLiteral("org.example.editor"));
    EXPECT_EQ(history[0].recordingDurationSeconds, 0.0);
    // Its size as the savings count it: one word and two CJK characters, not eight characters.
    EXPECT_EQ(history[0].characterCount, 3);

    EXPECT_EQ(savedText, record.insertedText);

    // A field that kept only the start: the time saved counts what arrived, History the whole.
    VoiceSuccessRecord cut = record;
    cut.completionID = QUuid::createUuid();
    cut.arrivedText = QStringLiteral("Done");
    VoiceSuccessAccounting::recordSuccessfulVoiceInput(cut, sinks);
    EXPECT_EQ(savings, 2);
    EXPECT_EQ(savedText, QStringLiteral("Done"));
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history.capacity() % ExpressionHistoryStore::historyCapacityStep, 0);
    EXPECT_EQ(history[0].outputText, record.insertedText);
    // Home counts what arrived, one word, on a record and a delete alike; History keeps the three.
    const ExpressionHistoryEntry stopped = history[0];
    EXPECT_EQ(stopped.characterCount, 3);
    EXPECT_EQ(stopped.deliveredCharacterCount, std::optional<qint64>(1));
    ExpressionAnalyticsSnapshot home = ExpressionAnalyticsSnapshot::empty();
    home.record(history[1]);
    home.record(stopped);
    EXPECT_EQ(home.totalOutputUnits, 3 + 1);
    // Stored and read back, the count stays; an entry stored before it was kept reads as whole.
    const JsonResult<ExpressionHistoryEntry> read = ExpressionHistoryEntry::decode(stopped.toJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, stopped);
    QJsonObject older = stopped.toJson();
    older.remove(QStringLiteral("deliveredCharacterCount"));
    const JsonResult<ExpressionHistoryEntry> readOlder = ExpressionHistoryEntry::decode(older);
    ASSERT_TRUE(readOlder);
    EXPECT_EQ(readOlder->deliveredCharacterCount, std::nullopt);
    EXPECT_TRUE(readOlder->unknownFields.isEmpty());
    home.remove(*read);
    EXPECT_EQ(home.totalOutputUnits, 3);
    home.record(*readOlder);
    EXPECT_EQ(home.totalOutputUnits, 3 + 3);
    history.removeFirst();

    // Another account by now: nothing at all.
    const int usageBefore = usage;
    record.completionID = QUuid::createUuid();
    dataNamespace = QStringLiteral("user-b");
    VoiceSuccessAccounting::recordSuccessfulVoiceInput(record, sinks);
    EXPECT_EQ(usage, usageBefore);
    EXPECT_EQ(history.size(), 1);

    // Recorded before any account, counted for a guest signed in since, not for a named account.
    record.accountingScope.firebaseDataNamespace.reset();
    user = FirebaseAuthenticatedUser { QStringLiteral("uid"), std::nullopt, std::nullopt, true };
    EXPECT_TRUE(VoiceSuccessAccounting::accountingScopePasses(record.accountingScope, dataNamespace, user));
    user->isAnonymous = false;
    EXPECT_FALSE(VoiceSuccessAccounting::accountingScopePasses(record.accountingScope, dataNamespace, user));

    // Recorded while the stored session was still being read: the named account it turned out
    // to be has the words in its History.
    record.accountingScope.awaitedStoredAccount = true;
    record.completionID = QUuid::createUuid();
    EXPECT_TRUE(VoiceSuccessAccounting::recordSuccessfulVoiceInput(record, sinks));
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].id, record.completionID);
}

TEST(VoiceSuccessAccountingTest, SuccessDetailsJoinTheirPiecesExactly)
{
    ExpressionAgent reply;
    reply.name = QStringLiteral("Ria");
    reply.mode = ExpressionAgentMode::reply;
    EXPECT_EQ(VoiceSuccessAccounting::successDetail(VoiceCaptureOperation::voiceWorkflow(), reply, InterfaceLanguage::english, 42),
        QStringLiteral("Ria drafted a reply and inserted 42 characters."));
    EXPECT_EQ(VoiceSuccessAccounting::successDetail(VoiceCaptureOperation::voiceWorkflow(), reply, InterfaceLanguage::chinese, 42),
        QStringLiteral("Ria 已生成回复并写回 42 个字符。"));
    EXPECT_EQ(VoiceSuccessAccounting::successDetail(VoiceCaptureOperation::voiceWorkflow(), std::nullopt, InterfaceLanguage::english, 3),
        QStringLiteral("Vozudi Ridi complete."));
    // Other languages look up the English form built with their own feature name.
    EXPECT_TRUE(VoiceSuccessAccounting::successDetail(VoiceCaptureOperation::voiceWorkflow(), std::nullopt, InterfaceLanguage::german, 3)
                    .startsWith(QStringLiteral("Sprachbefehle")));
    // The target is named by its fixed title in the interface language, not looked up.
    const VoiceCaptureOperation toSwissGerman
        = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::swissGerman);
    EXPECT_EQ(VoiceSuccessAccounting::successDetail(toSwissGerman, std::nullopt, InterfaceLanguage::english, 5),
        QStringLiteral("Translated to German (Switzerland). 5 characters inserted."));
    EXPECT_EQ(VoiceSuccessAccounting::successDetail(toSwissGerman, std::nullopt, InterfaceLanguage::chinese, 5),
        QStringLiteral("已翻成德语（瑞士）并写回 5 个字符。"));
    EXPECT_TRUE(VoiceSuccessAccounting::successDetail(toSwissGerman, std::nullopt, InterfaceLanguage::japanese, 5)
                    .contains(QStringLiteral("ドイツ語（スイス）")));
    EXPECT_EQ(VoiceSuccessAccounting::fixedInputDictionaryLanguage(ExpressionInputLanguage::automatic), std::nullopt);
    EXPECT_EQ(VoiceSuccessAccounting::fixedInputDictionaryLanguage(ExpressionInputLanguage::korean), TranslationTargetLanguage::korean);
}

} // namespace
} // namespace venkal
