#include "clipboard-support/clipboard_read_reply.h"

#include "clipboard-support/clipboard_capture_source.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace venkal {
namespace {

struct PlistNodeFree {
    void operator()(void* node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistNodeFree>;

constexpr char kReplyItemsKey[] = "items";
constexpr char kReplyCompleteKey[] = "complete";
constexpr char kReplyStartKey[] = "start";
constexpr char kReplyEndKey[] = "end";
constexpr char kReplyStringKey[] = "string";
constexpr char kReplyProcessIdKey[] = "processID";

// The largest input the decoder takes: libplist counts in 32 bits.
constexpr qsizetype kReplyDecodeLimit = std::numeric_limits<std::uint32_t>::max() / 2;

std::optional<QByteArray> encodePlist(plist_t root)
{
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    if (!bytes || length == 0)
        return std::nullopt;
    QByteArray out(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return out;
}

PlistNode decodePlist(const QByteArray& bytes)
{
    if (bytes.size() < 8 || bytes.size() > kReplyDecodeLimit || !bytes.startsWith("bplist00"))
        return {};
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), std::uint32_t(bytes.size()), &root);
    PlistNode node(root);
    if (!node || plist_get_node_type(root) != PLIST_DICT)
        return {};
    return node;
}

std::optional<std::int64_t> replyInteger(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return std::nullopt;
    std::uint64_t value = 0;
    plist_get_uint_val(node, &value);
    // An eight-byte integer of the format is signed.
    return std::int64_t(value);
}

std::optional<bool> replyBoolean(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_BOOLEAN)
        return std::nullopt;
    std::uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

// One item: a dictionary whose values are all data. Each value is taken out (and freed in the
// tree) as it is copied, so a large reply is held about twice, not three times.
std::optional<ClipboardItemData> decodeReplyItem(plist_t dict)
{
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return std::nullopt;
    std::vector<std::string> keys;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, iter, &key, &value);
        if (!key)
            break;
        keys.emplace_back(key);
        std::free(key);
        if (!value || plist_get_node_type(value) != PLIST_DATA) {
            std::free(iter);
            return std::nullopt;
        }
    }
    std::free(iter);
    ClipboardItemData item;
    for (const std::string& key : keys) {
        plist_t value = plist_dict_get_item(dict, key.c_str());
        std::uint64_t length = 0;
        const char* data = plist_get_data_ptr(value, &length);
        setClipboardItemData(item, QString::fromUtf8(key.data(), qsizetype(key.size())),
            QByteArray(data ? data : "", qsizetype(data ? length : 0)));
        plist_dict_remove_item(dict, key.c_str());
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
    ClipboardReadReply reply;
    reply.start = from.changeCount();
    const std::optional<QList<QStringList>> listed = from.itemTypes();
    if (!listed || listed->size() > maximumItems) {
        reply.end = from.changeCount();
        return reply;
    }
    const double deadline = from.uptimeSeconds() + captureDeadlineSeconds;
    std::int64_t bytesKept = 0;
    int pairsRead = 0;
    bool stopped = false;
    for (int index = 0; index < listed->size() && !stopped; ++index) {
        ClipboardItemData item;
        for (const QString& type : listed->at(index)) {
            if (pairsRead + 1 > maximumReads || from.uptimeSeconds() >= deadline || from.changeCount() != reply.start) {
                stopped = true;
                break;
            }
            const std::int64_t budget = maximumSnapshotBytes - bytesKept;
            const std::optional<QByteArray> data = from.data(index, type, budget);
            if (!data || data->size() > budget) {
                stopped = true;
                break;
            }
            bytesKept += data->size();
            ++pairsRead;
            setClipboardItemData(item, type, *data);
        }
        reply.items.append(std::move(item));
    }
    if (stopped) {
        reply.end = from.changeCount();
        return reply;
    }
    const std::int64_t afterItems = from.changeCount();
    if (afterItems == reply.start && includeString)
        reply.string = from.plainTextString();
    reply.end = from.changeCount();
    reply.complete = afterItems == reply.start && reply.end == reply.start;
    return reply;
}

std::optional<QByteArray> ClipboardReadReply::encoded() const
{
    PlistNode root(plist_new_dict());
    plist_t itemArray = plist_new_array();
    for (const ClipboardItemData& item : items) {
        plist_t dict = plist_new_dict();
        for (const auto& [type, data] : item)
            plist_dict_set_item(dict, type.toUtf8().constData(), plist_new_data(data.constData(), std::uint64_t(data.size())));
        plist_array_append_item(itemArray, dict);
    }
    plist_dict_set_item(root.get(), kReplyItemsKey, itemArray);
    plist_dict_set_item(root.get(), kReplyCompleteKey, plist_new_bool(complete ? 1 : 0));
    plist_dict_set_item(root.get(), kReplyStartKey, plist_new_uint(std::uint64_t(start)));
    plist_dict_set_item(root.get(), kReplyEndKey, plist_new_uint(std::uint64_t(end)));
    if (string)
        plist_dict_set_item(root.get(), kReplyStringKey, plist_new_string(string->toUtf8().constData()));
    return encodePlist(root.get());
}

std::optional<ClipboardReadReply> ClipboardReadReply::decode(const QByteArray& bytes)
{
    PlistNode root = decodePlist(bytes);
    if (!root)
        return std::nullopt;
    ClipboardReadReply reply;
    const std::optional<bool> complete = replyBoolean(plist_dict_get_item(root.get(), kReplyCompleteKey));
    const std::optional<std::int64_t> start = replyInteger(plist_dict_get_item(root.get(), kReplyStartKey));
    const std::optional<std::int64_t> end = replyInteger(plist_dict_get_item(root.get(), kReplyEndKey));
    plist_t itemArray = plist_dict_get_item(root.get(), kReplyItemsKey);
    if (!complete || !start || !end || !itemArray || plist_get_node_type(itemArray) != PLIST_ARRAY)
        return std::nullopt;
    reply.complete = *complete;
    reply.start = *start;
    reply.end = *end;
    if (plist_t string = plist_dict_get_item(root.get(), kReplyStringKey)) {
        if (plist_get_node_type(string) != PLIST_STRING)
            return std::nullopt;
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(string, &length);
        reply.string = QString::fromUtf8(text ? text : "", qsizetype(text ? length : 0));
    }
    const std::uint32_t count = plist_array_get_size(itemArray);
    reply.items.reserve(qsizetype(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::optional<ClipboardItemData> item = decodeReplyItem(plist_array_get_item(itemArray, i));
        if (!item)
            return std::nullopt;
        reply.items.append(std::move(*item));
    }
    return reply;
}

FocusedApplicationReadReply FocusedApplicationReadReply::capture(std::optional<std::int64_t> focusedProcessID)
{
    FocusedApplicationReadReply reply;
    if (focusedProcessID && *focusedProcessID >= 1 && *focusedProcessID <= std::numeric_limits<std::int32_t>::max())
        reply.processID = std::int32_t(*focusedProcessID);
    return reply;
}

std::optional<QByteArray> FocusedApplicationReadReply::encoded() const
{
    PlistNode root(plist_new_dict());
    if (processID)
        plist_dict_set_item(root.get(), kReplyProcessIdKey, plist_new_uint(std::uint64_t(std::int64_t(*processID))));
    return encodePlist(root.get());
}

std::optional<FocusedApplicationReadReply> FocusedApplicationReadReply::decode(const QByteArray& bytes)
{
    PlistNode root = decodePlist(bytes);
    if (!root)
        return std::nullopt;
    FocusedApplicationReadReply reply;
    if (plist_t node = plist_dict_get_item(root.get(), kReplyProcessIdKey)) {
        const std::optional<std::int64_t> value = replyInteger(node);
        if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        reply.processID = std::int32_t(*value);
    }
    return reply;
}

} // namespace venkal
