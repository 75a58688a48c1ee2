// venkal_hotkey_probe [seconds]: the global shortcuts and gestures on the X display of
// $DISPLAY, for a person to try. Registers Alt+K (stored Option-K), a double tap of Control
// (stored Command), the chord Super+Alt (stored Control+Option) and Escape as a transient key,
// and prints one line for each that fires, the registration failures as the application
// reports them, and every second the interactions counted and handled. Keys are not printed.
#include "app/shortcuts/hotkey.h"
#include "dictation/hotkeys/desktop_hotkey_center.h"
#include "dictation/hotkeys/desktop_input_session.h"
#include "dictation/hotkeys/raw_input_intake.h"
#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using namespace venkal;

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30;
    DesktopInputSession session;
    std::unique_ptr<DesktopHotkeyCenter> center = session.makeHotkeyCenter();
    const auto report = [](const char* what) {
        return [what] {
            std::printf("fired: %s\n", what);
            std::fflush(stdout);
        };
    };
    const auto check = [](const char* what, const Result<quint32, HotkeyRegistrationFailure>& result) {
        if (result)
            std::printf("registered %s\n", what);
        else
            std::printf("refused %s: kind %d status %d\n", what, int(result.error().kind()), result.error().status());
    };
    check("Alt+K", center->registerHotkey({ 40, Hotkey::option }, {}, report("Alt+K")));
    check("double tap of Control",
        center->registerHotkey(Hotkey::doubleTapCommand(), [] { return false; }, report("double tap of Control")));
    check("chord Super+Alt",
        center->registerHotkey(Hotkey::modifierChord(Hotkey::control | Hotkey::option), {}, report("chord Super+Alt")));
    const std::optional<quint32> escape = center->registerTransientHotkey(53, 0, report("Escape"));
    std::printf(escape ? "registered Escape\n" : "refused Escape\n");
    std::fflush(stdout);

    QTimer status;
    QObject::connect(&status, &QTimer::timeout, [&] {
        std::printf("interactions counted: %llu\n", static_cast<unsigned long long>(session.tracker().currentRevision()));
        std::fflush(stdout);
    });
    status.start(1000);
    QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
    return application.exec();
}
