// The write and the read-back of confirmed voice-command outcomes against the tool catalog of an
// in-memory calendar store, the scripted notes and mail automations and a vault folder.

#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/voice_command_outcome_support.h"
#include "tests/connectors/tool-catalog/catalog_fixture.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"

#include <QElapsedTimer>

#include <future>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Case = MCPClientManagerError::Case;
using Kind = VoiceWorkflowConnectorKind;
using Surface = VoiceWorkflowPresentationSurface;
using Text = VoiceCommandFieldValue::Text;

class ConfirmedOutcomes : public testing::ConnectorCatalogTest {
protected:
    VoiceWorkflowConnectorConfig reminders = saved(Kind::appleReminders);
    VoiceWorkflowConnectorConfig calendar = saved(Kind::appleCalendar);
    VoiceWorkflowConnectorConfig notesConnector = saved(Kind::appleNotes);
    int authorizations = 0;
    const QString confirmedAt = QStringLiteral("2026-12-19T10:00:00Z");

    // An outcome as the plan confirmed it for the connector's first catalog tool and its target.
    VoiceCommandConfirmedOutcome outcomeFor(const VoiceWorkflowConnectorConfig& connector, QMap<QString, VoiceCommandFieldValue> fields,
        std::optional<QString> targetToken = std::nullopt)
    {
        const QList<VoiceWorkflowToolDescriptor> tools = catalog({ connector });
        EXPECT_FALSE(tools.isEmpty());
        const VoiceWorkflowToolDescriptor tool = tools.value(0);
        VoiceCommandConfirmedOutcome outcome;
        outcome.outcomeID = QStringLiteral("o1");
        outcome.profileID = tool.toolName + QStringLiteral(".v1");
        outcome.connectorID = tool.providerID.value_or(QString());
        outcome.connectorKind = connector.kind;
        outcome.connectorInstanceID = connector.id.toString(QUuid::WithoutBraces).toUpper();
        outcome.toolName = tool.toolName;
        outcome.schemaFingerprint = QStringLiteral("schema");
        outcome.destinationRevision = tool.localDestinationRevision.value_or(QString());
        outcome.targetToken = targetToken ? targetToken : tool.deviceDefaultTarget;
        outcome.capabilityRevision = QStringLiteral("capability");
        outcome.executionLocation = QStringLiteral("macos");
        outcome.projectedFields = std::move(fields);
        outcome.effectKey = QStringLiteral("effect-1");
        return outcome;
    }

    static VoiceCommandPreviewFormattingContext context(const char* zone = "Asia/Shanghai")
    {
        VoiceCommandPreviewFormattingContext made;
        made.interfaceLanguage = InterfaceLanguage::english;
        made.timeZoneIdentifier = QString::fromLatin1(zone);
        return made;
    }

    // An event the preview confirmed into the "Work" calendar, by the token its catalog offers.
    std::optional<VoiceCommandConfirmedOutcome> eventIntoWork()
    {
        const QList<VoiceWorkflowToolDescriptor> tools = catalog({ calendar });
        if (tools.isEmpty())
            return std::nullopt;
        for (const VoiceWorkflowLocalTargetBinding& binding : tools.at(0).localTargetBindings) {
            if (binding.targetContainerID == QLatin1String("work"))
                return outcomeFor(calendar,
                    { { "title", { Text { QStringLiteral("Review") } } },
                        { "start_date", { VoiceCommandFieldValue::Instant { QStringLiteral("2026-12-20T10:00:00Z") } } },
                        { "end_date", { VoiceCommandFieldValue::Instant { QStringLiteral("2026-12-20T11:00:00Z") } } },
                        { "time_zone", { Text { QStringLiteral("Europe/Berlin") } } } },
                    binding.targetToken);
        }
        return std::nullopt;
    }

    Result<MCPDispatchResult, AppleMailDispatchFailure> write(const VoiceCommandConfirmedOutcome& outcome,
        QList<VoiceWorkflowConnectorConfig> connectors, Surface surface = Surface::voiceCommand,
        std::optional<VoiceCommandPreviewFormattingContext> formatting = context())
    {
        return run(manager.dispatchVoiceCommandPreviewOutcome(outcome, std::move(connectors), InterfaceLanguage::english, confirmedAt,
            std::move(formatting), surface, [this]() -> std::optional<ConnectorFailure> {
                ++authorizations;
                return std::nullopt;
            }, CancellationToken()));
    }

    MCPClientManager::Outcome<MCPDispatchResult> reconcile(const VoiceCommandConfirmedOutcome& outcome, const QString& reference,
        QList<VoiceWorkflowConnectorConfig> connectors, Surface surface = Surface::voiceCommand)
    {
        return run(manager.reconcileVoiceCommandPreviewOutcome(outcome, reference, std::move(connectors), InterfaceLanguage::english,
            confirmedAt, context(), surface, CancellationToken()));
    }

    // A refusal before the write whose line keeps `code`, its German words naming `germanWord`
    // when one is given.
    static void expectRefusedBeforeTheWrite(const Result<MCPDispatchResult, AppleMailDispatchFailure>& refused, const char* code,
        const char* germanWord = nullptr)
    {
        ASSERT_FALSE(refused);
        const auto* failure = std::get_if<ConnectorFailure>(&refused.error());
        ASSERT_NE(failure, nullptr);
        const auto* error = failure->as<MCPClientManagerError>();
        ASSERT_NE(error, nullptr) << failure->description().toStdString();
        EXPECT_EQ(error->errorCase(), Case::preflightFailure) << error->errorDescription().toStdString();
        EXPECT_EQ(error->refusalReason(), QString::fromLatin1(code)) << error->errorDescription().toStdString();
        if (germanWord) {
            EXPECT_TRUE(error->message(InterfaceLanguage::german).contains(QString::fromUtf8(germanWord)))
                << error->message(InterfaceLanguage::german).toStdString();
        }
    }

    static std::optional<Case> errorCase(const Result<MCPDispatchResult, AppleMailDispatchFailure>& answer)
    {
        if (answer)
            return std::nullopt;
        const auto* failure = std::get_if<ConnectorFailure>(&answer.error());
        const MCPClientManagerError* error = failure ? failure->as<MCPClientManagerError>() : nullptr;
        return error ? std::optional(error->errorCase()) : std::nullopt;
    }
    static std::optional<Case> errorCase(const MCPClientManager::Outcome<MCPDispatchResult>& answer)
    {
        const MCPClientManagerError* error = answer ? nullptr : answer.error().as<MCPClientManagerError>();
        return error ? std::optional(error->errorCase()) : std::nullopt;
    }
};

TEST_F(ConfirmedOutcomes, AReminderIsWrittenOnceIntoItsConfirmedList)
{
    const VoiceCommandConfirmedOutcome outcome = outcomeFor(reminders, { { "title", { Text { QStringLiteral("Buy milk") } } } });
    const auto written = write(outcome, { reminders });
    ASSERT_TRUE(written);
    EXPECT_EQ(authorizations, 1);
    ASSERT_EQ(calendars.reminders().size(), 1);
    EXPECT_EQ(calendars.reminders().at(0).title, QStringLiteral("Buy milk"));
    EXPECT_EQ(calendars.reminders().at(0).calendarIdentifier, QStringLiteral("inbox"));
    EXPECT_EQ(written->outcome, MCPDispatchResult::Outcome::createdVerified);
}

// Every refusal comes before the authorisation and writes nothing.
TEST_F(ConfirmedOutcomes, AnOutcomeThatNoLongerFitsIsRefusedBeforeTheWrite)
{
    const VoiceCommandConfirmedOutcome base = outcomeFor(reminders, { { "title", { Text { QStringLiteral("Buy milk") } } } });
    VoiceWorkflowConnectorConfig resaved = reminders;
    resaved.updatedAt = reminders.updatedAt.addSecs(1);
    VoiceWorkflowConnectorConfig disabled = reminders;
    disabled.isEnabled = false;
    VoiceWorkflowConnectorConfig things = saved(Kind::thingsURLScheme);
    struct Row {
        const char* name;
        std::function<void(VoiceCommandConfirmedOutcome&)> change;
        QList<VoiceWorkflowConnectorConfig> connectors;
        Case expected;
    };
    const QList<Row> rows {
        { "connector saved after confirmation", [](VoiceCommandConfirmedOutcome&) {}, { resaved }, Case::missingConnector },
        { "connector disabled", [](VoiceCommandConfirmedOutcome&) {}, { disabled }, Case::missingConnector },
        { "another computer", [](VoiceCommandConfirmedOutcome& o) { o.executionLocation = QStringLiteral("MacOS"); }, { reminders }, Case::unsupportedWorkflowCapability },
        { "no instance", [](VoiceCommandConfirmedOutcome& o) { o.connectorInstanceID.reset(); }, { reminders }, Case::missingConnector },
        { "another kind", [](VoiceCommandConfirmedOutcome& o) { o.connectorKind = Kind::appleCalendar; }, { reminders }, Case::unsupportedWorkflowCapability },
        { "target not offered", [](VoiceCommandConfirmedOutcome& o) { o.targetToken = QStringLiteral("list-elsewhere"); }, { reminders }, Case::missingConnector },
        { "no profile", [](VoiceCommandConfirmedOutcome& o) { o.profileID.clear(); }, { reminders }, Case::unsupportedWorkflowCapability },
        { "empty schema fingerprint", [](VoiceCommandConfirmedOutcome& o) { o.schemaFingerprint.clear(); }, { reminders }, Case::missingConnector },
        { "an unreviewed app", [things](VoiceCommandConfirmedOutcome& o) {
              o.connectorKind = Kind::thingsURLScheme;
              o.connectorID = QStringLiteral("things");
              o.toolName = QStringLiteral("things.create_todo");
              o.profileID = QStringLiteral("things.create_todo.v1");
              o.connectorInstanceID = things.id.toString();
          }, { things }, Case::unsupportedWorkflowCapability },
        { "a due time without the frozen zone's reading", [](VoiceCommandConfirmedOutcome& o) {
              o.projectedFields.insert(QStringLiteral("due_datetime"), { VoiceCommandFieldValue::Instant { QStringLiteral("tomorrow") } });
          }, { reminders }, Case::calendarTimeMissingOrAmbiguous },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VoiceCommandConfirmedOutcome outcome = base;
        row.change(outcome);
        EXPECT_EQ(errorCase(write(outcome, row.connectors)), row.expected);
    }
    EXPECT_EQ(authorizations, 0);
    EXPECT_TRUE(calendars.reminders().isEmpty());
}

TEST_F(ConfirmedOutcomes, ACalendarTargetArrivesAsTheCalendarTokenAndNotesNeedTheirDate)
{
    const QList<VoiceWorkflowToolDescriptor> tools = catalog({ calendar });
    ASSERT_FALSE(tools.isEmpty());
    ASSERT_TRUE(tools.at(0).targetCatalog && tools.at(0).targetCatalog->size() >= 2);
    const std::optional<VoiceCommandConfirmedOutcome> event = eventIntoWork();
    ASSERT_TRUE(event);
    const auto written = write(*event, { calendar });
    ASSERT_TRUE(written) << (std::get_if<ConnectorFailure>(&written.error()) ? std::get<ConnectorFailure>(written.error()).description().toStdString() : "");
    ASSERT_EQ(calendars.events().size(), 1);
    EXPECT_EQ(calendars.events().at(0).calendarIdentifier, QStringLiteral("work"));

    // A titled note still needs the plan's confirmation time.
    const VoiceCommandConfirmedOutcome note = outcomeFor(notesConnector,
        { { "title", { Text { QStringLiteral("Idea") } } }, { "content", { Text { QStringLiteral("Body") } } } });
    const auto undated = run(manager.dispatchVoiceCommandPreviewOutcome(note, { notesConnector }, InterfaceLanguage::english,
        std::nullopt, context(), Surface::voiceCommand, {}, CancellationToken()));
    EXPECT_EQ(errorCase(undated), Case::invalidResponse);
    EXPECT_EQ(notes->creates, 0);
    ASSERT_TRUE(write(note, { notesConnector }));
    EXPECT_EQ(notes->creates, 1);
}

// The calendar the preview named is deleted before Create: the person is told that calendar is no
// longer there, before anything is written, in the words its line keeps; never that the app is gone.
TEST_F(ConfirmedOutcomes, ACalendarDeletedBetweenThePreviewAndCreateIsToldAsThatCalendarGone)
{
    const std::optional<VoiceCommandConfirmedOutcome> event = eventIntoWork();
    ASSERT_TRUE(event);
    calendars.removeCalendar(CalendarEntityType::event, QStringLiteral("work"));
    expectRefusedBeforeTheWrite(write(*event, { calendar }), "calendar_not_available", "Kalender");
    EXPECT_EQ(authorizations, 0);
    EXPECT_TRUE(calendars.events().isEmpty());
}

// The task list the preview named is deleted before Create, whether another list became the
// default or none is left: told as that list gone, in the words its line keeps, before anything is
// written; never that the app is gone.
TEST_F(ConfirmedOutcomes, ATaskListDeletedBetweenThePreviewAndCreateIsToldAsThatListGone)
{
    const VoiceCommandConfirmedOutcome reminder = outcomeFor(reminders, { { "title", { Text { QStringLiteral("Buy milk") } } } });
    ASSERT_TRUE(reminder.targetToken);
    calendars.removeCalendar(CalendarEntityType::reminder, QStringLiteral("inbox"));
    for (const char* left : { "no list left", "another list now the default" }) {
        SCOPED_TRACE(left);
        if (QLatin1String(left) != QLatin1String("no list left")) {
            calendars.addCalendar(CalendarEntityType::reminder, { QStringLiteral("errands"), QStringLiteral("Errands"), true, std::nullopt });
            calendars.setDefaultCalendar(CalendarEntityType::reminder, QStringLiteral("errands"));
        }
        expectRefusedBeforeTheWrite(write(reminder, { reminders }), "task_list_not_available", "Aufgabenliste");
    }
    EXPECT_EQ(authorizations, 0);
    EXPECT_TRUE(calendars.reminders().isEmpty());
}

// A confirmed list still there that only stopped being the default is not told as gone.
TEST_F(ConfirmedOutcomes, ATaskListThatIsNoLongerTheDefaultIsNotToldAsGone)
{
    const VoiceCommandConfirmedOutcome reminder = outcomeFor(reminders, { { "title", { Text { QStringLiteral("Buy milk") } } } });
    calendars.addCalendar(CalendarEntityType::reminder, { QStringLiteral("errands"), QStringLiteral("Errands"), true, std::nullopt });
    calendars.setDefaultCalendar(CalendarEntityType::reminder, QStringLiteral("errands"));
    const auto refused = write(reminder, { reminders });
    EXPECT_EQ(errorCase(refused), Case::missingConnector);
    EXPECT_EQ(authorizations, 0);
    EXPECT_TRUE(calendars.reminders().isEmpty());
}

// A store that stops answering after the confirmation lists no tool in the catalog read again
// at the write: the refusal comes before the write, in the store's own words (its code for the
// item's line), never as an app that was removed.
TEST_F(ConfirmedOutcomes, AStoreThatCannotBeReachedAtTheWriteIsRefusedInItsOwnWords)
{
    const VoiceCommandConfirmedOutcome note = outcomeFor(notesConnector,
        { { "title", { Text { QStringLiteral("Idea") } } }, { "content", { Text { QStringLiteral("Body") } } } });
    const VoiceCommandConfirmedOutcome event = outcomeFor(calendar,
        { { "title", { Text { QStringLiteral("Review") } } }, { "start_date", { VoiceCommandFieldValue::Instant { QStringLiteral("2026-12-20T10:00:00Z") } } },
            { "end_date", { VoiceCommandFieldValue::Instant { QStringLiteral("2026-12-20T11:00:00Z") } } },
            { "time_zone", { Text { QStringLiteral("Europe/Berlin") } } } });
    notes->destinationFailure = ConnectorFailure(MCPClientManagerError::appDidNotAnswer(QStringLiteral("Gnote")));
    calendars.setAccessGranted(false);
    const struct {
        const char* what;
        VoiceCommandConfirmedOutcome outcome;
        VoiceWorkflowConnectorConfig connector;
        const char* reason;
    } rows[] = {
        { "Gnote silent", note, notesConnector, "gnote_did_not_answer" },
        { "calendars gone", event, calendar, "calendars_not_reached" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        expectRefusedBeforeTheWrite(write(row.outcome, { row.connector }), row.reason);
    }
    EXPECT_EQ(authorizations, 0);
    EXPECT_EQ(notes->creates, 0);
    EXPECT_TRUE(calendars.events().isEmpty());
}

TEST_F(ConfirmedOutcomes, ReminderDueComponentsReadTheFrozenZone)
{
    using voice_command_outcome::previewReminderDueComponents;
    const auto dateOnly = previewReminderDueComponents(QStringLiteral("2026-12-24"), std::nullopt);
    ASSERT_TRUE(dateOnly);
    EXPECT_EQ(*dateOnly.value(), (CalendarDateComponents { 2026, 12, 24, std::nullopt, std::nullopt }));
    const auto eightAhead = previewReminderDueComponents(QStringLiteral("2026-12-24T20:30:00Z"), context("Asia/Shanghai"));
    ASSERT_TRUE(eightAhead);
    EXPECT_EQ(*eightAhead.value(), (CalendarDateComponents { 2026, 12, 25, 4, 30, QStringLiteral("Asia/Shanghai") }));
    EXPECT_FALSE(previewReminderDueComponents(QStringLiteral("2026-12-24T20:30:00Z"), std::nullopt));
    EXPECT_FALSE(previewReminderDueComponents(QStringLiteral("2026-12-24T20:30:00Z"), context("Mars/Base")));
    EXPECT_FALSE(previewReminderDueComponents(QStringLiteral("24.12.2026"), context()));
    EXPECT_EQ(previewReminderDueComponents(std::nullopt, std::nullopt).value(), std::nullopt);
}

// A confirmed reminder's due instant is frozen as the clock time of the person's zone, named by the
// preview's formatting, and kept with that zone, whatever offset the plan gave it: the instant is
// kept. A zone the
// database names but Qt's list of places leaves out (this kind of machine's own Etc/UTC) is one.
TEST_F(ConfirmedOutcomes, ADueWithAnOffsetIsFrozenAsTheClockTimeOfThePersonsNamedZone)
{
    using voice_command_outcome::previewReminderDueComponents;
    const struct {
        const char* due;
        const char* zone;
        CalendarDateComponents frozen;
    } rows[] = {
        { "2027-02-01T10:00:00+01:00", "Europe/Berlin", { 2027, 2, 1, 10, 0 } },
        { "2027-02-01T10:00:00+01:00", "Etc/UTC", { 2027, 2, 1, 9, 0 } },
        { "2027-02-01T10:00:00+09:00", "Asia/Tokyo", { 2027, 2, 1, 10, 0 } },
        { "2027-02-01T10:00:00+09:00", "Europe/Berlin", { 2027, 2, 1, 2, 0 } },
        { "2027-02-01T10:00:00-05:00", "America/New_York", { 2027, 2, 1, 10, 0 } },
        { "2027-02-01T10:00:00-05:00", "Asia/Tokyo", { 2027, 2, 2, 0, 0 } },
        { "2027-02-01T10:00:00Z", "America/New_York", { 2027, 2, 1, 5, 0 } },
        { "2582-12-31T20:00:00-05:00", "America/New_York", { 2582, 12, 31, 20, 0 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.due) + " in " + row.zone);
        const auto frozen = previewReminderDueComponents(QString::fromLatin1(row.due), context(row.zone));
        ASSERT_TRUE(frozen) << frozen.error().description().toStdString();
        CalendarDateComponents expected = row.frozen;
        expected.timeZone = QString::fromLatin1(row.zone);
        EXPECT_EQ(*frozen.value(), expected);
    }
}

// An untitled item is rebuilt under the title of the surface its write came from: a cast's
// reminder under the content actions' title, a voice command's under its own.
TEST_F(ConfirmedOutcomes, AnUntitledItemReconcilesUnderItsOriginSurfacesTitle)
{
    const VoiceCommandConfirmedOutcome outcome = outcomeFor(reminders, { { "notes", { Text { QStringLiteral("From the cast") } } } });
    const auto cast = write(outcome, { reminders }, Surface::contentActions);
    ASSERT_TRUE(cast);
    ASSERT_EQ(calendars.reminders().size(), 1);
    EXPECT_EQ(calendars.reminders().at(0).title, VoiceWorkflowPresentationAssets::defaultArtifactTitle(Surface::contentActions, InterfaceLanguage::english));
    const QString reference = cast->createdEvidence->objectID;

    const auto proved = reconcile(outcome, reference, { reminders }, Surface::contentActions);
    ASSERT_TRUE(proved) << proved.error().description().toStdString();
    EXPECT_EQ(proved->createdEvidence->objectID, reference);
    EXPECT_EQ(proved->outcome, MCPDispatchResult::Outcome::createdVerified);
    // Under the voice command's title the same reminder does not match: it stays unknown.
    EXPECT_EQ(errorCase(reconcile(outcome, reference, { reminders }, Surface::voiceCommand)), Case::outcomeUnknownWithReference);

    const VoiceCommandConfirmedOutcome spoken = outcomeFor(reminders, { { "notes", { Text { QStringLiteral("Spoken") } } } });
    const auto voice = write(spoken, { reminders }, Surface::voiceCommand);
    ASSERT_TRUE(voice);
    EXPECT_EQ(calendars.reminders().at(1).title, QStringLiteral("Venkal Vozudi Ridi"));
    EXPECT_TRUE(reconcile(spoken, voice->createdEvidence->objectID, { reminders }));
    EXPECT_EQ(calendars.reminders().size(), 2);
}

TEST_F(ConfirmedOutcomes, AReconciliationNeverWritesAndKeepsMismatchesUnknown)
{
    const VoiceCommandConfirmedOutcome outcome = outcomeFor(reminders, { { "title", { Text { QStringLiteral("Buy milk") } } } });
    const auto written = write(outcome, { reminders });
    ASSERT_TRUE(written);
    const QString reference = written->createdEvidence->objectID;
    VoiceWorkflowConnectorConfig resaved = reminders;
    resaved.updatedAt = reminders.updatedAt.addSecs(1);

    EXPECT_EQ(errorCase(reconcile(outcome, QStringLiteral("  "), { reminders })), Case::missingConnector);
    EXPECT_EQ(errorCase(reconcile(outcome, reference, { resaved })), Case::missingConnector);
    EXPECT_EQ(errorCase(reconcile(outcome, QStringLiteral("deleted-reminder"), { reminders })), Case::outcomeUnknownWithReference);
    VoiceCommandConfirmedOutcome otherTitle = outcome;
    otherTitle.projectedFields.insert(QStringLiteral("title"), { Text { QStringLiteral("Buy bread") } });
    EXPECT_EQ(errorCase(reconcile(otherTitle, reference, { reminders })), Case::outcomeUnknownWithReference);

    // A note whose default folder changed since the write; one whose proof does not settle.
    const VoiceCommandConfirmedOutcome note = outcomeFor(notesConnector,
        { { "title", { Text { QStringLiteral("Idea") } } }, { "content", { Text { QStringLiteral("Body") } } } });
    notes->verifiedNote = AppleNotesCreatedNote { QStringLiteral("note://1"), notes->destination.accountID, notes->destination.folderID,
        QStringLiteral("Other"), QStringLiteral("Other"), AppleNotesReadbackDepth::body };
    const auto unsettled = reconcile(note, QStringLiteral("note://1"), { notesConnector });
    ASSERT_FALSE(unsettled);
    EXPECT_TRUE(unsettled.error().as<AppleNotesOutcomeUnknownError>());
    notes->destination.folderID = QStringLiteral("gnote-notebook:Moved");
    EXPECT_EQ(errorCase(reconcile(note, QStringLiteral("note://1"), { notesConnector })), Case::missingConnector);

    EXPECT_EQ(calendars.reminders().size(), 1);
    EXPECT_EQ(notes->creates, 0);
    EXPECT_EQ(authorizations, 1);
}

TEST_F(ConfirmedOutcomes, ACancelledReconciliationAsksNoProvider)
{
    const VoiceCommandConfirmedOutcome note = outcomeFor(notesConnector,
        { { "title", { Text { QStringLiteral("Idea") } } }, { "content", { Text { QStringLiteral("Body") } } } });
    CancellationToken cancellation;
    cancellation.cancel();
    notes->destinationRequests = 0;
    const auto cancelled = run(manager.reconcileVoiceCommandPreviewOutcome(note, QStringLiteral("note://1"), { notesConnector },
        InterfaceLanguage::english, confirmedAt, context(), Surface::voiceCommand, cancellation));
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().as<ConnectorCancelled>());
    EXPECT_EQ(notes->destinationRequests, 0);
}

// A store that never answers the read releases the caller after the bound with a time-out.
TEST_F(ConfirmedOutcomes, ASlowStoreReleasesTheCallerAfterTenSeconds)
{
    const VoiceCommandConfirmedOutcome outcome = outcomeFor(reminders, { { "title", { Text { QStringLiteral("Buy milk") } } } });
    const auto written = write(outcome, { reminders });
    ASSERT_TRUE(written);
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    calendars.setReminderReadTransform([released](CalendarReminder&) { released.wait(); });
    QElapsedTimer clock;
    clock.start();
    const auto late = reconcile(outcome, written->createdEvidence->objectID, { reminders });
    const qint64 waited = clock.elapsed();
    release->set_value();
    ASSERT_FALSE(late);
    EXPECT_TRUE(late.error().as<ConnectorTimedOut>());
    EXPECT_GE(waited, 9'900);
    EXPECT_LT(waited, 15'000);
}

} // namespace
} // namespace venkal
