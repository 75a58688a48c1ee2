#include "tools/desktop_probe_clipboard.h"

#include "clipboard-support/clipboard_read_reply.h"
#include "insertion/selection/clipboard_read_process.h"
#include "insertion/selection/desktop_selection_readers.h"
#include "insertion/selection/selected_text_reader.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "platform/linux/x11/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/x11_desktop_session.h"
#include "platform/linux/x_input_focus_process.h"
#include "platform/linux/x11/x11_pasteboard.h"
#include "platform/linux/x11/x_raw_input_stream.h"
#include "platform/linux/x11/xkb_keymap.h"
#include "platform/linux/x11/xtest_synthetic_keyboard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <cstring>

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
    return [](const QString& name, const QString&, double timeout) {
        return ClipboardReadProcess::read<ClipboardReadReply>({QLatin1String(ClipboardReadReply::argument), name},
            QStringLiteral(VENKAL_CLIPBOARD_READER), timeout, ClipboardReadProcess::clipboardReplyByteLimit);
    };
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "promise-paste") == 0 || std::strcmp(argv[i], "select") == 0)
            return true;
    }
    return false;
}

int probeClipboardRead(const QByteArray& display, const QStringList& arguments)
{
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    const QString selection = arguments.value(0, QStringLiteral("CLIPBOARD"));
    const std::optional<ClipboardReadReply> reply = probeHelperRead()(selection, {}, 2.0);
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
    // Stay the owner a moment, so a clipboard manager can take a copy of what came back.
    probeRunEventLoopFor(300);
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
    options.pasteboard = std::make_shared<X11Pasteboard>(display);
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
        return text ? 0 : 1;
    }
    const std::optional<ContentActionSourceRepresentation> source =
        probeAwait(readers.selectedText->readSourceRepresentation(copy, prefer, std::nullopt, false));
    if (!source) {
        printClipboardProbeObject({{"source", QJsonValue()}});
        return 1;
    }
    QJsonObject object {{"rawText", source->rawText}, {"html", source->html ? QJsonValue(QString::fromUtf8(*source->html)) : QJsonValue()},
        {"richTextBytes", source->richText ? qint64(source->richText->size()) : qint64(-1)},
        {"leaseProcess", source->selectionAuthority ? qint64(source->selectionAuthority->processID) : qint64(0)}};
    printClipboardProbeObject({{"source", object}});
    // Stay the owner a moment, so a clipboard manager can take a copy of what came back.
    probeRunEventLoopFor(300);
    return 0;
}

} // namespace venkal
