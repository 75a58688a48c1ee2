#include "tools/desktop-probe/desktop_probe_clipboard.h"

#include "clipboard-support/clipboard_read_reply.h"
#include "insertion/selection/desktop_selection_readers.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "insertion/selection/selected_text_reader.h"
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "platform/linux/x11/keyboard/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/windows/x11_desktop_session.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "platform/linux/x_input_focus_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace venkal {
namespace {

void printClipboardProbeObject(const QJsonObject& object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

QJsonObject clipboardReplyJson(const ClipboardReadReply& reply)
{
    QJsonArray items;
    for (const ClipboardItemData& item : reply.items) {
        QJsonObject types;
        for (const auto& [type, data] : item)
            types.insert(type, qint64(data.size()));
        items.append(types);
    }
    QJsonObject object {{"complete", reply.complete}, {"start", qint64(reply.start)}, {"end", qint64(reply.end)}, {"itemBytes", items}};
    if (reply.string)
        object.insert(QStringLiteral("string"), reply.string->left(200));
    return object;
}

PasteboardSnapshot::ReadOperation probeHelperRead()
{
    return PasteboardSnapshot::helperReadOperation(QStringLiteral(VENKAL_CLIPBOARD_READER));
}

template <class T> T probeAwait(QCoro::Task<T> task)
{
    std::optional<T> value;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<void> {
        value = co_await std::move(task);
        loop.quit();
    };
    QCoro::Task<void> running = run();
    if (!value)
        loop.exec();
    return std::move(*value);
}

void probeRunEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

bool probeNeedsGuiApplication(int argc, char** argv)
{
    // Only the command decides: a text to type or write may hold any word.
    int command = 1;
    if (argc > 2 && std::strcmp(argv[1], "--display") == 0)
        command = 3;
    if (command >= argc)
        return false;
    for (const char* name : {"promise-paste", "select", "write", "hold-clipboard"}) {
        if (std::strcmp(argv[command], name) == 0)
            return true;
    }
    return false;
}

void probeKeepClipboardAfterExit(SystemPasteboard& pasteboard, const QByteArray& display)
{
    const std::optional<ClipboardItemData> item = pasteboard.ownWrittenItem();
    // Nothing of ours there (or the clipboard left with no owner, which needs nobody).
    if (!item || item->isEmpty())
        return;
    ClipboardReadReply reply;
    reply.items = {*item};
    reply.complete = true;
    const std::optional<QByteArray> encoded = reply.encoded();
    const QByteArray self = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    if (!encoded || self.isEmpty())
        return;
    int input[2] = {-1, -1};
    if (::pipe2(input, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: it outlives this probe and whatever ran it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    QByteArray displayArgument = display.isEmpty() ? qgetenv("DISPLAY") : display;
    QByteArray program = self;
    QByteArray displayFlag("--display");
    QByteArray command("hold-clipboard");
    char* argv[] = {program.data(), displayFlag.data(), displayArgument.data(), command.data(), nullptr};
    pid_t child = -1;
    const std::int64_t before = pasteboard.changeCount();
    const int spawned = ::posix_spawn(&child, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    if (spawned != 0) {
        ::close(input[1]);
        return;
    }
    for (qsizetype written = 0; written < encoded->size();) {
        const ssize_t sent = ::write(input[1], encoded->constData() + written, std::size_t(encoded->size() - written));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            break;
        written += sent;
    }
    ::close(input[1]);
    // Ours until the child writes: leaving earlier would empty the clipboard meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (pasteboard.changeCount() == before && waited.elapsed() < 2000)
        probeRunEventLoopFor(20);
}

int probeHoldClipboard(const QByteArray& display, const QStringList&)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    const std::optional<ClipboardReadReply> reply = ClipboardReadReply::decode(input.readAll());
    if (!reply || reply->items.size() != 1)
        return 1;
    X11Pasteboard pasteboard(display);
    const std::optional<std::int64_t> held = pasteboard.writeExactItem(reply->items.first());
    if (!held)
        return 1;
    // Until another client takes the clipboard, or the display goes.
    for (;;) {
        probeRunEventLoopFor(200);
        const std::int64_t now = pasteboard.changeCount();
        if (now != *held)
            return 0;
    }
}

int probeClipboardRead(const QByteArray& display, const QStringList& arguments)
{
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    const QString selection = arguments.value(0, QStringLiteral("CLIPBOARD"));
    const std::optional<ClipboardReadReply> reply = probeHelperRead()(selection, {}, 2.0, CancellationToken());
    if (!reply) {
        printClipboardProbeObject({{"error", QStringLiteral("the helper gave no reply")}});
        return 1;
    }
    printClipboardProbeObject(clipboardReplyJson(*reply));
    return 0;
}

int probePromisePaste(const QByteArray& display, const QStringList& arguments)
{
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    const bool terminal = arguments.contains(QStringLiteral("--terminal"));
    QStringList words = arguments;
    words.removeAll(QStringLiteral("--terminal"));
    const QString text = words.join(QLatin1Char(' '));
    if (text.isEmpty()) {
        printClipboardProbeObject({{"error", QStringLiteral("usage: promise-paste [--terminal] TEXT")}});
        return 2;
    }
    X11Pasteboard pasteboard(display);
    const std::optional<ClipboardReadReply> before = probeAwait(PasteboardSnapshot::readBounded(pasteboard, 0.75, probeHelperRead()));
    if (!before) {
        printClipboardProbeObject({{"error", QStringLiteral("the clipboard could not be read (changing, or no helper)")}});
        return 1;
    }
    printClipboardProbeObject({{"snapshot", clipboardReplyJson(*before)}});
    const PasteboardSnapshot snapshot = PasteboardSnapshot::fromReply(*before);

    auto keymap = std::make_shared<XkbKeymap>(display);
    LogicalPasteShortcutKeyResolver resolver(std::make_shared<SystemCommandKeyboardLayoutProvider>(keymap, display));
    XTestSyntheticKeyboard keyboard(XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(display)), display);
    const std::optional<std::uint16_t> key = resolver.resolvePasteKeyCode();
    const std::optional<PasteChord> chord = key ? PasteChord::make(keyboard, *key, terminal) : std::nullopt;
    if (!chord) {
        printClipboardProbeObject({{"error", QStringLiteral("no paste chord on this layout")}});
        return 1;
    }

    const PasteboardPromisePublication publication = PasteboardPromiseTransport::publish(text, pasteboard, snapshot);
    printClipboardProbeObject({{"publish", qint64(int(publication.kind))}, {"countDelta", qint64(publication.countDelta)}});
    if (!publication.ownership)
        return 1;
    // An eager reader (a clipboard manager) may read the promise at once: give those reads time.
    probeRunEventLoopFor(100);
    std::optional<PasteboardPromiseOwnership> ownership = publication.ownership;
    bool receiptsAvailable = false;
    const std::optional<std::uint64_t> pressedAt = chord->press(keyboard, [&] {
        ownership = PasteboardPromiseTransport::republishIfMaterialized(*ownership, text, pasteboard);
        if (!ownership)
            return;
        receiptsAvailable = ownership->provider->preArmReadCount == 0;
        ownership->provider->armedAtUptimeNanoseconds = ownership->provider->clock();
    });
    probeRunEventLoopFor(500);
    PasteReceiptState receipt = PasteReceiptState::unavailable;
    if (ownership && receiptsAvailable)
        receipt = !ownership->provider->receiptUptimes.isEmpty() ? PasteReceiptState::received
            : ownership->provider->ownershipLost                 ? PasteReceiptState::unavailable
                                                                 : PasteReceiptState::notObserved;
    printClipboardProbeObject({{"pressed", pressedAt.has_value()}, {"receipt", pasteReceiptStateRawValue(receipt)},
        {"receipts", ownership ? qint64(ownership->provider->receiptUptimes.size()) : 0},
        {"earlyReads", ownership ? qint64(ownership->provider->preArmReadCount) : 0}});
    if (!ownership) {
        printClipboardProbeObject({{"restore", QStringLiteral("ownershipLost")}});
        return 1;
    }
    const PasteboardRestorationResult restored = PasteboardPromiseTransport::restore(snapshot, pasteboard, *ownership);
    const char* names[] = {"restored", "ownershipLost", "failed"};
    printClipboardProbeObject({{"restore", QLatin1String(names[int(restored)])}});
    probeKeepClipboardAfterExit(pasteboard, display);
    return restored == PasteboardRestorationResult::restored ? 0 : 1;
}

int probeSelect(const QByteArray& display, const QStringList& arguments)
{
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    const bool copy = arguments.contains(QStringLiteral("--copy"));
    const bool prefer = arguments.contains(QStringLiteral("--prefer"));
    DesktopSelectionReaders::Options options;
    options.displayName = display;
    options.session = std::make_shared<X11DesktopSession>(display);
    const auto pasteboard = std::make_shared<X11Pasteboard>(display);
    options.pasteboard = pasteboard;
    options.keyboard = std::make_shared<XTestSyntheticKeyboard>(XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(display)), display);
    options.helperRead = probeHelperRead();
    // The helper is not beside this tool: the focus is asked in process, as the helper would.
    auto focus = std::make_shared<XInputFocusProcess>(display);
    options.focusedProcess = [focus]() -> std::optional<std::int32_t> {
        const std::optional<qint64> pid = focus->processId();
        return pid && *pid > 0 ? std::optional<std::int32_t>(std::int32_t(*pid)) : std::nullopt;
    };
    const DesktopSelectionReaders readers = DesktopSelectionReaders::make(std::move(options));
    if (!arguments.contains(QStringLiteral("--source"))) {
        const std::optional<QString> text = probeAwait(readers.selectedText->readSelectedText(copy, prefer));
        printClipboardProbeObject({{"selectedText", text ? QJsonValue(*text) : QJsonValue()}});
        probeKeepClipboardAfterExit(*pasteboard, display);
        return text ? 0 : 1;
    }
    const std::optional<ContentActionSourceRepresentation> source =
        probeAwait(readers.selectedText->readSourceRepresentation(copy, prefer, std::nullopt, false));
    if (!source) {
        printClipboardProbeObject({{"source", QJsonValue()}});
        probeKeepClipboardAfterExit(*pasteboard, display);
        return 1;
    }
    QJsonObject object {{"rawText", source->rawText}, {"html", source->html ? QJsonValue(QString::fromUtf8(*source->html)) : QJsonValue()},
        {"richTextBytes", source->richText ? qint64(source->richText->size()) : qint64(-1)},
        {"leaseProcess", source->selectionAuthority ? qint64(source->selectionAuthority->processID) : qint64(0)}};
    printClipboardProbeObject({{"source", object}});
    probeKeepClipboardAfterExit(*pasteboard, display);
    return 0;
}

} // namespace venkal
