#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace venkal {
namespace {

using voice_command_test::failure;
using voice_command_test::jsonValue;
using BindingFailure = VoiceCommandReceiptBindingFailure;

const QString digest64 = QString(64, QLatin1Char('a'));

VoiceCommandContinuousInstant seconds(double value)
{
    return { qint64(std::llround(value * 1e9)) };
}

VoiceCommandConfirmedOutcome confirmedPlanOutcome(const QString& id)
{
    VoiceCommandConfirmedOutcome outcome;
    outcome.outcomeID = id;
    outcome.kind = VoiceCommandOutcomeKind::reminder;
    outcome.profileID = "reminders-default";
    outcome.connectorID = "apple_reminders";
    outcome.connectorKind = VoiceWorkflowConnectorKind::appleReminders;
    outcome.connectorInstanceID = "inst-1";
    outcome.toolName = "reminders.create";
    outcome.schemaFingerprint = "fp";
    outcome.destinationRevision = "d1";
    outcome.capabilityRevision = "r1";
    outcome.executionLocation = "macos";
    outcome.readToolName = "reminders.read";
    outcome.objectIDPath = "id";
    outcome.readObjectIDArgument = "id";
    outcome.verifiedFields = { "title" };
    outcome.successEvidence = "readback";
    outcome.projectedFields = { { "title", { VoiceCommandFieldValue::Text { "Pay rent" } } },
        { "tags", { VoiceCommandFieldValue::TextList { { "home", "a/b" } } } } };
    outcome.effectKey = "effect-" + id;
    return outcome;
}

VoiceCommandConfirmationBinding bindingOf(const VoiceCommandConfirmedOutcome& outcome)
{
    return { outcome.outcomeID, outcome.profileID, outcome.connectorID, outcome.connectorInstanceID, outcome.toolName,
        outcome.schemaFingerprint, outcome.destinationRevision, outcome.targetToken, outcome.capabilityRevision,
        VoiceCommandConfirmationReceipt::projectionDigest(outcome.projectedFields).value(), outcome.effectKey };
}

// A confirmed plan of two outcomes with a receipt that binds for account "acct", environment
// "prod", at server times 1005 ... 2805, read through the anchor of the worked example:
// server time 1000, a round trip of 2 s, 5 s since the reply.
struct Fixture {
    VoiceCommandConfirmedPlan plan;
    VoiceCommandConfirmationReceipt receipt;
    VoiceCommandContinuousInstant at = seconds(107);

    Fixture()
    {
        plan.contract = "venkal.voice-command.preview.v1";
        plan.runID = "run-1";
        plan.planID = "plan-1";
        plan.previewVersion = 3;
        plan.planDigest = digest64;
        plan.confirmedAt = "2025-03-14T09:00:00Z";
        plan.outcomes = { confirmedPlanOutcome("o1"), confirmedPlanOutcome("o2") };
        plan.serverTimeAnchor = VoiceCommandServerTimeAnchor { 1000, seconds(100), seconds(102) };
        receipt.version = VoiceCommandConfirmationReceipt::commandVersion;
        receipt.algorithm = "HMAC-SHA256";
        receipt.keyID = "k1";
        receipt.accountScopeDigest = VoiceCommandConfirmationReceipt::accountScopeDigestOf("acct");
        receipt.environment = "prod";
        receipt.planID = "plan-1";
        receipt.previewVersion = 3;
        receipt.planDigest = digest64;
        receipt.orderedOutcomeIDs = { "o1", "o2" };
        receipt.bindings = { bindingOf(plan.outcomes[0]), bindingOf(plan.outcomes[1]) };
        receipt.issuedAt = 1005;
        receipt.expiresAt = 2805;
        receipt.signature = QString(64, QLatin1Char('0'));
    }

    std::optional<BindingFailure> check(std::optional<double> now = std::nullopt) const
    {
        return receipt.bindingFailure(plan, "acct", "prod", now, at);
    }
};

TEST(VoiceCommandConfirmationReceipt, TheFirstFailingStepDecides)
{
    const struct {
        const char* name;
        std::function<void(Fixture&)> change;
        std::optional<BindingFailure> expected;
    } cases[] = {
        { "binds as made", [](Fixture&) {}, std::nullopt },
        { "other algorithm", [](Fixture& f) { f.receipt.algorithm = "HMAC-SHA512"; }, BindingFailure::metadata },
        { "empty key id", [](Fixture& f) { f.receipt.keyID.clear(); }, BindingFailure::metadata },
        { "cast version without a scope", [](Fixture& f) { f.receipt.version = VoiceCommandConfirmationReceipt::castVersion; }, BindingFailure::metadata },
        { "receipt scoped, plan not", [](Fixture& f) {
              f.receipt.policyScope = "content_cast_preview_v1";
              f.receipt.version = VoiceCommandConfirmationReceipt::castVersion;
          }, BindingFailure::metadata },
        { "both scoped with the command version", [](Fixture& f) {
              f.receipt.policyScope = f.plan.policyScope = "content_cast_preview_v1";
          }, BindingFailure::metadata },
        { "both scoped with the cast version", [](Fixture& f) {
              f.receipt.policyScope = f.plan.policyScope = "content_cast_preview_v1";
              f.receipt.version = VoiceCommandConfirmationReceipt::castVersion;
          }, std::nullopt },
        { "both scoped with another scope", [](Fixture& f) {
              f.receipt.policyScope = f.plan.policyScope = "other";
              f.receipt.version = VoiceCommandConfirmationReceipt::castVersion;
          }, BindingFailure::metadata },
        { "plan scoped, receipt not", [](Fixture& f) { f.plan.policyScope = "content_cast_preview_v1"; }, BindingFailure::metadata },
        { "uppercase account digest", [](Fixture& f) { f.receipt.accountScopeDigest = f.receipt.accountScopeDigest.toUpper(); }, BindingFailure::accountMismatch },
        { "other environment", [](Fixture& f) { f.receipt.environment = "Prod"; }, BindingFailure::environmentMismatch },
        { "other plan", [](Fixture& f) { f.receipt.planID = "plan-2"; }, BindingFailure::planMismatch },
        { "other version", [](Fixture& f) { f.receipt.previewVersion = 4; }, BindingFailure::planMismatch },
        { "63 character digest in both", [](Fixture& f) { f.receipt.planDigest = f.plan.planDigest = QString(63, 'a'); }, BindingFailure::planMismatch },
        { "uppercase digest in both", [](Fixture& f) { f.receipt.planDigest = f.plan.planDigest = QString(64, 'A'); }, BindingFailure::planMismatch },
        { "outcomes in another order", [](Fixture& f) {
              f.receipt.orderedOutcomeIDs = { "o2", "o1" };
          }, BindingFailure::outcomeMismatch },
        { "one binding more", [](Fixture& f) { f.receipt.bindings.append(f.receipt.bindings.first()); }, BindingFailure::outcomeMismatch },
        { "server time before issue", [](Fixture& f) { f.receipt.issuedAt = 1006; f.receipt.expiresAt = 2806; }, BindingFailure::notYetValid },
        { "range past expiry before the lifetime check", [](Fixture& f) { f.receipt.expiresAt = 1006; }, BindingFailure::expired },
        { "lifetime 1799", [](Fixture& f) { f.receipt.issuedAt = 1004; f.receipt.expiresAt = 2803; }, BindingFailure::invalidLifetime },
        { "lifetime 1801", [](Fixture& f) { f.receipt.expiresAt = 2806; }, BindingFailure::invalidLifetime },
        { "uppercase signature", [](Fixture& f) { f.receipt.signature = QString(64, 'F'); }, BindingFailure::signatureShape },
        { "binding names a token the outcome lacks", [](Fixture& f) { f.receipt.bindings[1].targetToken = "list"; }, BindingFailure::outcomeBinding },
        { "changed content", [](Fixture& f) { f.plan.outcomes[0].projectedFields["title"] = { VoiceCommandFieldValue::Text { "Pay Rent" } }; }, BindingFailure::outcomeBinding },
        { "other effect key", [](Fixture& f) { f.receipt.bindings[0].effectKey = "x"; }, BindingFailure::outcomeBinding },
        { "fields the check leaves alone", [](Fixture& f) {
              f.plan.outcomes[0].targetProviderArgument = "list_id";
              f.plan.outcomes[0].kind = VoiceCommandOutcomeKind::task;
              f.plan.outcomes[0].executionLocation = "server";
              f.plan.outcomes[0].connectorKind = VoiceWorkflowConnectorKind::todoistAPI;
          }, std::nullopt },
        { "no anchor", [](Fixture& f) { f.plan.serverTimeAnchor.reset(); }, BindingFailure::missingServerTime },
        { "negative server time", [](Fixture& f) { f.plan.serverTimeAnchor->serverTime = -1; }, BindingFailure::missingServerTime },
        { "server time not finite", [](Fixture& f) { f.plan.serverTimeAnchor->serverTime = std::numeric_limits<double>::infinity(); }, BindingFailure::missingServerTime },
        { "reply received after the instant", [](Fixture& f) { f.at = seconds(101); }, BindingFailure::missingServerTime },
    };
    for (const auto& c : cases) {
        Fixture fixture;
        c.change(fixture);
        EXPECT_EQ(fixture.check(), c.expected) << c.name;
    }
}

TEST(VoiceCommandConfirmationReceipt, AWallClockNowReplacesTheAnchorAndTheLifetimeSubtractionCannotOverflow)
{
    Fixture fixture;
    fixture.plan.serverTimeAnchor.reset();
    EXPECT_EQ(fixture.check(), BindingFailure::missingServerTime);
    EXPECT_EQ(fixture.check(1500.0), std::nullopt);
    EXPECT_EQ(fixture.check(1004.5), BindingFailure::notYetValid);
    EXPECT_EQ(fixture.check(2805.5), BindingFailure::expired);
    fixture.receipt.issuedAt = std::numeric_limits<qint64>::min();
    fixture.receipt.expiresAt = std::numeric_limits<qint64>::max();
    EXPECT_EQ(fixture.check(1500.0), BindingFailure::invalidLifetime);
    // A decoded plan has no anchor.
    Fixture stored;
    const auto decoded = VoiceCommandConfirmedPlan::decode(stored.plan.encode().toJson());
    ASSERT_TRUE(decoded) << failure(decoded).toStdString();
    EXPECT_EQ(stored.receipt.bindingFailure(*decoded, "acct", "prod", std::nullopt, stored.at), BindingFailure::missingServerTime);
}

TEST(VoiceCommandServerTimeAnchor, BoundsCarryTheRoundTripForward)
{
    const VoiceCommandServerTimeAnchor anchor { 1000, seconds(100), seconds(102) };
    EXPECT_EQ(anchor.bounds(seconds(107)), (std::pair { 1005.0, 1007.0 }));
    EXPECT_EQ(anchor.bounds(seconds(102)), (std::pair { 1000.0, 1002.0 }));
    EXPECT_FALSE(anchor.bounds(seconds(101.5)));
    EXPECT_FALSE((VoiceCommandServerTimeAnchor { 1000, seconds(103), seconds(102) }.bounds(seconds(110))));
    EXPECT_FALSE((VoiceCommandServerTimeAnchor { std::nan(""), seconds(100), seconds(102) }.bounds(seconds(110))));
    // Instants before the clock's origin still convert as whole seconds plus the fraction.
    EXPECT_DOUBLE_EQ(continuousSecondsBetween(seconds(1.75), seconds(0.5)), -1.25);
}

TEST(VoiceCommandConfirmationReceipt, ProjectionDigestHashesTheCanonicalBytes)
{
    const auto sha = [](const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    EXPECT_EQ(VoiceCommandConfirmationReceipt::projectionDigest({}), sha("{}"));
    const QMap<QString, VoiceCommandFieldValue> title { { "title", { VoiceCommandFieldValue::Text { "a/b" } } } };
    EXPECT_EQ(VoiceCommandConfirmationReceipt::projectionDigest(title), sha(R"({"title":{"text":"a/b","type":"text"}})"));
    QMap<QString, VoiceCommandFieldValue> one, other;
    one.insert("b", { VoiceCommandFieldValue::DurationSeconds { 60 } });
    one.insert("a", { VoiceCommandFieldValue::TextList { { "x" } } });
    other.insert("a", { VoiceCommandFieldValue::TextList { { "x" } } });
    other.insert("b", { VoiceCommandFieldValue::DurationSeconds { 60 } });
    EXPECT_EQ(VoiceCommandConfirmationReceipt::projectionDigest(one), VoiceCommandConfirmationReceipt::projectionDigest(other));
    other.insert("a", { VoiceCommandFieldValue::TextList { { "y" } } });
    EXPECT_NE(VoiceCommandConfirmationReceipt::projectionDigest(one), VoiceCommandConfirmationReceipt::projectionDigest(other));
    EXPECT_TRUE(VoiceCommandConfirmationReceipt::isHexDigest(QString(64, 'f')));
    EXPECT_FALSE(VoiceCommandConfirmationReceipt::isHexDigest(QString(64, 'g')));
    EXPECT_FALSE(VoiceCommandConfirmationReceipt::isHexDigest(QString(63, 'f') + " "));
    EXPECT_EQ(VoiceCommandConfirmationReceipt::accountScopeDigestOf("acct"), sha("acct"));
}

TEST(VoiceCommandConfirmedPlan, RoundTripLeavesOutAbsentKeysAndNeverWritesTheAnchor)
{
    Fixture fixture;
    fixture.plan.outcomes[1].connectorInstanceID.reset();
    fixture.receipt.policyScope.reset();
    VoiceCommandConfirmedPlan withReceipt = fixture.plan;
    withReceipt.confirmationReceipt = fixture.receipt;
    for (const VoiceCommandConfirmedPlan& plan : { fixture.plan, withReceipt }) {
        const QByteArray written = plan.encode().toJson();
        EXPECT_FALSE(written.contains("policy_scope"));
        EXPECT_FALSE(written.contains("target_token"));
        EXPECT_FALSE(written.contains("anchor"));
        EXPECT_FALSE(written.contains("null"));
        const auto decoded = VoiceCommandConfirmedPlan::decode(written);
        ASSERT_TRUE(decoded) << failure(decoded).toStdString();
        EXPECT_FALSE(decoded->serverTimeAnchor);
        EXPECT_EQ(*decoded, plan);
    }
    EXPECT_FALSE(fixture.plan.encode().toJson().contains("confirmation_receipt"));
    VoiceCommandConfirmedPlan otherAnchor = fixture.plan;
    otherAnchor.serverTimeAnchor = VoiceCommandServerTimeAnchor { 5, seconds(1), seconds(2) };
    EXPECT_EQ(otherAnchor, fixture.plan);

    EXPECT_EQ(failure(VoiceCommandConfirmedPlan::decode(QByteArray(R"({"contract":"c","run_id":"r"})"))), "plan_id: No value associated with this key");
    EXPECT_TRUE(VoiceCommandConfirmationValidationResponse::decode(jsonValue(R"({"valid":true})")).value().valid);
    EXPECT_EQ(failure(VoiceCommandConfirmationStatusResponse::decode(jsonValue(R"({"accepted":"yes"})"))),
        "accepted: Expected to decode Bool but found another type");
}

TEST(VoiceCommandConfirmedPlan, TheDecoderRefusesMoreOutcomesOrLongerIdentitiesThanAnyPlanHolds)
{
    const auto withOutcomes = [](int count) {
        Fixture fixture;
        fixture.plan.outcomes.clear();
        fixture.receipt.orderedOutcomeIDs.clear();
        fixture.receipt.bindings.clear();
        for (int i = 0; i < count; ++i) {
            fixture.plan.outcomes.append(confirmedPlanOutcome("o" + QString::number(i)));
            fixture.receipt.orderedOutcomeIDs.append(fixture.plan.outcomes.last().outcomeID);
            fixture.receipt.bindings.append(bindingOf(fixture.plan.outcomes.last()));
        }
        fixture.plan.confirmationReceipt = fixture.receipt;
        return fixture.plan;
    };
    const struct {
        const char* name;
        std::function<void(VoiceCommandConfirmedPlan&)> change;
        QString failure;
    } cases[] = {
        { "512 outcomes", [&](VoiceCommandConfirmedPlan& p) { p = withOutcomes(512); }, "ok" },
        { "513 outcomes", [&](VoiceCommandConfirmedPlan& p) { p = withOutcomes(513); }, "outcomes: More than 512 entries." },
        { "513 receipt bindings", [&](VoiceCommandConfirmedPlan& p) {
              p.confirmationReceipt->bindings = withOutcomes(513).confirmationReceipt->bindings;
          }, "confirmation_receipt.bindings: More than 512 entries." },
        { "513 ordered outcome ids", [&](VoiceCommandConfirmedPlan& p) {
              p.confirmationReceipt->orderedOutcomeIDs = withOutcomes(513).confirmationReceipt->orderedOutcomeIDs;
          }, "confirmation_receipt.ordered_outcome_ids: More than 512 entries." },
        { "run id of 2048 scalars", [](VoiceCommandConfirmedPlan& p) { p.runID = QString(2048, 'r'); }, "ok" },
        { "run id of 2049 scalars", [](VoiceCommandConfirmedPlan& p) { p.runID = QString(2049, 'r'); },
            "run_id: Longer than 2048 Unicode scalars." },
        { "effect key of 2049 scalars", [](VoiceCommandConfirmedPlan& p) { p.outcomes[1].effectKey = QString(2049, 'e'); },
            "outcomes[1].effect_key: Longer than 2048 Unicode scalars." },
        { "target token of 2049 scalars", [](VoiceCommandConfirmedPlan& p) { p.outcomes[0].targetToken = QString(2049, 't'); },
            "outcomes[0].target_token: Longer than 2048 Unicode scalars." },
        { "receipt signature of 2049 scalars", [](VoiceCommandConfirmedPlan& p) { p.confirmationReceipt->signature = QString(2049, 's'); },
            "confirmation_receipt.signature: Longer than 2048 Unicode scalars." },
    };
    for (const auto& c : cases) {
        Fixture fixture;
        VoiceCommandConfirmedPlan plan = fixture.plan;
        plan.confirmationReceipt = fixture.receipt;
        c.change(plan);
        const auto decoded = VoiceCommandConfirmedPlan::decode(plan.encode().toJson());
        EXPECT_EQ(failure(decoded), c.failure) << c.name;
    }
}

} // namespace
} // namespace venkal
