#include "dictation/writeback/expression_writeback_lifecycle.h"
#include "dictation/writeback/expression_writeback_terminal_finalizer.h"

#include "app/recording/recording_session.h"

#include "insertion/writeback/coordinator/delivery_transport_state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Route = VoiceDeliveryTerminalHUDRoute;
using Owner = ExpressionWritebackOwnerResult;
using Flow = ExpressionWritebackInvocationContext;

TEST(ExpressionWritebackTerminalFinalizer, EffectsInOrderAndTheConsentOnlyAtACleanFirstOpportunity)
{
    const struct {
        const char* name;
        Owner owner;
        Route dispositionRoute;
        bool consentNotAsked;
        Flow flow;
        DeliveryWriteState writeState;
        QStringList calls;
        // What the receipt says of the write beyond its state; an input-complete one by default.
        DeliveryOutcome outcome = DeliveryOutcome::insertedStrong();
        DeliveryTransportState transport = DeliveryTransportState::effectProvenConsumed;
        std::optional<int> writeCount = 1;
        QSet<ConfirmationNegativeSignal> negatives = {};
    } cases[] = {
        { "consumed, input complete, all five hold", Owner::consumed, Route::inputComplete, true,
            Flow::builtInExpressionPolishMicrophone, DeliveryWriteState::confirmed,
            { "hud inputComplete", "diagnostic inputComplete consumed", "consent" } },
        { "issued counts as written", Owner::consumed, Route::inputComplete, true, Flow::builtInCrossLanguageMicrophone,
            DeliveryWriteState::issued, { "hud inputComplete", "diagnostic inputComplete consumed", "consent" } },
        { "stale: only the diagnostic, with no route", Owner::staleOrSuperseded, Route::inputComplete, true,
            Flow::builtInExpressionPolishMicrophone, DeliveryWriteState::confirmed, { "diagnostic none stale" } },
        { "consent already answered", Owner::consumed, Route::inputComplete, false,
            Flow::builtInExpressionPolishMicrophone, DeliveryWriteState::confirmed,
            { "hud inputComplete", "diagnostic inputComplete consumed" } },
        { "nothing was written", Owner::consumed, Route::inputComplete, true, Flow::builtInExpressionPolishMicrophone,
            DeliveryWriteState::notIssued, { "hud inputComplete", "diagnostic inputComplete consumed" } },
        { "write state unknown", Owner::consumed, Route::inputComplete, true, Flow::builtInExpressionPolishMicrophone,
            DeliveryWriteState::unknown, { "hud inputComplete", "diagnostic inputComplete consumed" } },
        { "an assistant's own flow", Owner::consumed, Route::inputComplete, true, Flow::agentMicrophone,
            DeliveryWriteState::confirmed, { "hud inputComplete", "diagnostic inputComplete consumed" } },
        { "recovery panel", Owner::consumed, Route::recoveryPanel, true, Flow::builtInExpressionPolishMicrophone,
            DeliveryWriteState::confirmed, { "hud recoveryPanel", "diagnostic recoveryPanel consumed" } },
        // A paste that only a witness of learning could have proven: issued once into the planned
        // field, nothing seen against it. Its user is asked too, or never would be.
        { "an unwatched paste, no observer", Owner::consumed, Route::silentDismiss, true, Flow::builtInExpressionPolishMicrophone,
            DeliveryWriteState::issued, { "hud silentDismiss", "diagnostic silentDismiss consumed", "consent" },
            DeliveryOutcome::writeUnverified(), DeliveryTransportState::effectCommitted, 1,
            { ConfirmationNegativeSignal::observerUnavailable } },
        { "an unwatched paste, nothing seen", Owner::consumed, Route::silentDismiss, true, Flow::builtInExpressionPolishMicrophone,
            DeliveryWriteState::issued, { "hud silentDismiss", "diagnostic silentDismiss consumed", "consent" },
            DeliveryOutcome::writeUnverified(), DeliveryTransportState::effectCommitted, 1,
            { ConfirmationNegativeSignal::accessibilityUnavailable } },
        // A translation's learning card would wait behind the question.
        { "an unwatched paste of a translation", Owner::consumed, Route::silentDismiss, true, Flow::builtInCrossLanguageMicrophone,
            DeliveryWriteState::issued, { "hud silentDismiss", "diagnostic silentDismiss consumed" },
            DeliveryOutcome::writeUnverified(), DeliveryTransportState::effectCommitted, 1,
            { ConfirmationNegativeSignal::observerUnavailable } },
        { "an unwatched paste, answered before", Owner::consumed, Route::silentDismiss, false,
            Flow::builtInExpressionPolishMicrophone, DeliveryWriteState::issued,
            { "hud silentDismiss", "diagnostic silentDismiss consumed" }, DeliveryOutcome::writeUnverified(),
            DeliveryTransportState::effectCommitted, 1, {} },
        { "an unwatched paste of an assistant's own flow", Owner::consumed, Route::silentDismiss, true, Flow::agentMicrophone,
            DeliveryWriteState::issued, { "hud silentDismiss", "diagnostic silentDismiss consumed" },
            DeliveryOutcome::writeUnverified(), DeliveryTransportState::effectCommitted, 1, {} },
        { "an unwatched paste, stale", Owner::staleOrSuperseded, Route::silentDismiss, true,
            Flow::builtInExpressionPolishMicrophone, DeliveryWriteState::issued, { "diagnostic none stale" },
            DeliveryOutcome::writeUnverified(), DeliveryTransportState::effectCommitted, 1, {} },
        // Writes that may have gone nowhere, or somewhere else: never a question.
        { "a paste after which the target changed", Owner::consumed, Route::silentDismiss, true,
            Flow::builtInExpressionPolishMicrophone, DeliveryWriteState::issued,
            { "hud silentDismiss", "diagnostic silentDismiss consumed" }, DeliveryOutcome::writeUnverified(),
            DeliveryTransportState::effectCommitted, 1,
            { ConfirmationNegativeSignal::observerUnavailable, ConfirmationNegativeSignal::targetChanged } },
        { "a paste into a protected field", Owner::consumed, Route::silentDismiss, true, Flow::builtInExpressionPolishMicrophone,
            DeliveryWriteState::issued, { "hud silentDismiss", "diagnostic silentDismiss consumed" },
            DeliveryOutcome::writeUnverified(), DeliveryTransportState::effectCommitted, 1,
            { ConfirmationNegativeSignal::protectedState } },
        { "a paste the writer refused", Owner::consumed, Route::silentDismiss, true, Flow::builtInExpressionPolishMicrophone,
            DeliveryWriteState::issued, { "hud silentDismiss", "diagnostic silentDismiss consumed" },
            DeliveryOutcome::writeUnverified(), DeliveryTransportState::effectCommitted, 1,
            { ConfirmationNegativeSignal::writerRejected } },
        { "quiet, but never issued", Owner::consumed, Route::silentDismiss, true, Flow::builtInExpressionPolishMicrophone,
            DeliveryWriteState::notIssued, { "hud silentDismiss", "diagnostic silentDismiss consumed" },
            DeliveryOutcome::writeUnverified(), DeliveryTransportState::effectCommitted, 1, {} },
        { "quiet, with no count of writes", Owner::consumed, Route::silentDismiss, true, Flow::builtInExpressionPolishMicrophone,
            DeliveryWriteState::issued, { "hud silentDismiss", "diagnostic silentDismiss consumed" },
            DeliveryOutcome::writeUnverified(), DeliveryTransportState::effectCommitted, std::nullopt, {} },
        { "a result left to copy by hand", Owner::consumed, Route::silentDismiss, true, Flow::builtInExpressionPolishMicrophone,
            DeliveryWriteState::issued, { "hud silentDismiss", "diagnostic silentDismiss consumed" },
            DeliveryOutcome::manualCopyReady(), DeliveryTransportState::effectCommitted, 1, {} },
        { "a write whose provenance is unknown", Owner::consumed, Route::silentDismiss, true,
            Flow::builtInExpressionPolishMicrophone, DeliveryWriteState::issued,
            { "hud silentDismiss", "diagnostic silentDismiss consumed" }, DeliveryOutcome::writeUnverified(),
            DeliveryTransportState::effectCommitProvenanceUnknown, 1, {} },
    };
    const auto routeName = [](Route route) {
        switch (route) {
        case Route::inputComplete:
            return QStringLiteral("inputComplete");
        case Route::silentDismiss:
            return QStringLiteral("silentDismiss");
        case Route::recoveryPanel:
            return QStringLiteral("recoveryPanel");
        case Route::none:
            return QStringLiteral("none");
        }
        return QString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList calls;
        ExpressionWritebackTerminalFinalizer finalizer;
        finalizer.applyHUD = [&](Route route) { calls.append(QStringLiteral("hud ") + routeName(route)); };
        finalizer.recordDiagnostic = [&](const DeliveryReceipt&, Route route, Owner owner) {
            calls.append(QStringLiteral("diagnostic %1 %2")
                             .arg(routeName(route), owner == Owner::consumed ? QStringLiteral("consumed") : QStringLiteral("stale")));
        };
        finalizer.presentCorrectionConsent = [&] { calls.append(QStringLiteral("consent")); };
        finalizer.unifiedDeliveryRoute = [&](const DeliveryReceipt&) { return c.dispositionRoute; };
        DeliveryReceipt receipt;
        receipt.sourceFlow = c.flow;
        receipt.writeState = c.writeState;
        receipt.outcome = c.outcome;
        receipt.transportState = c.transport;
        receipt.writeCount = c.writeCount;
        receipt.confirmationNegativeSignals = c.negatives;
        finalizer.finalize(receipt, c.owner, c.consentNotAsked);
        EXPECT_EQ(calls, c.calls);
    }
}

QStringList& finalizerReceiptLines()
{
    static QStringList lines;
    return lines;
}

void finalizerReceiptHandler(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("venkal.writeback.receipt"))
        finalizerReceiptLines().append(message);
}

// The receipt line is how a person or the end-to-end test sees what a delivery became: it must
// carry the route the owner actually applied (none for a stale owner), whatever the disposition says.
TEST(ExpressionWritebackTerminalFinalizer, LogsEachReceiptWithTheRouteItsOwnerApplied)
{
    QLoggingCategory::setFilterRules(QStringLiteral("venkal.writeback.receipt.info=true"));
    finalizerReceiptLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(finalizerReceiptHandler);
    DeliveryReceipt receipt;
    receipt.requestKey = { QUuid::createUuid(), 4 };
    receipt.outcome = DeliveryOutcome::writeUnverified();
    receipt.transportState = DeliveryTransportState::effectCommitted;
    receipt.writeState = DeliveryWriteState::issued;
    receipt.writeCount = 1;
    receipt.clipboardDisposition = DeliveryClipboardDisposition::temporaryRestored;
    ExpressionWritebackTerminalFinalizer finalizer;
    finalizer.unifiedDeliveryRoute = [](const DeliveryReceipt&) { return Route::silentDismiss; };
    finalizer.finalize(receipt, Owner::consumed, false);
    finalizer.finalize(receipt, Owner::staleOrSuperseded, false);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});

    ASSERT_EQ(finalizerReceiptLines().size(), 2) << finalizerReceiptLines().join(QLatin1Char('\n')).toStdString();
    const struct {
        const char* route;
    } expected[] = { { "silentDismiss" }, { "none" } };
    for (int i = 0; i < 2; ++i) {
        const QString line = finalizerReceiptLines().at(i);
        ASSERT_TRUE(line.startsWith(QLatin1String("delivery receipt "))) << line.toStdString();
        const QJsonObject summary = QJsonDocument::fromJson(line.mid(17).toUtf8()).object();
        EXPECT_EQ(summary.value("route").toString(), QLatin1String(expected[i].route));
        EXPECT_TRUE(summary.value("outcome").toObject().contains("writeUnverified")) << line.toStdString();
        EXPECT_EQ(summary.value("transportState").toString(), "effect_committed");
        EXPECT_EQ(summary.value("writeCount").toInt(), 1);
        EXPECT_EQ(summary.value("clipboardDisposition").toString(), "temporary_restored");
        EXPECT_EQ(summary.value("generation").toInt(), 4);
    }
}

TEST(ExpressionWritebackLifecycle, StatusAgainstThePendingDelivery)
{
    RecordingSession pending;
    pending.id = QUuid::createUuid();
    pending.writebackGeneration = 3;
    pending.deliveryRoute = VoiceWritebackDeliveryRoute::unifiedResultTime;
    const WritebackEffectKey key { pending.id, 3 };
    using Status = ExpressionWritebackLifecycleStatus;

    EXPECT_EQ(ExpressionWritebackLifecycle::status(pending, key, false), Status::active);
    EXPECT_EQ(ExpressionWritebackLifecycle::status(pending, key, true), Status::canceled);
    EXPECT_EQ(ExpressionWritebackLifecycle::status(std::nullopt, key, false), Status::superseded);
    EXPECT_EQ(ExpressionWritebackLifecycle::status(pending, { pending.id, 2 }, false), Status::superseded)
        << "the same recording with a newer generation";
    EXPECT_EQ(ExpressionWritebackLifecycle::status(pending, { QUuid::createUuid(), 3 }, false), Status::superseded);
    for (const auto route : { VoiceWritebackDeliveryRoute::internalEditor, VoiceWritebackDeliveryRoute::manualCopyOnly }) {
        pending.deliveryRoute = route;
        EXPECT_EQ(ExpressionWritebackLifecycle::status(pending, key, false), Status::superseded);
    }
}

} // namespace
} // namespace venkal
