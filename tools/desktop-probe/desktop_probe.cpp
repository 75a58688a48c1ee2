// venkal-desktop-probe: prints what the desktop session layer sees on the display ($DISPLAY
// or --display :N), one JSON object per line, for a person or a script to read.
//
//   venkal-desktop-probe [--display :N] COMMAND [ARGUMENTS]
//   frontmost            the frontmost application (pid, bundle id, launch date, window)
//   counters             the physical-input counters after a sync with the server
//   watch [SECONDS]      every raw key and button event (default 10 s): whose it is, and the
//                        counters at the end
//   keymap               the keyboard group, its layout name and the real modifier masks
//   paste-key            the key pressed with Ctrl to paste under the layout in use
//   clipboard-count [SECONDS]
//                        the clipboard's change count after a round trip; with SECONDS, again
//                        at every change until then
//   type [--key-interval MS] [--run] TEXT
//                        types TEXT into the focused window as Venkal's own input (MS
//                        between its keys, each sent on its own; --run: in pieces within one
//                        typing run that holds the focus, as a delivery types, and how much
//                        went in)
//   paste                presses Ctrl and the paste key in the focused window
//   focused-element [--pid N]
//                        the focused element as the accessibility layer reads it (of one
//                        application with --pid); role, subrole, title, value, selection,
//                        frame, window, and whether it is secure input
//   secure-input [SECONDS]
//                        the secure-input flag as the focus moves (default 10 s)
//   target               the frontmost application's captured target: mode, elements, snapshot,
//                        identity tokens, direct-write proof and the messages it cost
//   common-text          the common-text read of the frontmost application between two
//                        admissions: its binding, or why there is none
//   write TEXT           delivers TEXT into the focused field as a dictation would: receipt,
//                        the writer's record and diagnostics
//   type-checked TEXT    the re-insert's typing: the focus wait, every check, then the keys
//   snippet [--wait MS] TEXT
//                        the snippet palette's insertion: binds the focused field, waits 180 ms
//                        (or MS), writes TEXT into that field if it is still the same
//
// A command that gives the user's clipboard back (write, promise-paste, select --copy) leaves
// a child of its own holding it, as xclip does, so that it outlives the probe.
//
// A command is one entry of the table in main(): add a row to add one.
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "insertion/writer/unicode_typing.h"
#include "platform/linux/x11/keyboard/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/windows/x11_desktop_session.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "platform/linux/x11/windows/x_frontmost_application_lookup.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"
#include "tools/desktop-probe/desktop_probe_accessibility.h"
#include "tools/desktop-probe/desktop_probe_focus.h"
#include "tools/desktop-probe/desktop_probe_clipboard.h"
#include "tools/desktop-probe/desktop_probe_writer.h"
#include "tools/desktop-probe/desktop_probe_receiver.h"

#include <QCoreApplication>
#include <memory>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace venkal;

void printObject(const QJsonObject& object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

struct ProbeContext {
    QByteArray display;
    QStringList arguments;
};

QJsonObject countersObject(const RawInputCounters& counters)
{
    return { { "keyDown", qint64(counters.keyDown) }, { "leftMouseDown", qint64(counters.leftButtonDown) },
        { "rightMouseDown", qint64(counters.rightButtonDown) }, { "otherMouseDown", qint64(counters.otherButtonDown) } };
}

int probeFrontmost(const ProbeContext& context)
{
    XFrontmostApplicationLookup lookup(context.display);
    if (!lookup.isAvailable()) {
        printObject({ { "error", lookup.unavailableReason() } });
        return 1;
    }
    const auto window = lookup.frontmostWindow();
    if (!window) {
        printObject({ { "frontmost", QJsonValue::Null } });
        return 0;
    }
    QJsonObject result { { "window", qint64(window->id) },
        { "foundBy", window->source == XFrontmostApplicationLookup::Window::Source::activeWindow ? "activeWindow" : "inputFocus" } };
    if (const auto application = lookup.applicationOfWindow(window->id)) {
        result.insert("pid", application->processIdentifier);
        result.insert("bundleIdentifier", application->bundleIdentifier ? QJsonValue(*application->bundleIdentifier) : QJsonValue());
        result.insert("localizedName", application->localizedName ? QJsonValue(*application->localizedName) : QJsonValue());
        result.insert("launchDate",
            application->launchDate ? QJsonValue(application->launchDate->toString(Qt::ISODateWithMs)) : QJsonValue());
    } else {
        result.insert("pid", QJsonValue::Null);
    }
    printObject(result);
    return 0;
}

int probeCounters(const ProbeContext& context)
{
    const auto stream = XRawInputStream::shared(context.display);
    const auto counters = stream->syncedCounters();
    if (!counters) {
        printObject({ { "error", stream->status() == XRawInputStream::Status::available
                                      ? QStringLiteral("the server did not answer the sync")
                                      : stream->unavailableReason() } });
        return 1;
    }
    printObject(countersObject(*counters));
    return 0;
}

int probeWatch(const ProbeContext& context)
{
    const int seconds = context.arguments.value(0, QStringLiteral("10")).toInt();
    const auto stream = XRawInputStream::shared(context.display);
    if (stream->status() != XRawInputStream::Status::available) {
        printObject({ { "error", stream->unavailableReason() } });
        return 1;
    }
    static const char* const kinds[] = { "keyPress", "keyRelease", "buttonPress", "buttonRelease" };
    QObject receiver;
    const auto subscription = stream->subscribe(
        [](const RawInputEvent& event) {
            printObject({ { "event", kinds[int(event.kind)] }, { "detail", qint64(event.detail) },
                { "serverTime", qint64(event.serverTime) }, { "xtest", event.deviceIsXTest },
                { "whose", event.isOwnSynthetic ? "venkal" : "user" } });
        },
        &receiver, { XRawInputStream::Delivery::queuedToContext, true });
    // The application object is a core one: qApp would cast it to QGuiApplication here.
    QTimer::singleShot(std::max(seconds, 1) * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    if (const auto counters = stream->syncedCounters())
        printObject(countersObject(*counters));
    return 0;
}

int probeKeymap(const ProbeContext& context)
{
    XkbKeymap keymap(context.display);
    if (!keymap.isAvailable()) {
        printObject({ { "error", keymap.unavailableReason() } });
        return 1;
    }
    const auto masks = keymap.modifierMasks();
    printObject({ { "group", qint64(keymap.currentGroup()) }, { "groups", qint64(keymap.groupCount()) },
        { "layout", keymap.groupName(keymap.currentGroup()) },
        { "masks",
            QJsonObject { { "shift", qint64(masks.shift) }, { "lock", qint64(masks.lock) }, { "control", qint64(masks.control) },
                { "alt", qint64(masks.alt) }, { "super", qint64(masks.super) }, { "numLock", qint64(masks.numLock) },
                { "altGr", qint64(masks.altGr) } } } });
    return 0;
}

int probePasteKey(const ProbeContext& context)
{
    auto keymap = std::make_shared<XkbKeymap>(context.display);
    if (!keymap->isAvailable()) {
        printObject({ { "error", keymap->unavailableReason() } });
        return 1;
    }
    auto provider = std::make_shared<SystemCommandKeyboardLayoutProvider>(keymap, context.display);
    const auto snapshot = provider->currentSnapshot();
    if (!snapshot) {
        printObject({ { "error", QStringLiteral("the layout cannot be read") } });
        return 1;
    }
    const auto key = LogicalPasteShortcutKeyResolver::resolvePasteKeyCode(*snapshot);
    printObject({ { "layout", snapshot->inputSourceID }, { "group", qint64(keymap->currentGroup()) },
        { "pasteKeyCode", key ? QJsonValue(qint64(*key)) : QJsonValue() },
        { "keysWithCharacters", qint64(snapshot->commandModifiedCharacters.size()) } });
    return 0;
}

int probeClipboardCount(const ProbeContext& context)
{
    X11Pasteboard pasteboard(context.display);
    std::int64_t count = pasteboard.changeCount();
    if (count == SystemPasteboard::kUnavailableChangeCount) {
        printObject({ { "error", QStringLiteral("the clipboard's changes cannot be counted on this display") } });
        return 1;
    }
    printObject({ { "changeCount", qint64(count) } });
    const int seconds = context.arguments.value(0, QStringLiteral("0")).toInt();
    if (seconds <= 0)
        return 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        const std::int64_t now = pasteboard.changeCount();
        if (now != count)
            printObject({ { "changeCount", qint64(now) } });
        count = now;
    });
    poll.start(100);
    QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    return 0;
}

int probeType(const ProbeContext& context)
{
    QStringList words = context.arguments;
    XTestSyntheticKeyboard::Options options;
    if (words.size() >= 2 && words.first() == QStringLiteral("--key-interval")) {
        options.keyInterval = std::chrono::milliseconds(words.at(1).toInt());
        words = words.mid(2);
    }
    const bool inRun = !words.isEmpty() && words.first() == QStringLiteral("--run");
    if (inRun)
        words = words.mid(1);
    XTestSyntheticKeyboard keyboard(
        XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(context.display)), context.display, options);
    if (inRun) {
        const TypingReport report = typeUnicodeWhileFocusHolds(keyboard, words.join(QLatin1Char(' ')), {});
        printObject({ { "typed", report.complete }, { "typedUnits", qint64(report.typedUnits) } });
        return report.complete ? 0 : 1;
    }
    const auto typed = keyboard.typeText(words.join(QLatin1Char(' ')));
    printObject({ { "typed", bool(typed) }, { "error", typed ? QJsonValue() : QJsonValue(int(typed.error())) } });
    return typed ? 0 : 1;
}

int probePaste(const ProbeContext& context)
{
    auto keymap = std::make_shared<XkbKeymap>(context.display);
    LogicalPasteShortcutKeyResolver resolver(std::make_shared<SystemCommandKeyboardLayoutProvider>(keymap, context.display));
    XTestSyntheticKeyboard keyboard(XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(context.display)), context.display);
    const auto key = resolver.resolvePasteKeyCode();
    const auto control = keyboard.modifierKeyCode(SyntheticModifier::control);
    if (!key || !control) {
        printObject({ { "error", key ? QStringLiteral("no Control key") : QStringLiteral("the layout has no paste key") } });
        return 1;
    }
    const auto pressed = pressSyntheticChord(keyboard, SyntheticChord { { *control }, *key, std::chrono::milliseconds(10), {} });
    printObject({ { "pressed", bool(pressed) }, { "pasteKeyCode", qint64(*key) }, { "controlKeyCode", qint64(*control) } });
    return pressed ? 0 : 1;
}

struct ProbeCommand {
    const char* name;
    const char* help;
    std::function<int(const ProbeContext&)> run;
};

void printProbeUsage(const std::vector<ProbeCommand>& commands)
{
    std::fprintf(stderr, "usage: venkal-desktop-probe [--display :N] COMMAND [ARGUMENTS]\n");
    for (const ProbeCommand& command : commands)
        std::fprintf(stderr, "  %-12s %s\n", command.name, command.help);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's clipboard needs the xcb platform; every other command runs without a GUI.
    std::unique_ptr<QCoreApplication> application = probeNeedsGuiApplication(argc, argv)
        ? std::make_unique<QGuiApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    const std::vector<ProbeCommand> commands {
        { "frontmost", "the frontmost application", probeFrontmost },
        { "counters", "the physical-input counters after a sync", probeCounters },
        { "watch", "raw key and button events for SECONDS (default 10)", probeWatch },
        { "keymap", "keyboard group, layout and modifier masks", probeKeymap },
        { "paste-key", "the key pressed with Ctrl to paste under the layout in use", probePasteKey },
        { "clipboard-count", "the clipboard's change count; with SECONDS, at every change", probeClipboardCount },
        { "type", "types TEXT into the focused window as Venkal's own input (--key-interval MS between its keys)", probeType },
        { "paste", "presses Ctrl and the paste key in the focused window", probePaste },
        { "focused-element", "the focused element as accessibility reads it (--pid N: of one application)",
            [](const ProbeContext& c) { return probeFocusedElement(c.display, c.arguments); } },
        { "secure-input", "the secure-input flag as the focus moves, for SECONDS (default 10)",
            [](const ProbeContext& c) { return probeSecureInput(c.display, c.arguments); } },
        { "target", "the frontmost application's captured target, its snapshot and identity tokens",
            [](const ProbeContext& c) { return probeTarget(c.display, c.arguments); } },
        { "common-text", "the common-text read of the frontmost application: its binding, or why none",
            [](const ProbeContext& c) { return probeCommonText(c.display, c.arguments); } },
        { "clipboard-read", "the helper program's reply for SELECTION (default CLIPBOARD)",
            [](const ProbeContext& c) { return probeClipboardRead(c.display, c.arguments); } },
        { "guard", "the recording-start focus guard of the frontmost application: outcome, elapsed ms, window token",
            [](const ProbeContext& c) { return probeGuard(c.display, c.arguments); } },
        { "source-context", "the polish source application and the context of its focused input",
            [](const ProbeContext& c) { return probeSourceContext(c.display, c.arguments); } },
        { "observe", "begin and guard as at a recording start, then observation, evidence and classification",
            [](const ProbeContext& c) { return probeObserve(c.display, c.arguments); } },
        { "write", "delivers TEXT into the focused field as a dictation would: receipt, record, diagnostics",
            [](const ProbeContext& c) { return probeWrite(c.display, c.arguments); } },
        { "type-checked", "waits for another application's keyboard focus, then types TEXT with every check",
            [](const ProbeContext& c) { return probeTypeChecked(c.display, c.arguments); } },
        { "snippet", "binds the focused field as the snippet palette does, then inserts TEXT there (--wait MS first)",
            [](const ProbeContext& c) { return probeSnippet(c.display, c.arguments); } },
        { "promise-paste", "publish TEXT as a promise, paste it (--terminal: Ctrl+Shift), give the clipboard back",
            [](const ProbeContext& c) { return probePromisePaste(c.display, c.arguments); } },
        { "select", "the frontmost selection (--copy: Ctrl+C allowed, a terminal's PRIMARY instead, --prefer: copy first, --source: formats and lease)",
            [](const ProbeContext& c) { return probeSelect(c.display, c.arguments); } },
        { "hold-clipboard", "(for the probe itself) owns the clipboard item on standard input until another client takes it",
            [](const ProbeContext& c) { return probeHoldClipboard(c.display, c.arguments); } },
    };
    QStringList arguments = application->arguments().mid(1);
    ProbeContext context;
    if (arguments.size() >= 2 && arguments.first() == QStringLiteral("--display")) {
        context.display = arguments.at(1).toLocal8Bit();
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty()) {
        printProbeUsage(commands);
        return 2;
    }
    const QString name = arguments.takeFirst();
    context.arguments = arguments;
    for (const ProbeCommand& command : commands) {
        if (name == QLatin1String(command.name))
            return command.run(context);
    }
    std::fprintf(stderr, "unknown command: %s\n", qPrintable(name));
    printProbeUsage(commands);
    return 2;
}
