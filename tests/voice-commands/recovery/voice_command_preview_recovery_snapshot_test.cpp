#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"

#include "tests/voice-commands/models/voice_command_plan_fixture.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"

#include <QFile>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace venkal {
namespace {

using namespace voice_command_test;
using Snapshot = VoiceCommandPreviewRecoverySnapshot;

Snapshot baseSnapshot()
{
    Snapshot snapshot;
    snapshot.createdAt = QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0, 250), QTimeZone::utc());
    snapshot.accountScopeDigest = Snapshot::scopeDigest("account-1");
    snapshot.environment = "live";
    snapshot.previewPlan = fixturePlan();
    return snapshot;
}

// A draft with every field a draft carries.
Snapshot draftSnapshot()
{
    Snapshot snapshot = baseSnapshot();
    snapshot.agentID = QUuid("{6f1c2b9e-3d4a-4b8c-9e0f-1a2b3c4d5e6f}");
    VoiceCommandPreviewSourceContext source { QDateTime(QDate(2026, 3, 14), QTime(8, 59), QTimeZone::utc()), "Asia/Shanghai", "zh", "zh_CN" };
    HomeSavingsObservation::PreparedWorkflow prepared;
    prepared.runID = "run-1";
    prepared.observedSeconds = 4.5;
    snapshot.formattingContext = VoiceCommandPreviewFormattingContext { InterfaceLanguage::chinese, "Asia/Shanghai", source, 2.25, prepared };
    snapshot.pendingMutations = QList<VoiceCommandPreviewMutation> { setFieldMutation("o1", "notes", textValue("Bring slides")) };
    VoiceCommandCapabilitySnapshot capabilities;
    capabilities.contract = VoiceCommandCapabilitySnapshot::contractName;
    snapshot.requalification = VoiceCommandPreviewRequalification { *snapshot.previewPlan, "requalify-1", capabilities, {},
        QMap<QString, QString> { { "list-1", "Groceries" } } };
    snapshot.automaticallyExcludedOutcomeIDs = QSet<QString> { "o2", "o3" };
    return snapshot;
}

Snapshot submissionSnapshot()
{
    Snapshot snapshot = baseSnapshot();
    const auto edit = setFieldMutation("o1", "notes", textValue("x"));
    const auto removal = mutationOf(VoiceCommandPreviewOperation::removeOutcome, "o2");
    snapshot.pendingMutations = QList<VoiceCommandPreviewMutation> { edit, removal };
    snapshot.submission = VoiceCommandConfirmPreviewRequest { *snapshot.previewPlan, snapshot.previewPlan->version, "confirm-1", { edit, removal } };
    snapshot.scopeMutations = QList<VoiceCommandPreviewMutation> { edit, setFieldMutation("o2", "notes", textValue("gone")), removal };
    return snapshot;
}

Snapshot decoded(const Snapshot& snapshot)
{
    const auto bytes = snapshot.encode();
    EXPECT_TRUE(bytes);
    auto result = Snapshot::decode(bytes.value_or(QByteArray()));
    EXPECT_TRUE(result) << failure(result).toStdString();
    return result ? result.value() : Snapshot {};
}

TEST(VoiceCommandPreviewRecoverySnapshot, EveryKindOfSnapshotDecodesToWhatWasWritten)
{
    Snapshot confirmed = baseSnapshot();
    confirmed.previewPlan.reset();
    confirmed.confirmedPlan = fixtureConfirmedPlan();
    confirmed.notCreatedOutcomes = QList<VoiceCommandPreviewOutcome> { fixturePlan().outcomes.at(1) };
    confirmed.notCreatedAttentionItems = fixturePlan().attentionItems;
    confirmed.sourceInputs = fixturePlan().sourceInputs;
    confirmed.canonicalOutcomes = QList<VoiceCommandPreviewOutcome> { fixturePlan().outcomes.at(0) };
    for (const Snapshot& snapshot : { baseSnapshot(), draftSnapshot(), submissionSnapshot(), confirmed }) {
        ASSERT_TRUE(snapshot.satisfiesInvariants());
        EXPECT_EQ(decoded(snapshot), snapshot);
    }
}

TEST(VoiceCommandPreviewRecoverySnapshot, TheFormFollowsTheStoredConventions)
{
    Snapshot snapshot = draftSnapshot();
    snapshot.createdAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10, 500), QTimeZone::utc());
    const QJsonObject object = QJsonDocument::fromJson(*snapshot.encode()).object();
    EXPECT_EQ(object.value("createdAt").toDouble(), 10.5);
    EXPECT_EQ(object.value("agentID").toString(), "6F1C2B9E-3D4A-4B8C-9E0F-1A2B3C4D5E6F");
    EXPECT_EQ(object.value("formattingContext")["interfaceLanguage"].toString(), "chinese");
    EXPECT_FALSE(object.contains("confirmedPlan"));
    EXPECT_FALSE(object.contains("submission"));
    // The embedded records keep their own snake-case forms.
    EXPECT_EQ(object.value("previewPlan")["run_id"].toString(), "run-1");
    EXPECT_EQ(object.value("pendingMutations")[0]["outcome_id"].toString(), "o1");
    EXPECT_EQ(object.value("formattingContext")["preparedSavings"]["runID"].toString(), "run-1");

    // Keys in another order, unknown keys and nulls for absent values read the same.
    QJsonObject reordered;
    for (const QString& key : object.keys())
        reordered.insert(key, object.value(key));
    reordered.insert("futureKey", QJsonArray { 1, 2 });
    reordered.insert("confirmedPlan", QJsonValue::Null);
    reordered.insert("scopeMutations", QJsonValue::Null);
    const auto read = Snapshot::decode(QJsonDocument(reordered).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(read) << failure(read).toStdString();
    EXPECT_EQ(read.value(), snapshot);

    for (const char* required : { "createdAt", "accountScopeDigest", "environment" }) {
        QJsonObject missing = object;
        missing.remove(required);
        EXPECT_FALSE(Snapshot::decode(QJsonDocument(missing).toJson())) << required;
    }
    QJsonObject badUuid = object;
    badUuid.insert("agentID", "not-a-uuid");
    EXPECT_FALSE(Snapshot::decode(QJsonDocument(badUuid).toJson()));
}

TEST(VoiceCommandPreviewRecoverySnapshot, NonFiniteNumbersFailTheEncoding)
{
    Snapshot snapshot = draftSnapshot();
    snapshot.formattingContext->savingsPreparationSeconds = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(snapshot.encode());
    snapshot = draftSnapshot();
    snapshot.formattingContext->preparedSavings->observedSeconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(snapshot.encode());
    snapshot = draftSnapshot();
    snapshot.createdAt = QDateTime();
    EXPECT_FALSE(snapshot.encode());
}

TEST(VoiceCommandPreviewRecoverySnapshot, InvariantsHoldThePlansRequalificationAndSubmissionTogether)
{
    const VoiceCommandPreviewPlan otherPlan = [] {
        VoiceCommandPreviewPlan plan = fixturePlan();
        plan.version += 1;
        return plan;
    }();
    const struct {
        const char* what;
        Snapshot (*make)();
        void (*change)(Snapshot&, const VoiceCommandPreviewPlan&);
        bool valid;
    } cases[] = {
        { "preview alone", baseSnapshot, [](Snapshot&, const VoiceCommandPreviewPlan&) {}, true },
        { "no plan", baseSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan&) { s.previewPlan.reset(); }, false },
        { "both plans", baseSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan&) { s.confirmedPlan = fixtureConfirmedPlan(); }, false },
        { "draft", draftSnapshot, [](Snapshot&, const VoiceCommandPreviewPlan&) {}, true },
        { "requalification of another plan", draftSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan& p) { s.requalification->basePlan = p; }, false },
        { "requalification without id", draftSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan&) { s.requalification->clientMutationID.clear(); }, false },
        { "requalification beside a submission", draftSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan&) {
             s.submission = VoiceCommandConfirmPreviewRequest { *s.previewPlan, s.previewPlan->version, "c", s.pendingMutations.value() }; }, false },
        { "submission", submissionSnapshot, [](Snapshot&, const VoiceCommandPreviewPlan&) {}, true },
        { "submission without scope", submissionSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan&) { s.scopeMutations.reset(); }, true },
        { "submission of another plan", submissionSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan& p) { s.submission->basePlan = p; }, false },
        { "base version off", submissionSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan&) { s.submission->baseVersion += 1; }, false },
        { "mutations reordered", submissionSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan&) {
             std::swap((*s.pendingMutations)[0], (*s.pendingMutations)[1]); }, false },
        { "no pending mutations", submissionSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan&) { s.pendingMutations.reset(); }, false },
        { "scope that confirms otherwise", submissionSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan&) { s.scopeMutations->removeLast(); }, false },
        { "submission without id", submissionSnapshot, [](Snapshot& s, const VoiceCommandPreviewPlan&) { s.submission->clientMutationID.clear(); }, false },
    };
    for (const auto& c : cases) {
        Snapshot snapshot = c.make();
        c.change(snapshot, otherPlan);
        EXPECT_EQ(snapshot.satisfiesInvariants(), c.valid) << c.what;
    }
    // An empty submission matches an absent pending list.
    Snapshot empty = baseSnapshot();
    empty.submission = VoiceCommandConfirmPreviewRequest { *empty.previewPlan, empty.previewPlan->version, "c", {} };
    EXPECT_TRUE(empty.satisfiesInvariants());
}

TEST(VoiceCommandPreviewRecoverySnapshot, TheScopeDigestIsTheHexOfSha256)
{
    EXPECT_EQ(Snapshot::scopeDigest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Snapshot::scopeDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Snapshot::scopeDigest("account-1"), Snapshot::scopeDigest("account-1"));
    EXPECT_NE(Snapshot::scopeDigest("account-1"), Snapshot::scopeDigest("account-2"));
}

} // namespace
} // namespace venkal
