#include "clipboard-support/core/clipboard_reply_encoding.h"

#include "clipboard-support/core/clipboard_capture.h"
#include "clipboard-support/core/clipboard_reader_protocol.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace venkal {
namespace {

// Values from this size on are written from where they are instead of being gathered.
constexpr std::size_t kReplyBorrowedBytes = 4096;

int encodingWidthOf(std::uint64_t value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFFu)
        return 4;
    return 8;
}

void appendBigEndian(std::string& out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// An integer object: the smallest of 1, 2, 4 or 8 bytes; negative values take eight, which
// readers take as signed.
void appendIntegerObject(std::string& out, std::int64_t value)
{
    const int width = value < 0 ? 8 : encodingWidthOf(std::uint64_t(value));
    const int exponent = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
    out.push_back(char(0x10 | exponent));
    appendBigEndian(out, std::uint64_t(value), width);
}

// A marker with its object count, the count following as an integer from 15 on.
std::string encodingHead(unsigned kind, std::uint64_t count)
{
    std::string head;
    if (count < 15) {
        head.push_back(char((kind << 4) | count));
    } else {
        head.push_back(char((kind << 4) | 0x0F));
        appendIntegerObject(head, std::int64_t(count));
    }
    return head;
}

bool encodingIsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

void appendUnit(std::string& out, char16_t unit)
{
    out.push_back(char(unit >> 8));
    out.push_back(char(unit & 0xFF));
}

bool isUtf8Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::string utf16BigEndianFromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t at = 0;
    const std::size_t size = utf8.size();
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        at = 3;
    while (at < size) {
        const unsigned char lead = bytes[at++];
        if (lead < 0x80) {
            appendUnit(out, lead);
            continue;
        }
        std::size_t needed = 0;
        char32_t smallest = 0;
        char32_t code = 0;
        if (lead >= 0xC2 && lead < 0xE0) {
            needed = 1;
            smallest = 0x80;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            needed = 2;
            smallest = 0x800;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            needed = 3;
            smallest = 0x10000;
            code = lead & 0x07;
        }
        bool valid = needed > 0 && size - at >= needed;
        for (std::size_t i = 0; valid && i < needed; ++i) {
            if (!isUtf8Continuation(bytes[at + i]))
                valid = false;
            else
                code = (code << 6) | (bytes[at + i] & 0x3F);
        }
        valid = valid && code >= smallest && !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF;
        if (!valid) {
            // Only the lead byte is passed over: the next byte starts a sequence of its own.
            appendUnit(out, 0xFFFD);
            continue;
        }
        at += needed;
        if (code >= 0x10000) {
            appendUnit(out, char16_t(0xD800 + ((code - 0x10000) >> 10)));
            appendUnit(out, char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            appendUnit(out, char16_t(code));
        }
    }
    return out;
}

std::size_t ClipboardReplyEncoding::addObject(Pending object)
{
    m_objects.push_back(std::move(object));
    return m_objects.size() - 1;
}

std::size_t ClipboardReplyEncoding::addInteger(std::int64_t value)
{
    Pending object;
    appendIntegerObject(object.head, value);
    return addObject(std::move(object));
}

std::size_t ClipboardReplyEncoding::addBoolean(bool value)
{
    return addObject(Pending {std::string(1, value ? '\x09' : '\x08'), {}, {}});
}

std::size_t ClipboardReplyEncoding::addData(std::string_view bytes)
{
    return addObject(Pending {encodingHead(0x4, bytes.size()), bytes, {}});
}

std::size_t ClipboardReplyEncoding::addKey(std::string_view utf8)
{
    if (encodingIsAscii(utf8))
        return addObject(Pending {encodingHead(0x5, utf8.size()), utf8, {}});
    const std::string& units = m_converted.emplace_back(utf16BigEndianFromUtf8(utf8));
    return addObject(Pending {encodingHead(0x6, units.size() / 2), units, {}});
}

std::size_t ClipboardReplyEncoding::addText(const ClipboardText& text)
{
    const std::string_view bytes = text.bytes.view();
    switch (text.encoding) {
    case ClipboardTextEncoding::utf8:
        return addKey(bytes);
    case ClipboardTextEncoding::latin1: {
        if (encodingIsAscii(bytes))
            return addObject(Pending {encodingHead(0x5, bytes.size()), bytes, {}});
        std::string& units = m_converted.emplace_back();
        units.reserve(bytes.size() * 2);
        for (const char c : bytes)
            appendUnit(units, static_cast<unsigned char>(c));
        return addObject(Pending {encodingHead(0x6, bytes.size()), units, {}});
    }
    case ClipboardTextEncoding::utf16: {
        const std::size_t count = bytes.size() / 2;
        std::string& converted = m_converted.emplace_back();
        bool ascii = true;
        for (std::size_t i = 0; i < count && ascii; ++i) {
            char16_t unit = 0;
            std::memcpy(&unit, bytes.data() + 2 * i, 2);
            ascii = unit < 0x80;
        }
        converted.reserve(ascii ? count : 2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            char16_t unit = 0;
            std::memcpy(&unit, bytes.data() + 2 * i, 2);
            if (ascii)
                converted.push_back(char(unit));
            else
                appendUnit(converted, unit);
        }
        return addObject(Pending {encodingHead(ascii ? 0x5 : 0x6, count), converted, {}});
    }
    }
    return addKey({});
}

std::size_t ClipboardReplyEncoding::addDictionary(const std::vector<std::size_t>& keys, const std::vector<std::size_t>& values)
{
    Pending object {encodingHead(0xD, keys.size()), {}, keys};
    object.references.insert(object.references.end(), values.begin(), values.end());
    return addObject(std::move(object));
}

std::size_t ClipboardReplyEncoding::addArray(std::vector<std::size_t> elements)
{
    const std::size_t count = elements.size();
    return addObject(Pending {encodingHead(0xA, count), {}, std::move(elements)});
}

void ClipboardReplyEncoding::appendSmall(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (m_segments.empty() || m_segments.back().borrowed)
        m_segments.push_back(Segment {nullptr, m_small.size(), 0});
    m_small.append(bytes);
    m_segments.back().size += bytes.size();
    m_size += bytes.size();
}

void ClipboardReplyEncoding::appendBorrowed(std::string_view bytes)
{
    if (bytes.size() < kReplyBorrowedBytes) {
        appendSmall(bytes);
        return;
    }
    m_segments.push_back(Segment {bytes.data(), 0, bytes.size()});
    m_size += bytes.size();
}

void ClipboardReplyEncoding::finish(std::size_t top)
{
    const std::size_t count = m_objects.size();
    const int referenceWidth = encodingWidthOf(count);
    std::vector<std::uint64_t> offsets;
    offsets.reserve(count);
    std::uint64_t offset = 8;
    for (const Pending& object : m_objects) {
        offsets.push_back(offset);
        offset += object.head.size() + object.payload.size() + object.references.size() * std::size_t(referenceWidth);
    }
    const std::uint64_t tableOffset = offset;
    const int offsetWidth = encodingWidthOf(offsets.empty() ? 0 : offsets.back());

    appendSmall("bplist00");
    for (const Pending& object : m_objects) {
        std::string head = object.head;
        for (const std::size_t reference : object.references)
            appendBigEndian(head, reference, referenceWidth);
        appendSmall(head);
        appendBorrowed(object.payload);
    }
    std::string table;
    for (const std::uint64_t at : offsets)
        appendBigEndian(table, at, offsetWidth);
    // The trailer: five unused bytes, the sort version, the two widths, then the object count,
    // the top object and where the offset table starts.
    table.append(6, '\0');
    table.push_back(char(offsetWidth));
    table.push_back(char(referenceWidth));
    appendBigEndian(table, count, 8);
    appendBigEndian(table, top, 8);
    appendBigEndian(table, tableOffset, 8);
    appendSmall(table);
    m_objects.clear();
}

ClipboardReplyEncoding ClipboardReplyEncoding::clipboard(const ClipboardCapture& reply)
{
    ClipboardReplyEncoding encoding;
    std::vector<std::size_t> itemReferences;
    itemReferences.reserve(reply.items.size());
    for (const ClipboardCaptureItem& item : reply.items) {
        std::vector<std::size_t> keys;
        std::vector<std::size_t> values;
        for (const auto& [type, data] : item) {
            keys.push_back(encoding.addKey(type));
            values.push_back(encoding.addData(data.view()));
        }
        itemReferences.push_back(encoding.addDictionary(keys, values));
    }
    std::vector<std::size_t> keys {encoding.addKey(clipboard::kReplyItemsKey), encoding.addKey(clipboard::kReplyCompleteKey),
        encoding.addKey(clipboard::kReplyStartKey), encoding.addKey(clipboard::kReplyEndKey)};
    std::vector<std::size_t> values {encoding.addArray(std::move(itemReferences)), encoding.addBoolean(reply.complete),
        encoding.addInteger(reply.start), encoding.addInteger(reply.end)};
    if (reply.string) {
        keys.push_back(encoding.addKey(clipboard::kReplyStringKey));
        values.push_back(encoding.addText(*reply.string));
    }
    encoding.finish(encoding.addDictionary(keys, values));
    return encoding;
}

ClipboardReplyEncoding ClipboardReplyEncoding::focusedApplication(std::optional<std::int32_t> processID)
{
    ClipboardReplyEncoding encoding;
    std::vector<std::size_t> keys;
    std::vector<std::size_t> values;
    if (processID) {
        keys.push_back(encoding.addKey(clipboard::kReplyProcessIdKey));
        values.push_back(encoding.addInteger(*processID));
    }
    encoding.finish(encoding.addDictionary(keys, values));
    return encoding;
}

void ClipboardReplyEncoding::copyTo(char* out) const
{
    for (const Segment& segment : m_segments) {
        std::memcpy(out, segment.borrowed ? segment.borrowed : m_small.data() + segment.offset, segment.size);
        out += segment.size;
    }
}

bool ClipboardReplyEncoding::writeTo(int fd) const
{
    std::size_t next = 0;
    // Bytes of m_segments[next] already written.
    std::size_t done = 0;
    std::vector<iovec> vectors;
    while (next < m_segments.size()) {
        vectors.clear();
        for (std::size_t i = next; i < m_segments.size() && vectors.size() < std::size_t(IOV_MAX); ++i) {
            const Segment& segment = m_segments[i];
            const char* start = segment.borrowed ? segment.borrowed : m_small.data() + segment.offset;
            const std::size_t skip = i == next ? done : 0;
            vectors.push_back(iovec {const_cast<char*>(start + skip), segment.size - skip});
        }
        const ssize_t written = ::writev(fd, vectors.data(), int(vectors.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        std::size_t left = std::size_t(written);
        while (left > 0) {
            const std::size_t rest = m_segments[next].size - done;
            if (left < rest) {
                done += left;
                left = 0;
            } else {
                left -= rest;
                done = 0;
                ++next;
            }
        }
    }
    return true;
}

} // namespace venkal
