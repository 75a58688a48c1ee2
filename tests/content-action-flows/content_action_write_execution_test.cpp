// One claimed review written once: the ledger opened inside the executor's authorize step, the
// outcome recorded, the claim freed only when nothing was created, and what the user is told.

#include "content-action-flows/write/content_action_write_execution.h"

#include "connector-errors/connector_failure.h"
#include "connectors/executor/mcp_dispatch_result.h"
#include "content-actions/ledger/content_action_effect_ledger.h"
#include "content-actions/review/content_action_execution_gate.h"
#include "tests/support/fakes/forwarding_content_action_ledger.h"
#include "tests/support/runner/test_wait.h"

#include "tests/support/files/file_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using End = ContentActionWriteEnd;
using Claim = ContentActionExecutionGate::ClaimResult;
using testing::resultOf;

const QDateTime kAt(QDate(2026, 12, 19), QTime(10, 0), QTimeZone::utc());

// A ledger whose next markTerminal can be made to fail, over the real file ledger.
class FlakyLedger final : public testing::ForwardingContentActionLedger {
public:
    explicit FlakyLedger(QString path)
        : ForwardingContentActionLedger(std::move(path), [] { return kAt; })
    {
    }
    bool failMark = false;

    bool markTerminal(ContentActionEffectTerminal outcome, const std::optional<QString>& code, const ContentActionEffectKey& key) override
    {
        return failMark ? false : ForwardingContentActionLedger::markTerminal(outcome, code, key);
    }
};

struct WriteRig {
    QTemporaryDir dir;
    QString ledgerPath = dir.filePath(QStringLiteral("Venkal/content-action-effect-ledger-v1.json"));
    std::shared_ptr<FlakyLedger> ledger = std::make_shared<FlakyLedger>(ledgerPath);
    std::shared_ptr<ContentActionExecutionGate> gate = std::make_shared<ContentActionExecutionGate>();
    QUuid session = QUuid::createUuid();
    QString environment = QStringLiteral("test");
    QSet<QUuid> cancelled;
    QUuid lastScope;
    bool cancelOnBegin = false;
    int openScopes = 0;
    VoiceWorkflowConnectorKind kind = VoiceWorkflowConnectorKind::obsidianVault;

    // The provider's answer once the write was authorized, and what happens while it works.
    MCPClientManager::Outcome<MCPDispatchResult> answer = MCPDispatchResult { QStringLiteral("Vault"), QStringLiteral("create"),
        std::nullopt, MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::localPath, QStringLiteral("/vault/a.md"), {} },
        MCPDispatchResult::Outcome::createdVerified };
    std::function<void()> duringRequest;
    int providerRequests = 0;

    QStringList progress, successes, errors, statuses, events;
    QList<std::optional<CaughtError>> errorValues;
    QList<bool> completedWrites;
    QList<ContentActionUnknownOutcomeRecovery> unknowns;

    ContentActionWriteExecution execution()
    {
        ContentActionWriteHost host;
        host.dispatch = [this](ContentActionPreparedReview, VoiceWorkflowConnectorConfig, InterfaceLanguage,
                            MCPClientManager::AuthorizeWrite authorize) -> QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> {
            if (std::optional<ConnectorFailure> refused = authorize())
                co_return Unexpected { MCPClientManagerError::preflightFailure(*refused) };
            ++providerRequests;
            if (duringRequest)
                duringRequest();
            co_return answer;
        };
        host.sessionGeneration = [this] { return session; };
        host.interfaceLanguage = [] { return InterfaceLanguage::english; };
        host.environment = [this] { return environment; };
        host.now = [] { return kAt; };
        host.beginCancellationScope = [this] {
            ++openScopes;
            lastScope = QUuid::createUuid();
            if (cancelOnBegin)
                cancelled.insert(lastScope);
            return lastScope;
        };
        host.isCancelled = [this](const QUuid& id) { return cancelled.contains(id); };
        host.finishCancellationScope = [this](const QUuid&) { --openScopes; };
        host.showProgress = [this](const QString& name) { progress << name; };
        host.showSuccess = [this](const QString& title, const QString& detail, const QString&) { successes << title + QStringLiteral(" | ") + detail; };
        host.presentError = [this](const QString& title, const QString& detail, const std::optional<CaughtError>& error,
                                const QHash<QString, QString>&) {
            errors << title + QStringLiteral(" | ") + detail;
            errorValues << error;
        };
        host.setStatusMessage = [this](const QString& message) { statuses << message; };
        host.localizedErrorMessage = [](const CaughtError& error) {
            if (const auto* ledger = error.as<ContentActionEffectLedgerError>())
                return QStringLiteral("ledger %1").arg(int(*ledger));
            return QStringLiteral("connector failure");
        };
        host.logEvent = [this](const QString& name, const QVariantMap& parameters) {
            events << name + QLatin1Char(':') + parameters.value(QStringLiteral("status"), parameters.value(QStringLiteral("result"))).toString();
        };
        host.recordCompletedWrite = [this](const ContentActionPreparedReview&, bool created, const ExpressionAgent&, const QDateTime&,
                                        const HomeWorkflowActivityProjectionScope&, bool) { completedWrites << created; };
        host.presentUnknownOutcome = [this](const ContentActionUnknownOutcomeRecovery& recovery) { unknowns << recovery; };
        host.ledger = ledger;
        host.gate = gate;
        return ContentActionWriteExecution(std::move(host));
    }

    VoiceWorkflowConnectorConfig connector() const
    {
        VoiceWorkflowConnectorConfig config;
        config.id = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
        config.displayName = QStringLiteral("Vault");
        config.kind = kind;
        config.updatedAt = kAt.addDays(-1);
        return config;
    }

    ContentActionPreparedReview claimedReview(const QString& payload = QStringLiteral("Meeting notes"))
    {
        const VoiceWorkflowConnectorConfig config = connector();
        ContentActionPreparedReview review = ContentActionPreparedReview::make(QUuid::createUuid(), QStringLiteral("save"),
            config.kind, config.id, config.updatedAt, QStringLiteral("Vault"), std::nullopt, payload, std::nullopt, std::nullopt,
            QUuid::createUuid(), ContentActionSourceKind::selectedText, ContentActionExecutionScope { QStringLiteral("acct"), session }, kAt);
        gate->activate(review);
        EXPECT_EQ(gate->claim(review), Claim::claimed);
        return review;
    }

    End write(const ContentActionPreparedReview& review)
    {
        ContentActionWriteExecution running = execution();
        return resultOf(running.run(ExpressionAgent {}, review, connector(), session, {}, false));
    }

    ContentActionEffectLookup recorded(const ContentActionPreparedReview& review)
    {
        return ledger->file().lookup(*ContentActionWriteExecution::effectKey(review, connector(), environment));
    }

    // Whether the gate would let another review with this one's fingerprint write.
    bool claimHeld(const ContentActionPreparedReview& review)
    {
        const ContentActionPreparedReview again = review.retryAttempt(QUuid::createUuid(), kAt);
        gate->activate(again);
        const Claim claim = gate->claim(again);
        if (claim == Claim::claimed)
            gate->release(again);
        return claim == Claim::alreadyClaimed;
    }
};

ContentActionEffectLookup terminal(ContentActionEffectTerminal outcome)
{
    return { ContentActionEffectLookupKind::terminal, outcome };
}

TEST(ContentActionWriteExecution, ACreatedItemIsRecordedToldAndKeepsItsClaim)
{
    WriteRig rig;
    const ContentActionPreparedReview review = rig.claimedReview();
    EXPECT_EQ(rig.write(review), End::created);
    EXPECT_EQ(rig.providerRequests, 1);
    EXPECT_EQ(rig.recorded(review), terminal(ContentActionEffectTerminal::created));
    EXPECT_EQ(rig.progress, QStringList { QStringLiteral("Vault") });
    EXPECT_EQ(rig.successes, QStringList { QStringLiteral("Saved to Vault | Content saved.") });
    EXPECT_EQ(rig.statuses, QStringList { QStringLiteral("Saved to Vault") });
    EXPECT_EQ(rig.events, (QStringList { QStringLiteral("smart_translate_done:success"), QStringLiteral("content_action_completed:succeeded") }));
    EXPECT_EQ(rig.completedWrites, QList<bool> { true });
    EXPECT_TRUE(rig.claimHeld(review));
    EXPECT_EQ(rig.openScopes, 0);

    // The same review run again (a repeated direct run, a second confirmation) writes nothing.
    rig.gate->activate(review);
    EXPECT_EQ(rig.write(review), End::failedBeforeWrite);
    EXPECT_EQ(rig.providerRequests, 1);
    EXPECT_EQ(rig.recorded(review), terminal(ContentActionEffectTerminal::created));
    ASSERT_EQ(rig.errorValues.size(), 1);
    ASSERT_TRUE(rig.errorValues[0]->as<ContentActionEffectLedgerError>());
    EXPECT_EQ(*rig.errorValues[0]->as<ContentActionEffectLedgerError>(), ContentActionEffectLedgerError::duplicateOrReplay);
    EXPECT_EQ(rig.errors, QStringList { QStringLiteral("Save failed | ledger 1") });
}

// Notes answers with the title the note has, numbered when the title was taken: the person is
// told that title. Another store's answer (a vault's file name) is no title and is not told.
TEST(ContentActionWriteExecution, ANoteIsToldByTheTitleNotesGaveIt)
{
    const struct {
        const char* name;
        VoiceWorkflowConnectorKind kind;
        const char* destination;
        std::optional<QString> answered;
        const char* told;
    } cases[] = {
        { "a numbered note", VoiceWorkflowConnectorKind::appleNotes, "Notes", QStringLiteral("Plain (2)"),
            "Saved to Notes | Saved as \u201cPlain (2)\u201d." },
        { "a note answered with no title", VoiceWorkflowConnectorKind::appleNotes, "Notes", std::nullopt,
            "Saved to Notes | Content saved." },
        { "a vault's file name", VoiceWorkflowConnectorKind::obsidianVault, "Vault", QStringLiteral("2027-01-03-Plain.md"),
            "Saved to Vault | Content saved." },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        WriteRig rig;
        rig.kind = row.kind;
        rig.answer = MCPDispatchResult { QString::fromUtf8(row.destination), QStringLiteral("create"), row.answered,
            MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID, QStringLiteral("note-1"), {} },
            MCPDispatchResult::Outcome::createdVerified };
        const ContentActionPreparedReview review = rig.claimedReview();
        EXPECT_EQ(rig.write(review), End::created);
        EXPECT_EQ(rig.successes, QStringList { QString::fromUtf8(row.told) });
    }
}

TEST(ContentActionWriteExecution, AWebhookThatTookTheRequestIsAcceptedNotCreated)
{
    WriteRig rig;
    rig.answer = MCPDispatchResult { QStringLiteral("Flomo"), QStringLiteral("flomo.create_memo"), std::nullopt, std::nullopt,
        MCPDispatchResult::Outcome::acceptedUnverified };
    const ContentActionPreparedReview review = rig.claimedReview();
    EXPECT_EQ(rig.write(review), End::accepted);
    EXPECT_EQ(rig.recorded(review), terminal(ContentActionEffectTerminal::accepted));
    EXPECT_EQ(rig.successes,
        QStringList { QStringLiteral("Submitted to Flomo | The webhook accepted the request but did not return a memo ID for readback.") });
    EXPECT_EQ(rig.completedWrites, QList<bool> { false });
    EXPECT_TRUE(rig.claimHeld(review));
}

TEST(ContentActionWriteExecution, FailuresBeforeTheWriteFreeTheClaimOthersAskTheUser)
{
    const struct {
        const char* name;
        MCPClientManager::Outcome<MCPDispatchResult> answer;
        End end;
        ContentActionEffectLookup recorded;
        bool claimHeld;
    } cases[] {
        { "refused sign-in", Unexpected { ConnectorFailure(MCPClientManagerError::httpError(401, QStringLiteral("no"))) },
            End::failedBeforeWrite, terminal(ContentActionEffectTerminal::rejected), false },
        { "a server error after the request", Unexpected { ConnectorFailure(MCPClientManagerError::httpError(500, QStringLiteral("x"))) },
            End::outcomeUnknown, terminal(ContentActionEffectTerminal::unknown), true },
        { "timed out", Unexpected { ConnectorFailure(ConnectorTimedOut {}) }, End::outcomeUnknown,
            terminal(ContentActionEffectTerminal::unknown), true },
        { "no proof of the item", MCPDispatchResult { QStringLiteral("Vault"), QStringLiteral("create"), std::nullopt, std::nullopt,
                                          MCPDispatchResult::Outcome::createdVerified }, End::outcomeUnknown,
            terminal(ContentActionEffectTerminal::unknown), true },
    };
    for (const auto& c : cases) {
        WriteRig rig;
        rig.answer = c.answer;
        const ContentActionPreparedReview review = rig.claimedReview();
        EXPECT_EQ(rig.write(review), c.end) << c.name;
        EXPECT_EQ(rig.recorded(review), c.recorded) << c.name;
        EXPECT_EQ(rig.claimHeld(review), c.claimHeld) << c.name;
        EXPECT_EQ(rig.openScopes, 0) << c.name;
        if (c.end == End::outcomeUnknown) {
            ASSERT_EQ(rig.unknowns.size(), 1) << c.name;
            EXPECT_EQ(rig.unknowns[0].review, review);
            EXPECT_EQ(rig.unknowns[0].effectKey, *ContentActionWriteExecution::effectKey(review, rig.connector(), rig.environment));
            EXPECT_TRUE(rig.errors.isEmpty()) << c.name;
            EXPECT_EQ(rig.events.last(), QStringLiteral("content_action_completed:unknown")) << c.name;
        } else {
            EXPECT_TRUE(rig.unknowns.isEmpty()) << c.name;
            EXPECT_EQ(rig.errors, QStringList { QStringLiteral("Save failed | connector failure") }) << c.name;
            EXPECT_EQ(rig.statuses, QStringList { QStringLiteral("Save failed: connector failure") }) << c.name;
        }
    }
}

TEST(ContentActionWriteExecution, AnUnreadableLedgerRefusesBeforeAnyProviderIsContacted)
{
    WriteRig rig;
    QDir().mkpath(QFileInfo(rig.ledgerPath).absolutePath());
    // A ledger that cannot be read is never replaced (one that reads and does not decode is kept
    // aside and started again instead).
    const test::FilePermissionsApply permissions;
    ASSERT_TRUE(test::writeFileWithMode(rig.ledgerPath, "{\"schemaVersion\":2,\"records\":{}}", 0200));
    const ContentActionPreparedReview review = rig.claimedReview();
    EXPECT_EQ(rig.write(review), End::failedBeforeWrite);
    EXPECT_EQ(rig.providerRequests, 0);
    ASSERT_EQ(rig.errorValues.size(), 1);
    ASSERT_TRUE(rig.errorValues[0]->as<ContentActionEffectLedgerError>());
    EXPECT_EQ(*rig.errorValues[0]->as<ContentActionEffectLedgerError>(), ContentActionEffectLedgerError::unavailable);
    EXPECT_FALSE(rig.claimHeld(review));
    QFile::setPermissions(rig.ledgerPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile file(rig.ledgerPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\"schemaVersion\":2,\"records\":{}}"));
}

TEST(ContentActionWriteExecution, AResultThatCouldNotBeRecordedIsAnUnknownOutcome)
{
    WriteRig rig;
    rig.duringRequest = [&rig] { rig.ledger->failMark = true; };
    const ContentActionPreparedReview review = rig.claimedReview();
    EXPECT_EQ(rig.write(review), End::outcomeUnknown);
    EXPECT_TRUE(rig.successes.isEmpty());
    EXPECT_EQ(rig.unknowns.size(), 1);
    EXPECT_TRUE(rig.claimHeld(review));
    EXPECT_EQ(rig.recorded(review).kind, ContentActionEffectLookupKind::issued);
}

TEST(ContentActionWriteExecution, AnIncompleteWriteIdentityWritesNothingAndFreesTheClaim)
{
    WriteRig rig;
    rig.environment = QStringLiteral(" \n");
    const ContentActionPreparedReview review = rig.claimedReview();
    EXPECT_EQ(rig.write(review), End::invalidIdentity);
    EXPECT_EQ(rig.providerRequests, 0);
    EXPECT_TRUE(rig.progress.isEmpty());
    EXPECT_EQ(rig.errors, QStringList { QStringLiteral("Zuviz Arazer unavailable | This Zuviz Arazer expired. Start the action again.") });
    EXPECT_TRUE(rig.statuses.isEmpty());
    EXPECT_TRUE(rig.events.isEmpty());
    EXPECT_FALSE(rig.claimHeld(review));
    EXPECT_FALSE(QFileInfo::exists(rig.ledgerPath));
    EXPECT_EQ(rig.openScopes, 0);
}

TEST(ContentActionWriteExecution, ACancelBeforeTheRequestEndsSilentlyOneAfterItStillTellsWhatHappened)
{
    {
        // Cancelled on the progress HUD before the executor authorized: nothing sent, nothing said.
        WriteRig rig;
        rig.cancelOnBegin = true;
        const ContentActionPreparedReview review = rig.claimedReview();
        EXPECT_EQ(rig.write(review), End::cancelled);
        EXPECT_EQ(rig.providerRequests, 0);
        EXPECT_EQ(rig.recorded(review).kind, ContentActionEffectLookupKind::missing);
        EXPECT_TRUE(rig.errors.isEmpty());
        EXPECT_TRUE(rig.events.isEmpty());
        EXPECT_FALSE(rig.claimHeld(review));
        EXPECT_EQ(rig.openScopes, 0);
    }
    {
        // Cancelled while the request was out, and the item was still made: the user sees it made.
        WriteRig rig;
        rig.duringRequest = [&rig] { rig.cancelled.insert(rig.lastScope); };
        const ContentActionPreparedReview review = rig.claimedReview();
        EXPECT_EQ(rig.write(review), End::created);
        EXPECT_EQ(rig.recorded(review), terminal(ContentActionEffectTerminal::created));
        EXPECT_EQ(rig.successes, QStringList { QStringLiteral("Saved to Vault | Content saved.") });
        EXPECT_TRUE(rig.claimHeld(review));
    }
    {
        // Cancelled while the request was out, and it failed: it may exist, so the user is asked.
        WriteRig rig;
        rig.answer = Unexpected { ConnectorFailure(ConnectorTimedOut {}) };
        rig.duringRequest = [&rig] { rig.cancelled.insert(rig.lastScope); };
        const ContentActionPreparedReview review = rig.claimedReview();
        EXPECT_EQ(rig.write(review), End::outcomeUnknown);
        EXPECT_EQ(rig.unknowns.size(), 1);
    }
}

TEST(ContentActionWriteExecution, AnAccountChangeDuringTheWriteRecordsItButTellsNothing)
{
    WriteRig rig;
    const ContentActionPreparedReview review = rig.claimedReview();
    rig.duringRequest = [&rig] { rig.session = QUuid::createUuid(); };
    EXPECT_EQ(rig.write(review), End::sessionChanged);
    EXPECT_EQ(rig.recorded(review), terminal(ContentActionEffectTerminal::created));
    EXPECT_TRUE(rig.successes.isEmpty());
    EXPECT_TRUE(rig.events.isEmpty());
    EXPECT_EQ(rig.openScopes, 0);

    // A write started for an earlier session does not start at all.
    WriteRig stale;
    const ContentActionPreparedReview old = stale.claimedReview();
    const QUuid started = stale.session;
    stale.session = QUuid::createUuid();
    ContentActionWriteExecution running = stale.execution();
    EXPECT_EQ(resultOf(running.run(ExpressionAgent {}, old, stale.connector(), started, {}, false)), End::sessionChanged);
    EXPECT_EQ(stale.openScopes, 0);
    EXPECT_TRUE(stale.progress.isEmpty());
    EXPECT_EQ(stale.providerRequests, 0);
}

} // namespace
} // namespace venkal
