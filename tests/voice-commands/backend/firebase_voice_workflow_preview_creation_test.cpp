#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/backend/voice_workflow_planning_refusal.h"
#include "voice-commands/backend/voice_workflow_planning_transfer_error.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"

#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"
#include "app/workflows/connected_app_id.h"
#include "app/workflows/connected_app_transport_kind.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FakeVoiceWorkflowPlan;
using testing::VenkalFakeBackend;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using Surface = FirebaseVoiceWorkflowService::PreviewSurface;
using Script = FakeVoiceWorkflowPlan::Script;
using ServiceCase = FirebaseAuthenticatedServiceError::Case;

const QString token = QStringLiteral("creation-id-token");

QJsonObject objectOf(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

VoiceCommandAppPreference preference()
{
    VoiceCommandAppPreference chosen;
    chosen.profileID = QStringLiteral("notes.default");
    chosen.connectorID = QStringLiteral("notes");
    chosen.connectorInstanceID = QStringLiteral("notes-1");
    chosen.capabilityRevision = QStringLiteral("r1");
    chosen.targetToken = QStringLiteral("t1");
    return chosen;
}

// An enabled, ready vault of the snapshot with one target, its default.
VoiceCommandCapabilityConnection readyVault(const QString& instance, const QString& revision, const QString& target)
{
    VoiceCommandCapabilityConnection vault;
    vault.connectorInstanceID = instance;
    vault.connectorKind = VoiceWorkflowConnectorKind::obsidianVault;
    vault.appID = ConnectedAppID::obsidian;
    vault.transportKind = ConnectedAppTransportKind::localFile;
    vault.isPreferredTransport = true;
    vault.enabled = true;
    vault.destinationRevision = revision;
    vault.targetTokens = { target };
    vault.defaultTargetToken = target;
    return vault;
}

// A ready task list of the desktop with one target.
VoiceCommandCapabilityConnection readyTaskList(const QString& revision)
{
    VoiceCommandCapabilityConnection list
        = readyVault(QStringLiteral("7a1c2a8e-1d2b-4c3d-9e4f-001122334455"), revision, QStringLiteral("list-target"));
    list.connectorKind = VoiceWorkflowConnectorKind::appleReminders;
    list.appID = ConnectedAppID::appleReminders;
    list.transportKind = ConnectedAppTransportKind::nativeAPI;
    return list;
}

class FirebaseVoiceWorkflowPreviewCreationTest : public ::testing::Test {
protected:
    FirebaseVoiceWorkflowPreviewCreationTest()
    {
        backend.acceptIDToken(token, QStringLiteral("account-1"));
        plans.createdPreview = objectOf(planOf({ readyOutcome("o1") }).encode().toJson());
        QFile audio(recording());
        EXPECT_TRUE(audio.open(QIODevice::WriteOnly));
        audio.write(QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) + QByteArray(3000, '\x11'));
    }

    QString recording() const { return recordings.filePath(QStringLiteral("recording.wav")); }

    std::unique_ptr<FirebaseVoiceWorkflowService> client(Surface surface = Surface::voice)
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        options.temporaryDirectory = bodies.path();
        return std::make_unique<FirebaseVoiceWorkflowService>(surface, &network, nullptr, nullptr, options);
    }

    VoiceCommandPreviewSourceContext sourceContext() const
    {
        return { QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0, 250), QTimeZone("Europe/Berlin")), QStringLiteral("Asia/Tokyo"),
            QStringLiteral("de"), QStringLiteral("ja_JP") };
    }

    auto create(FirebaseVoiceWorkflowService& service, const QString& idToken = token,
        std::optional<VoiceCommandPreviewSourceContext> context = std::nullopt, std::optional<QString> file = std::nullopt)
    {
        return testing::resultOf(service.createPreview(file.value_or(recording()), QStringLiteral("run-7"),
            InterfaceLanguage::korean, QStringLiteral("en"), VoiceCommandCapabilitySnapshot {}, { preference() },
            context ? context : std::optional(sourceContext()), idToken));
    }

    QStringList leftBodies() const { return QDir(bodies.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    QTemporaryDir recordings;
    QTemporaryDir bodies;
    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    FakeVoiceWorkflowPlan plans { backend };
};

TEST_F(FirebaseVoiceWorkflowPreviewCreationTest, ARecordingGoesUpAsElevenFieldsThenItsAudioAndTheBodyFileGoes)
{
    auto service = client();
    const auto plan = create(*service);
    ASSERT_TRUE(plan) << plans.log().join('\n').toStdString();
    EXPECT_EQ(plan->runID, "run-7");

    const auto calls = plans.callsOf("create_preview");
    ASSERT_EQ(calls.size(), 1);
    const auto& call = calls.first();
    ASSERT_TRUE(call.multipart);
    EXPECT_EQ(call.formFieldNames,
        (QStringList { "entry_point", "operation", "client_capabilities", "run_id", "interface_language", "input_language",
            "current_datetime", "current_time_zone", "current_locale", "capability_snapshot", "app_preferences" }));
    EXPECT_EQ(call.fileFieldName, "audio");
    EXPECT_EQ(call.fileName, "recording.wav");
    EXPECT_EQ(call.fileContentType, "audio/wav");
    QFile audio(recording());
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    EXPECT_EQ(call.fileBytes, audio.readAll());
    // The source context's language, zone and locale, not the argument's; its instant in UTC.
    EXPECT_EQ(call.body.value("entry_point").toString(), "voice_quick_command");
    EXPECT_EQ(call.body.value("interface_language").toString(), "korean");
    EXPECT_EQ(call.body.value("input_language").toString(), "de");
    EXPECT_EQ(call.body.value("current_time_zone").toString(), "Asia/Tokyo");
    EXPECT_EQ(call.body.value("current_locale").toString(), "ja_JP");
    EXPECT_EQ(call.body.value("current_datetime").toString(), "2026-03-14T09:00:00Z");
    EXPECT_EQ(call.body.value("client_capabilities").toArray(),
        QJsonArray::fromStringList(FirebaseVoiceWorkflowService::audioClientCapabilities()));
    EXPECT_TRUE(call.rawBody.contains("name=\"client_capabilities\"\r\n\r\n[\"voice_command_preview_v1\",\"voice_command_capability_profiles_v1\""));
    EXPECT_EQ(QJsonDocument::fromJson(call.body.value("app_preferences").toString().toUtf8()).array().size(), 1);
    EXPECT_TRUE(objectOf(call.body.value("capability_snapshot").toString().toUtf8()).contains("contract"));
    EXPECT_EQ(call.authorization, "Bearer [redacted]");
    EXPECT_TRUE(plans.violations().isEmpty()) << plans.violations().join('\n').toStdString();
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join('\n').toStdString();
    EXPECT_TRUE(leftBodies().isEmpty()) << leftBodies().join(' ').toStdString();

    // Without a source context the request is made here and now with the argument's language.
    ASSERT_TRUE(testing::resultOf(service->createPreview(recording(), QStringLiteral("run-8"), InterfaceLanguage::english,
        QStringLiteral("en"), VoiceCommandCapabilitySnapshot {}, {}, std::nullopt, token)));
    EXPECT_EQ(plans.calls().last().body.value("input_language").toString(), "en");
    EXPECT_TRUE(plans.calls().last().body.value("current_datetime").toString().endsWith('Z'));
}

// The test backend's vault-notes answer (the end-to-end test's plan): its notes and the
// confirmed outcomes it then freezes name the vault of the snapshot the client sent, exactly as
// sent, and decode as the client reads them; without a ready vault it refuses.
TEST_F(FirebaseVoiceWorkflowPreviewCreationTest, TheBackendsVaultNotesArePlannedIntoTheSnapshotsVault)
{
    const VoiceCommandCapabilityConnection vault = readyVault(
        QStringLiteral("5f0c2a8e-1d2b-4c3d-9e4f-001122334455"), QStringLiteral("vault-revision-3"), QStringLiteral("vault-target-a"));
    VoiceCommandCapabilitySnapshot snapshot { QLatin1String(VoiceCommandCapabilitySnapshot::contractName), { vault } };
    plans.vaultNoteTitles = { QStringLiteral("Shopping list"), QStringLiteral("Packing list") };
    auto service = client();
    const auto plan = testing::resultOf(service->createPreview(recording(), QStringLiteral("run-9"), InterfaceLanguage::english,
        QStringLiteral("en"), snapshot, {}, sourceContext(), token));
    ASSERT_TRUE(plan) << plans.log().join('\n').toStdString();
    EXPECT_EQ(plan->runID, "run-9");
    EXPECT_TRUE(plan->confirmationAllowed);
    ASSERT_EQ(plan->outcomes.size(), 2);
    ASSERT_EQ(plans.confirmedOutcomes.size(), 2);
    for (qsizetype index = 0; index < 2; ++index) {
        const VoiceCommandPreviewOutcome& outcome = plan->outcomes[index];
        SCOPED_TRACE(outcome.outcomeID.toStdString());
        EXPECT_EQ(outcome.validation.state, VoiceCommandValidationState::ready);
        ASSERT_TRUE(outcome.selectedApp);
        EXPECT_EQ(outcome.selectedApp->connectorInstanceID, vault.connectorInstanceID);
        EXPECT_EQ(outcome.selectedApp->connectorKind, VoiceWorkflowConnectorKind::obsidianVault);
        EXPECT_EQ(outcome.selectedApp->destinationRevision, vault.destinationRevision);
        EXPECT_EQ(outcome.selectedApp->targetToken, vault.defaultTargetToken);
        const auto confirmed = VoiceCommandConfirmedOutcome::decode(plans.confirmedOutcomes.at(index), QString());
        ASSERT_TRUE(confirmed);
        EXPECT_EQ(confirmed->outcomeID, outcome.outcomeID);
        EXPECT_EQ(confirmed->profileID, outcome.selectedApp->profileID);
        EXPECT_EQ(confirmed->toolName, outcome.selectedApp->toolName);
        EXPECT_EQ(confirmed->connectorInstanceID, vault.connectorInstanceID);
        EXPECT_EQ(confirmed->destinationRevision, vault.destinationRevision);
        EXPECT_EQ(confirmed->targetToken, vault.defaultTargetToken);
        EXPECT_EQ(confirmed->projectedFields, outcome.projectedFields);
        EXPECT_EQ(confirmed->projectedFields.value(QStringLiteral("title")),
            (VoiceCommandFieldValue { VoiceCommandFieldValue::Text { plans.vaultNoteTitles[index] } }));
    }

    // The next command's notes are effects of their own: a key of the first plan again would be
    // an effect the program already holds a receipt for, and it would write nothing.
    QStringList firstKeys;
    for (const QJsonValue& outcome : plans.confirmedOutcomes)
        firstKeys.append(outcome.toObject().value(QStringLiteral("effect_key")).toString());
    ASSERT_TRUE(testing::resultOf(service->createPreview(recording(), QStringLiteral("run-11"), InterfaceLanguage::english,
        QStringLiteral("en"), snapshot, {}, sourceContext(), token)));
    ASSERT_EQ(plans.confirmedOutcomes.size(), 2);
    for (const QJsonValue& outcome : plans.confirmedOutcomes) {
        const QString key = outcome.toObject().value(QStringLiteral("effect_key")).toString();
        EXPECT_FALSE(key.isEmpty());
        EXPECT_FALSE(firstKeys.contains(key)) << key.toStdString();
    }
    EXPECT_NE(firstKeys.value(0), firstKeys.value(1));

    // A vault switched off is no destination.
    snapshot.connections.first().enabled = false;
    const auto refused = testing::resultOf(service->createPreview(recording(), QStringLiteral("run-10"), InterfaceLanguage::english,
        QStringLiteral("en"), snapshot, {}, sourceContext(), token));
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().as<VoiceWorkflowPlanServiceError>());
    EXPECT_EQ(refused.error().as<VoiceWorkflowPlanServiceError>()->code, "no_ready_vault");
}

// The spoken reminder-and-note answer: the reminder first, on the snapshot's task list, due
// tomorrow 09:00 in the zone the request was made in (the day counted there, not in UTC), then
// the note into the vault; without a ready task list it refuses.
TEST_F(FirebaseVoiceWorkflowPreviewCreationTest, TheBackendsReminderIsDueTomorrowAtNineWhereTheRequestWasMade)
{
    const auto connection = [](const QString& instance, VoiceWorkflowConnectorKind kind, ConnectedAppID app, ConnectedAppTransportKind transport,
                                const QString& token) {
        VoiceCommandCapabilityConnection made;
        made.connectorInstanceID = instance;
        made.connectorKind = kind;
        made.appID = app;
        made.transportKind = transport;
        made.isPreferredTransport = true;
        made.enabled = true;
        made.destinationRevision = instance + QStringLiteral("-revision");
        made.targetTokens = { QStringLiteral("other-target"), token };
        made.defaultTargetToken = token;
        return made;
    };
    const VoiceCommandCapabilityConnection list = connection(QStringLiteral("7a1c2a8e-1d2b-4c3d-9e4f-001122334455"),
        VoiceWorkflowConnectorKind::appleReminders, ConnectedAppID::appleReminders, ConnectedAppTransportKind::nativeAPI,
        QStringLiteral("list-target"));
    const VoiceCommandCapabilityConnection vault = connection(QStringLiteral("5f0c2a8e-1d2b-4c3d-9e4f-001122334455"),
        VoiceWorkflowConnectorKind::obsidianVault, ConnectedAppID::obsidian, ConnectedAppTransportKind::localFile,
        QStringLiteral("vault-target"));
    // The vault before the task list: the planner picks by kind, not by place.
    VoiceCommandCapabilitySnapshot snapshot { QLatin1String(VoiceCommandCapabilitySnapshot::contractName), { vault, list } };
    plans.reminderTitles = { QStringLiteral("Buy milk") };
    plans.vaultNoteTitles = { QStringLiteral("Shopping list") };
    const struct {
        const char* what;
        QDateTime madeAt;
        const char* zone;
        QString due;
    } cases[] = {
        { "an afternoon in Tokyo", QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc()), "Asia/Tokyo", "2026-03-15T09:00:00+09:00" },
        { "already the next day in Tokyo", QDateTime(QDate(2026, 3, 14), QTime(20, 0), QTimeZone::utc()), "Asia/Tokyo",
            "2026-03-16T09:00:00+09:00" },
        { "still the day before in Los Angeles", QDateTime(QDate(2026, 3, 15), QTime(3, 0), QTimeZone::utc()), "America/Los_Angeles",
            "2026-03-15T09:00:00-07:00" },
    };
    auto service = client();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const VoiceCommandPreviewSourceContext context { each.madeAt, QString::fromLatin1(each.zone), QStringLiteral("en"), QStringLiteral("en_US") };
        const auto plan = testing::resultOf(service->createPreview(recording(), QStringLiteral("run-11"), InterfaceLanguage::english,
            QStringLiteral("en"), snapshot, {}, context, token));
        ASSERT_TRUE(plan) << plans.log().join('\n').toStdString();
        ASSERT_EQ(plan->outcomes.size(), 2);
        ASSERT_EQ(plans.confirmedOutcomes.size(), 2);
        const VoiceCommandPreviewOutcome& reminder = plan->outcomes[0];
        EXPECT_EQ(reminder.kind, VoiceCommandOutcomeKind::reminder);
        EXPECT_EQ(reminder.validation.state, VoiceCommandValidationState::ready);
        // Ready as the client itself judges it, not by the backend's word alone (the panel
        // leaves out what it finds incomplete).
        EXPECT_TRUE(VoiceCommandPreviewReducer::isCreatable(VoiceCommandPreviewReducer::reduce(*plan, {}).outcomes[0]));
        EXPECT_EQ(VoiceCommandPreviewReducer::reduce(*plan, {}).summary.readyCount, 2);
        EXPECT_EQ(reminder.canonicalFields.value(QStringLiteral("item")).value, (VoiceCommandFieldValue { VoiceCommandFieldValue::Text { "Buy milk" } }));
        ASSERT_TRUE(reminder.selectedApp);
        EXPECT_EQ(reminder.selectedApp->connectorInstanceID, list.connectorInstanceID);
        EXPECT_EQ(reminder.selectedApp->targetToken, list.defaultTargetToken);
        // The list's other target is offered beside it, of the same app; the vault's note has no
        // other app to go to.
        ASSERT_EQ(reminder.appAlternatives.size(), 1);
        EXPECT_EQ(reminder.appAlternatives[0].targetToken, QStringLiteral("other-target"));
        EXPECT_EQ(reminder.appAlternatives[0].connectorInstanceID, list.connectorInstanceID);
        EXPECT_EQ(reminder.appAlternatives[0].profileID, reminder.selectedApp->profileID);
        EXPECT_TRUE(plan->outcomes[1].appAlternatives.isEmpty());
        EXPECT_EQ(reminder.projectedFields.value(QStringLiteral("title")), (VoiceCommandFieldValue { VoiceCommandFieldValue::Text { "Buy milk" } }));
        EXPECT_EQ(reminder.projectedFields.value(QStringLiteral("due_datetime")), (VoiceCommandFieldValue { VoiceCommandFieldValue::Instant { each.due } }));
        ASSERT_TRUE(plan->outcomes[1].selectedApp);
        EXPECT_EQ(plan->outcomes[1].kind, VoiceCommandOutcomeKind::note);
        EXPECT_EQ(plan->outcomes[1].selectedApp->connectorInstanceID, vault.connectorInstanceID);
        const auto confirmed = VoiceCommandConfirmedOutcome::decode(plans.confirmedOutcomes.at(0), QString());
        ASSERT_TRUE(confirmed);
        EXPECT_EQ(confirmed->connectorKind, VoiceWorkflowConnectorKind::appleReminders);
        EXPECT_EQ(confirmed->toolName, "apple_reminders.create_reminder");
        EXPECT_EQ(confirmed->targetToken, list.defaultTargetToken);
        EXPECT_EQ(confirmed->projectedFields, reminder.projectedFields);
    }

    // A task list switched off is no destination, though the vault is ready.
    snapshot.connections.last().enabled = false;
    const auto refused = testing::resultOf(service->createPreview(recording(), QStringLiteral("run-12"), InterfaceLanguage::english,
        QStringLiteral("en"), snapshot, {}, sourceContext(), token));
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().as<VoiceWorkflowPlanServiceError>());
    EXPECT_EQ(refused.error().as<VoiceWorkflowPlanServiceError>()->code, "no_ready_reminders");
}

// Without a ready task list the backend may still plan the reminder, waiting for the list to be
// connected: the client sees an outcome it cannot create with the connect action on the task
// lists, and only the note is confirmable. A requalification whose snapshot still has no ready
// list changes nothing; one with the list connected binds the reminder to it and makes the whole
// plan confirmable, in its own order.
TEST_F(FirebaseVoiceWorkflowPreviewCreationTest, AReminderWaitingForItsTaskListIsMadeReadyByTheRequalificationThatConnectsIt)
{
    const VoiceCommandCapabilityConnection list = readyTaskList(QStringLiteral("list-r1"));
    const VoiceCommandCapabilityConnection vault = readyVault(QStringLiteral("5f0c2a8e-1d2b-4c3d-9e4f-001122334455"),
        QStringLiteral("vault-r1"), QStringLiteral("vault-target"));
    const QString contract = QLatin1String(VoiceCommandCapabilitySnapshot::contractName);
    plans.reminderTitles = { QStringLiteral("Buy milk") };
    plans.vaultNoteTitles = { QStringLiteral("Shopping list") };
    plans.remindersAwaitConnection = true;
    auto service = client();
    const auto plan = testing::resultOf(service->createPreview(recording(), QStringLiteral("run-21"), InterfaceLanguage::english,
        QStringLiteral("en"), VoiceCommandCapabilitySnapshot { contract, { vault } }, {}, sourceContext(), token));
    ASSERT_TRUE(plan) << plans.log().join('\n').toStdString();
    ASSERT_EQ(plan->outcomes.size(), 2);
    const VoiceCommandPreviewOutcome& waiting = plan->outcomes[0];
    EXPECT_EQ(waiting.kind, VoiceCommandOutcomeKind::reminder);
    EXPECT_FALSE(waiting.selectedApp);
    EXPECT_EQ(waiting.availability.state, VoiceCommandCapabilityAvailability::connectRequired);
    EXPECT_EQ(waiting.availability.action, QStringLiteral("connect_app"));
    EXPECT_EQ(waiting.availability.recoveryOptions,
        (QList<VoiceCommandConnectionRecoveryOption> { { QStringLiteral("apple_reminders"), std::nullopt, QStringLiteral("connect_app") } }));
    const VoiceCommandPreviewPlan reduced = VoiceCommandPreviewReducer::reduce(*plan, {});
    EXPECT_FALSE(VoiceCommandPreviewReducer::isCreatable(reduced.outcomes[0]));
    EXPECT_TRUE(VoiceCommandPreviewReducer::isCreatable(reduced.outcomes[1]));
    ASSERT_EQ(plans.confirmedOutcomes.size(), 1);
    EXPECT_EQ(plans.confirmedOutcomes.at(0).toObject().value("outcome_id").toString(), plan->outcomes[1].outcomeID);

    const struct {
        const char* what;
        VoiceCommandCapabilitySnapshot snapshot;
        bool ready;
    } requalifications[] = {
        { "the task list still missing", { contract, { vault } }, false },
        { "the task list connected, but switched off", { contract, { vault, [&] { auto off = list; off.enabled = false; return off; }() } }, false },
        { "the task list connected", { contract, { vault, list } }, true },
    };
    VoiceCommandPreviewPlan current = *plan;
    int mutation = 0;
    for (const auto& each : requalifications) {
        SCOPED_TRACE(each.what);
        const auto requalified = testing::resultOf(
            service->requalifyPreview(current, each.snapshot, {}, QStringLiteral("m-%1").arg(++mutation), token));
        ASSERT_TRUE(requalified) << plans.log().join('\n').toStdString();
        EXPECT_EQ(requalified->version, current.version + 1);
        ASSERT_EQ(requalified->outcomes.size(), 2);
        const VoiceCommandPreviewOutcome& reminder = requalified->outcomes[0];
        EXPECT_EQ(VoiceCommandPreviewReducer::isCreatable(VoiceCommandPreviewReducer::reduce(*requalified, {}).outcomes[0]), each.ready);
        EXPECT_EQ(requalified->outcomes[1], current.outcomes[1]);
        current = *requalified;
        if (!each.ready) {
            EXPECT_EQ(plans.confirmedOutcomes.size(), 1);
            continue;
        }
        EXPECT_EQ(reminder.availability.state, VoiceCommandCapabilityAvailability::ready);
        ASSERT_TRUE(reminder.selectedApp);
        EXPECT_EQ(reminder.selectedApp->connectorInstanceID, list.connectorInstanceID);
        EXPECT_EQ(reminder.selectedApp->targetToken, list.defaultTargetToken);
        EXPECT_EQ(reminder.projectedFields.value(QStringLiteral("title")), (VoiceCommandFieldValue { VoiceCommandFieldValue::Text { "Buy milk" } }));
        EXPECT_EQ(VoiceCommandPreviewReducer::reduce(*requalified, {}).summary.readyCount, 2);
        ASSERT_EQ(plans.confirmedOutcomes.size(), 2);
        const auto confirmed = VoiceCommandConfirmedOutcome::decode(plans.confirmedOutcomes.at(0), QString());
        ASSERT_TRUE(confirmed);
        EXPECT_EQ(confirmed->outcomeID, reminder.outcomeID);
        EXPECT_EQ(confirmed->connectorKind, VoiceWorkflowConnectorKind::appleReminders);
        EXPECT_EQ(confirmed->targetToken, list.defaultTargetToken);
        EXPECT_EQ(confirmed->projectedFields, reminder.projectedFields);
    }
    // Bound once: a later requalification keeps the reminder as it was made ready.
    const auto again = testing::resultOf(service->requalifyPreview(current, { contract, { vault } }, {}, QStringLiteral("m-9"), token));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->outcomes[0].selectedApp, current.outcomes[0].selectedApp);
    EXPECT_EQ(plans.confirmedOutcomes.size(), 2);
}

// A reminder said for three o'clock without its day: the client sees the due date as the one
// missing field, the next two days where the request was made offered for it, and nothing to
// confirm until one is chosen. The day chosen in the preview is the one the confirmation writes,
// at 15:00 in the request's zone; the other is not.
TEST_F(FirebaseVoiceWorkflowPreviewCreationTest, AReminderWhoseDayWasNotSaidIsConfirmedDueAtThreeOnTheDayChosen)
{
    const VoiceCommandCapabilityConnection list = readyTaskList(QStringLiteral("list-d1"));
    plans.reminderTitles = { QStringLiteral("Call the dentist") };
    plans.remindersDayOpen = true;
    auto service = client();
    // Already the 15th in Tokyo.
    const VoiceCommandPreviewSourceContext context { QDateTime(QDate(2026, 3, 14), QTime(20, 0), QTimeZone::utc()), QStringLiteral("Asia/Tokyo"),
        QStringLiteral("en"), QStringLiteral("en_US") };
    const auto plan = testing::resultOf(service->createPreview(recording(), QStringLiteral("run-31"), InterfaceLanguage::english,
        QStringLiteral("en"), VoiceCommandCapabilitySnapshot { QLatin1String(VoiceCommandCapabilitySnapshot::contractName), { list } }, {},
        context, token));
    ASSERT_TRUE(plan) << plans.log().join('\n').toStdString();
    ASSERT_EQ(plan->outcomes.size(), 1);
    const VoiceCommandPreviewOutcome& reminder = plan->outcomes[0];
    EXPECT_EQ(reminder.validation.state, VoiceCommandValidationState::needsInput);
    EXPECT_EQ(reminder.validation.missingFields, QStringList { QStringLiteral("due") });
    EXPECT_FALSE(reminder.canonicalFields.contains(QStringLiteral("due")));
    ASSERT_TRUE(reminder.temporalClarification);
    EXPECT_EQ(reminder.temporalClarification->dateChoices, (QStringList { QStringLiteral("2026-03-16"), QStringLiteral("2026-03-17") }));
    EXPECT_FALSE(VoiceCommandPreviewReducer::reduce(*plan, {}).confirmationAllowed);

    for (const QString& day : reminder.temporalClarification->dateChoices) {
        SCOPED_TRACE(day.toStdString());
        VoiceCommandPreviewMutation chosen;
        chosen.operation = VoiceCommandPreviewOperation::setDate;
        chosen.outcomeID = reminder.outcomeID;
        chosen.value = VoiceCommandFieldValue { VoiceCommandFieldValue::Text { day } };
        const VoiceCommandPreviewPlan answered = VoiceCommandPreviewReducer::reduce(*plan, { chosen });
        EXPECT_TRUE(answered.confirmationAllowed);
        const auto confirmed = testing::resultOf(
            service->confirm(VoiceCommandConfirmPreviewRequest { *plan, plan->version, QStringLiteral("m-") + day, { chosen } }, token));
        ASSERT_TRUE(confirmed) << plans.log().join('\n').toStdString();
        ASSERT_EQ(confirmed->outcomes.size(), 1);
        EXPECT_EQ(confirmed->outcomes[0].projectedFields.value(QStringLiteral("title")),
            (VoiceCommandFieldValue { VoiceCommandFieldValue::Text { "Call the dentist" } }));
        EXPECT_EQ(confirmed->outcomes[0].projectedFields.value(QStringLiteral("due_datetime")),
            (VoiceCommandFieldValue { VoiceCommandFieldValue::Instant { day + QStringLiteral("T15:00:00+09:00") } }));
    }
}

// A refused creation is the plan service's structured error, told to the user in the
// planner's words for the reason it named and recorded under its code: never as the network's
// trouble. A transfer that got no answer is no refusal. The panel's title says what the person
// can do where another try is not it (sign in, check the access, wait, update Venkal).
TEST_F(FirebaseVoiceWorkflowPreviewCreationTest, ARefusedCreationIsThePlanServicesStructuredError)
{
    const char* const planningUnavailable
        = "The Vozudi Ridi planning service is temporarily unavailable. Your instruction is not missing information; run Vozudi Ridi again.";
    const char* const couldNotContinue = "Vozudi Ridi could not continue. Please try again.";
    const struct {
        const char* what;
        Script script;
        QString code;
        int status;
        bool retryable;
        const char* english;
        const char* title;
    } cases[] = {
        { "422 with only an error", Script::raw(422, R"({"error":"audio_too_short"})"), "audio_too_short", 422, false, couldNotContinue,
            nullptr },
        { "422 without a body", Script::raw(422, {}), "voice_command_preview_failed", 422, false, couldNotContinue, nullptr },
        { "503 without a flag", Script::error(503, "busy"), "busy", 503, true, planningUnavailable, nullptr },
        { "503 that says not retryable", Script::raw(503, R"({"error_code":"busy","retryable":false})"), "busy", 503, false,
            planningUnavailable, nullptr },
        { "the planner unavailable", Script::error(503, "voice_command_preview_unavailable"), "voice_command_preview_unavailable", 503,
            true, planningUnavailable, nullptr },
        { "no notes app in the snapshot", Script::error(422, "no_ready_notes_app", "The capability snapshot offers no ready notes app."),
            "no_ready_notes_app", 422, false, "No notes app is ready for Vozudi Ridi. Start Gnote once, then run Vozudi Ridi again.",
            "Start Gnote" },
        { "an overloaded model", Script::error(500, "model_overloaded"), "model_overloaded", 500, true, planningUnavailable, nullptr },
        { "rate limited", Script::error(429, "voice_workflow_rate_limited"), "voice_workflow_rate_limited", 429, false,
            "Too many requests were made. Wait a moment and retry.", "Wait a moment" },
        { "signed out", Script::error(401, "unauthorized"), "unauthorized", 401, false, "Your sign-in has expired. Sign in again and retry.",
            "Sign in again" },
        { "access denied", Script::error(403, "device_access_denied"), "device_access_denied", 403, false,
            "This account or computer can’t access Vozudi Ridi. Check the account and device access.", "Check your access" },
        { "an upgrade required", Script::raw(426, R"({"error":"upgrade_required"})"), "upgrade_required", 426, false,
            "This version of Venkal can no longer use Vozudi Ridi. Update Venkal, then run Vozudi Ridi again.", "Update Venkal" },
    };
    auto service = client();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        plans.enqueue("create_preview", each.script);
        const auto result = create(*service);
        ASSERT_FALSE(result);
        const auto* refusal = result.error().as<VoiceWorkflowPlanServiceError>();
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->code, each.code);
        EXPECT_EQ(refusal->statusCode, each.status);
        EXPECT_EQ(refusal->retryable, each.retryable);
        EXPECT_TRUE(leftBodies().isEmpty());
        const std::optional<VoiceWorkflowPlanningRefusal> told = VoiceWorkflowPlanningRefusal::of(result.error());
        ASSERT_TRUE(told);
        EXPECT_EQ(told->message(InterfaceLanguage::english), QString::fromUtf8(each.english));
        EXPECT_EQ(told->analyticsCode(), each.code);
        EXPECT_NE(told->message(InterfaceLanguage::german), QString::fromUtf8(each.english)) << "the German text is missing";
        const std::optional<QString> title = told->title(InterfaceLanguage::english);
        ASSERT_EQ(title.has_value(), each.title != nullptr) << title.value_or(QString()).toStdString();
        if (each.title) {
            EXPECT_EQ(*title, QString::fromUtf8(each.title));
            EXPECT_NE(told->title(InterfaceLanguage::german).value_or(QString()), QString::fromUtf8(each.title)) << "the German title is missing";
        }
    }
    EXPECT_FALSE(VoiceWorkflowPlanningRefusal::of(
        VoiceCommandPreviewBackendFailure { BackendTransportError { BackendTransportError::Kind::network, QString() } }));
    // A success that is no plan.
    plans.enqueue("create_preview", Script::raw(200, R"({"plan":1})"));
    const auto invalid = create(*service);
    ASSERT_FALSE(invalid);
    ASSERT_TRUE(invalid.error().as<FirebaseAuthenticatedServiceError>());
    EXPECT_EQ(invalid.error().as<FirebaseAuthenticatedServiceError>()->errorCase(), ServiceCase::invalidResponse);
    EXPECT_TRUE(leftBodies().isEmpty());
}

// A plan over the decoder's bounds, or one that is no plan, is said as a plan that could not be
// read (never as the network's trouble); a plan at the bound is read.
TEST_F(FirebaseVoiceWorkflowPreviewCreationTest, APlanThatCannotBeReadSaysSo)
{
    const auto withOutcomes = [](int count) {
        QList<VoiceCommandPreviewOutcome> outcomes;
        for (int i = 0; i < count; ++i)
            outcomes.append(readyOutcome(QStringLiteral("o%1").arg(i)));
        return planOf(outcomes).encode().toJson();
    };
    auto service = client();
    plans.enqueue("create_preview", Script::raw(200, withOutcomes(512)));
    const auto atBound = create(*service);
    ASSERT_TRUE(atBound) << plans.log().join('\n').toStdString();
    EXPECT_EQ(atBound->outcomes.size(), 512);
    for (const QByteArray& body : { withOutcomes(513), QByteArray(R"({"plan":1})"), QByteArray("[1,") }) {
        SCOPED_TRACE(body.left(40).toStdString());
        plans.enqueue("create_preview", Script::raw(200, body));
        const auto refused = create(*service);
        ASSERT_FALSE(refused);
        const std::optional<VoiceWorkflowPlanningTransferError> said = VoiceWorkflowPlanningTransferError::of(refused.error());
        ASSERT_TRUE(said);
        EXPECT_EQ(said->errorCase, VoiceWorkflowPlanningTransferError::Case::unreadableAnswer);
        EXPECT_EQ(said->message(InterfaceLanguage::english),
            QStringLiteral("The Vozudi Ridi planning service sent a plan too large or malformed to read. Try a shorter request."));
        EXPECT_EQ(said->analyticsCode(), QStringLiteral("voice_workflow_plan_unreadable"));
    }
}

TEST_F(FirebaseVoiceWorkflowPreviewCreationTest, WhatIsNeverSent)
{
    auto service = client();
    const auto blank = create(*service, QStringLiteral(" \t\n"));
    ASSERT_FALSE(blank);
    ASSERT_TRUE(blank.error().as<FirebaseAuthenticatedServiceError>());
    EXPECT_EQ(blank.error().as<FirebaseAuthenticatedServiceError>()->errorCase(), ServiceCase::missingAuthToken);

    const auto missing = create(*service, token, std::nullopt, recordings.filePath(QStringLiteral("gone.wav")));
    ASSERT_FALSE(missing);
    ASSERT_TRUE(missing.error().as<BackendTransportError>());
    EXPECT_EQ(missing.error().as<BackendTransportError>()->kind, BackendTransportError::Kind::bodyUnavailable);

    auto cast = client(Surface::contentCast);
    const auto refused = create(*cast);
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().as<VoiceCommandPreviewUIError>());
    EXPECT_EQ(*refused.error().as<VoiceCommandPreviewUIError>(), VoiceCommandPreviewUIError::authorizationFailed);

    EXPECT_TRUE(backend.functionCalls().isEmpty());
    EXPECT_TRUE(leftBodies().isEmpty());
}

TEST_F(FirebaseVoiceWorkflowPreviewCreationTest, ThePreferenceOptionsAreDecodedUnderTheirContract)
{
    plans.preferenceOptions = QJsonArray { QJsonObject { { "outcome_kind", "calendar_event" }, { "profile_id", "cal.default" },
        { "connector_id", "calendar" }, { "connector_instance_id", "calendar-1" }, { "capability_revision", "r2" },
        { "target_token", " Work " } } };
    auto service = client();
    const auto options = testing::resultOf(service->listStudioPreferenceOptions(VoiceCommandCapabilitySnapshot {}, token));
    ASSERT_TRUE(options);
    ASSERT_EQ(options->options.size(), 1);
    EXPECT_EQ(options->options.first(), (StudioPreferenceOption { VoiceCommandOutcomeKind::calendarEvent, "cal.default",
                                            "calendar", "calendar-1", "r2", " Work " }));
    const QJsonObject body = plans.callsOf("list_preference_options").first().body;
    EXPECT_EQ(body.keys(), (QStringList { "capability_snapshot", "client_capabilities", "entry_point", "operation" }));

    plans.enqueue("list_preference_options",
        Script::edited([](QJsonObject& answer) { answer.insert("contract", "venkal.voice-command.preference-options.v0"); }));
    const auto other = testing::resultOf(service->listStudioPreferenceOptions(VoiceCommandCapabilitySnapshot {}, token));
    ASSERT_FALSE(other);
    ASSERT_TRUE(other.error().as<FirebaseAuthenticatedServiceError>());
    EXPECT_EQ(other.error().as<FirebaseAuthenticatedServiceError>()->errorCase(), ServiceCase::invalidResponse);
}

TEST(PreviewEndpointPayloadTest, OnlyTheMembersGivenAValueAreWrittenAndNeverNull)
{
    PreviewEndpointPayload bare;
    bare.operation = QStringLiteral("confirmation_status");
    EXPECT_EQ(objectOf(bare.toJson()).keys(), (QStringList { "client_capabilities", "entry_point", "operation" }));

    PreviewEndpointPayload full;
    full.operation = QStringLiteral("create_preview");
    full.sourceText = full.userInstruction = full.sourceRevision = full.instructionRevision = full.correctionText
        = QStringLiteral("x");
    full.correctionOutcomeIDs = full.correctionAttentionIDs = QStringList { "o1" };
    full.correctionCandidate = full.previewPlan = planOf({ readyOutcome("o1") });
    full.correctionReceipt = VoiceCommandRequestCorrectionReceipt {};
    full.runID = full.interfaceLanguage = full.inputLanguage = full.currentDateTime = full.currentTimeZone
        = full.currentLocale = full.planID = full.clientMutationID = QStringLiteral("x");
    full.capabilitySnapshot = VoiceCommandCapabilitySnapshot {};
    full.appPreferences = QList<VoiceCommandAppPreference> { preference() };
    full.confirmedPlan = voice_command_test::fixtureConfirmedPlan();
    full.baseVersion = 3;
    full.mutations = QList<VoiceCommandPreviewMutation> {};
    const QByteArray bytes = full.toJson();
    const QJsonObject written = objectOf(bytes);
    EXPECT_EQ(written.size(), 26);
    for (const char* key : { "source_text", "user_instruction", "source_revision", "instruction_revision", "correction_text",
             "correction_outcome_ids", "correction_attention_ids", "correction_candidate", "correction_receipt",
             "entry_point", "operation", "run_id", "interface_language", "input_language", "current_datetime",
             "current_time_zone", "current_locale", "capability_snapshot", "app_preferences", "preview_plan",
             "confirmed_plan", "plan_id", "base_version", "mutations", "client_mutation_id", "client_capabilities" }) {
        EXPECT_TRUE(written.contains(QLatin1String(key))) << key;
        EXPECT_FALSE(written.value(QLatin1String(key)).isNull()) << key;
    }
}

// The test backend's cast planning (the end-to-end cast's): the notes planned into the vault of
// the cast's snapshot, named after the source and instruction the request sent; the scripted
// refusals arrive with their status and code; a held answer waits for its release; a recording
// upload never takes a cast's script.
TEST_F(FirebaseVoiceWorkflowPreviewCreationTest, TheBackendsCastPlansAndRefusalsAnswerTheCastsRequestOnly)
{
    const VoiceCommandCapabilityConnection vault
        = readyVault(QStringLiteral("vault-1"), QStringLiteral("vault-revision-1"), QStringLiteral("vault-target"));
    PreviewEndpointPayload payload;
    payload.operation = QStringLiteral("create_preview");
    payload.runID = QStringLiteral("cast-run-1");
    payload.sourceText = QStringLiteral("Book the flights. Renew the passport.");
    payload.userInstruction = QString();
    payload.sourceRevision = QStringLiteral("source-1");
    payload.instructionRevision = QStringLiteral("instruction-1");
    payload.interfaceLanguage = QStringLiteral("english");
    payload.inputLanguage = QStringLiteral("und");
    payload.currentDateTime = QStringLiteral("2026-03-14T09:00:00Z");
    payload.currentTimeZone = QStringLiteral("UTC");
    payload.currentLocale = QStringLiteral("en_US");
    payload.capabilitySnapshot = VoiceCommandCapabilitySnapshot { QLatin1String(VoiceCommandCapabilitySnapshot::contractName), { vault } };
    plans.vaultNoteTitles = { QStringLiteral("Book the flights"), QStringLiteral("Renew the passport") };
    auto cast = client(Surface::contentCast);

    const auto plan = testing::resultOf(cast->performPreviewRequest<VoiceCommandPreviewPlan>(payload, token));
    ASSERT_TRUE(plan) << plans.log().join('\n').toStdString();
    ASSERT_TRUE(plan->castContext);
    EXPECT_EQ(*plan->castContext, (CastContext { QStringLiteral("content_cast_preview_v1"), *payload.sourceRevision,
                                      *payload.instructionRevision, *payload.sourceText, *payload.userInstruction }));
    ASSERT_EQ(plan->outcomes.size(), 2);
    EXPECT_EQ(plan->outcomes.first().selectedApp->connectorInstanceID, vault.connectorInstanceID);

    // A plan given whole is a cast's too once it names the request's context.
    plans.vaultNoteTitles.clear();
    const struct {
        const char* name;
        int status;
        const char* code;
    } refusals[] = { { "unauthorized", 401, "unauthorized" }, { "access_denied", 403, "access_denied" },
        { "upgrade_required", 426, "voice_workflow_client_upgrade_required" }, { "rate_limited", 429, "voice_workflow_rate_limited" },
        { "unavailable", 503, "voice_command_preview_unavailable" } };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        std::optional<Script> script = FakeVoiceWorkflowPlan::castScriptNamed(QLatin1String(refusal.name));
        ASSERT_TRUE(script);
        plans.castScripts.push_back(std::move(*script));
        // A recording in between plans as ever: the script waits for the cast.
        ASSERT_TRUE(create(*client()));
        const auto refused = testing::resultOf(cast->performPreviewRequest<VoiceCommandPreviewPlan>(payload, token));
        ASSERT_FALSE(refused);
        const VoiceWorkflowPlanServiceError* service = refused.error().as<VoiceWorkflowPlanServiceError>();
        ASSERT_TRUE(service) << plans.log().join('\n').toStdString();
        EXPECT_EQ(service->statusCode, refusal.status);
        EXPECT_EQ(service->code, refusal.code);
    }
    EXPECT_FALSE(FakeVoiceWorkflowPlan::castScriptNamed(QStringLiteral("teapot")));

    plans.castScripts.push_back(*FakeVoiceWorkflowPlan::castScriptNamed(QStringLiteral("held")));
    std::optional<Result<VoiceCommandPreviewPlan, VoiceCommandPreviewBackendFailure>> held;
    QCoro::Task<void> waiting = [](FirebaseVoiceWorkflowService& service, PreviewEndpointPayload sent,
                                    std::optional<Result<VoiceCommandPreviewPlan, VoiceCommandPreviewBackendFailure>>* into) -> QCoro::Task<void> {
        auto sending = service.performPreviewRequest<VoiceCommandPreviewPlan>(std::move(sent), token);
        *into = co_await std::move(sending);
    }(*cast, payload, &held);
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }, "the cast's answer held"));
    EXPECT_FALSE(held);
    backend.releaseHeld();
    ASSERT_TRUE(testing::waitUntil([&] { return held.has_value(); }, "the held answer released"));
    EXPECT_TRUE(*held);
}

} // namespace
} // namespace venkal
