#include "app/delivery/voice_writeback_delivery_route.h"
#include "dictation/pipeline/voice_pipeline_measures.h"
#include "insertion/focus/manual_copy_reason.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "insertion/writeback/outcome/recovery_action_receipt.h"
#include "insertion/writeback/outcome/voice_delivery_completion_accounting_policy.h"
#include "insertion/writeback/outcome/voice_delivery_feedback.h"
#include "insertion/writeback/outcome/voice_delivery_outcome_disposition.h"

#include <gtest/gtest.h>

#include <vector>

using namespace venkal;

namespace {

using Route = VoiceDeliveryTerminalHUDRoute;

// The interface languages by position: english 0, spanish 1, german 2, french 3,
// portuguese 4, chinese 5, japanese 6, korean 7.
InterfaceLanguage dispositionLanguage(int index)
{
    return static_cast<InterfaceLanguage>(index);
}

std::vector<DeliveryOutcome> dispositionAllOutcomes()
{
    return { DeliveryOutcome::insertedStrong(), DeliveryOutcome::insertedSoft(QStringLiteral("q-1")),
        DeliveryOutcome::writeUnverified(), DeliveryOutcome::outcomeUnknown(), DeliveryOutcome::manualCopyReady(),
        DeliveryOutcome::canceledIgnored() };
}

} // namespace

TEST(VoiceDeliveryDispositionTest, OutcomeTableGivesRouteAnalyticsAndFlags)
{
    struct Row {
        DeliveryOutcome outcome;
        Route route;
        std::optional<VoiceDeliveryAnalyticsProjection> projection;
        bool writeIssued;
    };
    const auto projection = [](const char* method, bool success, std::optional<QString> confidence,
                                std::optional<QString> backup, const char* route, const char* status) {
        return VoiceDeliveryAnalyticsProjection { QString::fromLatin1(method), success, confidence, backup,
            QString::fromLatin1(route), QString::fromLatin1(status) };
    };
    const std::vector<Row> rows {
        { DeliveryOutcome::insertedStrong(), Route::inputComplete,
            projection("auto_insert", true, QStringLiteral("strong"), std::nullopt, "insert", "succeeded"), true },
        { DeliveryOutcome::insertedSoft(QStringLiteral("a")), Route::inputComplete,
            projection("likely_insert", true, QStringLiteral("soft"), std::nullopt, "insert", "succeeded"), true },
        { DeliveryOutcome::writeUnverified(), Route::silentDismiss,
            projection("insert_attempt", false, QStringLiteral("unverified"), std::nullopt, "insert_attempt",
                "unverified"),
            true },
        { DeliveryOutcome::outcomeUnknown(), Route::recoveryPanel,
            projection("insert_attempt", false, QStringLiteral("unverified"), std::nullopt, "insert_attempt",
                "unverified"),
            true },
        { DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::writerRejected), Route::recoveryPanel,
            projection("manual_copy_hud", false, std::nullopt, QStringLiteral("user_initiated_copy"), "fallback_panel",
                "ready"),
            false },
        { DeliveryOutcome::canceledIgnored(), Route::none, std::nullopt, false },
    };
    for (const Row& row : rows) {
        const auto disposition = VoiceDeliveryOutcomeDisposition::expressionWriteback(row.outcome);
        SCOPED_TRACE(static_cast<int>(row.outcome.kind));
        EXPECT_EQ(disposition.hudRoute, row.route);
        EXPECT_EQ(disposition.analyticsProjection(), row.projection);
        EXPECT_EQ(disposition.writeIssued, row.writeIssued);
        EXPECT_EQ(disposition.shouldEmitDeliveryCompletion, row.projection.has_value());
    }
    // The qualification and the rejection do not change the disposition.
    EXPECT_EQ(VoiceDeliveryOutcomeDisposition::expressionWriteback(DeliveryOutcome::insertedSoft(QStringLiteral("x"))),
        VoiceDeliveryOutcomeDisposition::expressionWriteback(DeliveryOutcome::insertedSoft(QStringLiteral("y"))));
    EXPECT_EQ(VoiceDeliveryOutcomeDisposition::expressionWriteback(DeliveryOutcome::manualCopyReady()),
        VoiceDeliveryOutcomeDisposition::expressionWriteback(
            DeliveryOutcome::manualCopyReady(DeliveryTargetRejection::protectedInput)));
}

TEST(VoiceDeliveryDispositionTest, ReceiptRouteAgreesWithOutcomeForEveryCanonicalPairButUnknownCommitted)
{
    const std::vector<DeliveryTransportState> transports { DeliveryTransportState::notStarted,
        DeliveryTransportState::rejectedBeforeEffect, DeliveryTransportState::effectCommitted,
        DeliveryTransportState::effectProvenConsumed, DeliveryTransportState::effectCommitProvenanceUnknown };
    int exceptions = 0;
    for (const DeliveryOutcome& outcome : dispositionAllOutcomes()) {
        for (const DeliveryTransportState transport : transports) {
            const auto [canonicalOutcome, canonicalTransport] = DeliveryReceipt::canonicalTruth(outcome, transport);
            DeliveryReceipt receipt;
            receipt.outcome = canonicalOutcome;
            receipt.transportState = canonicalTransport;
            const auto unified = VoiceDeliveryOutcomeDisposition::unifiedDelivery(receipt);
            auto fromOutcome = VoiceDeliveryOutcomeDisposition::expressionWriteback(canonicalOutcome);
            SCOPED_TRACE(testing::Message() << static_cast<int>(canonicalOutcome.kind) << "/"
                                            << static_cast<int>(canonicalTransport));
            if (canonicalOutcome.kind == DeliveryOutcome::Kind::outcomeUnknown
                && canonicalTransport == DeliveryTransportState::effectCommitted) {
                ++exceptions;
                EXPECT_EQ(unified.hudRoute, Route::silentDismiss);
                fromOutcome.hudRoute = Route::silentDismiss;
            }
            EXPECT_EQ(unified, fromOutcome);
        }
    }
    EXPECT_GT(exceptions, 0);
}

TEST(VoiceDeliveryDispositionTest, NonCanonicalReceiptsRouteByTransportAndKeepOutcomeAnalytics)
{
    DeliveryReceipt receipt;
    receipt.outcome = DeliveryOutcome::insertedStrong();
    receipt.transportState = DeliveryTransportState::notStarted;
    const auto notStarted = VoiceDeliveryOutcomeDisposition::unifiedDelivery(receipt);
    EXPECT_EQ(notStarted.hudRoute, Route::none);
    EXPECT_EQ(notStarted.analyticsDeliveryMethod, QStringLiteral("auto_insert"));

    receipt.outcome = DeliveryOutcome::outcomeUnknown();
    receipt.transportState = DeliveryTransportState::effectCommitProvenanceUnknown;
    EXPECT_EQ(VoiceDeliveryOutcomeDisposition::unifiedDelivery(receipt).hudRoute, Route::recoveryPanel);

    // A cancellation shows nothing whatever the transport says.
    receipt.outcome = DeliveryOutcome::canceledIgnored();
    receipt.transportState = DeliveryTransportState::effectProvenConsumed;
    EXPECT_EQ(VoiceDeliveryOutcomeDisposition::unifiedDelivery(receipt).hudRoute, Route::none);
}

TEST(VoiceDeliveryDispositionTest, FeedbackTextsInEveryLanguage)
{
    struct Row {
        int language;
        const char* inputComplete;
        const char* notConfirmed;
        const char* checkField;
        const char* rawTranscript;
        const char* reviewTranscript;
    };
    const std::vector<Row> rows {
        { 0, "Input complete", "Insertion not confirmed",
            "Check the input field first. If the text is missing, copy the result below.", "Raw transcript",
            "Review transcript" },
        { 5, "输入完成", "未能确认是否已插入", "请先检查输入框。如未插入，可复制下方结果。", "未润色原文", "转写待确认" },
        { 3, "Saisie terminée", "Insertion non confirmée",
            "Vérifiez d’abord le champ de saisie. Si le texte est absent, copiez le résultat ci-dessous.",
            "Transcription brute", "Vérifier la transcription" },
        { 6, "入力完了", "挿入を確認できませんでした",
            "まず入力欄を確認してください。テキストがない場合は、下の結果をコピーしてください。", "未加工の文字起こし",
            "文字起こしを確認" },
        { 4, "Entrada concluída", "Inserção não confirmada",
            "Verifique primeiro o campo de entrada. Se o texto não estiver lá, copie o resultado abaixo.",
            "Transcrição bruta", "Revisar transcrição" },
    };
    for (const Row& row : rows) {
        const InterfaceLanguage language = dispositionLanguage(row.language);
        SCOPED_TRACE(row.language);
        const auto inserted = VoiceDeliveryFeedback::autoInserted(language);
        EXPECT_EQ(inserted, (VoiceDeliveryFeedbackPresentation { QString::fromUtf8(row.inputComplete), QString(),
                                QString::fromUtf8(row.inputComplete), std::nullopt }));
        const auto unconfirmed = VoiceDeliveryFeedback::unconfirmed(language);
        const QString title = QString::fromUtf8(row.notConfirmed);
        EXPECT_EQ(unconfirmed,
            (VoiceDeliveryFeedbackPresentation { title, QString::fromUtf8(row.checkField), title, title }));
        EXPECT_EQ(VoiceDeliveryFeedback::failureDetail(ManualCopyReason::serviceUnavailableRawTranscript, language),
            QString::fromUtf8(row.rawTranscript));
        EXPECT_EQ(VoiceDeliveryFeedback::failureDetail(ManualCopyReason::canceledAfterLongWaitRawTranscript, language),
            QString::fromUtf8(row.rawTranscript));
        EXPECT_EQ(VoiceDeliveryFeedback::failureDetail(ManualCopyReason::transcriptionConflict, language),
            QString::fromUtf8(row.reviewTranscript));
        EXPECT_EQ(VoiceDeliveryFeedback::failureDetail(ManualCopyReason::insertionNotConfirmed, language), QString());
        EXPECT_EQ(VoiceDeliveryFeedback::failureDetail(ManualCopyReason::secureInput, language), QString());
    }
}

// A write of which only the start went in says how much of how much, in the person's own
// digits, and why it ended there; a typing stopped on the way names what it offers as the rest.
TEST(VoiceDeliveryDispositionTest, APartialWriteSaysHowMuchWentInAndWhy)
{
    using Cause = DeliveryPartialWrite::Cause;
    struct Row {
        int language;
        Cause cause;
        const char* title;
        const char* detail;
    };
    const std::vector<Row> rows {
        { 0, Cause::fieldKept, "Only part of the text went in",
            "The field kept 32,761 of 107,999 characters. Copy the whole text below." },
        { 0, Cause::focusLeft, "Only part of the text went in",
            "Typing stopped when you switched windows: 32,761 of 107,999 characters were typed. The rest is below." },
        { 0, Cause::stopped, "Only part of the text went in",
            "Typing stopped: 32,761 of 107,999 characters were typed. The rest is below." },
        { 2, Cause::fieldKept, "Nur ein Teil des Textes wurde eingegeben",
            "Das Feld hat 32.761 von 107.999 Zeichen behalten. Kopiere unten den ganzen Text." },
        // The field's program stopped answering: said as what happened, the text kept to use.
        { 0, Cause::clientUnresponsive, "Only part of the text went in",
            "The field's app stopped responding, so typing stopped after 32,761 of 107,999 characters. The rest is kept "
            "below to paste or copy." },
        // The person's keys or layout: said as what they did, the text kept to use.
        { 0, Cause::keyboardInUse, "Only part of the text went in",
            "Typing stopped because you pressed keys while Venkal typed: 32,761 of 107,999 characters were typed. The rest is below." },
        { 2, Cause::layoutChanged, "Nur ein Teil des Textes wurde eingegeben",
            "Das Tippen hat aufgehört, weil sich das Tastaturlayout geändert hat: 32.761 von 107.999 Zeichen wurden getippt. Der Rest "
            "steht unten." },
        { 0, Cause::composePending, "Only part of the text went in",
            "Typing did not start because an accent or Compose key was waiting for its next key (32,761 of 107,999 characters "
            "typed). Finish or cancel it in the field, then copy or re-insert the text below." },
        { 5, Cause::clientUnresponsive, "只输入了部分文本",
            "此输入框所在的 App 已无响应，因此在输入 107,999 个字符中的 32,761 个后停止。其余文本保留在下方，可粘贴或复制。" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.detail);
        const auto told = VoiceDeliveryFeedback::partial(DeliveryPartialWrite { row.cause, 32'761, 107'999 },
            dispositionLanguage(row.language));
        EXPECT_EQ(told.title, QString::fromUtf8(row.title));
        EXPECT_EQ(told.detail, QString::fromUtf8(row.detail));
        EXPECT_EQ(told.fallbackTitle, std::optional(told.title));
    }
    // Another layout loaded or another window focused among the keys: what went in as typed, and
    // where the characters after it may have gone, in every language.
    struct AmongKeys {
        int language;
        Cause cause;
        const char* detail;
    };
    const std::vector<AmongKeys> amongKeys {
        { 0, Cause::layoutChanged, "Typing stopped because the keyboard layout changed: the first 32,761 of 107,999 characters went in as typed. "
             "The 17 after them may have come out as other characters: check the field. The text from there on is below." },
        { 2, Cause::layoutChanged,
            "Das Tippen hat aufgehört, weil sich das Tastaturlayout geändert hat: Die ersten 32.761 von 107.999 Zeichen "
            "wurden wie getippt eingegeben. Die 17 danach sind vielleicht als andere Zeichen angekommen: Prüfe das Feld. Der "
            "Text ab dort steht unten." },
        { 0, Cause::focusLeft,
            "Typing stopped when you switched windows: the first 32,761 of 107,999 characters went into the field. The 17 after "
            "them may have gone to the other window: check it. The text from there on is below." },
        { 4, Cause::focusLeft,
            "A digitação parou quando você trocou de janela: os primeiros 32.761 de 107.999 caracteres entraram no campo. Os 17 "
            "seguintes podem ter ido para a outra janela: confira-a. O texto a partir dali está abaixo." },
    };
    for (const AmongKeys& row : amongKeys) {
        SCOPED_TRACE(row.detail);
        DeliveryPartialWrite partial { row.cause, 32'761, 107'999 };
        partial.uncertainUnits = 17;
        EXPECT_EQ(VoiceDeliveryFeedback::partial(partial, dispositionLanguage(row.language)).detail, QString::fromUtf8(row.detail));
    }
    for (const Cause cause : { Cause::layoutChanged, Cause::focusLeft }) {
        for (int language = 0; language < 8; ++language) {
            DeliveryPartialWrite partial { cause, 32'761, 107'999 };
            partial.uncertainUnits = 17;
            const QString told = VoiceDeliveryFeedback::partial(partial, dispositionLanguage(language)).detail;
            partial.uncertainUnits = 0;
            EXPECT_NE(told, VoiceDeliveryFeedback::partial(partial, dispositionLanguage(language)).detail) << language;
            EXPECT_TRUE(told.contains(QStringLiteral("17"))) << told.toStdString();
        }
    }
    const auto terminal = VoiceDeliveryFeedback::terminalLineBreak(dispositionLanguage(0));
    // The same words whether it would have been typed or pasted.
    EXPECT_EQ(terminal.title, QStringLiteral("Not written into the terminal"));
    EXPECT_EQ(terminal.detail,
        QStringLiteral("Nothing was written: in this terminal, each line break could run a command. Check the text below, then "
                       "copy it and paste it there yourself."));
    EXPECT_EQ(terminal.detail, VoiceDeliveryFeedback::failureDetail(ManualCopyReason::terminalLineBreak, dispositionLanguage(0)));
    EXPECT_FALSE(terminal.detail.isEmpty());
}

TEST(VoiceDeliveryDispositionTest, RecoveryCopyOutcomeRawValues)
{
    EXPECT_EQ(writebackRawValue(RecoveryCopyOutcome::copySucceeded), QStringLiteral("copy_succeeded"));
    EXPECT_EQ(writebackFromRawValue<RecoveryCopyOutcome>(u"copy_failed"), RecoveryCopyOutcome::copyFailed);
    EXPECT_EQ(writebackFromRawValue<RecoveryCopyOutcome>(u"Copy_Failed"), std::nullopt);
}

TEST(VoiceDeliveryDispositionTest, CompletionAccounting)
{
    using Policy = VoiceDeliveryCompletionAccountingPolicy;
    DeliveryReceipt receipt;
    for (const DeliveryOutcome& outcome : dispositionAllOutcomes()) {
        receipt.outcome = outcome;
        EXPECT_EQ(Policy::shouldRecordSuccessfulInput(receipt, VoiceWritebackDeliveryRoute::unifiedResultTime),
            outcome.kind != DeliveryOutcome::Kind::canceledIgnored);
    }
    EXPECT_FALSE(Policy::shouldRecordSuccessfulInput(std::nullopt, VoiceWritebackDeliveryRoute::unifiedResultTime));
    EXPECT_TRUE(Policy::shouldRecordSuccessfulInput(std::nullopt, VoiceWritebackDeliveryRoute::internalEditor));
    EXPECT_TRUE(Policy::shouldRecordSuccessfulInput(std::nullopt, VoiceWritebackDeliveryRoute::manualCopyOnly));

    const std::vector<std::pair<DeliveryTransportState, bool>> transports {
        { DeliveryTransportState::notStarted, false }, { DeliveryTransportState::rejectedBeforeEffect, false },
        { DeliveryTransportState::effectCommitted, true }, { DeliveryTransportState::effectProvenConsumed, true },
        { DeliveryTransportState::effectCommitProvenanceUnknown, false } };
    for (const auto& [transport, eligible] : transports) {
        receipt.transportState = transport;
        EXPECT_EQ(Policy::savingsDeliveryEligible(receipt, ExpressionPolishQualityDeliveryOutcome::canceled), eligible);
    }
    EXPECT_TRUE(Policy::savingsDeliveryEligible(std::nullopt, ExpressionPolishQualityDeliveryOutcome::confirmedInsert));
    EXPECT_FALSE(Policy::savingsDeliveryEligible(std::nullopt, ExpressionPolishQualityDeliveryOutcome::manualCopyReady));
    EXPECT_FALSE(Policy::savingsDeliveryEligible(std::nullopt, std::nullopt));
}
