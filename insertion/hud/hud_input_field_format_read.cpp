#include "insertion/hud/hud_input_field_format_read.h"

#include "clipboard-support/clipboard_read_reply.h"
#include "platform/input/pasteboard.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

namespace venkal {

namespace {

QCoro::Task<std::optional<ContentActionSourceRepresentation>> hudFieldReadFormats(
    std::shared_ptr<SystemPasteboard> pasteboard, PasteboardSnapshot::ReadOperation read)
{
    QCoro::Task<std::optional<ClipboardReadReply>> reading
        = PasteboardSnapshot::readBounded(*pasteboard, hudInputFieldFormatReadTimeoutSeconds, std::move(read));
    const std::optional<ClipboardReadReply> reply = co_await reading;
    if (!reply)
        co_return std::nullopt;
    co_return ContentActionSourceRepresentation::captured(
        reply->string, PasteboardSnapshot::fromReply(*reply), ContentActionSourceKind::manualText, std::nullopt);
}

} // namespace

HUDInputFieldFormatReader hudInputFieldFormatReader(
    std::shared_ptr<SystemPasteboard> pasteboard, PasteboardSnapshot::ReadOperation read)
{
    return [pasteboard = std::move(pasteboard), read = std::move(read)](HUDInputFieldFormatAnswer answer) {
        if (!pasteboard || !QCoreApplication::instance()) {
            answer(std::nullopt);
            return;
        }
        QCoro::connect(hudFieldReadFormats(pasteboard, read), QCoreApplication::instance(),
            [answer = std::move(answer)](std::optional<ContentActionSourceRepresentation> source) { answer(std::move(source)); });
    };
}

} // namespace venkal
