#include "voice-command-flow/voice_command_preview_flow.h"

#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-flow/voice_command_flow_fixture.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using namespace voice_command_flow_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using testing::resultOf;
using Failure = VoiceCommandPreviewFlow::Failure;
using Context = VoiceCommandPreferenceContext;
using Mode = VoiceCommandPreferenceSelectionMode;

// A preview shown over the fake hub, with the remembered choices in in-memory user defaults.
struct PreferenceRig {
    FakeFlowHost host;
    FakePanel panel;
    std::shared_ptr<VoiceCommandPreviewStore> store = std::make_shared<VoiceCommandPreviewStore>(nullptr);
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<UserDefaultsVoiceCommandAppPreferenceStore> preferences
        = std::make_shared<UserDefaultsVoiceCommandAppPreferenceStore>(defaults);
    VoiceCommandPreviewPlan plan;
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    std::unique_ptr<VoiceCommandPreviewFlow> flow;

    PreferenceRig()
    {
        VoiceCommandPreviewOutcome note = readyOutcome("o1");
        note.selectedApp->connectorInstanceID = QStringLiteral("inst-1");
        plan = planOf({ note });
        VoiceCommandPreviewFlow::Dependencies deps;
        deps.store = store;
        deps.panel = &panel;
        deps.appPreferenceStore = preferences;
        deps.now = [this] { return clock; };
        deps.capabilityPresentation = [](QList<VoiceWorkflowConnectorConfig>, QString, QString)
            -> QCoro::Task<VoiceCommandCapabilityPresentation> { co_return VoiceCommandCapabilityPresentation {}; };
        deps.recordingIDToken = [](RecordingSession) -> QCoro::Task<Result<QString, Failure>> { co_return QStringLiteral("t"); };
        deps.createPreview = [this](VoiceCommandPreviewFlow::PreviewRequest) -> QCoro::Task<Result<VoiceCommandPreviewPlan, Failure>> {
            co_return VoiceCommandPreviewPlan(plan);
        };
        flow = std::make_unique<VoiceCommandPreviewFlow>(host, std::move(deps));
    }

    void show()
    {
        RecordingSession recording;
        recording.id = QUuid::createUuid();
        ASSERT_TRUE(resultOf(flow->processVoiceCommandPreviewV1Recording(QStringLiteral("/tmp/rec.wav"), recording)));
        ASSERT_EQ(panel.shows, 1);
        ASSERT_TRUE(panel.callbacks.onPreference);
    }
    const VoiceCommandPreviewOutcome& outcome() const { return plan.outcomes[0]; }
    static VoiceCommandStoredAppPreference stored(Context context, const QString& instance, Mode mode = Mode::explicit_)
    {
        return { { QStringLiteral("acct"), QStringLiteral("live"), VoiceCommandOutcomeKind::note, context },
            QStringLiteral("notes.default"), QStringLiteral("notes"), instance, QStringLiteral("r1"), QStringLiteral("t1"),
            QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC), mode };
    }
};

TEST(VoiceCommandPreviewPreference, RememberingReplacesTheSameKeysChoiceAtTheEndAndKeepsTheOthers)
{
    PreferenceRig rig;
    const VoiceCommandStoredAppPreference work = PreferenceRig::stored(Context::work, QStringLiteral("inst-work"));
    VoiceCommandStoredAppPreference otherAccount = PreferenceRig::stored(Context::default_, QStringLiteral("inst-b"));
    otherAccount.key.accountScope = QStringLiteral("b");
    rig.preferences->save({ PreferenceRig::stored(Context::default_, QStringLiteral("inst-old"), Mode::history), work, otherAccount });
    ASSERT_NO_FATAL_FAILURE(rig.show());

    rig.panel.callbacks.onPreference(rig.outcome(), Context::default_, false);

    VoiceCommandStoredAppPreference remembered = PreferenceRig::stored(Context::default_, QStringLiteral("inst-1"));
    remembered.updatedAt = rig.clock;
    EXPECT_EQ(rig.preferences->load(), (QList<VoiceCommandStoredAppPreference> { work, otherAccount, remembered }));

    // Forgetting removes that key alone.
    rig.panel.callbacks.onPreference(rig.outcome(), Context::default_, true);
    EXPECT_EQ(rig.preferences->load(), (QList<VoiceCommandStoredAppPreference> { work, otherAccount }));
}

TEST(VoiceCommandPreviewPreference, AChoiceThatCannotBeRememberedOrAStaleCallbackSavesNothing)
{
    const struct {
        const char* label;
        std::function<void(PreferenceRig&, VoiceCommandPreviewOutcome&)> change;
    } cases[] = {
        { "no target token", [](PreferenceRig&, VoiceCommandPreviewOutcome& o) { o.selectedApp->targetToken.reset(); } },
        { "no connector instance", [](PreferenceRig&, VoiceCommandPreviewOutcome& o) { o.selectedApp->connectorInstanceID.reset(); } },
        { "no selected app", [](PreferenceRig&, VoiceCommandPreviewOutcome& o) { o.selectedApp.reset(); } },
        { "blank profile", [](PreferenceRig&, VoiceCommandPreviewOutcome& o) { o.selectedApp->profileID = QStringLiteral(" \n"); } },
        { "blank revision", [](PreferenceRig&, VoiceCommandPreviewOutcome& o) { o.selectedApp->capabilityRevision.clear(); } },
        { "newer voice command", [](PreferenceRig& rig, VoiceCommandPreviewOutcome&) {
             rig.host.state.replaceVoiceCommandPreviewLifecycleGeneration(); } },
        { "test mode switched", [](PreferenceRig& rig, VoiceCommandPreviewOutcome&) { rig.host.testMode = true; } },
        { "other account", [](PreferenceRig& rig, VoiceCommandPreviewOutcome&) { rig.host.uid = QStringLiteral("b"); } },
        { "preview cancelled", [](PreferenceRig& rig, VoiceCommandPreviewOutcome&) { rig.store->cancel(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PreferenceRig rig;
        const QList<VoiceCommandStoredAppPreference> before { PreferenceRig::stored(Context::default_, QStringLiteral("inst-0")) };
        rig.preferences->save(before);
        ASSERT_NO_FATAL_FAILURE(rig.show());
        VoiceCommandPreviewOutcome outcome = rig.outcome();
        c.change(rig, outcome);
        rig.panel.callbacks.onPreference(outcome, Context::default_, false);
        EXPECT_EQ(rig.preferences->load(), before);
    }
}

TEST(VoiceCommandAppPreferenceStore, AVerifiedCreationNeverReplacesAnExplicitChoice)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    UserDefaultsVoiceCommandAppPreferenceStore store(defaults);
    const VoiceCommandAppPreferenceKey key { QStringLiteral("acct"), QStringLiteral("live"), VoiceCommandOutcomeKind::note, Context::default_ };
    const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

    store.recordVerifiedCreated(key, "notes.default", "notes", "inst-1", "r1", "t1", now);
    store.recordVerifiedCreated(key, "notes.default", "notes", "inst-2", "r1", "t2", now);
    ASSERT_EQ(store.load().size(), 1);
    EXPECT_EQ(store.load()[0].connectorInstanceID, QStringLiteral("inst-2")) << "a newer verified creation replaces the learned one";
    EXPECT_EQ(store.load()[0].selectionMode, Mode::history);

    QList<VoiceCommandStoredAppPreference> chosen = store.load();
    chosen[0].selectionMode = Mode::explicit_;
    store.save(chosen);
    store.recordVerifiedCreated(key, "notes.default", "notes", "inst-3", "r1", "t3", now);
    store.recordVerifiedCreated({ QStringLiteral(" "), QStringLiteral("live"), VoiceCommandOutcomeKind::task, Context::default_ },
        "p", "c", "i", "r", "t", now);
    store.recordVerifiedCreated({ QStringLiteral("acct"), QStringLiteral("live"), VoiceCommandOutcomeKind::task, Context::default_ },
        "p", "c", "i", "r", QString(), now);
    EXPECT_EQ(store.load(), chosen);
}

TEST(VoiceCommandAppPreferenceStore, ARequestCarriesOnlyTheScopesChoicesItsConnectionsStillOffer)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    UserDefaultsVoiceCommandAppPreferenceStore store(defaults);
    const auto entry = [](const char* account, const char* environment, const char* instance, const char* target,
                           Mode mode = Mode::history) {
        VoiceCommandStoredAppPreference stored = PreferenceRig::stored(Context::work, QString::fromLatin1(instance), mode);
        stored.key.accountScope = QString::fromLatin1(account);
        stored.key.environment = QString::fromLatin1(environment);
        stored.targetToken = QString::fromLatin1(target);
        return stored;
    };
    store.save({ entry("acct", "live", "inst-1", "t1", Mode::explicit_), entry("acct", "test", "inst-1", "t1"),
        entry("b", "live", "inst-1", "t1"), entry("acct", "live", "inst-1", "gone"), entry("acct", "live", "inst-off", "t1"),
        entry("acct", "live", "inst-x", "t1"), entry("acct", "live", "inst-gone", "t7", Mode::explicit_) });
    VoiceCommandCapabilitySnapshot snapshot;
    VoiceCommandCapabilityConnection on;
    on.connectorInstanceID = QStringLiteral("inst-1");
    on.enabled = true;
    on.targetTokens = { QStringLiteral("t1") };
    VoiceCommandCapabilityConnection off = on;
    off.connectorInstanceID = QStringLiteral("inst-off");
    off.enabled = false;
    snapshot.connections = { on, off };

    // A learned choice goes while some connection offers its target, switched off or not; the
    // user's own choice always goes.
    const QList<VoiceCommandAppPreference> sent = store.requestPreferences(QStringLiteral("acct"), QStringLiteral("live"), snapshot);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].connectorInstanceID, QStringLiteral("inst-1"));
    EXPECT_EQ(sent[0].targetToken, QStringLiteral("t1"));
    EXPECT_EQ(sent[0].context, Context::work);
    EXPECT_EQ(sent[0].selectionMode, Mode::explicit_);
    EXPECT_EQ(sent[1].connectorInstanceID, QStringLiteral("inst-off"));
    EXPECT_EQ(sent[1].selectionMode, Mode::history);
    EXPECT_EQ(sent[2].connectorInstanceID, QStringLiteral("inst-gone"));

    // A damaged entry is left out; the others still load.
    const VoiceCommandStoredAppPreference kept = entry("acct", "live", "inst-1", "t1", Mode::explicit_);
    store.save({ kept });
    QJsonArray list = QJsonDocument::fromJson(defaults->object(store.storageKey()).toByteArray()).array();
    QJsonObject unknownMode = list[0].toObject();
    unknownMode.insert(QStringLiteral("selectionMode"), QStringLiteral("guessed"));
    list.prepend(unknownMode);
    list.prepend(QJsonObject { { QStringLiteral("key"), QJsonObject { { QStringLiteral("accountScope"), 7 } } } });
    defaults->set(store.storageKey(), QJsonDocument(list).toJson());
    EXPECT_EQ(store.load(), (QList<VoiceCommandStoredAppPreference> { kept }));
    defaults->set(store.storageKey(), QByteArrayLiteral("[{"));
    EXPECT_TRUE(store.load().isEmpty());
}

} // namespace
} // namespace venkal
