// One raw key or button event through the path every user input takes: its interaction
// revision, the modifier state, the shortcut center's gestures and grab check, and the
// interaction monitors with the handled mark. 100,000 recorded events: typing, modifier taps
// and chords, clicks. Nothing asks the X server: the desktop parts are the test stand-ins.
// The counter "per_event" is the mean cost of one event; it must stay under 5 us.
#include "app/hub/hub_recording_state.h"
#include "app/shortcuts/hotkey.h"
#include "bench/bench_status.h"
#include "dictation/hotkeys/desktop_hotkey_center.h"
#include "dictation/hotkeys/raw_input_intake.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"
#include "dictation/writeback/interaction_anchor_handler.h"
#include "dictation/writeback/interaction_anchor_monitors.h"
#include "platform/fake/injected_key_grabs.h"
#include "platform/fake/scripted_keyboard_map.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <vector>

namespace {

using namespace venkal;

struct RecordedInput {
    bool isKey;
    bool pressed;
    quint32 detail;
    quint32 serverTime;
};

// Words typed with a space after each, a Control double tap every so often, a Super+Alt
// chord, a click between words.
std::vector<RecordedInput> recordedInput(int count)
{
    std::vector<RecordedInput> events;
    events.reserve(size_t(count) + 16);
    quint32 time = 1000;
    const quint32 letters[] = { 38, 56, 54, 40, 26, 41, 42, 43, 44, 45 };
    int word = 0;
    while (int(events.size()) < count) {
        for (int i = 0; i < 5; ++i) {
            const quint32 key = letters[(word + i) % 10];
            events.push_back({ true, true, key, time += 40 });
            events.push_back({ true, false, key, time += 30 });
        }
        events.push_back({ true, true, 65, time += 40 });
        events.push_back({ true, false, 65, time += 30 });
        switch (word++ % 4) {
        case 0:
            events.push_back({ false, true, 1, time += 200 });
            events.push_back({ false, false, 1, time += 80 });
            break;
        case 1:
            for (int tap = 0; tap < 2; ++tap) {
                events.push_back({ true, true, 37, time += 100 });
                events.push_back({ true, false, 37, time += 60 });
            }
            break;
        case 2:
            events.push_back({ true, true, 133, time += 100 });
            events.push_back({ true, true, 64, time += 30 });
            events.push_back({ true, false, 64, time += 60 });
            events.push_back({ true, false, 133, time += 30 });
            break;
        default:
            break;
        }
    }
    events.resize(size_t(count));
    return events;
}

void BM_RawEventIntake(benchmark::State& state)
{
    const std::vector<RecordedInput> events = recordedInput(int(state.range(0)));
    InjectedKeyGrabs grabs;
    ScriptedKeyboardMap keyboard;
    ExpressionWritebackInteractionRevisionTracker tracker;
    HubRecordingState recording;

    DesktopHotkeyCenter::Dependencies centerDependencies;
    centerDependencies.grabs = &grabs;
    centerDependencies.keyboard = &keyboard;
    centerDependencies.rawKeyboardEventsAvailable = [] { return true; };
    centerDependencies.isSecureInputEnabled = [] { return false; };
    DesktopHotkeyCenter center(std::move(centerDependencies));
    int actions = 0;
    (void)center.registerHotkey(Hotkey::doubleTapCommand(), [] { return false; }, [&] { ++actions; });
    (void)center.registerHotkey(Hotkey::modifierChord(Hotkey::control | Hotkey::option), {}, [&] { ++actions; });
    (void)center.registerHotkey({ 40, Hotkey::option }, {}, [&] { ++actions; });

    InteractionAnchorHandler::Dependencies handlerDependencies;
    handlerDependencies.recording = &recording;
    handlerDependencies.eventMatchesVenkalHotkey = [](quint32 keyCode, quint32 modifiers) {
        return keyCode == 8 && modifiers == Hotkey::option;
    };
    InteractionAnchorHandler handler(std::move(handlerDependencies));

    RawInputIntake::Dependencies intakeDependencies;
    intakeDependencies.tracker = &tracker;
    intakeDependencies.keyboard = &keyboard;
    intakeDependencies.monotonicMilliseconds = [] { return quint64(5000); };
    const QDateTime fixedNow = QDateTime::currentDateTimeUtc();
    intakeDependencies.now = [fixedNow] { return fixedNow; };
    RawInputIntake intake(std::move(intakeDependencies));

    InteractionAnchorMonitors::Dependencies monitorDependencies;
    monitorDependencies.handler = &handler;
    monitorDependencies.recording = &recording;
    monitorDependencies.keyCodeForKeycode = [&](quint32 keycode) { return intake.keyCodeForKeycode(keycode); };
    monitorDependencies.currentModifiers = [&] { return intake.modifierState().modifiers(); };
    InteractionAnchorMonitors monitors(std::move(monitorDependencies));
    intake.setCenter(&center);
    intake.setMonitors(&monitors);

    for (auto _ : state) {
        for (const RecordedInput& event : events) {
            const quint64 revision = event.pressed ? intake.countPress() : 0;
            if (event.isKey)
                intake.handleKey(event.detail, event.pressed, event.serverTime, revision);
            else
                intake.handleButton(event.pressed, event.serverTime, revision);
        }
        // The gestures' actions run a loop turn later; run them outside the timing.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    state.counters["per_event"] = benchmark::Counter(
        double(state.iterations()) * double(events.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["handled_all"] = recording.handledExpressionWritebackInteractionRevision() == tracker.currentRevision();
    state.counters["actions"] = actions;
}

BENCHMARK(BM_RawEventIntake)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
