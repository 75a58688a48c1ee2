#include "clipboard-support/clipboard_read_reply.h"

#include "clipboard-support/clipboard_capture_source.h"
#include "clipboard-support/core/clipboard_capture.h"
#include "clipboard-support/core/clipboard_reader_protocol.h"
#include "clipboard-support/core/clipboard_reply_encoding.h"
#include "platform/linux/property_list_library.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace venkal {
namespace {

// The property-list library, opened with the first reply decoded. Only a node it made is ever
// freed or read, so past the decode it is there.
const PropertyListLibrary& plist()
{
    return *systemLibrary<PropertyListLibrary>().functions;
}

struct PlistNodeFree {
    void operator()(void* node) const { plist().free(node); }
};
using PlistNode = std::unique_ptr<void, PlistNodeFree>;

// Values from this size on share the reply's buffer (see ReplyPlistWalker::bytes).
constexpr std::uint64_t kReplySharedValueBytes = 64 * 1024;

// The largest input the decoder takes: libplist counts in 32 bits.
constexpr qsizetype kReplyDecodeLimit = std::numeric_limits<std::uint32_t>::max() / 2;

QByteArray replyEncodingBytes(const ClipboardReplyEncoding& encoding)
{
    QByteArray out(qsizetype(encoding.size()), Qt::Uninitialized);
    encoding.copyTo(out.data());
    return out;
}

// The application's pasteboards seen by the shared capture. Their data and string are kept as
// the source gave them (owned by the bytes handed to the capture) and taken back unchanged
// afterwards: an in-process capture copies nothing.
class QtCaptureSourceBridge final : public ClipboardPasteboard {
public:
    explicit QtCaptureSourceBridge(ClipboardCaptureSource& source)
        : m_source(source)
    {
    }

    std::int64_t changeCount() override { return m_source.changeCount(); }

    std::optional<std::vector<std::vector<std::string>>> itemTypes() override
    {
        m_listed = m_source.itemTypes();
        if (!m_listed)
            return std::nullopt;
        std::vector<std::vector<std::string>> types;
        types.reserve(std::size_t(m_listed->size()));
        for (const QStringList& item : *m_listed) {
            std::vector<std::string>& names = types.emplace_back();
            for (const QString& type : item)
                names.push_back(type.toStdString());
        }
        return types;
    }

    std::optional<ClipboardBytes> data(int item, int typeIndex, std::int64_t byteLimit) override
    {
        std::optional<QByteArray> bytes = m_source.data(item, m_listed->at(item).at(typeIndex), byteLimit);
        if (!bytes)
            return std::nullopt;
        auto kept = std::make_shared<const QByteArray>(std::move(*bytes));
        ClipboardBytes shared;
        shared.data = kept->constData();
        shared.size = std::size_t(kept->size());
        shared.owner = std::move(kept);
        return shared;
    }

    std::optional<ClipboardText> plainTextString() override
    {
        std::optional<QString> string = m_source.plainTextString();
        if (!string)
            return std::nullopt;
        auto kept = std::make_shared<const QString>(std::move(*string));
        ClipboardText text;
        text.encoding = ClipboardTextEncoding::utf16;
        text.bytes.data = reinterpret_cast<const char*>(kept->utf16());
        text.bytes.size = std::size_t(kept->size()) * 2;
        text.bytes.owner = std::move(kept);
        return text;
    }

    double uptimeSeconds() override { return m_source.uptimeSeconds(); }

    // What the capture kept, as the source gave it.
    static QByteArray keptBytes(const ClipboardBytes& bytes) { return *static_cast<const QByteArray*>(bytes.owner.get()); }
    static QString keptString(const ClipboardText& text) { return *static_cast<const QString*>(text.bytes.owner.get()); }

private:
    ClipboardCaptureSource& m_source;
    std::optional<QList<QStringList>> m_listed;
};

QString replyTextString(const ClipboardText& text)
{
    const std::string_view bytes = text.bytes.view();
    switch (text.encoding) {
    case ClipboardTextEncoding::latin1:
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    case ClipboardTextEncoding::utf16:
        return QString(reinterpret_cast<const QChar*>(bytes.data()), qsizetype(bytes.size() / 2));
    case ClipboardTextEncoding::utf8:
        break;
    }
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The Qt form of a capture; `fromBridge`: its data is the bridge's own and is taken back as it is.
ClipboardReadReply replyFromCapture(const ClipboardCapture& capture, bool fromBridge)
{
    ClipboardReadReply reply;
    reply.complete = capture.complete;
    reply.start = capture.start;
    reply.end = capture.end;
    reply.items.reserve(qsizetype(capture.items.size()));
    for (const ClipboardCaptureItem& captured : capture.items) {
        ClipboardItemData& item = reply.items.emplace_back();
        item.reserve(qsizetype(captured.size()));
        for (const auto& [type, data] : captured) {
            item.append({QString::fromStdString(type),
                fromBridge ? QtCaptureSourceBridge::keptBytes(data) : QByteArray(data.data, qsizetype(data.size))});
        }
    }
    if (capture.string)
        reply.string = fromBridge ? QtCaptureSourceBridge::keptString(*capture.string) : replyTextString(*capture.string);
    return reply;
}

PlistNode decodePlist(const QByteArray& bytes)
{
    if (bytes.size() < 8 || bytes.size() > kReplyDecodeLimit || !bytes.startsWith("bplist00"))
        return {};
    if (!systemLibrary<PropertyListLibrary>().functions)
        return {};
    plist_t root = nullptr;
    plist().from_bin(bytes.constData(), std::uint32_t(bytes.size()), &root);
    PlistNode node(root);
    if (!node || plist().get_node_type(root) != PLIST_DICT)
        return {};
    return node;
}

std::optional<std::int64_t> replyInteger(plist_t node)
{
    if (!node || plist().get_node_type(node) != PLIST_UINT)
        return std::nullopt;
    std::uint64_t value = 0;
    plist().get_uint_val(node, &value);
    // An eight-byte integer of the format is signed.
    return std::int64_t(value);
}

// A strict walk of the binary property list of a reply, straight over the reply's bytes: the
// data of a 64 MiB clipboard is copied once, into the decoded items, and never into a tree.
// Every offset, reference and length is checked against the input before it is followed; the
// walk follows the reply's fixed shape only, so references cannot lead it round in circles.
class ReplyPlistWalker {
public:
    enum class Kind { other, boolean, integer, data, asciiString, utf16String, array, dict };
    struct Object {
        Kind kind = Kind::other;
        bool boolean = false;
        std::int64_t integer = 0;
        // For data and strings: the payload; for arrays and dicts: the references.
        std::uint64_t payload = 0;
        std::uint64_t count = 0;
    };

    explicit ReplyPlistWalker(const QByteArray& bytes)
        : m_bytes(bytes)
        , m_data(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , m_size(std::uint64_t(bytes.size()))
    {
        if (m_size < 8 + 32 || std::memcmp(m_data, "bplist00", 8) != 0)
            return;
        const unsigned char* trailer = m_data + m_size - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_objectCount = bigEndian(trailer + 8, 8);
        m_top = bigEndian(trailer + 16, 8);
        m_tableOffset = bigEndian(trailer + 24, 8);
        const bool sizesValid = m_offsetSize >= 1 && m_offsetSize <= 8 && m_refSize >= 1 && m_refSize <= 8;
        const std::uint64_t tableEnd = m_size - 32;
        m_valid = sizesValid && m_objectCount > 0 && m_top < m_objectCount && m_tableOffset >= 8 && m_tableOffset <= tableEnd
            && m_objectCount <= (tableEnd - m_tableOffset) / m_offsetSize;
    }

    bool isValid() const { return m_valid; }
    std::uint64_t top() const { return m_top; }

    std::optional<Object> object(std::uint64_t reference) const
    {
        if (!m_valid || reference >= m_objectCount)
            return std::nullopt;
        const std::uint64_t offset = bigEndian(m_data + m_tableOffset + reference * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= m_tableOffset)
            return std::nullopt;
        const unsigned char marker = m_data[offset];
        const unsigned kind = marker >> 4;
        const unsigned low = marker & 0x0F;
        Object found;
        if (marker == 0x08 || marker == 0x09) {
            found.kind = Kind::boolean;
            found.boolean = marker == 0x09;
            return found;
        }
        if (kind == 0x1) {
            const std::uint64_t width = std::uint64_t(1) << low;
            if (width > 16 || offset + 1 + width > m_tableOffset)
                return std::nullopt;
            // A sixteen-byte integer carries the value in its low eight bytes.
            const unsigned char* digits = m_data + offset + 1;
            const std::uint64_t valueWidth = std::min<std::uint64_t>(width, 8);
            found.kind = Kind::integer;
            found.integer = std::int64_t(bigEndian(digits + (width - valueWidth), int(valueWidth)));
            return found;
        }
        if (kind != 0x4 && kind != 0x5 && kind != 0x6 && kind != 0xA && kind != 0xD)
            return found;
        std::uint64_t cursor = offset + 1;
        std::uint64_t count = low;
        if (low == 0x0F) {
            if (cursor >= m_tableOffset || (m_data[cursor] >> 4) != 0x1)
                return std::nullopt;
            const std::uint64_t width = std::uint64_t(1) << (m_data[cursor] & 0x0F);
            if (width > 8 || cursor + 1 + width > m_tableOffset)
                return std::nullopt;
            count = bigEndian(m_data + cursor + 1, int(width));
            cursor += 1 + width;
        }
        const std::uint64_t room = m_tableOffset - cursor;
        std::uint64_t unit = 1;
        if (kind == 0x6)
            unit = 2;
        else if (kind == 0xA)
            unit = m_refSize;
        else if (kind == 0xD)
            unit = 2 * std::uint64_t(m_refSize);
        if (count > room / unit)
            return std::nullopt;
        found.kind = kind == 0x4 ? Kind::data
            : kind == 0x5        ? Kind::asciiString
            : kind == 0x6        ? Kind::utf16String
            : kind == 0xA        ? Kind::array
                                 : Kind::dict;
        found.payload = cursor;
        found.count = count;
        return found;
    }

    // The `index`th reference of an array, or of a dict's keys (values follow the keys).
    std::uint64_t reference(const Object& container, std::uint64_t index) const
    {
        return bigEndian(m_data + container.payload + index * m_refSize, m_refSize);
    }

    std::optional<QString> string(std::uint64_t reference) const
    {
        const std::optional<Object> found = object(reference);
        if (!found)
            return std::nullopt;
        const char* start = reinterpret_cast<const char*>(m_data + found->payload);
        if (found->kind == Kind::asciiString)
            return QString::fromLatin1(start, qsizetype(found->count));
        if (found->kind != Kind::utf16String)
            return std::nullopt;
        QString text(qsizetype(found->count), Qt::Uninitialized);
        for (std::uint64_t i = 0; i < found->count; ++i)
            text[qsizetype(i)] = QChar(char16_t(bigEndian(m_data + found->payload + 2 * i, 2)));
        return text;
    }

    // Large values share the reply's buffer instead of being copied: on a machine where every
    // fresh page costs, a 64 MiB clipboard would otherwise be paid for twice. A shared value is
    // copied (just its own bytes) if it is ever changed, and keeps the reply's buffer alive.
    QByteArray bytes(const Object& data) const
    {
        const char* start = reinterpret_cast<const char*>(m_data + data.payload);
        QByteArray::DataPointer shared = const_cast<QByteArray&>(m_bytes).data_ptr();
        if (data.count < kReplySharedValueBytes || !shared.d_ptr())
            return QByteArray(start, qsizetype(data.count));
        shared.setBegin(const_cast<char*>(start));
        shared.size = qsizetype(data.count);
        return QByteArray(std::move(shared));
    }

private:
    static std::uint64_t bigEndian(const unsigned char* at, int width)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | at[i];
        return value;
    }

    const QByteArray& m_bytes;
    const unsigned char* m_data = nullptr;
    std::uint64_t m_size = 0;
    int m_offsetSize = 0;
    int m_refSize = 0;
    std::uint64_t m_objectCount = 0;
    std::uint64_t m_top = 0;
    std::uint64_t m_tableOffset = 0;
    bool m_valid = false;
};

// One item: a dictionary whose values are all data.
std::optional<ClipboardItemData> decodeReplyItem(const ReplyPlistWalker& walker, std::uint64_t reference)
{
    const std::optional<ReplyPlistWalker::Object> dict = walker.object(reference);
    if (!dict || dict->kind != ReplyPlistWalker::Kind::dict)
        return std::nullopt;
    ClipboardItemData item;
    item.reserve(qsizetype(dict->count));
    for (std::uint64_t i = 0; i < dict->count; ++i) {
        const std::optional<QString> type = walker.string(walker.reference(*dict, i));
        const std::optional<ReplyPlistWalker::Object> value = walker.object(walker.reference(*dict, dict->count + i));
        if (!type || !value || value->kind != ReplyPlistWalker::Kind::data)
            return std::nullopt;
        setClipboardItemData(item, *type, walker.bytes(*value));
    }
    return item;
}

} // namespace

void setClipboardItemData(ClipboardItemData& item, const QString& type, const QByteArray& data)
{
    for (auto& entry : item) {
        if (entry.first == type) {
            entry.second = data;
            return;
        }
    }
    item.append({type, data});
}

ClipboardReadReply ClipboardReadReply::capture(ClipboardCaptureSource& from, bool includeString)
{
    QtCaptureSourceBridge bridge(from);
    return replyFromCapture(captureClipboard(bridge, includeString), true);
}

ClipboardReadReply ClipboardReadReply::capture(ClipboardPasteboard& from, bool includeString)
{
    return replyFromCapture(captureClipboard(from, includeString), false);
}

std::optional<QByteArray> ClipboardReadReply::encoded() const
{
    // The helper's encoder over this reply's own bytes, borrowed for the call.
    ClipboardCapture capture;
    capture.complete = complete;
    capture.start = start;
    capture.end = end;
    capture.items.reserve(std::size_t(items.size()));
    for (const ClipboardItemData& item : items) {
        ClipboardCaptureItem& captured = capture.items.emplace_back();
        for (const auto& [type, data] : item) {
            ClipboardBytes bytes;
            bytes.data = data.constData();
            bytes.size = std::size_t(data.size());
            captured.emplace_back(type.toStdString(), std::move(bytes));
        }
    }
    if (string) {
        ClipboardText text;
        text.encoding = ClipboardTextEncoding::utf16;
        text.bytes.data = reinterpret_cast<const char*>(string->utf16());
        text.bytes.size = std::size_t(string->size()) * 2;
        capture.string = std::move(text);
    }
    return replyEncodingBytes(ClipboardReplyEncoding::clipboard(capture));
}

std::optional<ClipboardReadReply> ClipboardReadReply::decode(const QByteArray& bytes)
{
    const ReplyPlistWalker walker(bytes);
    if (!walker.isValid())
        return std::nullopt;
    const std::optional<ReplyPlistWalker::Object> root = walker.object(walker.top());
    if (!root || root->kind != ReplyPlistWalker::Kind::dict)
        return std::nullopt;
    std::optional<bool> complete;
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    std::optional<ReplyPlistWalker::Object> itemArray;
    std::optional<QString> string;
    for (std::uint64_t i = 0; i < root->count; ++i) {
        const std::optional<QString> key = walker.string(walker.reference(*root, i));
        const std::optional<ReplyPlistWalker::Object> value = walker.object(walker.reference(*root, root->count + i));
        if (!key || !value)
            return std::nullopt;
        // Keys of no meaning here are passed over, whatever they hold.
        if (*key == QLatin1String(clipboard::kReplyCompleteKey)) {
            if (value->kind != ReplyPlistWalker::Kind::boolean)
                return std::nullopt;
            complete = value->boolean;
        } else if (*key == QLatin1String(clipboard::kReplyStartKey) || *key == QLatin1String(clipboard::kReplyEndKey)) {
            if (value->kind != ReplyPlistWalker::Kind::integer)
                return std::nullopt;
            (*key == QLatin1String(clipboard::kReplyStartKey) ? start : end) = value->integer;
        } else if (*key == QLatin1String(clipboard::kReplyItemsKey)) {
            if (value->kind != ReplyPlistWalker::Kind::array)
                return std::nullopt;
            itemArray = value;
        } else if (*key == QLatin1String(clipboard::kReplyStringKey)) {
            string = walker.string(walker.reference(*root, root->count + i));
            if (!string)
                return std::nullopt;
        }
    }
    if (!complete || !start || !end || !itemArray)
        return std::nullopt;
    ClipboardReadReply reply;
    reply.complete = *complete;
    reply.start = *start;
    reply.end = *end;
    reply.string = std::move(string);
    reply.items.reserve(qsizetype(itemArray->count));
    for (std::uint64_t i = 0; i < itemArray->count; ++i) {
        std::optional<ClipboardItemData> item = decodeReplyItem(walker, walker.reference(*itemArray, i));
        if (!item)
            return std::nullopt;
        reply.items.append(std::move(*item));
    }
    return reply;
}

FocusedApplicationReadReply FocusedApplicationReadReply::capture(std::optional<std::int64_t> focusedProcessID)
{
    return FocusedApplicationReadReply {reportedFocusedProcessID(focusedProcessID)};
}

std::optional<QByteArray> FocusedApplicationReadReply::encoded() const
{
    return replyEncodingBytes(ClipboardReplyEncoding::focusedApplication(processID));
}

std::optional<FocusedApplicationReadReply> FocusedApplicationReadReply::decode(const QByteArray& bytes)
{
    PlistNode root = decodePlist(bytes);
    if (!root)
        return std::nullopt;
    FocusedApplicationReadReply reply;
    if (plist_t node = plist().dict_get_item(root.get(), clipboard::kReplyProcessIdKey)) {
        const std::optional<std::int64_t> value = replyInteger(node);
        if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        reply.processID = std::int32_t(*value);
    }
    return reply;
}

} // namespace venkal
