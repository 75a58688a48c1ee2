#include "app/onboarding/venkal_onboarding_progress.h"
#include "insertion/selection/selected_text_reader.h"
#include "onboarding/demos/voice/venkal_onboarding_example_list_model.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_widget.h"
#include "onboarding/demos/voice/venkal_onboarding_vozudi_ridi_loop_widget.h"
#include "onboarding/flow/venkal_onboarding_flow_model.h"
#include "onboarding/screens/venkal_onboarding_readiness_choice.h"
#include "onboarding/screens/venkal_onboarding_screen_widget.h"
#include "tests/app/design/design_test_resources.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/runner/test_wait.h"

#include <QPromise>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace venkal {
namespace {

using testing::waitUntil;
using Flow = VenkalOnboardingFlowModel;
using FlowStep = VenkalOnboardingFlowModel::Step;
using Step = Flow::Step;
using Branch = Flow::DemoBranch;
using SmartPhase = Flow::SmartActionsPhase;
using Phase = OnboardingVozudiRidiLifecycle::Phase;
using Kind = VoiceWorkflowConnectorKind;
using Connection = OnboardingAppleApps::ConnectionState;

struct Event {
    QString name;
    AnalyticsParameters parameters;

    std::optional<AnalyticsValue> value(const char* key) const
    {
        const auto found = parameters.find(QString::fromLatin1(key));
        return found == parameters.end() ? std::nullopt : found->second;
    }
    QString text(const char* key) const { return value(key) ? value(key)->text : QString(); }
};

class FakeHost : public VenkalOnboardingFlowHost {
public:
    std::optional<OnboardingHotkeyGate> gate;
    QList<std::optional<OnboardingHotkeyGate>> gates;
    Phase phase = Phase::teaching;
    std::optional<QUuid> agent = QUuid::createUuid();
    bool completed = false;
    bool dismissed = false;
    bool microphone = true;
    std::optional<Hotkey> voiceShortcut = Hotkey::doubleTapCommand();
    Hotkey smartShortcut = Hotkey::modifierChord(Hotkey::shift | Hotkey::control);
    bool reduceMotion = false;
    InterfaceLanguage language = InterfaceLanguage::english;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    QList<Event> events;
    QList<QString> viewed;
    QList<bool> exits;
    std::function<bool(Kind)> connects = [](Kind) { return true; };
    OnboardingAppleApps::States reading;
    std::optional<QPromise<bool>> sleeping;
    QList<Kind> connected;

    std::optional<OnboardingHotkeyGate> onboardingHotkeyGate() const override { return gate; }
    void setOnboardingHotkeyGate(const std::optional<OnboardingHotkeyGate>& value) override
    {
        if (value == gate)
            return;
        gate = value;
        gates.append(value);
    }
    Phase vozudiRidiPhase() const override { return phase; }
    std::optional<QUuid> voiceCommandAgentID() const override { return agent; }
    bool hasCompletedOnboarding() const override { return completed; }
    bool hasDismissedOnboarding() const override { return dismissed; }
    InterfaceLanguage interfaceLanguage() const override { return language; }
    bool usesLightArtwork() const override { return true; }
    QString authState() const override { return QStringLiteral("guest"); }
    QString appVersion() const override { return QStringLiteral("1.0"); }
    bool microphoneAuthorized() const override { return microphone; }
    std::optional<Hotkey> homeWorkflowShortcut() const override { return voiceShortcut; }
    Hotkey smartActionsShortcut() const override { return smartShortcut; }
    bool reducesMotion() const override { return reduceMotion; }
    QDateTime now() const override { return clock; }
    // Ends when the test wakes it, or at once as not elapsed when a newer sleep replaces it.
    QCoro::Task<bool> sleepContinuous(double, CancellationToken) override
    {
        if (sleeping)
            wake(false);
        sleeping.emplace();
        sleeping->start();
        QFuture<bool> done = sleeping->future();
        co_return co_await done;
    }
    ~FakeHost() override
    {
        if (sleeping)
            wake(false);
    }
    void logEvent(const QString& name, const AnalyticsParameters& parameters) override { events.append({ name, parameters }); }
    void trackOnboardingStepViewed(const QString& stepName, int, int, const QString&) override { viewed.append(stepName); }
    void recordRebuiltOnboardingExit(bool value) override { exits.append(value); }
    QCoro::Task<bool> connectAppleAppForOnboarding(Kind kind) override
    {
        connected.append(kind);
        co_return connects(kind);
    }
    QCoro::Task<OnboardingAppleApps::States> onboardingAppleConnectionStates() override { co_return reading; }

    void wake(bool elapsed = true)
    {
        QPromise<bool> promise = std::move(*sleeping);
        sleeping.reset();
        promise.addResult(elapsed);
        promise.finish();
    }
    const Event* last(const QString& name) const
    {
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if (it->name == name)
                return &*it;
        }
        return nullptr;
    }
};

class OnboardingFlow : public ::testing::Test {
protected:
    OnboardingFlow()
        : progress(std::make_shared<InMemoryUserDefaults>())
    {
    }
    ~OnboardingFlow() override
    {
        SelectedTextReader::allowsSelfSelection = false;
        SelectedTextReader::selfSelection.reset();
    }

    // Clicks the step's primary action, as the action bar does.
    void primary(Flow& flow)
    {
        VenkalOnboardingActionBar bar = flow.actions();
        ASSERT_EQ(bar.primary.size(), 1);
        ASSERT_TRUE(bar.primary.first().isEnabled) << Flow::stepName(flow.step()).toStdString();
        bar.primary.first().perform();
    }
    void connectEverything(Flow& flow)
    {
        primary(flow); // connect
        ASSERT_TRUE(waitUntil([&] { return flow.appleApps().allConnected() && !flow.appleApps().isConnecting(); }));
    }

    FakeHost host;
    VenkalOnboardingProgress progress;
};

TEST_F(OnboardingFlow, StartsOnWelcomeAndWalksTheSixStepsForward)
{
    Flow flow(host, progress);
    flow.appear();
    EXPECT_EQ(flow.step(), Step::welcome);
    EXPECT_EQ(flow.branch(), Branch::cannotSpeak);
    const VenkalOnboardingChromeModel chrome = flow.chrome();
    EXPECT_EQ(chrome.stepIndex, 0);
    EXPECT_EQ(chrome.stepCount, 6);
    EXPECT_TRUE(chrome.showsClose);
    EXPECT_EQ(chrome.stepAccessibilityLabel, QStringLiteral("Step 1 of 6"));
    ASSERT_NE(host.last(QStringLiteral("onboarding_started")), nullptr);
    EXPECT_EQ(host.last(QStringLiteral("onboarding_started"))->text("entry_point"), QStringLiteral("first_run"));

    const std::vector<std::pair<Step, const char*>> table { { Step::welcome, "welcome" },
        { Step::crossAppValue, "cross_app_value" }, { Step::readiness, "readiness" }, { Step::voiceDemo, "voice_demo" },
        { Step::textActionsDemo, "text_actions_demo" }, { Step::done, "done" } };
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(Flow::stepIndex(table[i].first), int(i));
        EXPECT_EQ(Flow::stepName(table[i].first), QString::fromLatin1(table[i].second));
    }

    primary(flow);
    EXPECT_EQ(flow.step(), Step::crossAppValue);
    connectEverything(flow);
    EXPECT_EQ(host.connected, (QList<Kind> { Kind::appleCalendar, Kind::appleReminders, Kind::appleNotes, Kind::appleMail }));
    primary(flow); // all connected: continue
    EXPECT_EQ(flow.step(), Step::readiness);
    EXPECT_EQ(host.last(QStringLiteral("onboarding_step_completed"))->value("apps_connected_count")->integer, 4);
    primary(flow);
    EXPECT_EQ(flow.step(), Step::voiceDemo);
    EXPECT_EQ(flow.branch(), Branch::canSpeak);
    primary(flow);
    EXPECT_EQ(flow.step(), Step::textActionsDemo);
    flow.setInteractedWithSampleNote(true);
    primary(flow);
    EXPECT_EQ(flow.step(), Step::done);
    EXPECT_FALSE(flow.chrome().showsClose) << "no close button on the recap";
    EXPECT_EQ(host.viewed, (QList<QString> { "welcome", "cross_app_value", "readiness", "voice_demo", "text_actions_demo", "done" }));

    bool dismissed = false;
    QObject::connect(&flow, &Flow::dismissRequested, [&] { dismissed = true; });
    host.clock = host.clock.addMSecs(1234);
    primary(flow);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(flow.step(), Step::done);
    const Event* leftRecap = host.last(QStringLiteral("onboarding_step_completed"));
    EXPECT_EQ(leftRecap->text("step_name"), QStringLiteral("done"));
    EXPECT_FALSE(leftRecap->value("next_step_name").has_value());
    EXPECT_EQ(leftRecap->value("duration_sec")->kind, AnalyticsValue::Kind::decimal);
    EXPECT_DOUBLE_EQ(leftRecap->value("duration_sec")->number, 1.2);

    flow.disappear();
    ASSERT_NE(host.last(QStringLiteral("onboarding_completed")), nullptr);
    EXPECT_EQ(host.last(QStringLiteral("onboarding_completed"))->value("duration_ms")->integer, 1234);
    EXPECT_EQ(host.exits, (QList<bool> { true }));
    EXPECT_TRUE(progress.smartActionsDemoCompleted());
    const qsizetype before = host.events.size();
    flow.disappear();
    EXPECT_EQ(host.exits.size(), 1) << "a second disappearance records nothing";
    EXPECT_EQ(host.events.size(), before);
}

TEST_F(OnboardingFlow, SkippingTheAppsDecidesTheBranch)
{
    struct Case {
        const char* name;
        bool oneConnected;
        bool microphone;
        bool live;
        Branch branch;
    };
    for (const Case& c : { Case { "skipped with none connected", false, true, true, Branch::skippedApps },
             Case { "one connected, live and a microphone", true, true, true, Branch::canSpeak },
             Case { "one connected, no microphone", true, false, true, Branch::cannotSpeak },
             Case { "one connected, watch only", true, true, false, Branch::cannotSpeak } }) {
        SCOPED_TRACE(c.name);
        FakeHost local;
        local.microphone = c.microphone;
        local.connects = [&](Kind kind) { return c.oneConnected && kind == Kind::appleNotes; };
        Flow flow(local, progress);
        flow.appear();
        primary(flow);
        if (c.oneConnected) {
            primary(flow);
            ASSERT_TRUE(waitUntil([&] { return !flow.appleApps().isConnecting() && flow.hasAttemptedAppleApps(); }));
            EXPECT_EQ(flow.actions().primary.first().title, QStringLiteral("Try again"));
        }
        flow.actions().secondary->perform();
        EXPECT_EQ(flow.step(), Step::readiness);
        EXPECT_EQ(flow.branch(), c.oneConnected ? Branch::cannotSpeak : Branch::skippedApps);
        flow.setPrefersLiveDemo(c.live);
        primary(flow);
        EXPECT_EQ(flow.branch(), c.branch);
        const QString expected = c.branch == Branch::skippedApps ? "skipped_apps" : c.branch == Branch::canSpeak ? "can_speak" : "cannot_speak";
        EXPECT_EQ(local.last(QStringLiteral("onboarding_step_completed"))->text("demo_branch"), expected);
        EXPECT_EQ(local.gate.has_value(), c.branch == Branch::canSpeak) << "only the live branch arms the demo";
    }
}

TEST_F(OnboardingFlow, WhyAnAppIsUnavailableReachesTheStep)
{
    FakeHost local;
    local.connects = [](Kind kind) { return kind == Kind::appleCalendar || kind == Kind::appleReminders; };
    local.reading = { { Kind::appleCalendar, Connection::connected }, { Kind::appleReminders, Connection::connected },
        { Kind::appleNotes, Connection::notesAppMissing }, { Kind::appleMail, Connection::draftsFolderMissing } };
    Flow flow(local, progress);
    flow.appear();
    primary(flow);
    primary(flow);
    ASSERT_TRUE(waitUntil([&] { return !flow.appleApps().isConnecting() && flow.hasAttemptedAppleApps(); }));
    ASSERT_TRUE(waitUntil([&] { return flow.appleApps().state(Kind::appleMail) != Connection::failed; }));
    EXPECT_EQ(flow.appleApps().state(Kind::appleNotes), Connection::notesAppMissing);
    EXPECT_EQ(flow.appleApps().state(Kind::appleMail), Connection::draftsFolderMissing);
}

TEST_F(OnboardingFlow, WhileConnectingBothButtonsWaitAndClosingCancelsTheRun)
{
    std::optional<QPromise<bool>> pending;
    struct HangingHost : FakeHost {
        std::optional<QPromise<bool>>* pending = nullptr;
        QCoro::Task<bool> connectAppleAppForOnboarding(Kind kind) override
        {
            connected.append(kind);
            pending->emplace();
            (*pending)->start();
            QFuture<bool> answer = (*pending)->future();
            co_return co_await answer;
        }
    } hanging;
    hanging.pending = &pending;
    Flow flow(hanging, progress);
    flow.appear();
    primary(flow);
    primary(flow);
    const VenkalOnboardingActionBar bar = flow.actions();
    EXPECT_EQ(bar.primary.first().title, QStringLiteral("Connecting…"));
    EXPECT_TRUE(bar.primary.first().systemImage.isEmpty());
    EXPECT_FALSE(bar.primary.first().isEnabled);
    EXPECT_FALSE(bar.secondary->isEnabled);

    flow.disappear();
    QPromise<bool> promise = std::move(*pending);
    pending.reset();
    promise.addResult(true);
    promise.finish();
    ASSERT_TRUE(waitUntil([&] { return !flow.appleApps().isConnecting(); }));
    EXPECT_EQ(flow.appleApps().state(Kind::appleCalendar), Connection::idle) << "the cancelled run left its app idle";
    EXPECT_EQ(hanging.connected.size(), 1);
    EXPECT_EQ(hanging.last(QStringLiteral("onboarding_skipped"))->text("step_name"), QStringLiteral("cross_app_value"));
    EXPECT_EQ(hanging.exits, (QList<bool> { false }));
    EXPECT_FALSE(hanging.gate.has_value());
}

TEST_F(OnboardingFlow, TheVoiceDemoButtonWaitsForTheAttemptAndACompletedRunIsRecordedOnce)
{
    Flow flow(host, progress);
    flow.appear();
    primary(flow);
    connectEverything(flow);
    primary(flow);
    primary(flow);
    ASSERT_EQ(flow.step(), Step::voiceDemo);
    ASSERT_EQ(host.gate, OnboardingHotkeyGate::vozudiRidiDemo(*host.agent));
    EXPECT_FALSE(SelectedTextReader::allowsSelfSelection);

    const std::vector<std::pair<Phase, bool>> enabled { { Phase::teaching, true }, { Phase::recording, false },
        { Phase::processing, false }, { Phase::awaitingConfirmation, false }, { Phase::confirming, false },
        { Phase::awaitingExecution, false }, { Phase::executing, false }, { Phase::confirmationUnknown, false },
        { Phase::outcomeUnknown, false }, { Phase::failed, true }, { Phase::cancelled, true }, { Phase::completed, true } };
    for (const auto& [phase, isEnabled] : enabled) {
        host.phase = phase;
        EXPECT_EQ(flow.actions().primary.first().isEnabled, isEnabled) << int(phase);
    }
    host.phase = Phase::completed;
    QSignalSpy written(&progress, &VenkalOnboardingProgress::vozudiRidiDemoCompletedChanged);
    flow.vozudiRidiPhaseChanged();
    flow.vozudiRidiPhaseChanged();
    EXPECT_TRUE(progress.vozudiRidiDemoCompleted());
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(flow.actions().primary.first().title, QStringLiteral("Try Smart Actions"));

    // Leaving for the smart-actions demo hands the shortcuts over.
    primary(flow);
    EXPECT_EQ(host.gate, OnboardingHotkeyGate::smartActionsDemo());
    EXPECT_TRUE(SelectedTextReader::allowsSelfSelection);
    flow.sampleNoteSelectionChanged(QStringLiteral("the selected words"));
    EXPECT_EQ(SelectedTextReader::selfSelection, QStringLiteral("the selected words"));
    flow.disappear();
    EXPECT_FALSE(host.gate.has_value());
    EXPECT_FALSE(SelectedTextReader::allowsSelfSelection);
    EXPECT_FALSE(SelectedTextReader::selfSelection.has_value());
    flow.sampleNoteSelectionChanged(QStringLiteral("after teardown"));
    EXPECT_FALSE(SelectedTextReader::selfSelection.has_value()) << "no self-selection after teardown";

    // The same flow shown again arms its step again without a new funnel.
    const qsizetype started = std::count_if(host.events.begin(), host.events.end(),
        [](const Event& e) { return e.name == QStringLiteral("onboarding_started"); });
    flow.appear();
    EXPECT_EQ(host.gate, OnboardingHotkeyGate::smartActionsDemo());
    EXPECT_EQ(std::count_if(host.events.begin(), host.events.end(),
                  [](const Event& e) { return e.name == QStringLiteral("onboarding_started"); }),
        started);
}

TEST_F(OnboardingFlow, TheWatchOnlyDemoNeverArmsAndOffersSmartActions)
{
    host.microphone = false;
    Flow flow(host, progress);
    flow.appear();
    primary(flow);
    connectEverything(flow);
    primary(flow);
    primary(flow);
    ASSERT_EQ(flow.branch(), Branch::cannotSpeak);
    EXPECT_FALSE(host.gate.has_value());
    const VenkalOnboardingActionBar bar = flow.actions();
    EXPECT_TRUE(bar.primary.first().isEnabled);
    EXPECT_EQ(bar.primary.first().title, QStringLiteral("Got it — show me Smart Actions"));
    host.phase = Phase::completed;
    flow.vozudiRidiPhaseChanged();
    EXPECT_FALSE(progress.vozudiRidiDemoCompleted()) << "only the live branch completes the demo";
}

TEST_F(OnboardingFlow, TheSmartActionsStepWaitsForTheUserOrTenSeconds)
{
    const auto toSmartActions = [&](Flow& flow) {
        flow.appear();
        primary(flow);
        flow.actions().secondary->perform();
        primary(flow);
        primary(flow);
        ASSERT_EQ(flow.step(), Step::textActionsDemo);
    };
    {
        FakeHost reduced;
        reduced.reduceMotion = true;
        Flow flow(reduced, progress);
        toSmartActions(flow);
        EXPECT_TRUE(flow.actions().primary.first().isEnabled) << "reduce motion: at once";
    }
    {
        Flow flow(host, progress);
        toSmartActions(flow);
        EXPECT_FALSE(flow.actions().primary.first().isEnabled);
        ASSERT_TRUE(host.sleeping.has_value()) << "the watch sleeps on the host's clock";
        host.wake();
        ASSERT_TRUE(waitUntil([&] { return flow.hasWatchedSmartActionsPreview(); }));
        EXPECT_TRUE(flow.actions().primary.first().isEnabled);
        primary(flow);
        EXPECT_EQ(host.last(QStringLiteral("onboarding_step_completed"))->text("demo_outcome"), QStringLiteral("watched_only"));
        EXPECT_FALSE(progress.smartActionsDemoCompleted());
    }
    {
        FakeHost touched;
        Flow flow(touched, progress);
        toSmartActions(flow);
        flow.setInteractedWithSampleNote(false);
        EXPECT_EQ(flow.smartActionsPhase(), SmartPhase::watching) << "false does nothing";
        flow.setInteractedWithSampleNote(true);
        EXPECT_TRUE(flow.actions().primary.first().isEnabled);
        // The step left before the sleep ended: a late wake sets nothing.
        primary(flow);
        touched.wake();
        QTest::qWait(10);
        EXPECT_FALSE(flow.hasWatchedSmartActionsPreview());
    }
}

TEST_F(OnboardingFlow, ThePanelPhaseMovesTheSmartActionsDemo)
{
    using Panel = SmartTranslateHUDPresentationPhase;
    struct Case {
        std::vector<std::optional<Panel>> phases;
        SmartPhase end;
    };
    const std::vector<Case> cases {
        { { Panel::choosingOptions, Panel::hidden }, SmartPhase::finished },
        { { Panel::choosingAction }, SmartPhase::choosingAction },
        { { Panel::result, Panel::choosingAction }, SmartPhase::finished },
        { { std::nullopt }, SmartPhase::ready },
        { { Panel::hidden }, SmartPhase::ready },
    };
    for (const Case& c : cases) {
        FakeHost local;
        local.reduceMotion = true;
        Flow flow(local, progress);
        flow.smartActionsPanelPhaseChanged(Panel::result);
        EXPECT_EQ(flow.smartActionsPhase(), SmartPhase::watching) << "other steps ignore the panel";
        flow.appear();
        primary(flow);
        flow.actions().secondary->perform();
        primary(flow);
        primary(flow);
        flow.setInteractedWithSampleNote(true);
        flow.smartActionsPanelTextChanged(true);
        for (const auto& phase : c.phases)
            flow.smartActionsPanelPhaseChanged(phase);
        EXPECT_EQ(flow.smartActionsPhase(), c.end);
    }
}

TEST_F(OnboardingFlow, ARelaunchedOnboardingRecordsNoExitAndDurationsRound)
{
    host.completed = true;
    {
        Flow flow(host, progress);
        flow.appear();
        EXPECT_EQ(host.last(QStringLiteral("onboarding_started"))->text("entry_point"), QStringLiteral("resume"));
        primary(flow);
        flow.disappear();
        EXPECT_TRUE(host.exits.isEmpty());
        EXPECT_EQ(host.last(QStringLiteral("onboarding_skipped")), nullptr);
    }
    EXPECT_DOUBLE_EQ(Flow::roundedSeconds(1.25), 1.3);
    EXPECT_DOUBLE_EQ(Flow::roundedSeconds(0.04), 0.0);
    EXPECT_DOUBLE_EQ(Flow::roundedSeconds(-3.0), 0.0);
    EXPECT_DOUBLE_EQ(Flow::roundedSeconds(std::nan("")), 0.0);
}

TEST_F(OnboardingFlow, ReadinessSaysWhyTheLiveDemoIsOutOfReachAndSkippedAppsWin)
{
    struct Case {
        const char* name;
        bool skipApps;
        bool microphone;
        const char* reason; // none: available
    };
    for (const Case& c : { Case { "apps connected, microphone", false, true, nullptr },
             Case { "apps connected, no microphone", false, false, "Turn on microphone access first." },
             Case { "apps skipped, microphone", true, true, "Connect your desktop apps first." },
             Case { "apps skipped, no microphone", true, false, "Connect your desktop apps first." } }) {
        SCOPED_TRACE(c.name);
        FakeHost local;
        local.microphone = c.microphone;
        local.connects = [&](Kind) { return !c.skipApps; };
        Flow flow(local, progress);
        flow.appear();
        primary(flow);
        if (c.skipApps) {
            flow.actions().secondary->perform();
        } else {
            connectEverything(flow);
            primary(flow);
        }
        ASSERT_EQ(flow.step(), Step::readiness);
        const std::optional<QString> reason = flow.liveDemoUnavailableReason();
        EXPECT_EQ(reason.has_value(), c.reason != nullptr);
        if (c.reason) {
            EXPECT_EQ(*reason, QString::fromUtf8(c.reason));
        }
        EXPECT_EQ(flow.isLiveDemoUnavailable(), reason.has_value());
    }
}

TEST_F(OnboardingFlow, ReadinessCardsSelectOnlyWhatCanBeTakenAndFollowTheMicrophone)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    host.microphone = false;
    Flow flow(host, progress);
    flow.appear();
    primary(flow);
    connectEverything(flow);
    primary(flow);
    ASSERT_EQ(flow.step(), Step::readiness);
    VenkalOnboardingScreenWidget screen(flow, host, {});
    screen.resize(560, 600);
    screen.show();
    auto* live = screen.findChild<VenkalOnboardingReadinessChoiceWidget*>(QStringLiteral("onboarding-readiness-live"));
    auto* watch = screen.findChild<VenkalOnboardingReadinessChoiceWidget*>(QStringLiteral("onboarding-readiness-watch"));
    ASSERT_NE(live, nullptr);
    ASSERT_NE(watch, nullptr);
    // The preference stays live; the shown selection falls to watching while the microphone is off.
    EXPECT_TRUE(flow.prefersLiveDemo());
    EXPECT_FALSE(live->isSelected());
    EXPECT_TRUE(watch->isSelected());
    EXPECT_EQ(live->lineLabel()->text(), QStringLiteral("Turn on microphone access first."));
    QTest::mouseClick(live, Qt::LeftButton);
    EXPECT_TRUE(watch->isSelected()) << "a click on the dimmed card changes nothing";

    host.microphone = true;
    screen.refresh();
    EXPECT_TRUE(live->isSelected()) << "the live card comes back without a click";
    EXPECT_EQ(live->lineLabel()->text(), QStringLiteral("Runs for real and creates a draft in a connected app."));
    QTest::mouseClick(watch, Qt::LeftButton);
    screen.refresh();
    EXPECT_FALSE(flow.prefersLiveDemo());
    EXPECT_TRUE(watch->isSelected());
    EXPECT_FALSE(live->isSelected());
    // Long or short, the two cards are as tall as each other.
    QCoreApplication::processEvents();
    EXPECT_EQ(live->height(), watch->height());
    EXPECT_GE(live->height(), live->heightForWidth(live->width()));
    EXPECT_GE(watch->height(), watch->heightForWidth(watch->width()));
}

TEST(OnboardingKeyCaps, CapsOfAShortcutAreTheKeysPressedHere)
{
    using Cap = VenkalOnboardingKeyCaps::Cap;
    const auto symbols = [](const QList<Cap>& caps) {
        QStringList shown;
        for (const Cap& cap : caps)
            shown << cap.symbol;
        return shown.join(QLatin1Char(' '));
    };
    struct Case {
        Hotkey hotkey;
        const char* caps;
    };
    for (const Case& c : { Case { Hotkey::off(), "" }, Case { Hotkey::doubleTapCommand(), "Ctrl Ctrl" },
             Case { Hotkey::doubleTapControl(), "Super Super" },
             Case { Hotkey::modifierChord(Hotkey::shift | Hotkey::control), "Shift Super" },
             // The drawn order whatever the bits: Ctrl, Shift, Alt, Super, then the key.
             Case { Hotkey { 0x00, Hotkey::control | Hotkey::option | Hotkey::shift | Hotkey::command }, "Ctrl Shift Alt Super A" },
             Case { Hotkey { 0x31, Hotkey::option }, "Alt Space" } }) {
        EXPECT_EQ(symbols(onboardingKeyCaps(c.hotkey)), QString::fromUtf8(c.caps)) << c.hotkey.displayString().toStdString();
    }
    EXPECT_TRUE(onboardingKeyCaps(Hotkey::doubleTapCommand()).first().label.has_value());
    EXPECT_FALSE(onboardingKeyCaps(Hotkey { 0x00, Hotkey::command }).last().label.has_value()) << "a key reads as its name";
}

TEST(OnboardingKeyCaps, GroupsOfTheTaughtShortcutsDropWhatIsOffOrAbsent)
{
    const Hotkey chord = Hotkey::modifierChord(Hotkey::shift | Hotkey::control);
    struct Case {
        std::optional<Hotkey> voice;
        Hotkey smart;
        QStringList captions;
    };
    for (const Case& c : { Case { Hotkey::doubleTapCommand(), chord, { "Vozudi Ridi", "Smart Actions" } },
             Case { std::nullopt, chord, { "Smart Actions" } }, Case { Hotkey::off(), chord, { "Smart Actions" } },
             Case { Hotkey::doubleTapCommand(), Hotkey::off(), { "Vozudi Ridi" } },
             Case { std::nullopt, Hotkey::off(), {} } }) {
        const QList<VenkalOnboardingKeyCaps::Group> groups = Flow::shortcutKeyGroups(c.voice, c.smart);
        QStringList captions;
        for (const auto& group : groups)
            captions << group.caption.value_or(QString());
        EXPECT_EQ(captions, c.captions);
    }
    const auto groups = Flow::shortcutKeyGroups(Hotkey::doubleTapCommand(), chord);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_TRUE(groups[0].isSequential) << "a double tap is tapped, not held";
    EXPECT_FALSE(groups[1].isSequential);
}

TEST_F(OnboardingFlow, VoiceDemoGuidanceFollowsThePhaseAndTheBranch)
{
    // The live branch: everything connected, a microphone, the live path chosen.
    Flow live(host, progress);
    live.appear();
    primary(live);
    connectEverything(live);
    primary(live);
    primary(live);
    ASSERT_EQ(live.branch(), Branch::canSpeak);
    FakeHost watching;
    Flow watched(watching, progress);
    ASSERT_EQ(watched.branch(), Branch::cannotSpeak);
    struct Case {
        Phase phase;
        const char* liveText;
        const char* watchedText;
    };
    for (const Case& c : { Case { Phase::teaching, "Press these keys and say any line below", "Press it in any app and say any line below" },
             Case { Phase::recording, "Press again when done", "Press again when done" },
             Case { Phase::processing, "Working out what you said…", "Working out what you said…" },
             Case { Phase::completed, "That's Vozudi Ridi. One more to go.", "That's Vozudi Ridi. One more to go." } }) {
        host.phase = c.phase;
        watching.phase = c.phase;
        EXPECT_EQ(live.vozudiRidiGuidanceText(), QString::fromUtf8(c.liveText));
        EXPECT_EQ(watched.vozudiRidiGuidanceText(), QString::fromUtf8(c.watchedText));
    }
    // The phases with a status of their own show it.
    for (const Phase phase : { Phase::awaitingConfirmation, Phase::executing, Phase::failed, Phase::cancelled }) {
        host.phase = phase;
        const QString status = OnboardingVozudiRidiLifecycle::statusText(phase, InterfaceLanguage::english);
        ASSERT_FALSE(status.isEmpty());
        EXPECT_EQ(live.vozudiRidiGuidanceText(), status);
    }
}

TEST_F(OnboardingFlow, SmartActionsDemoLinesFollowItsPhase)
{
    Flow flow(host, progress);
    flow.appear();
    primary(flow);
    flow.actions().secondary->perform();
    primary(flow);
    primary(flow);
    ASSERT_EQ(flow.step(), Step::textActionsDemo);
    using Panel = SmartTranslateHUDPresentationPhase;
    struct Case {
        std::optional<Panel> panel; // none: the user's first touch of the sample note
        const char* headline;
        const char* detail; // none: no detail line
    };
    EXPECT_EQ(flow.smartActionsHeadline(), QStringLiteral("Watch, or try it yourself"));
    EXPECT_EQ(flow.smartActionsDetail(), QStringLiteral("Select the sentence, then press the shortcut below"));
    flow.smartActionsPanelTextChanged(true);
    for (const Case& c : { Case { std::nullopt, "Nice. Now press the shortcut", nullptr },
             Case { Panel::choosingAction, "Pick an action to try", "Translate, Summarize, Rewrite, or Explain" },
             Case { Panel::choosingOptions, "Pick an option, then press Enter ↵", nullptr },
             Case { Panel::result, "✓ You just saw Smart Actions in action", "Works on any text, in any app" } }) {
        if (c.panel)
            flow.smartActionsPanelPhaseChanged(c.panel);
        else
            flow.setInteractedWithSampleNote(true);
        EXPECT_EQ(flow.smartActionsHeadline(), QString::fromUtf8(c.headline));
        EXPECT_EQ(flow.smartActionsDetail().has_value(), c.detail != nullptr) << c.headline;
        if (c.detail) {
            EXPECT_EQ(*flow.smartActionsDetail(), QString::fromUtf8(c.detail));
        }
    }
}

// A panel that opened with nothing to act on is no demo seen: the step keeps asking for the
// selection and the shortcut, and closing it gives no tick. Text that comes after the panel
// showed counts from then on; the note's own selection reaches the shortcut on this step only.
TEST_F(OnboardingFlow, TheSmartActionsTickWaitsForAPanelThatHeldTheText)
{
    Flow flow(host, progress);
    flow.appear();
    primary(flow);
    flow.actions().secondary->perform();
    primary(flow);
    flow.sampleNoteProgrammaticSelectionChanged(QStringLiteral("too early"));
    EXPECT_FALSE(SelectedTextReader::selfSelection.has_value()) << "the note's loop handed text over before its step";
    primary(flow);
    ASSERT_EQ(flow.step(), Step::textActionsDemo);
    flow.sampleNoteProgrammaticSelectionChanged(QStringLiteral("Can we move"));
    EXPECT_EQ(SelectedTextReader::selfSelection, QStringLiteral("Can we move"));

    using Panel = SmartTranslateHUDPresentationPhase;
    flow.setInteractedWithSampleNote(true);
    for (const Panel shown : { Panel::choosingAction, Panel::choosingOptions, Panel::result, Panel::hidden }) {
        flow.smartActionsPanelPhaseChanged(shown);
        EXPECT_EQ(flow.smartActionsHeadline(), QStringLiteral("Nice. Now press the shortcut")) << int(shown);
    }
    // The text read a moment after the panel showed.
    flow.smartActionsPanelPhaseChanged(Panel::choosingAction);
    flow.smartActionsPanelTextChanged(true);
    EXPECT_EQ(flow.smartActionsHeadline(), QStringLiteral("Pick an action to try"));
    flow.smartActionsPanelTextChanged(false);
    flow.smartActionsPanelPhaseChanged(Panel::hidden);
    EXPECT_EQ(flow.smartActionsHeadline(), QStringLiteral("✓ You just saw Smart Actions in action"));
}

TEST_F(OnboardingFlow, TheSmartActionsPreviewTranslatesTheSampleIntoSpanishFromEnglishAndIntoEnglishFromTheRest)
{
    const QString english
        = QStringLiteral("Can we move tomorrow's design review to Thursday afternoon? I'd like to finish the prototype first.");
    struct Case {
        InterfaceLanguage language;
        const char* sample;
        const char* actions;
        const char* target;
        const char* result;
    };
    for (const Case& c : {
             Case { InterfaceLanguage::english, nullptr, "Translate,Summarize,Rewrite,Explain", "Target language: Español",
                 "¿Podemos mover la revisión de diseño de mañana al jueves por la tarde? Quiero terminar primero el prototipo." },
             Case { InterfaceLanguage::chinese, "明天的设计评审能挪到周四下午吗？我想先把原型做完。", "翻译,总结,改写,解释",
                 "目标语言：English", nullptr },
             Case { InterfaceLanguage::german, nullptr, "Übersetzen,Zusammenfassen,Umschreiben,Erklären", "Zielsprache: English",
                 nullptr } }) {
        FakeHost local;
        local.language = c.language;
        Flow flow(local, progress);
        const VenkalOnboardingSmartActionsPreview preview = flow.smartActionsPreview();
        EXPECT_EQ(preview.actions.join(QLatin1Char(',')).toStdString(), c.actions) << int(c.language);
        EXPECT_EQ(preview.targetLabel.toStdString(), c.target);
        EXPECT_EQ(preview.result, c.result ? QString::fromUtf8(c.result) : english) << int(c.language);
        EXPECT_FALSE(preview.frozenElapsed);
        if (c.sample) {
            EXPECT_EQ(flow.smartActionsSampleText(), QString::fromUtf8(c.sample));
        }
    }
    // The preview is drawn on the smart-actions step, with the flow's values.
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    FakeHost local;
    Flow flow(local, progress);
    flow.appear();
    primary(flow);
    flow.actions().secondary->perform();
    primary(flow);
    primary(flow);
    ASSERT_EQ(flow.step(), Step::textActionsDemo);
    VenkalOnboardingScreenWidget screen(flow, local, {});
    auto* shown = screen.findChild<VenkalOnboardingSmartActionsPreviewWidget*>(QStringLiteral("onboarding-smart-preview"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->model().targetLabel, QStringLiteral("Target language: Español"));
}

TEST(OnboardingExamples, ThreeRequestsEachWithWhatItCreatesInTheLanguage)
{
    const auto english = VenkalOnboardingExampleList::voiceCommandExamples(InterfaceLanguage::english);
    ASSERT_EQ(english.size(), 3);
    EXPECT_EQ(english[0].kind, Kind::appleNotes);
    EXPECT_EQ(english[1].kind, Kind::appleReminders);
    EXPECT_EQ(english[2].kind, Kind::appleCalendar);
    for (const InterfaceLanguage language : { InterfaceLanguage::german, InterfaceLanguage::japanese, InterfaceLanguage::chinese }) {
        const auto shown = VenkalOnboardingExampleList::voiceCommandExamples(language);
        ASSERT_EQ(shown.size(), english.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].result.size(), 2);
            EXPECT_NE(shown[i].utterance, english[i].utterance) << int(language);
            for (qsizetype f = 0; f < shown[i].result.size(); ++f) {
                EXPECT_NE(shown[i].result[f].label, english[i].result[f].label) << int(language);
                EXPECT_NE(shown[i].result[f].value, english[i].result[f].value) << int(language);
            }
        }
    }
}

TEST_F(OnboardingFlow, TheWatchedVoiceDemoMarksItsExamplesAsAPreview)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    for (const bool live : { true, false }) {
        FakeHost local;
        Flow flow(local, progress);
        flow.appear();
        primary(flow);
        connectEverything(flow);
        primary(flow);
        flow.setPrefersLiveDemo(live);
        primary(flow);
        ASSERT_EQ(flow.step(), Step::voiceDemo);
        VenkalOnboardingScreenWidget screen(flow, local, {});
        // Live, the lines to say; watched, the looping preview in their place.
        EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("onboarding-example-list")) != nullptr, live) << live;
        auto* loop = screen.findChild<VenkalOnboardingVozudiRidiLoopWidget*>(QStringLiteral("onboarding-voice-loop"));
        ASSERT_EQ(loop != nullptr, !live) << live;
        if (loop) {
            EXPECT_EQ(loop->model().previewLabel, QStringLiteral("Preview"));
            EXPECT_EQ(loop->model().listeningLabel, QStringLiteral("Listening…"));
            EXPECT_EQ(loop->model().examples.size(), 3);
            EXPECT_EQ(loop->model().createdLabel(QStringLiteral("Gnote")), QStringLiteral("Created in Gnote"));
        }
    }
}

} // namespace
} // namespace venkal
