#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-mail/apple_mail_dispatch.h"
#include "connectors/executor/mcp_client_manager.h"
#include "tests/connectors/support/scripted_desktop_automations.h"
#include "tests/support/runner/test_wait.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using AdapterCase = VoiceCommandEffectAdapterError::Case;
using testing::RecordingMail;

VoiceCommandConfirmedOutcome draftOutcome()
{
    VoiceCommandConfirmedOutcome outcome;
    outcome.kind = VoiceCommandOutcomeKind::draft;
    outcome.toolName = QStringLiteral("apple_mail.create_draft");
    outcome.effectKey = QStringLiteral("effect-1");
    outcome.projectedFields.insert(QStringLiteral("body"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral(" Body ") } });
    return outcome;
}

class AppleMailDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.setAppleMailAutomation(mail);
        connector.kind = VoiceWorkflowConnectorKind::appleMail;
        connector.displayName = QStringLiteral("Drafts");
    }
    Result<MCPDispatchResult, AppleMailDispatchFailure> dispatch(const VoiceCommandConfirmedOutcome& outcome,
        const QString& binding = QStringLiteral(R"({"accountID":"acct-1","sender":"me@example.com","extra":1})"))
    {
        return resultOf(manager.dispatchAppleMail(outcome, connector, binding, [this]() -> std::optional<ConnectorFailure> {
            ++authorizations;
            return refusal;
        }));
    }
    static std::optional<AdapterCase> adapterCase(const Result<MCPDispatchResult, AppleMailDispatchFailure>& result)
    {
        if (result.hasValue())
            return std::nullopt;
        const auto* error = std::get_if<VoiceCommandEffectAdapterError>(&result.error());
        return error ? std::optional(error->errorCase) : std::nullopt;
    }

    std::shared_ptr<RecordingMail> mail = std::make_shared<RecordingMail>();
    MCPClientManager manager { nullptr, nullptr, {} };
    VoiceWorkflowConnectorConfig connector;
    int authorizations = 0;
    std::optional<ConnectorFailure> refusal;
};

TEST_F(AppleMailDispatch, ADraftWithoutRecipientsIsAcceptedUnverified)
{
    const auto result = dispatch(draftOutcome());
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result->outcome, MCPDispatchResult::Outcome::acceptedUnverified);
    EXPECT_FALSE(result->createdEvidence.has_value());
    EXPECT_EQ(result->destinationName, QStringLiteral("Drafts"));
    EXPECT_EQ(result->toolName, QStringLiteral("apple_mail.create_draft"));
    ASSERT_EQ(mail->requests.size(), 1);
    EXPECT_EQ(mail->requests.at(0), (AppleMailDraftRequest { QStringLiteral("acct-1"), QStringLiteral("me@example.com"), {}, {}, {},
                                        QString(), QStringLiteral(" Body ") }));
    EXPECT_EQ(mail->issuances, QStringList { QStringLiteral("effect-1") });

    // The same outcome again: unknown, and no second draft.
    EXPECT_EQ(adapterCase(dispatch(draftOutcome())), AdapterCase::outcomeUnknown);
    EXPECT_EQ(mail->requests.size(), 1);
}

TEST_F(AppleMailDispatch, RefusalsBeforeTheWriteNeverAuthorize)
{
    VoiceCommandConfirmedOutcome note = draftOutcome();
    note.kind = VoiceCommandOutcomeKind::note;
    VoiceCommandConfirmedOutcome recipients = draftOutcome();
    recipients.projectedFields.insert(QStringLiteral("to"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("x@y") } });
    VoiceCommandConfirmedOutcome listSubject = draftOutcome();
    listSubject.projectedFields.insert(QStringLiteral("subject"), VoiceCommandFieldValue { VoiceCommandFieldValue::TextList { { QStringLiteral("a") } } });
    VoiceCommandConfirmedOutcome noBody = draftOutcome();
    noBody.projectedFields.remove(QStringLiteral("body"));
    for (const auto& outcome : { note, recipients, listSubject, noBody })
        EXPECT_EQ(adapterCase(dispatch(outcome)), AdapterCase::failedBeforeWrite);
    EXPECT_EQ(adapterCase(dispatch(draftOutcome(), QStringLiteral(R"({"accountID":"acct-1"})"))), AdapterCase::failedBeforeWrite);
    EXPECT_EQ(adapterCase(dispatch(draftOutcome(), QStringLiteral("not json"))), AdapterCase::failedBeforeWrite);
    EXPECT_EQ(authorizations, 0);

    refusal = ConnectorFailure(ConnectorTimedOut {});
    const auto refused = dispatch(draftOutcome());
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(std::get<ConnectorFailure>(refused.error()), ConnectorFailure(ConnectorTimedOut {}));
    EXPECT_TRUE(mail->requests.isEmpty());
}

TEST_F(AppleMailDispatch, CreationErrorsFollowTheTable)
{
    using Native = AppleMailNativeError::Case;
    const struct {
        AppleMailFailure failure;
        AdapterCase expected;
        // What the result's line tells the person, for a refusal they can act on.
        std::optional<QString> reason = std::nullopt;
    } cases[] = {
        { AppleMailNativeError(Native::permissionDenied), AdapterCase::failedBeforeWrite, QStringLiteral("permission_denied") },
        { AppleMailNativeError(Native::draftsFolderIsALink), AdapterCase::failedBeforeWrite, QStringLiteral("drafts_folder_is_a_link") },
        { AppleMailNativeError(Native::issuanceCapacityReached), AdapterCase::failedBeforeWrite },
        { AppleMailNativeError(Native::selectedAccountChanged), AdapterCase::failedBeforeWrite, QStringLiteral("mail_account_not_chosen") },
        { AppleMailNativeError(Native::writeFailed), AdapterCase::failedAfterWrite },
        { AppleMailNativeError(Native::outcomeUnknown, 4), AdapterCase::outcomeUnknown },
        { AppleMailPreparationError::plain(AppleMailPreparationError::Case::blankSender), AdapterCase::failedBeforeWrite,
            QStringLiteral("mail_no_sender") },
    };
    int key = 0;
    for (const auto& c : cases) {
        mail->failure = c.failure;
        VoiceCommandConfirmedOutcome outcome = draftOutcome();
        outcome.effectKey = QStringLiteral("k%1").arg(key++);
        const auto answered = dispatch(outcome);
        EXPECT_EQ(adapterCase(answered), c.expected) << key;
        const auto* error = answered.hasValue() ? nullptr : std::get_if<VoiceCommandEffectAdapterError>(&answered.error());
        EXPECT_EQ(error ? error->reason : std::nullopt, c.reason) << key;
    }
    mail->failure = AppleMailFailure(ConnectorCancelled {});
    VoiceCommandConfirmedOutcome outcome = draftOutcome();
    outcome.effectKey = QStringLiteral("cancelled");
    const auto cancelled = dispatch(outcome);
    ASSERT_FALSE(cancelled.hasValue());
    EXPECT_TRUE(std::holds_alternative<ConnectorCancelled>(cancelled.error()));
}

// A draft the mail app's rules refuse says what was refused and what the person can do, never
// a bare "refused"; and the plan's text reaches the draft without control characters.
TEST_F(AppleMailDispatch, ARefusedDraftSaysWhatWasRefusedAndThePlansTextIsCleaned)
{
    using Preparation = AppleMailPreparationError;
    const struct {
        AppleMailFailure failure;
        QString detail;
    } cases[] = {
        { Preparation::tooLong(AppleMailBoundedField::subject, 8000),
            QStringLiteral("Nothing was written: the draft's subject is too long. A draft takes at most 8,000 characters there, an emoji or accent made of several parts counting as several. Shorten it, then try again.") },
        { Preparation::tooLong(AppleMailBoundedField::body, 8000),
            QStringLiteral("Nothing was written: the draft's text is too long. A draft takes at most 8,000 characters there, an emoji or accent made of several parts counting as several. Shorten it, then try again.") },
        { Preparation::plain(Preparation::Case::noEnabledAccounts),
            QStringLiteral("No mail account is set up. Add one in the mail app, then try again.") },
    };
    int key = 0;
    for (const auto& c : cases) {
        mail->failure = c.failure;
        VoiceCommandConfirmedOutcome outcome = draftOutcome();
        outcome.effectKey = QStringLiteral("refused-%1").arg(key++);
        const auto refused = dispatch(outcome);
        ASSERT_FALSE(refused.hasValue());
        const auto* error = std::get_if<VoiceCommandEffectAdapterError>(&refused.error());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->errorCase, AdapterCase::failedBeforeWrite);
        EXPECT_EQ(error->detail, c.detail);
    }
    mail->failure.reset();
    VoiceCommandConfirmedOutcome outcome = draftOutcome();
    outcome.effectKey = QStringLiteral("cleaned");
    outcome.projectedFields.insert(QStringLiteral("subject"),
        VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Plan\u0001\r\nBcc: x@example.com") } });
    outcome.projectedFields.insert(QStringLiteral("body"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("a") + QChar(0) + QStringLiteral("b\u001bc") } });
    ASSERT_TRUE(dispatch(outcome).hasValue());
    ASSERT_FALSE(mail->requests.isEmpty());
    EXPECT_EQ(mail->requests.last().subject, QStringLiteral("Plan Bcc: x@example.com"));
    EXPECT_EQ(mail->requests.last().body, QStringLiteral("abc"));
}

// The subject's bound and the words that tell it agree: what the preparation counts against the
// bound is what the refusal says it counts. A family emoji is one character to the eye and seven
// parts to the bound, so 1,700 of them are refused in words that say parts count, and a subject of
// exactly the number the words name, in family emoji, is taken.
// Each refusal of the draft itself travels under a code the item's line tells in the person's
// language, the same words as the detail in English: without it the line says only Not created.
TEST_F(AppleMailDispatch, EachRefusalOfTheDraftIsToldOnItsLineInEveryLanguage)
{
    using Preparation = AppleMailPreparationError;
    using Case = Preparation::Case;
    const struct {
        AppleMailFailure failure;
        const char* reason;
        const char* english;
        const char* japanese;
    } cases[] = {
        { Preparation::limit(Case::tooManyRecipients, 64), "mail_too_many_recipients:64", "too many recipients: at most 64", "最大 64 件" },
        { Preparation::blankRecipient(AppleMailRecipientField::cc, 2), "mail_blank_recipient", "recipients is empty", "宛先の1つが空" },
        { Preparation::limit(Case::aggregatePayloadTooLarge, 100000), "mail_draft_too_large", "too large to save as a whole", "大きすぎて" },
        { Preparation::plain(Case::blankSender), "mail_no_sender", "no sender address", "差出人アドレス" },
        { Preparation::plain(Case::senderNotConfiguredForSelectedAccount), "mail_no_sender", "no sender address", "差出人アドレス" },
        { Preparation::plain(Case::noEnabledAccounts), "mail_no_account", "No mail account is set up", "設定されていません" },
        { Preparation::plain(Case::accountSelectionRequired), "mail_account_not_chosen", "account could not be chosen", "選べませんでした" },
        { Preparation::plain(Case::selectedAccountUnavailable), "mail_account_not_chosen", "account could not be chosen", "選べませんでした" },
        { Preparation::limit(Case::tooManyAccounts, 32), "mail_account_not_chosen", "account could not be chosen", "選べませんでした" },
        { Preparation::plain(Case::automationPermissionDenied), "mail_write_not_permitted", "may not write into", "書き込めません" },
    };
    const InterfaceLanguage languages[] = { InterfaceLanguage::spanish, InterfaceLanguage::german, InterfaceLanguage::french,
        InterfaceLanguage::portuguese, InterfaceLanguage::chinese, InterfaceLanguage::japanese, InterfaceLanguage::korean };
    int key = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        mail->failure = c.failure;
        VoiceCommandConfirmedOutcome outcome = draftOutcome();
        outcome.effectKey = QStringLiteral("line-%1").arg(key++);
        const auto refused = dispatch(outcome);
        ASSERT_FALSE(refused.hasValue());
        const auto* error = std::get_if<VoiceCommandEffectAdapterError>(&refused.error());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->errorCase, AdapterCase::failedBeforeWrite);
        ASSERT_EQ(error->reason, QString::fromLatin1(c.reason));
        const std::optional<QString> english = AppleMailNativeError::refusalText(*error->reason, InterfaceLanguage::english);
        ASSERT_TRUE(english.has_value());
        EXPECT_EQ(*english, error->detail);
        EXPECT_TRUE(english->contains(QString::fromUtf8(c.english))) << english->toStdString();
        EXPECT_TRUE(AppleMailNativeError::refusalText(*error->reason, InterfaceLanguage::japanese).value_or(QString()).contains(QString::fromUtf8(c.japanese)));
        // A language the catalog lacks a row for would read the English words.
        for (const InterfaceLanguage language : languages) {
            const QString said = AppleMailNativeError::refusalText(*error->reason, language).value_or(QString());
            EXPECT_FALSE(said.isEmpty() || said == *english) << static_cast<int>(language) << " " << said.toStdString();
        }
    }
    for (const char* stored : { "mail_too_many_recipients:", "mail_too_many_recipients:x", "mail_blank_recipient:1", "mail_no_account " })
        EXPECT_FALSE(AppleMailNativeError::refusalText(QString::fromLatin1(stored), InterfaceLanguage::english).has_value()) << stored;
}

TEST_F(AppleMailDispatch, TheLengthRefusalCountsAsItsWordsSay)
{
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    ASSERT_EQ(AppleMailDraftPreparation::scalarCount(family), 7);
    const QList<AppleMailAccount> accounts { { QStringLiteral("acct-1"), QStringLiteral("Work"), { QStringLiteral("me@example.com") }, true } };
    std::optional<QString> reason;
    const auto refusalOf = [&](const QString& subject) -> std::optional<QString> {
        const AppleMailDraftRequest request { QStringLiteral("acct-1"), QStringLiteral("me@example.com"), {}, {}, {}, subject,
            QStringLiteral("Body") };
        const auto prepared = AppleMailDraftPreparation::prepare(request, AppleMailAccountDiscovery(accounts));
        if (prepared)
            return std::nullopt;
        mail->failure = prepared.error();
        VoiceCommandConfirmedOutcome outcome = draftOutcome();
        outcome.effectKey = QStringLiteral("long-") + QString::number(subject.size());
        const auto refused = dispatch(outcome);
        mail->failure.reset();
        const auto* error = refused.hasValue() ? nullptr : std::get_if<VoiceCommandEffectAdapterError>(&refused.error());
        reason = error ? error->reason : std::nullopt;
        return error ? std::optional(error->detail) : std::optional(QStringLiteral("(no refusal)"));
    };

    const std::optional<QString> told = refusalOf(family.repeated(1700));
    ASSERT_TRUE(told.has_value()) << "1,700 family emoji are 11,900 parts";
    const QRegularExpressionMatch bound = QRegularExpression(QStringLiteral("at most ([0-9,]+) characters")).match(*told);
    ASSERT_TRUE(bound.hasMatch()) << told->toStdString();
    const int named = QString(bound.captured(1)).remove(QLatin1Char(',')).toInt();
    EXPECT_EQ(named, 8000);
    EXPECT_TRUE(told->contains(QStringLiteral("an emoji or accent made of several parts counting as several"))) << told->toStdString();
    // The item's line tells it by its code, in the same count, in the person's language.
    ASSERT_EQ(reason, QStringLiteral("mail_field_too_long:subject:8000"));
    const std::optional<QString> english = AppleMailNativeError::refusalText(*reason, InterfaceLanguage::english);
    ASSERT_TRUE(english.has_value());
    EXPECT_TRUE(english->contains(QStringLiteral("subject is too long")) && english->contains(QStringLiteral("at most 8,000 characters"))
        && english->contains(QStringLiteral("several parts counting as several")))
        << english->toStdString();
    EXPECT_TRUE(AppleMailNativeError::refusalText(*reason, InterfaceLanguage::german).value_or(QString()).contains(QStringLiteral("„Betreff“")));
    for (const char* stored : { "mail_field_too_long:subject:", "mail_field_too_long:other:10", "mail_field_too_long:subject:1e9" })
        EXPECT_FALSE(AppleMailNativeError::refusalText(QString::fromLatin1(stored), InterfaceLanguage::english).has_value()) << stored;

    // The number the words name, in parts: taken whole, and refused at one part more.
    const QString padding(named % 7, QLatin1Char('a'));
    const QString atTheBound = family.repeated(named / 7) + padding;
    ASSERT_EQ(AppleMailDraftPreparation::scalarCount(atTheBound), named);
    EXPECT_EQ(refusalOf(atTheBound), std::nullopt);
    EXPECT_EQ(refusalOf(atTheBound + QLatin1Char('b')), told);
}

TEST_F(AppleMailDispatch, TheTargetEncodesItsTwoKeys)
{
    const AppleMailTarget target { QStringLiteral("acct-1"), QStringLiteral("me@example.com") };
    EXPECT_EQ(target.encoded(), QByteArray(R"({"accountID":"acct-1","sender":"me@example.com"})"));
    EXPECT_EQ(AppleMailTarget::decode(target.encoded()), target);
    EXPECT_FALSE(AppleMailTarget::decode(R"({"accountID":1,"sender":"x"})").has_value());
}

TEST_F(AppleMailDispatch, OnlyABindingOfTwoTextsIsATarget)
{
    const struct {
        const char* binding;
        std::optional<AppleMailTarget> expected;
    } cases[] = {
        // The planner's catalog writes its keys sorted; any order, extra members ignored.
        { R"({"sender":"me@example.com","accountID":"acct-1","label":{"x":1}})",
            AppleMailTarget { QStringLiteral("acct-1"), QStringLiteral("me@example.com") } },
        // Texts are taken as they are, blanks included: the automation judges them.
        { R"({"accountID":" ","sender":""})", AppleMailTarget { QStringLiteral(" "), QString() } },
        { R"({"accountID":"acct-1","sender":null})", std::nullopt },
        { R"({"accountID":"acct-1","sender":["me@example.com"]})", std::nullopt },
        { R"({"sender":"me@example.com"})", std::nullopt },
        { R"([{"accountID":"acct-1","sender":"me@example.com"}])", std::nullopt },
        { R"("acct-1")", std::nullopt },
        { "", std::nullopt },
        { R"({"accountID":"acct-1","sender":"me@example.com")", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MCPClientManager::AppleMailTarget::decode(c.binding), c.expected) << c.binding;

    // The dispatch decodes its binding with the same rule: a refused one never reaches Mail.
    EXPECT_TRUE(dispatch(draftOutcome(), QStringLiteral(R"({"sender":"me@example.com","accountID":"acct-1"})")).hasValue());
    EXPECT_EQ(adapterCase(dispatch(draftOutcome(), QStringLiteral(R"([{"accountID":"acct-1","sender":"me@example.com"}])"))),
        AdapterCase::failedBeforeWrite);
    EXPECT_EQ(mail->requests.size(), 1);
}

} // namespace
} // namespace venkal
