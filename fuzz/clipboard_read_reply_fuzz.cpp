// The application decodes whatever the helper program left on its pipe: feed the decoder
// arbitrary bytes (a corpus of real replies helps: venkal-desktop-probe can write them).
#include "clipboard-support/clipboard_read_reply.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto reply = venkal::ClipboardReadReply::decode(bytes)) {
        // What decodes must encode again.
        (void)reply->encoded();
    }
    (void)venkal::FocusedApplicationReadReply::decode(bytes);
    return 0;
}
