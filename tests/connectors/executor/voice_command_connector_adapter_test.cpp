// The connector adapter: what every answer of the executor comes to for the effect ledger, and
// the refusals that call nothing.

#include "voice-command-adapter/voice_command_connector_adapter.h"

#include "connector-errors/connector_failure.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Adapter = VoiceCommandConnectorAdapter;
using Error = MCPClientManagerError;
using Case = MCPClientManagerError::Case;
using AdapterFact = VoiceCommandAdapterFact;
using FactKind = VoiceCommandAdapterFact::Kind;
using Thrown = VoiceCommandEffectAdapterError::Case;
using testing::resultOf;

MCPDispatchResult result(MCPDispatchResult::Outcome outcome, std::optional<QString> objectID)
{
    MCPDispatchResult made { QStringLiteral("Notes"), QStringLiteral("apple_notes.create_note"), std::nullopt, std::nullopt, outcome };
    if (objectID)
        made.createdEvidence = MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID, *objectID, QStringLiteral("c") };
    return made;
}

Adapter::DispatchAnswer failed(Adapter::Failure failure)
{
    return Unexpected { std::move(failure) };
}

// Either the fact returned or the case thrown.
struct Expected {
    std::optional<AdapterFact> fact;
    std::optional<Thrown> thrown;
};
Expected fact(AdapterFact value) { return { value, std::nullopt }; }
Expected fact(FactKind kind) { return { AdapterFact::plain(kind), std::nullopt }; }
Expected thrown(Thrown value) { return { std::nullopt, value }; }

void expectAnswer(const VoiceCommandEffectAdapting::Answer& answer, const Expected& expected)
{
    if (expected.fact) {
        ASSERT_TRUE(answer.hasValue()) << int(answer.error().errorCase);
        EXPECT_EQ(answer.value(), *expected.fact);
    } else {
        ASSERT_FALSE(answer.hasValue()) << int(answer.value().kind);
        EXPECT_EQ(answer.error().errorCase, *expected.thrown);
    }
}

// One row per answer kind: the executor's results, every failure kind it raises, the mail
// dispatch's own vocabulary and both kinds of cancel.
TEST(VoiceCommandConnectorAdapter, EveryAnswerComesToOneFactOrError)
{
    using Outcome = MCPDispatchResult::Outcome;
    const struct {
        const char* name;
        Adapter::DispatchAnswer answer;
        Expected expected;
    } rows[] = {
        { "created with an object", result(Outcome::createdVerified, QStringLiteral("note://1")), fact(AdapterFact::verified(QStringLiteral("note://1"))) },
        { "created with a blank object", result(Outcome::createdVerified, QStringLiteral("  ")), fact(FactKind::outcomeUnknown) },
        // Things, Todoist, Gmail and Google Calendar answer created without evidence.
        { "created without evidence", result(Outcome::createdVerified, std::nullopt), fact(FactKind::outcomeUnknown) },
        { "accepted", result(Outcome::acceptedUnverified, std::nullopt), fact(FactKind::accepted) },
        { "note not proved", failed(ConnectorFailure(AppleNotesOutcomeUnknownError { QStringLiteral("note://2"), {} })), fact(AdapterFact::outcomeUnknownWithReference(QStringLiteral("note://2"))) },
        { "unknown with reference", failed(ConnectorFailure(Error::outcomeUnknownWithReference(QStringLiteral("uid"), ConnectorTimedOut {}))), fact(AdapterFact::outcomeUnknownWithReference(QStringLiteral("uid"))) },
        { "adapter error passed on", failed(VoiceCommandEffectAdapterError { Thrown::failedAfterWrite, {} }), thrown(Thrown::failedAfterWrite) },
        { "invalid response", failed(ConnectorFailure(Error::invalidResponse(QStringLiteral("x")))), thrown(Thrown::outcomeUnknown) },
        { "http 401", failed(ConnectorFailure(Error::httpError(401, {}))), thrown(Thrown::failedBeforeWrite) },
        { "http 403", failed(ConnectorFailure(Error::httpError(403, {}))), thrown(Thrown::failedBeforeWrite) },
        { "connector 429", failed(ConnectorFailure(Error::connectorHTTPError(429, {}, VoiceWorkflowConnectorKind::notionAPI))), thrown(Thrown::failedBeforeWrite) },
        { "http 404", failed(ConnectorFailure(Error::httpError(404, {}))), thrown(Thrown::failedAfterWrite) },
        { "connector 500", failed(ConnectorFailure(Error::connectorHTTPError(500, {}, VoiceWorkflowConnectorKind::notionAPI))), thrown(Thrown::failedAfterWrite) },
        { "http 302", failed(ConnectorFailure(Error::httpError(302, {}))), thrown(Thrown::outcomeUnknown) },
        { "http 600", failed(ConnectorFailure(Error::httpError(600, {}))), thrown(Thrown::outcomeUnknown) },
        { "preflight", failed(ConnectorFailure(Error::preflightFailure(ConnectorTimedOut {}))), thrown(Thrown::failedBeforeWrite) },
        { "missing credential", failed(ConnectorFailure(Error::missingCredential(QStringLiteral("n")))), thrown(Thrown::failedBeforeWrite) },
        { "invalid endpoint", failed(ConnectorFailure(Error::invalidEndpoint(QStringLiteral("e")))), thrown(Thrown::failedBeforeWrite) },
        { "no tools", failed(ConnectorFailure(Error::remoteMCPNoTools(QStringLiteral("n")))), thrown(Thrown::failedBeforeWrite) },
        { "unsupported", failed(ConnectorFailure(Error::unsupportedWorkflowCapability(QStringLiteral("t")))), thrown(Thrown::failedBeforeWrite) },
        { "missing connector", failed(ConnectorFailure(Error::plain(Case::missingConnector))), thrown(Thrown::failedBeforeWrite) },
        { "notes access", failed(ConnectorFailure(Error::plain(Case::localNotesAutomationDenied))), thrown(Thrown::failedBeforeWrite) },
        { "things", failed(ConnectorFailure(Error::plain(Case::thingsNotInstalled))), thrown(Thrown::failedBeforeWrite) },
        { "calendar time", failed(ConnectorFailure(Error::plain(Case::calendarTimeMissingOrAmbiguous))), thrown(Thrown::failedBeforeWrite) },
        { "notion parent", failed(ConnectorFailure(Error::plain(Case::notionNoWritableParent))), thrown(Thrown::failedBeforeWrite) },
        { "explicit provider failure", failed(ConnectorFailure(MCPExplicitProviderFailure {})), thrown(Thrown::failedAfterWrite) },
        { "cancel we started", failed(ConnectorFailure(ConnectorCancelled {})), fact(FactKind::cancelledDuringDispatch) },
        { "mail dispatch cancelled", failed(ConnectorCancelled {}), fact(FactKind::cancelledDuringDispatch) },
        { "time-out abort", failed(ConnectorFailure(ConnectorTimedOut {})), thrown(Thrown::outcomeUnknown) },
        { "store failure", failed(ConnectorFailure(ConnectorStoreFailure { QStringLiteral("disk") })), thrown(Thrown::outcomeUnknown) },
        { "google sign-in", failed(ConnectorFailure(GoogleWorkspaceConnectionError {})), thrown(Thrown::outcomeUnknown) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expectAnswer(Adapter::createAnswer(row.answer), row.expected);
    }
}

// A refusal before the write carries its code to the receipt, where the item's line finds its
// words; a write that may have happened carries none.
TEST(VoiceCommandConnectorAdapter, ARefusalBeforeTheWriteCarriesTheCodeItsLineIsToldBy)
{
    const auto before = [](Error inner) { return failed(ConnectorFailure(Error::preflightFailure(ConnectorFailure(std::move(inner))))); };
    const struct {
        const char* name;
        Adapter::DispatchAnswer answer;
        Thrown thrown;
        std::optional<QString> reason;
    } rows[] = {
        { "Gnote silent before the write", before(Error::appDidNotAnswer(QStringLiteral("Gnote"))), Thrown::failedBeforeWrite,
            QStringLiteral("gnote_did_not_answer") },
        { "Gnote silent during it", failed(ConnectorFailure(Error::appDidNotAnswer(QStringLiteral("Gnote")))), Thrown::outcomeUnknown,
            std::nullopt },
        { "Gnote silent once the note was sent", failed(ConnectorFailure(Error::sentRequestUnanswered(QStringLiteral("Gnote")))),
            Thrown::outcomeUnknown, std::nullopt },
        { "task lists", before(Error::plain(Case::localRemindersPermissionDenied)), Thrown::failedBeforeWrite,
            QStringLiteral("task_lists_not_reached") },
        { "calendars", before(Error::plain(Case::localCalendarPermissionDenied)), Thrown::failedBeforeWrite,
            QStringLiteral("calendars_not_reached") },
        { "a date", before(Error::refusedBeforeWrite(Error::Refusal::dateOutOfRange, QStringLiteral("10000-06-01"))),
            Thrown::failedBeforeWrite, QStringLiteral("date_out_of_range:10000-06-01") },
        { "a timed-out preflight", failed(ConnectorFailure(Error::preflightFailure(ConnectorTimedOut {}))), Thrown::failedBeforeWrite,
            std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const VoiceCommandEffectAdapting::Answer answer = Adapter::createAnswer(row.answer);
        ASSERT_FALSE(answer.hasValue());
        EXPECT_EQ(answer.error().errorCase, row.thrown);
        EXPECT_EQ(answer.error().reason, row.reason);
    }
}

TEST(VoiceCommandConnectorAdapter, AReadBackIsVerifiedOnlyForTheObjectAskedFor)
{
    using Outcome = MCPDispatchResult::Outcome;
    const QString asked = QStringLiteral("uid-1");
    EXPECT_EQ(Adapter::reconcileFact(result(Outcome::createdVerified, asked), asked), AdapterFact::verified(asked));
    EXPECT_EQ(Adapter::reconcileFact(result(Outcome::createdVerified, QStringLiteral("uid-2")), asked), AdapterFact::outcomeUnknownWithReference(asked));
    EXPECT_EQ(Adapter::reconcileFact(result(Outcome::acceptedUnverified, asked), asked), AdapterFact::outcomeUnknownWithReference(asked));
    EXPECT_EQ(Adapter::reconcileFact(failed(ConnectorFailure(Error::plain(Case::missingConnector))), asked),
        AdapterFact::outcomeUnknownWithReference(asked));
    EXPECT_EQ(Adapter::reconcileFact(failed(ConnectorFailure(AppleNotesOutcomeUnknownError { QStringLiteral("note://9"), {} })), asked),
        AdapterFact::outcomeUnknownWithReference(QStringLiteral("note://9")));
}

// Notes numbers a title it holds already, and its answer names the note it made: a verified note
// carries that title to its line. Another store's answer (a vault's file name) is no title, and
// neither is a blank answer or one of a write that was not verified.
TEST(VoiceCommandConnectorAdapter, AVerifiedNoteCarriesTheTitleNotesGaveItAndNoOtherStoreDoes)
{
    using Outcome = MCPDispatchResult::Outcome;
    using ConnectorKind = VoiceWorkflowConnectorKind;
    const QString numbered = QStringLiteral("Réunion : ordre du jour (2)");
    const struct {
        const char* what;
        ConnectorKind kind;
        Outcome outcome;
        std::optional<QString> answered;
        AdapterFact expected;
    } rows[] = {
        { "a numbered note", ConnectorKind::appleNotes, Outcome::createdVerified, numbered,
            AdapterFact::verified(QStringLiteral("uid-1"), numbered) },
        { "a note answered with no title", ConnectorKind::appleNotes, Outcome::createdVerified, std::nullopt,
            AdapterFact::verified(QStringLiteral("uid-1")) },
        { "a note answered with blanks", ConnectorKind::appleNotes, Outcome::createdVerified, QStringLiteral(" \n"),
            AdapterFact::verified(QStringLiteral("uid-1")) },
        { "a vault's file name", ConnectorKind::obsidianVault, Outcome::createdVerified, QStringLiteral("20261219-1200 Plain.md"),
            AdapterFact::verified(QStringLiteral("uid-1")) },
        { "a note only accepted", ConnectorKind::appleNotes, Outcome::acceptedUnverified, numbered, AdapterFact::plain(FactKind::accepted) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Adapter adapter([&row](VoiceCommandConfirmedOutcome, QString, Adapter::FormattingContext,
                            CancellationToken) -> QCoro::Task<Adapter::DispatchAnswer> {
            MCPDispatchResult made = result(row.outcome, QStringLiteral("uid-1"));
            made.responsePreview = row.answered;
            co_return made;
        });
        VoiceCommandConfirmedOutcome outcome;
        outcome.executionLocation = QStringLiteral("macos");
        outcome.connectorKind = row.kind;
        CancellationToken cancellation;
        expectAnswer(resultOf(adapter.create(outcome, QString(), cancellation)), fact(row.expected));
    }
}

TEST(VoiceCommandConnectorAdapter, RefusalsCallNothingAndTheContextIsHandedOn)
{
    int writes = 0;
    int reads = 0;
    std::optional<QString> readReference;
    std::optional<Adapter::FormattingContext> seenContext;
    VoiceCommandPreviewFormattingContext context;
    context.timeZoneIdentifier = QStringLiteral("Asia/Shanghai");
    const Adapter::Dispatch dispatch = [&](VoiceCommandConfirmedOutcome, QString confirmedAt, Adapter::FormattingContext given,
                                           CancellationToken) -> QCoro::Task<Adapter::DispatchAnswer> {
        ++writes;
        seenContext = given;
        EXPECT_EQ(confirmedAt, QStringLiteral("2026-12-19T10:00:00Z"));
        co_return result(MCPDispatchResult::Outcome::createdVerified, QStringLiteral("uid-1"));
    };
    const Adapter::ReconcileDispatch reconcile = [&](VoiceCommandConfirmedOutcome, QString reference, QString,
                                                     Adapter::FormattingContext, CancellationToken) -> QCoro::Task<Adapter::DispatchAnswer> {
        ++reads;
        readReference = reference;
        co_return result(MCPDispatchResult::Outcome::createdVerified, QStringLiteral("uid-1"));
    };
    Adapter adapter(context, dispatch, reconcile);
    VoiceCommandConfirmedOutcome outcome;
    const QString confirmedAt = QStringLiteral("2026-12-19T10:00:00Z");
    CancellationToken cancellation;

    for (const char* location : { "MacOS", "linux", "" }) {
        outcome.executionLocation = QString::fromUtf8(location);
        expectAnswer(resultOf(adapter.create(outcome, confirmedAt, cancellation)), thrown(Thrown::failedBeforeWrite));
        expectAnswer(resultOf(adapter.reconcile(outcome, QStringLiteral("uid-1"), confirmedAt, cancellation)), thrown(Thrown::failedBeforeWrite));
    }
    EXPECT_EQ(writes + reads, 0);

    outcome.executionLocation = QStringLiteral("macos");
    expectAnswer(resultOf(adapter.create(outcome, confirmedAt, cancellation)), fact(AdapterFact::verified(QStringLiteral("uid-1"))));
    EXPECT_EQ(writes, 1);
    ASSERT_TRUE(seenContext && *seenContext);
    EXPECT_EQ((*seenContext)->timeZoneIdentifier, QStringLiteral("Asia/Shanghai"));

    expectAnswer(resultOf(adapter.reconcile(outcome, QStringLiteral(" \n\t"), confirmedAt, cancellation)), thrown(Thrown::failedBeforeWrite));
    EXPECT_EQ(reads, 0);
    // The reference goes out as the caller gave it, blanks and all.
    expectAnswer(resultOf(adapter.reconcile(outcome, QStringLiteral("uid-1 "), confirmedAt, cancellation)),
        fact(AdapterFact::outcomeUnknownWithReference(QStringLiteral("uid-1 "))));
    EXPECT_EQ(readReference, QStringLiteral("uid-1 "));

    Adapter writeOnly(dispatch);
    expectAnswer(resultOf(writeOnly.reconcile(outcome, QStringLiteral("uid-1"), confirmedAt, cancellation)), thrown(Thrown::failedBeforeWrite));
    EXPECT_EQ(reads, 1);
}

} // namespace
} // namespace venkal
