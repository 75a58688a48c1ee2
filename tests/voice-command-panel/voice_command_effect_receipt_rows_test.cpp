// A result's receipt lines as tables: the sign, tone and words of every state (with the checks,
// Mail drafts, held-back work and expiry that change them), the one action a line offers, the
// Mail button, and the result's Mail footer and read-back predicates.

#include "voice-command-panel/result/voice_command_effect_receipt_rows.h"

#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-command-panel/result/voice_command_effect_result_presentation.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace VoiceCommandEffectReceiptRows;
using State = VoiceCommandEffectState;
namespace Presentation = VoiceCommandEffectResultPresentation;

// A note written natively (read back: its unknown writes can be checked), a Mail draft and a
// vault note.
VoiceCommandConfirmedPlan receiptPlan()
{
    VoiceCommandConfirmedPlan plan;
    plan.runID = QStringLiteral("run-1");
    VoiceCommandConfirmedOutcome note = voice_command_test::confirmedNoteOutcome(QStringLiteral("note"));
    note.profileID = QStringLiteral("apple_notes.create_note.v1");
    note.toolName = QStringLiteral("apple_notes.create_note");
    note.connectorID = QStringLiteral("apple_notes");
    VoiceCommandConfirmedOutcome mail = voice_command_test::confirmedNoteOutcome(QStringLiteral("mail"));
    mail.kind = VoiceCommandOutcomeKind::draft;
    mail.connectorID = QStringLiteral("apple_mail");
    mail.profileID = QStringLiteral("apple_mail.create_draft.v1");
    mail.connectorKind = VoiceWorkflowConnectorKind::appleMail;
    mail.toolName = QStringLiteral("apple_mail.create_draft");
    // A vault note: its app can also look for a note whose write named none.
    VoiceCommandConfirmedOutcome vault = voice_command_test::confirmedNoteOutcome(QStringLiteral("vault"));
    vault.profileID = QStringLiteral("obsidian.create_note.v1");
    vault.toolName = QStringLiteral("obsidian.create_note");
    vault.connectorID = QStringLiteral("obsidian");
    vault.connectorKind = VoiceWorkflowConnectorKind::obsidianVault;
    plan.outcomes = { note, mail, vault };
    return plan;
}

VoiceCommandEffectReceipt receiptOf(const QString& outcomeID, State state, const QString& evidence = QStringLiteral("not_issued"),
    std::optional<QString> reference = std::nullopt, bool retryAllowed = false)
{
    VoiceCommandEffectReceipt receipt;
    receipt.outcomeID = outcomeID;
    receipt.effectKey = QStringLiteral("effect-") + outcomeID;
    receipt.state = state;
    receipt.evidenceKind = evidence;
    receipt.providerObjectReference = reference;
    receipt.retryAllowed = retryAllowed;
    return receipt;
}

TEST(VoiceCommandEffectReceiptRows, EachStateHasItsSignToneAndWords)
{
    const VoiceCommandConfirmedPlan plan = receiptPlan();
    struct Case {
        const char* name;
        VoiceCommandEffectReceipt receipt;
        StoreState store;
        const char* symbol;
        Tone tone;
        const char* text;
    };
    const VoiceCommandEffectReceipt unknownNote = receiptOf("note", State::outcomeUnknown, "unknown", QStringLiteral("obj-1"));
    StoreState afterUnknown;
    afterUnknown.receipts = { unknownNote, receiptOf("mail", State::prepared) };
    StoreState checking;
    checking.checkingOutcomeID = QStringLiteral("note");
    StoreState expired;
    expired.retryUnavailable = true;
    const Case cases[] = {
        { "waiting", receiptOf("note", State::prepared), {}, "ellipsis.circle", Tone::secondary, "Waiting" },
        { "held back by an unknown write", receiptOf("mail", State::prepared), afterUnknown, "ellipsis.circle", Tone::secondary,
            "Waiting for check" },
        { "being written", receiptOf("note", State::dispatching), {}, "ellipsis.circle", Tone::secondary, "Creating…" },
        { "written", receiptOf("note", State::created), {}, "checkmark.circle.fill", Tone::success, "Created" },
        { "a Mail draft handed over", receiptOf("mail", State::accepted, "provider_accepted"), {}, "doc.circle", Tone::success,
            "Saved to Drafts" },
        { "accepted elsewhere", receiptOf("note", State::accepted, "provider_accepted"), {}, "paperplane.circle.fill", Tone::success,
            "Submitted to Gnote" },
        { "failed before its write", receiptOf("note", State::failedBeforeWrite), {}, "exclamationmark.circle", Tone::warning,
            "Not created" },
        { "failed before its write, the confirmation expired", receiptOf("note", State::failedBeforeWrite), expired,
            "exclamationmark.circle", Tone::warning, "Confirmation expired" },
        { "failed", receiptOf("note", State::failed), {}, "exclamationmark.circle", Tone::warning, "Creation failed" },
        { "unknown, can be read back", unknownNote, {}, "questionmark.circle", Tone::warning, "Unverified" },
        { "unknown, being checked", unknownNote, checking, "questionmark.circle", Tone::warning, "Checking…" },
        { "unknown without a reference", receiptOf("note", State::outcomeUnknown), {}, "questionmark.circle", Tone::warning,
            "Unverified · Check app" },
        { "unknown without a reference, its app can look for it", receiptOf("vault", State::outcomeUnknown), {}, "questionmark.circle",
            Tone::warning, "Unverified" },
        { "an unknown Mail draft", receiptOf("mail", State::outcomeUnknown, "unknown", QStringLiteral("obj-2")), {},
            "questionmark.circle", Tone::warning, "Draft save status unknown" },
        { "cancelled", receiptOf("note", State::cancelled, "cancelled"), {}, "xmark.circle", Tone::secondary, "Cancelled" },
        { "cancelled by expiry", receiptOf("note", State::cancelled, "confirmation_expired"), {}, "xmark.circle", Tone::secondary,
            "Confirmation expired" },
        { "being checked is read only while unknown", receiptOf("note", State::created), checking, "checkmark.circle.fill",
            Tone::success, "Created" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(statusSymbol(each.receipt, plan), QLatin1String(each.symbol));
        EXPECT_EQ(statusTone(each.receipt.state), each.tone);
        EXPECT_EQ(statusText(each.receipt, plan, each.store, InterfaceLanguage::english), QString::fromUtf8(each.text));
    }
    EXPECT_EQ(statusText(receiptOf("note", State::created), plan, {}, InterfaceLanguage::japanese), QStringLiteral("作成済み"));
    EXPECT_EQ(outcomeLabel(QStringLiteral("mail"), plan, InterfaceLanguage::english), QStringLiteral("Draft"));
    EXPECT_EQ(outcomeLabel(QStringLiteral("gone"), plan, InterfaceLanguage::english), QStringLiteral("gone"));
}

TEST(VoiceCommandEffectReceiptRows, ALineOffersRetryOrCheckAndNeitherWhileTheStoreIsBusy)
{
    const VoiceCommandConfirmedPlan plan = receiptPlan();
    using Kind = Action::Kind;
    struct Case {
        const char* name;
        VoiceCommandEffectReceipt receipt;
        StoreState store;
        Action expected;
    };
    StoreState busy;
    busy.isPerformingAction = true;
    StoreState expired;
    expired.retryUnavailable = true;
    StoreState mayContinue;
    mayContinue.reconciliationMayContinue = true;
    StoreState asks;
    asks.answerOffered = true;
    StoreState asksBusy = asks;
    asksBusy.isPerformingAction = true;
    StoreState checkedVault;
    checkedVault.checkedOutcomeIDs = { QStringLiteral("vault") };
    StoreState asksCheckedVault = checkedVault;
    asksCheckedVault.answerOffered = true;
    const Action answer { Kind::answer, QStringLiteral("It was created"), true, QStringLiteral("Not created") };
    Action answerBusy = answer;
    answerBusy.enabled = false;
    const VoiceCommandEffectReceipt retriable = receiptOf("note", State::failedBeforeWrite, "not_issued", std::nullopt, true);
    const VoiceCommandEffectReceipt unknown = receiptOf("note", State::outcomeUnknown, "unknown", QStringLiteral("obj-1"));
    const Case cases[] = {
        { "retry", retriable, {}, { Kind::retry, QStringLiteral("Retry"), true } },
        { "retry while busy", retriable, busy, { Kind::retry, QStringLiteral("Retry"), false } },
        { "retry after the expiry", retriable, expired, { Kind::retry, QStringLiteral("Retry"), false } },
        { "failed before its write, no retry allowed", receiptOf("note", State::failedBeforeWrite), {}, {} },
        { "check", unknown, {}, { Kind::check, QStringLiteral("Verify"), true } },
        { "check that lets the run go on", unknown, mayContinue, { Kind::check, QStringLiteral("Check and continue"), true } },
        { "check while busy", unknown, busy, { Kind::check, QStringLiteral("Verify"), false } },
        { "unknown with a blank reference", receiptOf("note", State::outcomeUnknown, "unknown", QStringLiteral(" \n")), {}, {} },
        // Cut off between the write and its record: only an app that can look for it is asked.
        { "a vault note that named nothing", receiptOf("vault", State::outcomeUnknown, "recovered_interrupted_dispatch"), mayContinue,
            { Kind::check, QStringLiteral("Check and continue"), true } },
        { "a native note that named nothing", receiptOf("note", State::outcomeUnknown, "recovered_interrupted_dispatch"), {}, {} },
        { "Mail does not read drafts back", receiptOf("mail", State::outcomeUnknown, "unknown", QStringLiteral("obj-2")), {}, {} },
        { "created", receiptOf("note", State::created), {}, {} },
        // Nothing can look for it, or a check found nothing: the person answers.
        { "a native note that named nothing, the person asked", receiptOf("note", State::outcomeUnknown, "recovered_interrupted_dispatch"),
            asks, answer },
        { "the answer while busy", receiptOf("note", State::outcomeUnknown, "recovered_interrupted_dispatch"), asksBusy, answerBusy },
        { "a vault note is checked first", receiptOf("vault", State::outcomeUnknown, "recovered_interrupted_dispatch"), asks,
            { Kind::check, QStringLiteral("Verify"), true } },
        { "a vault note a check left unverified", receiptOf("vault", State::outcomeUnknown, "recovered_interrupted_dispatch"),
            asksCheckedVault, answer },
        { "checked, with no one to ask: checked again", receiptOf("vault", State::outcomeUnknown, "recovered_interrupted_dispatch"),
            checkedVault, { Kind::check, QStringLiteral("Verify"), true } },
        { "a Mail draft is not asked", receiptOf("mail", State::outcomeUnknown, "unknown", QStringLiteral("obj-2")), asks, {} },
        { "a written note is not asked", receiptOf("note", State::created), asks, {} },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(action(each.receipt, plan, each.store, InterfaceLanguage::english), each.expected);
    }
}

TEST(VoiceCommandEffectReceiptRows, TheMailButtonStandsBesideADraftUntilTheMailFooterTakesOver)
{
    const VoiceCommandConfirmedPlan plan = receiptPlan();
    const VoiceCommandEffectReceipt draft = receiptOf("mail", State::accepted, "provider_accepted");
    StoreState running;
    running.receipts = { receiptOf("note", State::dispatching), draft };
    EXPECT_FALSE(Presentation::usesMailFooter(running.receipts, plan)) << "the note is still being written";
    EXPECT_TRUE(showsMailButton(draft, plan, running));
    EXPECT_FALSE(showsMailButton(running.receipts[0], plan, running)) << "not beside the note";

    StoreState settled;
    settled.receipts = { receiptOf("note", State::created), draft };
    EXPECT_TRUE(Presentation::usesMailFooter(settled.receipts, plan));
    EXPECT_FALSE(showsMailButton(draft, plan, settled)) << "the footer has it";

    StoreState failed;
    failed.receipts = { receiptOf("note", State::failed), receiptOf("mail", State::failedBeforeWrite) };
    EXPECT_FALSE(Presentation::requiresMailContinuation(failed.receipts, plan));
    EXPECT_FALSE(showsMailButton(failed.receipts[1], plan, failed)) << "no draft reached Mail";

    // A draft whose receipt names another effect is not the plan's draft.
    VoiceCommandEffectReceipt other = draft;
    other.effectKey = QStringLiteral("effect-else");
    EXPECT_FALSE(Presentation::isMailDraftReceipt(other, plan));
    EXPECT_TRUE(Presentation::canReconcile(receiptOf("note", State::outcomeUnknown, "unknown", QStringLiteral("o")), plan));
    EXPECT_FALSE(Presentation::canReconcile(receiptOf("gone", State::outcomeUnknown, "unknown", QStringLiteral("o")), plan));
}

TEST(VoiceCommandEffectReceiptRows, TheInlineWordsAreInEveryLanguage)
{
    for (int language = 0; language < 8; ++language) {
        for (const InlineText text : { InlineText::confirmationExpired, InlineText::checking, InlineText::creating, InlineText::created,
                 InlineText::notCreated, InlineText::creationFailed, InlineText::retry, InlineText::notCreatingThisTime })
            EXPECT_FALSE(inlineText(text, InterfaceLanguage(language)).isEmpty());
    }
    EXPECT_EQ(inlineText(InlineText::notCreatingThisTime, InterfaceLanguage::german), QStringLiteral("Diesmal nicht erstellen"));
    EXPECT_EQ(inlineText(InlineText::creationFailed, InterfaceLanguage::korean), QStringLiteral("생성 실패"));
}

// A refused write says why when its refusal named a reason the person can act on, in their
// language; a line of any other state, or of a reason no words exist for, says nothing more.
TEST(VoiceCommandEffectReceiptRows, ARefusedLineSaysWhyInThePersonsLanguage)
{
    const QString linked = QStringLiteral("drafts_folder_is_a_link");
    const struct {
        const char* what;
        State state;
        std::optional<QString> reason;
        InterfaceLanguage language;
        const char* contains;
    } rows[] = {
        { "linked, before the write", State::failedBeforeWrite, linked, InterfaceLanguage::english,
            "the mail Drafts folder (or a folder inside it) is a link to another place" },
        { "linked, in French", State::failedBeforeWrite, linked, InterfaceLanguage::french, "Brouillons" },
        { "unwritable, after the write", State::failed, QStringLiteral("permission_denied"), InterfaceLanguage::english,
            "cannot write to the mail Drafts folder" },
        { "Gnote silent", State::failedBeforeWrite, QStringLiteral("gnote_did_not_answer"), InterfaceLanguage::english,
            "Gnote did not answer in time" },
        { "task lists", State::failedBeforeWrite, QStringLiteral("task_lists_not_reached"), InterfaceLanguage::german,
            "Aufgabenlisten nicht erreichen" },
        { "calendars", State::failedBeforeWrite, QStringLiteral("calendars_not_reached"), InterfaceLanguage::english,
            "could not reach your calendars" },
        { "a date", State::failedBeforeWrite, QStringLiteral("date_out_of_range:10000-06-01"), InterfaceLanguage::japanese, "10000-06-01" },
        { "a subject too long", State::failedBeforeWrite, QStringLiteral("mail_field_too_long:subject:998"), InterfaceLanguage::french,
            "« objet »" },
        { "too many recipients", State::failedBeforeWrite, QStringLiteral("mail_too_many_recipients:64"), InterfaceLanguage::spanish,
            "64 como máximo" },
        { "no mail account", State::failedBeforeWrite, QStringLiteral("mail_no_account"), InterfaceLanguage::korean, "메일 계정이 없습니다" },
        { "no sender", State::failedBeforeWrite, QStringLiteral("mail_no_sender"), InterfaceLanguage::english, "no sender address" },
        { "no reason", State::failedBeforeWrite, std::nullopt, InterfaceLanguage::english, nullptr },
        { "a reason of no words", State::failedBeforeWrite, QStringLiteral("unavailable"), InterfaceLanguage::english, nullptr },
        { "created", State::created, linked, InterfaceLanguage::english, nullptr },
        { "unknown", State::outcomeUnknown, linked, InterfaceLanguage::english, nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        VoiceCommandEffectReceipt receipt = receiptOf("mail", row.state);
        receipt.failureReason = row.reason;
        const QString said = failureReasonText(receipt, row.language);
        if (row.contains)
            EXPECT_TRUE(said.contains(QString::fromUtf8(row.contains))) << said.toStdString();
        else
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
    }
}

// A created item names the title its app gave it, in the person's language; a line that was not
// created, or whose app named no title, says nothing more.
TEST(VoiceCommandEffectReceiptRows, ACreatedLineNamesTheTitleItsAppGaveIt)
{
    const QString numbered = QStringLiteral("Réunion : ordre du jour (2)");
    const struct {
        const char* what;
        State state;
        std::optional<QString> title;
        InterfaceLanguage language;
        const char* said;
    } rows[] = {
        { "numbered", State::created, numbered, InterfaceLanguage::english, "Saved as “Réunion : ordre du jour (2)”." },
        { "numbered, in Japanese", State::created, numbered, InterfaceLanguage::japanese, "「Réunion : ordre du jour (2)」として保存しました。" },
        { "numbered, in Chinese", State::created, numbered, InterfaceLanguage::chinese, "已保存为“Réunion : ordre du jour (2)”。" },
        { "no title", State::created, std::nullopt, InterfaceLanguage::english, "" },
        { "an empty title", State::created, QString(), InterfaceLanguage::english, "" },
        { "accepted", State::accepted, numbered, InterfaceLanguage::english, "" },
        { "unknown", State::outcomeUnknown, numbered, InterfaceLanguage::english, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        VoiceCommandEffectReceipt receipt = receiptOf("note", row.state);
        receipt.providerTitle = row.title;
        EXPECT_EQ(savedAsText(receipt, row.language), QString::fromUtf8(row.said));
    }
}

} // namespace
} // namespace venkal
