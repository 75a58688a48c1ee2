#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "insertion/writeback/identity/expression_writeback_commit_lease.h"
#include "insertion/writeback/identity/expression_writeback_deadline.h"
#include "insertion/writeback/identity/protection_assessment.h"
#include "insertion/writeback/identity/synthetic_paste_input_fence.h"
#include "insertion/writeback/coordinator/voice_delivery_foreground_authority.h"
#include "insertion/writeback/identity/writeback_effect_key.h"
#include "insertion/writeback/identity/writeback_process_identity.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <vector>

using namespace venkal;

namespace {

constexpr quint64 vocabularyMs = 1'000'000;
const QUuid vocabularySession = QUuid::fromString(QStringLiteral("{6f1c2b3a-9d4e-4a5b-8c7d-0e1f2a3b4c5d}"));

QJsonValue vocabularyJson(const char* text)
{
    const auto document = QJsonDocument::fromJson(QByteArray(text));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue();
}

TargetToken vocabularyToken()
{
    return { vocabularySession, { 4242, 1700000000123, QStringLiteral("org.example.Editor") },
        { QStringLiteral("ax:1") }, { QStringLiteral("ax:surface:7") }, 3, 9 };
}

} // namespace

TEST(WritebackEffectKeyTest, JsonCarriesUpperCaseSessionWhileLedgerTextIsLowerCase)
{
    const WritebackEffectKey key { vocabularySession, 17 };
    const QJsonObject json = key.toJson();
    EXPECT_EQ(json.value(QStringLiteral("sessionID")).toString(), QStringLiteral("6F1C2B3A-9D4E-4A5B-8C7D-0E1F2A3B4C5D"));
    EXPECT_EQ(json.value(QStringLiteral("generation")).toDouble(), 17.0);
    EXPECT_EQ(key.ledgerText(), QStringLiteral("6f1c2b3a-9d4e-4a5b-8c7d-0e1f2a3b4c5d:17"));

    const auto decoded = WritebackEffectKey::fromJson(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, key);
    // Lower-case session text decodes too.
    EXPECT_TRUE(WritebackEffectKey::fromJson(
        vocabularyJson(R"({"sessionID":"6f1c2b3a-9d4e-4a5b-8c7d-0e1f2a3b4c5d","generation":17})")));
}

TEST(WritebackEffectKeyTest, MalformedKeysAreRefused)
{
    const char* malformed[] = {
        R"({"generation":1})",
        R"({"sessionID":"6F1C2B3A-9D4E-4A5B-8C7D-0E1F2A3B4C5D"})",
        R"({"sessionID":"not-a-uuid","generation":1})",
        R"({"sessionID":"{6F1C2B3A-9D4E-4A5B-8C7D-0E1F2A3B4C5D}","generation":1})",
        R"({"sessionID":"6F1C2B3A-9D4E-4A5B-8C7D-0E1F2A3B4C5D","generation":1.5})",
        R"({"sessionID":"6F1C2B3A-9D4E-4A5B-8C7D-0E1F2A3B4C5D","generation":-1})",
        R"({"sessionID":"6F1C2B3A-9D4E-4A5B-8C7D-0E1F2A3B4C5D","generation":"1"})",
        R"({"sessionID":7,"generation":1})",
    };
    for (const char* text : malformed)
        EXPECT_FALSE(WritebackEffectKey::fromJson(vocabularyJson(text))) << text;
    EXPECT_FALSE(WritebackEffectKey::fromJson(QJsonValue(3)));
}

TEST(WritebackProcessIdentityTest, JsonOmitsAbsentBundleAndIdentityCoversLaunch)
{
    const WritebackProcessIdentity anonymous { 77, 5, std::nullopt };
    EXPECT_FALSE(anonymous.toJson().contains(QStringLiteral("bundleIdentifier")));
    const WritebackProcessIdentity named { 77, 5, QStringLiteral("org.example.Editor") };
    for (const auto& identity : { anonymous, named }) {
        const auto decoded = WritebackProcessIdentity::fromJson(identity.toJson());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, identity);
    }
    EXPECT_NE(anonymous, named);
    // A reused process id is a different target.
    EXPECT_NE((WritebackProcessIdentity { 77, 6, std::nullopt }), anonymous);
    const QSet<WritebackProcessIdentity> set { anonymous, named, { 77, 6, std::nullopt } };
    EXPECT_EQ(set.size(), 3);
    EXPECT_FALSE(WritebackProcessIdentity::fromJson(vocabularyJson(R"({"pid":1})")));
    EXPECT_FALSE(WritebackProcessIdentity::fromJson(vocabularyJson(R"({"pid":3000000000,"launchGeneration":1})")));

    const WritebackWindowToken window { QStringLiteral("ax:42") };
    const auto windowBack = WritebackWindowToken::fromJson(window.toJson());
    ASSERT_TRUE(windowBack);
    EXPECT_EQ(*windowBack, window);
    EXPECT_FALSE(WritebackSurfaceToken::fromJson(vocabularyJson(R"({"raw":"x"})")));
}

TEST(WritebackVocabularyTest, RejectionsRoundTripAndUnknownTextsHaveNoCase)
{
    QSet<QString> seen;
    for (const auto rejection : writebackAllCases<DeliveryTargetRejection>()) {
        const QString text = writebackRawValue(rejection);
        seen.insert(text);
        EXPECT_EQ(writebackFromRawValue<DeliveryTargetRejection>(text), rejection);
    }
    EXPECT_EQ(seen.size(), 22);
    EXPECT_EQ(writebackRawValue(DeliveryTargetRejection::writerRejected), QStringLiteral("writer_rejected"));
    EXPECT_FALSE(writebackFromRawValue<DeliveryTargetRejection>(u"Writer_Rejected"));
    EXPECT_FALSE(writeback_json::readRawValue<DeliveryTargetRejection>(QJsonValue(QStringLiteral("nope")), {}));

    // Only ordinary inputs and those without a known protection signal may be written.
    for (const auto protection : writebackAllCases<ProtectionAssessment>()) {
        const bool expected = protection == ProtectionAssessment::ordinary
            || protection == ProtectionAssessment::noKnownProtectedSignal;
        EXPECT_EQ(permitsWrite(protection), expected) << writebackRawValue(protection).toStdString();
    }
}

TEST(ExpressionWritebackDeadlineTest, PhasesAreCappedByTheHardDeadlineAndSaturate)
{
    struct Case {
        const char* name;
        quint64 start;
        quint64 hardDeadline;
        quint64 acquisition, issue, confirmation;
    };
    constexpr quint64 max = ~quint64(0);
    const quint64 s = 10'000 * vocabularyMs;
    const std::vector<Case> cases {
        { "ample", s, s + 740 * vocabularyMs, s + 240 * vocabularyMs, s + 340 * vocabularyMs, s + 600 * vocabularyMs },
        { "early hard deadline", s, s + 100 * vocabularyMs, s + 100 * vocabularyMs, s + 100 * vocabularyMs,
            s + 100 * vocabularyMs },
        { "hard deadline between issue and confirmation", s, s + 500 * vocabularyMs, s + 240 * vocabularyMs,
            s + 340 * vocabularyMs, s + 500 * vocabularyMs },
        { "start near the end of uptime", max - 5, max, max, max, max },
    };
    for (const auto& c : cases) {
        const ExpressionWritebackDeadline deadline { c.start, c.hardDeadline };
        EXPECT_EQ(deadline.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::targetAcquisition), c.acquisition) << c.name;
        EXPECT_EQ(deadline.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::effectIssue), c.issue) << c.name;
        EXPECT_EQ(deadline.deadlineUptimeNanosecondsFor(WritebackBudgetPhase::confirmation), c.confirmation) << c.name;
        // The phase end itself is outside the phase; the instant before it is inside.
        EXPECT_FALSE(deadline.contains(c.issue, WritebackBudgetPhase::effectIssue)) << c.name;
        EXPECT_TRUE(deadline.contains(c.issue - 1, WritebackBudgetPhase::effectIssue)) << c.name;
    }
    EXPECT_EQ(ExpressionWritebackDeadline::startingAt(max - 3).deadlineUptimeNanoseconds, max);
    EXPECT_EQ(ExpressionWritebackDeadline::startingAt(s).deadlineUptimeNanoseconds, s + 740 * vocabularyMs);
}

TEST(ExpressionWritebackCommitLeaseTest, PermitsOnlyTheLeasedKeyTargetAndWindow)
{
    const WritebackEffectKey key { vocabularySession, 2 };
    const ExpressionWritebackPhysicalInputSnapshot snapshot { 10, 3, 1, 0 };
    ExpressionWritebackCommitLease lease;
    lease.requestKey = key;
    lease.targetToken = vocabularyToken();
    lease.protection = ProtectionAssessment::ordinary;
    lease.resultReadyInteractionRevision = 8;
    lease.resultReadyPhysicalInputSnapshot = snapshot;
    lease.issuedAtUptimeNanoseconds = 1000;
    lease.expiresAtUptimeNanoseconds = 2000;
    const TargetToken token = vocabularyToken();

    EXPECT_TRUE(lease.permits(key, token, 1000, std::nullopt, false, std::nullopt, false));
    EXPECT_TRUE(lease.permits(key, token, 1999, std::nullopt, false, std::nullopt, false));
    EXPECT_FALSE(lease.permits(key, token, 2000, std::nullopt, false, std::nullopt, false));
    EXPECT_FALSE(lease.permits(key, token, 999, std::nullopt, false, std::nullopt, false));
    EXPECT_FALSE(lease.permits({ vocabularySession, 3 }, token, 1500, std::nullopt, false, std::nullopt, false));
    TargetToken otherEpoch = token;
    otherEpoch.interactionEpoch.reset();
    EXPECT_FALSE(lease.permits(key, otherEpoch, 1500, std::nullopt, false, std::nullopt, false));

    // Enforced revision and snapshot must both be present and equal.
    EXPECT_TRUE(lease.permits(key, token, 1500, 8, true, snapshot, true));
    EXPECT_FALSE(lease.permits(key, token, 1500, 9, true, snapshot, true));
    EXPECT_FALSE(lease.permits(key, token, 1500, 8, true, ExpressionWritebackPhysicalInputSnapshot { 11, 3, 1, 0 }, true));
    EXPECT_FALSE(lease.permits(key, token, 1500, std::nullopt, true, std::nullopt, false));
    ExpressionWritebackCommitLease bare = lease;
    bare.resultReadyInteractionRevision.reset();
    EXPECT_FALSE(bare.permits(key, token, 1500, std::nullopt, true, std::nullopt, false));
    EXPECT_TRUE(bare.permits(key, token, 1500, std::nullopt, false, std::nullopt, false));

    for (const auto protection : writebackAllCases<ProtectionAssessment>()) {
        ExpressionWritebackCommitLease guarded = lease;
        guarded.protection = protection;
        EXPECT_EQ(guarded.permits(key, token, 1500, std::nullopt, false, std::nullopt, false), permitsWrite(protection));
    }
}

TEST(SyntheticPasteInputFenceTest, OnlyOurOwnChordKeepsTheFence)
{
    using Result = SyntheticPasteInputFence::RecordResult;
    using State = SyntheticPasteInputFence::PairState;
    constexpr qint64 tag = 0x5645'4e4b;
    constexpr qint32 pid = 3100;
    // X keycodes: Control_L is 37, V is 55. The stored chord's modifier number is 55 too,
    // which must not make our own V count as the modifier.
    constexpr quint16 control = 37;
    constexpr quint16 v = 55;
    const SyntheticPasteInputEvent ctrlDown { tag, pid, control, true };
    const SyntheticPasteInputEvent ctrlUp { tag, pid, control, false };
    const SyntheticPasteInputEvent vDown { tag, pid, v, true };
    const SyntheticPasteInputEvent vUp { tag, pid, v, false };
    struct Case {
        const char* name;
        std::vector<SyntheticPasteInputEvent> events;
        std::vector<Result> results;
        State finalState;
        quint64 ingress;
    };
    const std::vector<Case> cases {
        { "own chord with the modifier around it", { ctrlDown, vDown, ctrlDown, vUp, ctrlUp },
            { Result::accepted, Result::accepted, Result::accepted, Result::accepted, Result::accepted },
            State::consumedOwnPair, 5 },
        { "mouse-down in the middle", { vDown, SyntheticPasteInputEvent::mouseDown(pid), vUp },
            { Result::accepted, Result::invalidated, Result::alreadyInvalid }, State::invalid, 2 },
        { "key-up before key-down", { vUp, vDown }, { Result::invalidated, Result::alreadyInvalid }, State::invalid, 1 },
        { "right tag from another process", { SyntheticPasteInputEvent { tag, pid + 1, v, true } },
            { Result::invalidated }, State::invalid, 1 },
        { "foreign key", { vDown, SyntheticPasteInputEvent { 0, 999, 38, true } },
            { Result::accepted, Result::invalidated }, State::invalid, 2 },
        { "repeated own key-down", { vDown, vDown }, { Result::accepted, Result::invalidated }, State::invalid, 2 },
        { "anything after the pair", { vDown, vUp, vDown },
            { Result::accepted, Result::accepted, Result::invalidated }, State::invalid, 3 },
    };
    for (const auto& c : cases) {
        SyntheticPasteInputFence fence;
        fence.effectKey = { vocabularySession, 1 };
        fence.tag = tag;
        fence.sourcePID = pid;
        fence.keyCode = v;
        fence.modifierKeyCode = control;
        std::vector<Result> results;
        for (const auto& event : c.events)
            results.push_back(fence.record(event));
        EXPECT_EQ(results, c.results) << c.name;
        EXPECT_EQ(fence.pairState, c.finalState) << c.name;
        EXPECT_EQ(fence.ingressRevision, c.ingress) << c.name;
    }
}

TEST(VoiceDeliveryForegroundAuthorityTest, TheOwnerReactsOnceToEffectAndOnceToTerminal)
{
    const WritebackEffectKey owner { vocabularySession, 4 };
    const WritebackEffectKey sameSessionOtherGeneration { vocabularySession, 5 };

    VoiceDeliveryForegroundAuthority fresh;
    EXPECT_FALSE(fresh.owns(owner));
    EXPECT_FALSE(fresh.acknowledgeEffect(owner));
    EXPECT_FALSE(fresh.consumeTerminal(owner));
    EXPECT_EQ(fresh, VoiceDeliveryForegroundAuthority {});

    VoiceDeliveryForegroundAuthority authority { owner, std::nullopt, std::nullopt };
    EXPECT_FALSE(authority.acknowledgeEffect(sameSessionOtherGeneration));
    EXPECT_FALSE(authority.consumeTerminal(sameSessionOtherGeneration));
    // The terminal may be consumed before any effect was acknowledged.
    EXPECT_TRUE(authority.consumeTerminal(owner));
    EXPECT_FALSE(authority.consumeTerminal(owner));
    EXPECT_TRUE(authority.acknowledgeEffect(owner));
    EXPECT_FALSE(authority.acknowledgeEffect(owner));
    EXPECT_EQ(authority, (VoiceDeliveryForegroundAuthority { owner, owner, owner }));
}
