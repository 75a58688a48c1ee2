#include "tests/support/runner/build_tree.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::failure;
using PreviewSurface = FirebaseVoiceWorkflowService::PreviewSurface;

QByteArray fileIn(const QDir& folder, const QString& name)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QByteArray corpusFile(const QString& name)
{
    return fileIn(QDir(venkal::testing::checkoutPath(QStringLiteral(VENKAL_VOICE_COMMAND_CORPUS))), name);
}

// Each answer of the fuzz corpus decodes as expected.tsv says, and what decodes encodes to JSON
// that decodes equal; so the seeds stay one valid answer and one per broken rule.
TEST(VoiceCommandContractCorpus, EveryAnswerDecodesAsListed)
{
    const QList<QByteArray> lines = corpusFile(QStringLiteral("expected.tsv")).split('\n');
    int checked = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype tab = line.indexOf('\t');
        ASSERT_GT(tab, 0) << line.constData();
        const QString name = QString::fromUtf8(line.left(tab));
        const QString expected = QString::fromUtf8(line.mid(tab + 1));
        const QByteArray document = corpusFile(name);
        if (name.startsWith(QLatin1String("confirmed-plan"))) {
            const auto decoded = VoiceCommandConfirmedPlan::decode(document);
            EXPECT_EQ(failure(decoded), expected) << name.toStdString();
            if (decoded) {
                EXPECT_EQ(VoiceCommandConfirmedPlan::decode(decoded->encode().toJson()).value(), *decoded) << name.toStdString();
            }
        } else {
            const auto decoded = VoiceCommandPreviewPlan::decode(document);
            EXPECT_EQ(failure(decoded), expected) << name.toStdString();
            if (decoded) {
                EXPECT_EQ(VoiceCommandPreviewPlan::decode(decoded->encode().toJson()).value(), *decoded) << name.toStdString();
            }
        }
        ++checked;
    }
    EXPECT_EQ(checked, QDir(venkal::testing::checkoutPath(QStringLiteral(VENKAL_VOICE_COMMAND_CORPUS))).entryList({ "*.json" }, QDir::Files).size());
}

TEST(VoiceCommandContractCorpus, TheValidConfirmedPlanBindsInsideItsWindow)
{
    const auto plan = VoiceCommandConfirmedPlan::decode(corpusFile(QStringLiteral("confirmed-plan-valid.json")));
    ASSERT_TRUE(plan) << failure(plan).toStdString();
    const auto& receipt = plan->confirmationReceipt.value();
    EXPECT_EQ(receipt.bindingFailure(*plan, "acct", "prod", 1500.0, {}), std::nullopt);
    EXPECT_EQ(receipt.bindingFailure(*plan, "acct", "prod", std::nullopt, {}), VoiceCommandReceiptBindingFailure::missingServerTime);
    EXPECT_EQ(receipt.bindingFailure(*plan, "other", "prod", 1500.0, {}), VoiceCommandReceiptBindingFailure::accountMismatch);
}

// The reply target's seeds stay replies this client reads: each passes one reader whole (a plan,
// a confirmation, a validation, a status, a request correction), or is an error body with a code.
TEST(VoiceCommandFuzzSeeds, EachReplySeedIsAReplyTheClientReads)
{
    const QDir seeds(venkal::testing::checkoutPath(QStringLiteral(VENKAL_FUZZ_CORPUS "/voice_command_preview_reply")));
    const QStringList names = seeds.entryList(QDir::Files);
    EXPECT_GE(names.size(), 6);
    const VoiceCommandContinuousInstant started { 1'000'000'000 };
    const VoiceCommandContinuousInstant received { 1'250'000'000 };
    for (const QString& name : names) {
        const QByteArray body = fileIn(seeds, name);
        PreviewEndpointPayload sent;
        sent.operation = QStringLiteral("confirm_preview");
        QStringList read;
        for (const PreviewSurface surface : { PreviewSurface::voice, PreviewSurface::contentCast }) {
            if (FirebaseVoiceWorkflowService::checkedReply<VoiceCommandPreviewPlan>(surface, {}, body, started, received))
                read << "plan";
            if (FirebaseVoiceWorkflowService::checkedReply<VoiceCommandConfirmedPlan>(surface, sent, body, started, received))
                read << "confirmed";
        }
        if (FirebaseVoiceWorkflowService::checkedReply<VoiceCommandConfirmationValidationResponse>(PreviewSurface::voice, {}, body, started, received))
            read << "validation";
        if (FirebaseVoiceWorkflowService::checkedReply<VoiceCommandConfirmationStatusResponse>(PreviewSurface::voice, {}, body, started, received))
            read << "status";
        if (FirebaseVoiceWorkflowService::checkedReply<VoiceCommandPreparedRequestCorrection>(PreviewSurface::voice, {}, body, started, received))
            read << "correction";
        const auto error = VoiceCommandPreviewErrorPayload::decode(body);
        if (read.isEmpty() && error && error->errorCode)
            read << "error";
        EXPECT_FALSE(read.isEmpty()) << name.toStdString();
    }
}

// The snapshot target's seeds stay what the store writes: each kind of snapshot, as its plaintext
// and sealed under the target's key, opens and decodes to a record that keeps its invariants.
TEST(VoiceCommandFuzzSeeds, TheSnapshotSeedsAreSnapshotsAsTheStoreWritesThem)
{
    const QDir seeds(venkal::testing::checkoutPath(QStringLiteral(VENKAL_FUZZ_CORPUS "/voice_command_preview_snapshot")));
    const QStringList names = seeds.entryList(QDir::Files);
    EXPECT_EQ(names.size(), 6);
    for (const QString& name : names) {
        QByteArray plaintext = fileIn(seeds, name);
        if (name.endsWith(QLatin1String(".enc"))) {
            const auto opened = VoiceCommandPreviewCipherEnvelope::open(plaintext, QByteArray(32, '\x5a'));
            ASSERT_TRUE(opened) << name.toStdString();
            plaintext = *opened;
        }
        const auto snapshot = VoiceCommandPreviewRecoverySnapshot::decode(plaintext);
        ASSERT_TRUE(snapshot) << name.toStdString() << ": " << failure(snapshot).toStdString();
        EXPECT_TRUE(snapshot->satisfiesInvariants()) << name.toStdString();
    }
}

} // namespace
} // namespace venkal
