#include "insertion/injector/text_injector.h"

#include "platform/fake/scripted_accessibility_client.h"
#include "tests/support/fakes/scripted_focus_workspace.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <atomic>

namespace venkal {
namespace {

struct InjectorRecordsHarness {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    std::shared_ptr<testing::ScriptedFocusWorkspace> workspace = std::make_shared<testing::ScriptedFocusWorkspace>();
    TextInjector injector { TextInjector::Dependencies { client, workspace, nullptr, nullptr, 0.25F, [] { return uint64_t(1); }, {} } };
};

// Counts how often it is ended, as the real tap's lock would make idempotent.
class CountingWitnessTap final : public PassivePasteWitnessTap {
public:
    bool permitsConfirmation() override { return true; }
    void invalidate() override { ++invalidations; }
    std::atomic<int> invalidations = 0;
};

TEST(TextInjectorRecordsTest, BeginBoundsTheDiagnosticMapsAtEightAndFinishKeepsThem)
{
    struct Case {
        int earlierRequests;
        int expectedAfterBegin;
    };
    for (const Case c : { Case { 7, 7 }, Case { 8, 0 }, Case { 9, 0 } }) {
        InjectorRecordsHarness h;
        auto& records = h.injector.requestRecords();
        for (int i = 0; i < c.earlierRequests; ++i) {
            const QUuid earlier = QUuid::createUuid();
            records.pasteReceiptStates.insert(earlier, PasteReceiptState::received);
            records.systemPasteFocusOwners.insert(earlier, SystemPasteFocusOwner::frontmostProcess);
            records.systemPasteReceiverRoles.insert(earlier, NativePasteReceiverRole::textArea);
            records.nativePasteWriterDiagnostics.insert(earlier, NativePasteWriterDiagnostics {});
        }
        const QUuid request = QUuid::createUuid();
        h.injector.beginExpressionWriteback(request, std::nullopt);
        EXPECT_EQ(records.pasteReceiptStates.size(), c.expectedAfterBegin) << c.earlierRequests;
        EXPECT_EQ(records.systemPasteFocusOwners.size(), c.expectedAfterBegin) << c.earlierRequests;
        EXPECT_EQ(records.systemPasteReceiverRoles.size(), c.expectedAfterBegin) << c.earlierRequests;
        EXPECT_EQ(records.nativePasteWriterDiagnostics.size(), c.expectedAfterBegin) << c.earlierRequests;

        // The core records the receipt during delivery; finish must leave it for the report.
        records.pasteReceiptStates.insert(request, PasteReceiptState::notObserved);
        records.systemPasteFocusOwners.insert(request, SystemPasteFocusOwner::venkal);
        records.expressionSystemPasteFocusGuards.insert(request, ExpressionSystemPasteFocusGuard {});
        records.pendingSystemPasteCaptureTokens.insert(request, QUuid::createUuid());
        h.injector.finishExpressionWriteback(request);
        EXPECT_EQ(h.injector.pasteReceiptState(request), PasteReceiptState::notObserved);
        EXPECT_EQ(h.injector.systemPasteFocusOwner(request), SystemPasteFocusOwner::venkal);
        EXPECT_FALSE(records.expressionSystemPasteFocusGuards.contains(request));
        EXPECT_FALSE(records.pendingSystemPasteCaptureTokens.contains(request));

        // A new recording under the same id starts without the old receipt.
        h.injector.beginExpressionWriteback(request, std::nullopt);
        EXPECT_EQ(h.injector.pasteReceiptState(request), std::nullopt);
    }
}

TEST(TextInjectorRecordsTest, PrepareStoresOrClearsTheAnchorAndResetsTheCoreRecords)
{
    InjectorRecordsHarness h;
    auto& records = h.injector.requestRecords();
    const QUuid request = QUuid::createUuid();
    InteractionAnchorSnapshot anchor;
    anchor.appPID = 77;
    records.expressionWritebackTargets[request].insert(WritebackSurfaceToken { QStringLiteral("ax:1") }, FocusedExternalTarget {});
    records.expressionNativePasteDispatchModes.insert(request, ExpressionNativePasteDispatchMode::cghidEventTap);
    ConfirmedWritebackRangeSeed seed;
    seed.requestID = request;
    seed.readCapability = std::make_shared<TextInjectorCorrectionObservationReadCapability>();
    records.confirmedWritebackRangeSeedStore.seeds.insert(request, seed);

    h.injector.prepareExpressionWriteback(request, anchor);
    EXPECT_EQ(records.expressionWritebackAnchors.value(request).appPID, 77);
    EXPECT_FALSE(records.expressionWritebackTargets.contains(request));
    EXPECT_FALSE(records.expressionNativePasteDispatchModes.contains(request));
    EXPECT_FALSE(records.confirmedWritebackRangeSeedStore.seeds.contains(request));
    EXPECT_TRUE(seed.readCapability->isInvalidated) << "a dropped seed can never read again";

    // Result-time delivery passes no anchor: the one of an earlier prepare must not survive.
    h.injector.prepareExpressionWriteback(request, std::nullopt);
    EXPECT_FALSE(records.expressionWritebackAnchors.contains(request));
}

TEST(TextInjectorRecordsTest, PrewarmInvalidationOnlyMovesForwardAndDropsThePendingCapture)
{
    InjectorRecordsHarness h;
    auto& records = h.injector.requestRecords();
    const QUuid request = QUuid::createUuid();
    const QDateTime later = QDateTime::fromMSecsSinceEpoch(2'000'000, Qt::UTC);
    records.pendingSystemPasteCaptureTokens.insert(request, QUuid::createUuid());
    records.expressionWritebackPrewarmCandidates.insert(request, ExpressionWritebackPrewarmCandidate {});

    h.injector.invalidateExpressionWritebackPrewarm(request, later);
    h.injector.invalidateExpressionWritebackPrewarm(request, later.addSecs(-60));
    EXPECT_EQ(records.expressionWritebackPrewarmInvalidatedAt.value(request), later);
    EXPECT_FALSE(records.pendingSystemPasteCaptureTokens.contains(request));
    EXPECT_FALSE(records.expressionWritebackPrewarmCandidates.contains(request));
}

TEST(TextInjectorRecordsTest, AWitnessIsEndedAtMostOnceWhateverEndsIt)
{
    InjectorRecordsHarness h;
    auto& witnesses = h.injector.requestRecords().passivePasteWitnesses;
    const QUuid request = QUuid::createUuid();
    auto tap = std::make_shared<CountingWitnessTap>();
    TextInjectorPassivePasteWitness witness;
    witness.requestID = request;
    witness.authorizationGeneration = 5;
    witness.tap = tap;
    witness.readCapability = std::make_shared<TextInjectorCorrectionObservationReadCapability>();
    witnesses.insert(request, witness);

    h.injector.revokePassivePasteWitness(request, 4);
    EXPECT_TRUE(witnesses.contains(request)) << "a revocation of another generation leaves the witness running";
    EXPECT_EQ(tap->invalidations, 0);

    h.injector.revokePassivePasteWitness(request, 5);
    h.injector.discardPassivePasteWitness(request);
    h.injector.prepareExpressionWriteback(request, std::nullopt);
    h.injector.finishExpressionWriteback(request);
    h.injector.discardAllPassivePasteWitnesses();
    EXPECT_EQ(tap->invalidations, 1);
    EXPECT_TRUE(witness.readCapability->isInvalidated);

    auto other = std::make_shared<CountingWitnessTap>();
    for (const quint64 generation : { 1, 2 }) {
        TextInjectorPassivePasteWitness another;
        another.authorizationGeneration = generation;
        another.tap = other;
        witnesses.insert(QUuid::createUuid(), another);
    }
    h.injector.discardAllPassivePasteWitnesses();
    EXPECT_TRUE(witnesses.isEmpty());
    EXPECT_EQ(other->invalidations, 2);
}

template <class E> void expectRoundTrip()
{
    for (const E value : writebackAllCases<E>())
        EXPECT_EQ(writebackFromRawValue<E>(writebackRawValue(value)), value) << writebackRawValue(value).toStdString();
}

TEST(NativePasteDiagnosticVocabularyTest, RawValuesRoundTripExactly)
{
    expectRoundTrip<NativePasteWriterRejectionPoint>();
    expectRoundTrip<NativePasteClipboardSnapshotOutcome>();
    expectRoundTrip<NativePasteTypingFallbackReason>();
    expectRoundTrip<NativePasteReceiverRole>();
    EXPECT_EQ(writebackRawValue(NativePasteWriterRejectionPoint::clipboardOwnership), QStringLiteral("clipboard_ownership"));
    EXPECT_EQ(writebackRawValue(NativePasteTypingFallbackReason::pasteChordUnavailable), QStringLiteral("paste_chord_unavailable"));
    EXPECT_EQ(writebackRawValue(NativePasteReceiverRole::scrollArea), QStringLiteral("scroll_area"));
    for (const char* text : { "Cancelled", "cancelled ", "" })
        EXPECT_EQ(writebackFromRawValue<NativePasteWriterRejectionPoint>(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST(NativePasteDiagnosticVocabularyTest, ReceiverRoleIsReadOnlyFromTheFrontmostProcessFocus)
{
    struct Case {
        SystemPasteFocusOwner owner;
        std::optional<QString> role;
        NativePasteReceiverRole expected;
    };
    const Case cases[] = {
        { SystemPasteFocusOwner::frontmostProcess, QStringLiteral("AXTextArea"), NativePasteReceiverRole::textArea },
        { SystemPasteFocusOwner::frontmostProcess, QStringLiteral("AXApplication"), NativePasteReceiverRole::application },
        { SystemPasteFocusOwner::frontmostProcess, QStringLiteral("AXCell"), NativePasteReceiverRole::other },
        { SystemPasteFocusOwner::frontmostProcess, std::nullopt, NativePasteReceiverRole::unreadable },
        { SystemPasteFocusOwner::venkal, QStringLiteral("AXTextField"), NativePasteReceiverRole::unreadable },
        { SystemPasteFocusOwner::otherProcess, QStringLiteral("AXTextField"), NativePasteReceiverRole::unreadable },
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyNativePasteReceiverRole(c.owner, c.role), c.expected) << c.role.value_or(QStringLiteral("-")).toStdString();
}

} // namespace
} // namespace venkal
