#include "voice-commands/models/capability/voice_command_capability_profile.h"
#include "voice-commands/models/capability/voice_command_capability_profile_scope.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"

#include "platform/fake/in_memory_user_defaults.h"
#include "tests/voice-commands/models/voice_command_test_json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using voice_command_test::failure;
using voice_command_test::jsonObject;
using voice_command_test::jsonValue;

VoiceCommandOperationManifest manifest(const QString& instance = "conn-1", const QString& revision = "rev-1")
{
    VoiceCommandOperationManifest made;
    made.contract = VoiceCommandOperationManifest::contractName;
    made.connectorInstanceID = instance;
    made.connectorKind = VoiceWorkflowConnectorKind::remoteMCP;
    made.destinationRevision = revision;
    made.outcomeKind = VoiceCommandOutcomeKind::task;
    made.effectClass = "create_only";
    made.createOperation = { "tasks.create",
        VoiceCommandJSONValue::fromJsonObject(QJsonDocument::fromJson(R"({"type":"object","properties":{"title":{"type":"string","maxLength":200}}})").toVariant()).value(),
        VoiceCommandJSONValue::object({}), { false, false, false, true } };
    made.readOperation = { "tasks.get", VoiceCommandJSONValue::object({}), VoiceCommandJSONValue::object({}), { true, false, true, false } };
    made.bindings = { { "title", "canonical.subject" }, { "list", "target.token" } };
    made.targetContract = { "fixed_or_closed_catalog", "list-1", "sha256:abc", "list" };
    made.resultContract = { "id", "id", { "title" } };
    made.executionLocation = "macos";
    return made;
}

TEST(VoiceCommandOperationManifest, WritesTwelveKeysInOrderAndReadsThemBackEqual)
{
    const VoiceCommandOperationManifest made = manifest();
    const OrderedJsonObject written = made.encode();
    EXPECT_EQ(written.keys(), (QStringList { "contract", "connector_instance_id", "connector_kind", "destination_revision",
                                   "outcome_kind", "effect_class", "create_operation", "read_operation", "bindings",
                                   "target_contract", "result_contract", "execution_location" }));
    const auto decoded = VoiceCommandOperationManifest::decode(jsonValue(written.toJson()));
    ASSERT_TRUE(decoded) << failure(decoded).toStdString();
    EXPECT_EQ(*decoded, made);
    const auto& maxLength = decoded->createOperation.inputSchema.objectValue().value("properties").objectValue().value("title").objectValue().value("maxLength");
    EXPECT_EQ(maxLength, VoiceCommandJSONValue::number(200.0));

    VoiceCommandOperationManifest other = made;
    other.readOperation.annotations.openWorld = true;
    EXPECT_NE(other, made);
    other = made;
    other.bindings.clear();
    other.targetContract = {};
    EXPECT_TRUE(other.encode().toJson().contains(R"("bindings":[],"target_contract":{"mode":"","target_token":"","target_revision":"","provider_argument":""})"));
    EXPECT_EQ(VoiceCommandOperationManifest::decode(jsonValue(other.encode().toJson())).value(), other);

    QJsonObject json = jsonObject(written.toJson());
    json.remove("bindings");
    EXPECT_EQ(failure(VoiceCommandOperationManifest::decode(json)), "bindings: No value associated with this key");
    json = jsonObject(written.toJson());
    json.insert("connector_kind", "fax");
    EXPECT_EQ(failure(VoiceCommandOperationManifest::decode(json)), "connector_kind: Unsupported connector kind: fax");
    json = jsonObject(written.toJson());
    json.insert("effect_class", "update");
    EXPECT_TRUE(VoiceCommandOperationManifest::decode(json));
}

VoiceCommandCapabilityConnection connection(const QString& instance = "conn-1")
{
    VoiceCommandCapabilityConnection made;
    made.connectorInstanceID = instance;
    made.connectorKind = VoiceWorkflowConnectorKind::remoteMCP;
    made.appID = ConnectedAppID::remoteMCP;
    made.transportKind = ConnectedAppTransportKind::mcp;
    made.destinationRevision = "rev-1";
    made.targetTokens = { "list-1", "list-2" };
    made.defaultTargetToken = "list-1";
    made.operationManifests = { manifest(instance.trimmed()) };
    return made;
}

QStringList tokens(int count, const QString& stem = "t")
{
    QStringList made;
    for (int i = 0; i < count; ++i)
        made.append(stem + QString::number(i));
    return made;
}

TEST(VoiceCommandCapabilitySnapshotBuilder, KeepsOnlyUnambiguousWellFormedConnections)
{
    const struct {
        const char* name;
        std::function<void(VoiceCommandCapabilityConnection&)> change;
        bool kept;
    } cases[] = {
        { "as made", [](auto&) {}, true },
        { "disabled and unavailable still sent", [](auto& c) { c.enabled = false; c.availability = VoiceCommandCapabilityAvailability::notSupported; }, true },
        { "id of 128 characters", [](auto& c) { c.connectorInstanceID = QString(128, 'i'); c.operationManifests = { manifest(c.connectorInstanceID) }; }, true },
        { "id of 129 characters", [](auto& c) { c.connectorInstanceID = QString(129, 'i'); c.operationManifests = { manifest(c.connectorInstanceID) }; }, false },
        { "id of spaces", [](auto& c) { c.connectorInstanceID = "   "; c.operationManifests.clear(); }, false },
        { "id with spaces, manifest with the trimmed id", [](auto& c) { c.connectorInstanceID = " conn-1 "; }, true },
        { "id with spaces, manifest with the untrimmed id", [](auto& c) { c.connectorInstanceID = " conn-1 "; c.operationManifests = { manifest(" conn-1 ") }; }, false },
        { "blank revision", [](auto& c) { c.destinationRevision = "\n"; }, false },
        { "token of 256 characters", [](auto& c) { c.targetTokens = { QString(256, 't') }; c.defaultTargetToken.reset(); }, true },
        { "token of 257 characters", [](auto& c) { c.targetTokens = { QString(257, 't') }; c.defaultTargetToken.reset(); }, false },
        { "empty token", [](auto& c) { c.targetTokens = { "" }; c.defaultTargetToken.reset(); }, false },
        { "32 tokens", [](auto& c) { c.targetTokens = tokens(32); c.defaultTargetToken.reset(); }, true },
        { "33 tokens", [](auto& c) { c.targetTokens = tokens(33); c.defaultTargetToken.reset(); }, false },
        { "two equal tokens", [](auto& c) { c.targetTokens = { "a", "a" }; c.defaultTargetToken.reset(); }, false },
        { "32 manifests", [](auto& c) { c.operationManifests = QList<VoiceCommandOperationManifest>(32, manifest()); }, true },
        { "33 manifests", [](auto& c) { c.operationManifests = QList<VoiceCommandOperationManifest>(33, manifest()); }, false },
        { "default not among the tokens", [](auto& c) { c.defaultTargetToken = "list-9"; }, false },
        { "no default and no tokens", [](auto& c) { c.targetTokens.clear(); c.defaultTargetToken.reset(); c.operationManifests.clear(); }, true },
        { "manifest that updates", [](auto& c) { c.operationManifests[0].effectClass = "update"; }, false },
        { "manifest of another contract", [](auto& c) { c.operationManifests[0].contract = "v0"; }, false },
        { "manifest of another instance", [](auto& c) { c.operationManifests.append(manifest("conn-2")); }, false },
        { "manifest of another kind", [](auto& c) { c.operationManifests[0].connectorKind = VoiceWorkflowConnectorKind::notionAPI; }, false },
        { "manifest of another revision", [](auto& c) { c.operationManifests[0].destinationRevision = "rev-2"; }, false },
    };
    for (const auto& c : cases) {
        VoiceCommandCapabilityConnection made = connection();
        c.change(made);
        const auto snapshot = VoiceCommandCapabilitySnapshotBuilder::build({ made });
        EXPECT_EQ(snapshot.contract, "venkal.voice-command.capability-snapshot.v3");
        EXPECT_EQ(snapshot.connections.size(), c.kept ? 1 : 0) << c.name;
    }
}

TEST(VoiceCommandCapabilitySnapshotBuilder, DropsEveryConnectionOfARepeatedIdentifier)
{
    VoiceCommandCapabilityConnection broken = connection("dup");
    broken.targetTokens = { "" };
    const auto snapshot = VoiceCommandCapabilitySnapshotBuilder::build(
        { connection("keep-b"), connection("dup"), broken, connection(" dup"), connection("keep-a") });
    QStringList kept;
    for (const auto& c : snapshot.connections)
        kept.append(c.connectorInstanceID);
    EXPECT_EQ(kept, (QStringList { "keep-b", " dup", "keep-a" }));
    EXPECT_TRUE(VoiceCommandCapabilitySnapshotBuilder::build({}).connections.isEmpty());
}

TEST(VoiceCommandCapabilityConnection, DefaultTokenIsWrittenNullAndTheSnapshotRoundTrips)
{
    VoiceCommandCapabilityConnection made = connection();
    made.defaultTargetToken.reset();
    EXPECT_TRUE(made.encode().toJson().contains(R"("default_target_token":null)"));
    const VoiceCommandCapabilitySnapshot snapshot = VoiceCommandCapabilitySnapshotBuilder::build({ made, connection("conn-2") });
    const auto decoded = VoiceCommandCapabilitySnapshot::decode(jsonValue(snapshot.encode().toJson()));
    ASSERT_TRUE(decoded) << failure(decoded).toStdString();
    EXPECT_EQ(*decoded, snapshot);
    QJsonObject json = jsonObject(made.encode().toJson());
    json.insert("app_id", "fax");
    EXPECT_EQ(failure(VoiceCommandCapabilityConnection::decode(json, QStringLiteral("c"))), "c.app_id: Cannot initialize from invalid String value");
}

TEST(VoiceCommandAppPreference, ContextAndModeDefaultWhenAbsent)
{
    const auto decoded = VoiceCommandAppPreference::decode(jsonValue(
        R"({"outcome_kind":"note","profile_id":"p","connector_id":"c","connector_instance_id":"i","capability_revision":"r","target_token":"t"})"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->context, VoiceCommandPreferenceContext::default_);
    EXPECT_EQ(decoded->selectionMode, VoiceCommandPreferenceSelectionMode::history);
    EXPECT_EQ(decoded->encode().toJson(),
        R"({"outcome_kind":"note","profile_id":"p","connector_id":"c","connector_instance_id":"i","capability_revision":"r","target_token":"t","context":"default","selection_mode":"history"})");
    EXPECT_EQ(failure(VoiceCommandAppPreference::decode(jsonValue(
                  R"({"outcome_kind":"note","profile_id":"p","connector_id":"c","connector_instance_id":"i","capability_revision":"r","target_token":"t","context":"home"})"))),
        "context: Cannot initialize from invalid String value");
}

VoiceCommandCapabilityProfile profile()
{
    VoiceCommandCapabilityProfile made;
    made.contract = "profile.v1";
    made.profileID = "p1";
    made.connectorID = "notion";
    made.displayNameKey = "notion";
    made.connectorKind = VoiceWorkflowConnectorKind::notionAPI;
    made.trustClass = "first_party";
    made.operation = { "pages.create", "create_only", "fp" };
    made.acceptedOutcomeKinds = { VoiceCommandOutcomeKind::note, VoiceCommandOutcomeKind::task };
    made.requiredCanonicalFields = { "title" };
    made.bindings = { { "title", "canonical.subject" } };
    made.targetContract = { "fixed", {}, {}, {} };
    made.resultContract = { "id", "pages.get", "page_id", {} };
    made.executionLocation = "macos";
    made.capabilityRevision = "r1";
    made.approvalState = "approved";
    made.successEvidence = "readback";
    return made;
}

TEST(VoiceCommandCapabilityProfile, OptionalKeysAreLeftOutAndTheRoundTripIsEqual)
{
    const VoiceCommandCapabilityProfile made = profile();
    const OrderedJsonObject written = made.encode();
    EXPECT_EQ(written.keys().size(), 17);
    EXPECT_FALSE(written.keys().contains("connector_instance_id"));
    EXPECT_TRUE(written.toJson().contains(R"("target_contract":{"mode":"fixed"})"));
    EXPECT_EQ(VoiceCommandCapabilityProfile::decode(jsonValue(written.toJson())).value(), made);

    VoiceCommandCapabilityProfile full = made;
    full.connectorInstanceID = "inst";
    full.targetContract = { "fixed", "db", "sha256:x", "parent" };
    EXPECT_TRUE(full.encode().toJson().contains(R"("target_contract":{"mode":"fixed","target_token":"db","target_revision":"sha256:x","provider_argument":"parent"})"));
    EXPECT_EQ(VoiceCommandCapabilityProfile::decode(jsonValue(full.encode().toJson())).value(), full);

    VoiceCommandCapabilityProfile pending = made;
    pending.approvalState = "pending";
    EXPECT_EQ(pending.id(), made.id());
    EXPECT_NE(pending, made);

    QJsonObject json = jsonObject(written.toJson());
    json.insert("connector_instance_id", QJsonValue::Null);
    EXPECT_FALSE(VoiceCommandCapabilityProfile::decode(json).value().connectorInstanceID);
    json.remove("optional_canonical_fields");
    EXPECT_EQ(failure(VoiceCommandCapabilityProfile::decode(json)), "optional_canonical_fields: No value associated with this key");
    json = jsonObject(written.toJson());
    json.insert("accepted_outcome_kinds", QJsonArray { "note", "memo" });
    EXPECT_EQ(failure(VoiceCommandCapabilityProfile::decode(json)), "accepted_outcome_kinds[1]: Cannot initialize from invalid String value");

    const VoiceCommandCapabilityProfileDraft draft { "draft.v1", made };
    EXPECT_TRUE(draft.encode().toJson().startsWith(R"({"contract":"draft.v1","profile":{"contract":"profile.v1",)"));
    EXPECT_EQ(VoiceCommandCapabilityProfileDraft::decode(jsonValue(draft.encode().toJson())).value(), draft);
}

TEST(VoiceCommandCapabilityProfileScope, CamelCaseKeysAndOneHashKeyPerEnvironment)
{
    const VoiceCommandCapabilityProfileScope live { "u1", "live" };
    EXPECT_EQ(live.encode().toJson(), R"({"accountScope":"u1","environment":"live"})");
    EXPECT_EQ(VoiceCommandCapabilityProfileScope::decode(jsonValue(live.encode().toJson())).value(), live);
    EXPECT_EQ(failure(VoiceCommandCapabilityProfileScope::decode(jsonValue(R"({"accountScope":"u1"})"))), "environment: No value associated with this key");
    const QSet<VoiceCommandCapabilityProfileScope> scopes { live, { "u1", "test" }, { "u1", "live" } };
    EXPECT_EQ(scopes.size(), 2);

    const auto defaults = std::make_shared<InMemoryUserDefaults>();
    const VoiceCommandCapabilityProfileStore store(defaults, VoiceCommandCapabilityProfileStore::defaultNamespace);
    EXPECT_EQ(store.storageKey(), "venkal.voiceCommand.capabilityProfiles.voice_command_capability_profiles_v1");
    EXPECT_TRUE(defaults->keys().isEmpty());
}

} // namespace
} // namespace venkal
