#include "voice-command-flow/voice_command_preview_flow.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-flow/voice_command_flow_fixture.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using namespace voice_command_flow_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using testing::resultOf;
using Failure = VoiceCommandPreviewFlow::Failure;

// The key of the snapshots; `hold` keeps every ask waiting until the test lets it go.
class SuspensionKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    Hold hold;
    QCoro::Task<KeyResult> loadOrCreateKey() override
    {
        auto holding = hold.wait();
        co_await std::move(holding);
        co_return QByteArray(32, 'k');
    }
};

// Voice commands over the fake hub with a real snapshot store: each recording's preview is
// shown, and the next recording parks it.
struct SuspensionRig {
    QTemporaryDir folder;
    std::shared_ptr<SuspensionKeys> keys = std::make_shared<SuspensionKeys>();
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> snapshots
        = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), keys);
    FakeFlowHost host;
    FakePanel panel;
    std::shared_ptr<VoiceCommandPreviewStore> store = std::make_shared<VoiceCommandPreviewStore>(snapshots);
    VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1") });
    std::unique_ptr<VoiceCommandPreviewFlow> flow;

    SuspensionRig()
    {
        VoiceCommandPreviewFlow::Dependencies deps;
        deps.store = store;
        deps.panel = &panel;
        deps.recoveryStore = snapshots;
        deps.capabilityPresentation = [](QList<VoiceWorkflowConnectorConfig>, QString, QString)
            -> QCoro::Task<VoiceCommandCapabilityPresentation> { co_return VoiceCommandCapabilityPresentation {}; };
        deps.recordingIDToken = [](RecordingSession) -> QCoro::Task<Result<QString, Failure>> { co_return QStringLiteral("t"); };
        deps.createPreview = [this](VoiceCommandPreviewFlow::PreviewRequest) -> QCoro::Task<Result<VoiceCommandPreviewPlan, Failure>> {
            co_return VoiceCommandPreviewPlan(plan);
        };
        flow = std::make_unique<VoiceCommandPreviewFlow>(host, std::move(deps));
    }

    QCoro::Task<Result<Done, Failure>> record()
    {
        RecordingSession recording;
        recording.id = QUuid::createUuid();
        recording.startedAt = QDateTime::currentDateTimeUtc();
        return flow->processVoiceCommandPreviewV1Recording(QStringLiteral("/tmp/rec.wav"), recording);
    }
    // The current snapshot of the account, read back.
    std::optional<VoiceCommandRecoveredPreview> current()
    {
        auto read = resultOf(snapshots->load({ QStringLiteral("acct"), QStringLiteral("live"), QDateTime::currentDateTimeUtc() }));
        return read ? *read : std::nullopt;
    }
};

TEST(VoiceCommandPreviewSuspension, ANewVoiceCommandParksTheOpenPreviewAndListsIt)
{
    SuspensionRig rig;
    ASSERT_TRUE(resultOf(rig.record()));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.current().has_value(); }, "the first preview's draft on disk"));
    EXPECT_TRUE(rig.host.state.pendingVozudiRidiTasks().isEmpty());

    rig.plan.runID = QStringLiteral("run-2");
    ASSERT_TRUE(resultOf(rig.record()));

    ASSERT_EQ(rig.host.state.pendingVozudiRidiTasks().size(), 1);
    EXPECT_FALSE(rig.host.state.pendingVozudiRidiRecoveryReadFailed());
    EXPECT_EQ(rig.panel.shows, 2);
    // The parked task is the first preview, listed for this account only.
    auto listed = resultOf(rig.snapshots->pendingEntries({ QStringLiteral("acct"), QStringLiteral("live"), QDateTime::currentDateTimeUtc() }));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->at(0).id, rig.host.state.pendingVozudiRidiTasks()[0].id);
    auto foreign = resultOf(rig.snapshots->pendingEntries({ QStringLiteral("b"), QStringLiteral("live"), QDateTime::currentDateTimeUtc() }));
    ASSERT_TRUE(foreign);
    EXPECT_TRUE(foreign->isEmpty());
}

TEST(VoiceCommandPreviewSuspension, AStateThatMovesWhileTheDraftIsSavedParksNothingAndEndsTheNewRun)
{
    const struct {
        const char* label;
        std::function<void(SuspensionRig&)> move;
    } cases[] = {
        { "another recording began", [](SuspensionRig& rig) { rig.host.state.replaceVoiceCommandPreviewLifecycleGeneration(); } },
        { "another account", [](SuspensionRig& rig) { rig.host.uid = QStringLiteral("b"); } },
        { "test mode switched", [](SuspensionRig& rig) { rig.host.testMode = true; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SuspensionRig rig;
        ASSERT_TRUE(resultOf(rig.record()));
        ASSERT_TRUE(testing::waitUntil([&] { return rig.current().has_value(); }, "the first preview's draft on disk"));

        rig.keys->hold.held = true;
        rig.keys->hold.reached = false;
        bool ended = false;
        std::optional<Result<Done, Failure>> outcome;
        auto running = [](SuspensionRig* rig, std::optional<Result<Done, Failure>>* outcome, bool* ended) -> QCoro::Task<void> {
            auto recording = rig->record();
            *outcome = co_await std::move(recording);
            *ended = true;
        }(&rig, &outcome, &ended);
        ASSERT_TRUE(testing::waitUntil([&] { return rig.keys->hold.reached; }, "the draft's save to ask for the key"));
        c.move(rig);
        rig.keys->hold.held = false;
        ASSERT_TRUE(testing::waitUntil([&] { return ended; }, "the new run to end"));

        ASSERT_TRUE(outcome.has_value());
        ASSERT_FALSE(outcome->hasValue());
        EXPECT_TRUE(outcome->error().isCancelled());
        EXPECT_EQ(rig.panel.shows, 1) << "the new run showed nothing";
        EXPECT_TRUE(rig.host.state.pendingVozudiRidiTasks().isEmpty());
        rig.host.uid = QStringLiteral("acct");
        rig.host.testMode = false;
        auto listed = resultOf(rig.snapshots->pendingEntries({ QStringLiteral("acct"), QStringLiteral("live"), QDateTime::currentDateTimeUtc() }));
        ASSERT_TRUE(listed);
        EXPECT_TRUE(listed->isEmpty()) << "nothing was parked";
        EXPECT_TRUE(rig.current().has_value()) << "the open preview stays current";
    }
}

TEST(VoiceCommandPreviewSuspension, NobodySignedInParksNothingAndTheRunGoesOn)
{
    SuspensionRig rig;
    ASSERT_TRUE(resultOf(rig.record()));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.current().has_value(); }, "the first preview's draft on disk"));
    rig.host.uid.reset();
    const auto ran = resultOf(rig.flow->suspendVoiceCommandPreviewForNewTask());
    EXPECT_TRUE(ran);
    rig.host.uid = QStringLiteral("acct");
    EXPECT_TRUE(rig.host.state.pendingVozudiRidiTasks().isEmpty());
    EXPECT_TRUE(rig.current().has_value());
}

} // namespace
} // namespace venkal
