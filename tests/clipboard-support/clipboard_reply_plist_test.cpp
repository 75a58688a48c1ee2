#include "clipboard-support/clipboard_read_reply.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <QtEndian>

#include <functional>
#include <limits>

namespace venkal {
namespace {

// A binary property list built node by node, for replies the helper would never write.
QByteArray replyPlistBytes(const std::function<void(plist_t)>& fill)
{
    plist_t root = plist_new_dict();
    fill(root);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    QByteArray out(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    plist_free(root);
    return out;
}

void putRequiredReplyKeys(plist_t root)
{
    plist_dict_set_item(root, "items", plist_new_array());
    plist_dict_set_item(root, "complete", plist_new_bool(1));
    plist_dict_set_item(root, "start", plist_new_uint(3));
    plist_dict_set_item(root, "end", plist_new_uint(3));
}

TEST(ClipboardReplyPlist, RepliesSurviveTheirBinaryForm)
{
    ClipboardReadReply reply;
    reply.items = {{{QStringLiteral("UTF8_STRING"), QByteArray("h\xc3\xa9")}, {QStringLiteral("image/png"), QByteArray("\x00\x01\xff", 3)},
                       {QStringLiteral("empty"), QByteArray()}},
        {}, {{QStringLiteral("l\u00e4tin-1 name"), QByteArray("x")}}};
    reply.complete = false;
    reply.start = 10;
    reply.end = 11;
    reply.string = QStringLiteral("h\u00e9 \U0001F600");
    const std::optional<QByteArray> bytes = reply.encoded();
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("bplist00"));
    EXPECT_EQ(ClipboardReadReply::decode(*bytes), std::optional<ClipboardReadReply>(reply));

    ClipboardReadReply plain;
    plain.complete = true;
    const std::optional<ClipboardReadReply> decodedPlain = ClipboardReadReply::decode(*plain.encoded());
    ASSERT_TRUE(decodedPlain);
    EXPECT_EQ(decodedPlain->string, std::nullopt);
    EXPECT_TRUE(decodedPlain->items.isEmpty());

    for (const std::optional<std::int32_t>& pid : {std::optional<std::int32_t>(4242), std::optional<std::int32_t>()}) {
        const FocusedApplicationReadReply focused {pid};
        EXPECT_EQ(FocusedApplicationReadReply::decode(*focused.encoded()), std::optional<FocusedApplicationReadReply>(focused));
    }
}

TEST(ClipboardReplyPlist, FocusedProcessIdsBelowOneAreNoProcess)
{
    EXPECT_EQ(FocusedApplicationReadReply::capture(0).processID, std::nullopt);
    EXPECT_EQ(FocusedApplicationReadReply::capture(-5).processID, std::nullopt);
    EXPECT_EQ(FocusedApplicationReadReply::capture(std::nullopt).processID, std::nullopt);
    EXPECT_EQ(FocusedApplicationReadReply::capture(std::int64_t(1) << 40).processID, std::nullopt);
    EXPECT_EQ(FocusedApplicationReadReply::capture(1).processID, std::optional<std::int32_t>(1));
}

TEST(ClipboardReplyPlist, AnythingButAReplyIsRefused)
{
    struct MalformedCase {
        const char* name;
        QByteArray bytes;
    };
    const QList<MalformedCase> cases = {
        {"nothing", QByteArray()},
        {"text", QByteArray("items complete start end")},
        {"a cut reply", ClipboardReadReply {{{{QStringLiteral("a"), QByteArray("b")}}}, true, 1, 1, {}}.encoded()->chopped(9)},
        {"no items", replyPlistBytes([](plist_t root) {
             putRequiredReplyKeys(root);
             plist_dict_remove_item(root, "items");
         })},
        {"no complete", replyPlistBytes([](plist_t root) {
             putRequiredReplyKeys(root);
             plist_dict_remove_item(root, "complete");
         })},
        {"no start", replyPlistBytes([](plist_t root) {
             putRequiredReplyKeys(root);
             plist_dict_remove_item(root, "start");
         })},
        {"no end", replyPlistBytes([](plist_t root) {
             putRequiredReplyKeys(root);
             plist_dict_remove_item(root, "end");
         })},
        {"complete as a number", replyPlistBytes([](plist_t root) {
             putRequiredReplyKeys(root);
             plist_dict_set_item(root, "complete", plist_new_uint(1));
         })},
        {"items as a dictionary", replyPlistBytes([](plist_t root) {
             putRequiredReplyKeys(root);
             plist_dict_set_item(root, "items", plist_new_dict());
         })},
        {"an item that is no dictionary", replyPlistBytes([](plist_t root) {
             putRequiredReplyKeys(root);
             plist_t items = plist_new_array();
             plist_array_append_item(items, plist_new_string("x"));
             plist_dict_set_item(root, "items", items);
         })},
        {"a type whose value is text", replyPlistBytes([](plist_t root) {
             putRequiredReplyKeys(root);
             plist_t items = plist_new_array();
             plist_t item = plist_new_dict();
             plist_dict_set_item(item, "UTF8_STRING", plist_new_string("not data"));
             plist_array_append_item(items, item);
             plist_dict_set_item(root, "items", items);
         })},
        {"string as data", replyPlistBytes([](plist_t root) {
             putRequiredReplyKeys(root);
             plist_dict_set_item(root, "string", plist_new_data("x", 1));
         })},
        {"an array at the top", [] {
             plist_t root = plist_new_array();
             char* bytes = nullptr;
             std::uint32_t length = 0;
             plist_to_bin(root, &bytes, &length);
             QByteArray out(bytes, qsizetype(length));
             plist_to_bin_free(bytes);
             plist_free(root);
             return out;
         }()},
    };
    for (const MalformedCase& malformed : cases) {
        SCOPED_TRACE(malformed.name);
        EXPECT_EQ(ClipboardReadReply::decode(malformed.bytes), std::nullopt);
    }
    // Unknown keys are ignored.
    const QByteArray withExtra = replyPlistBytes([](plist_t root) {
        putRequiredReplyKeys(root);
        plist_dict_set_item(root, "future", plist_new_string("ignored"));
    });
    ASSERT_TRUE(ClipboardReadReply::decode(withExtra));
    EXPECT_EQ(ClipboardReadReply::decode(withExtra)->start, 3);

    EXPECT_EQ(FocusedApplicationReadReply::decode(replyPlistBytes([](plist_t root) {
        plist_dict_set_item(root, "processID", plist_new_string("12"));
    })),
        std::nullopt);
}

// Counts at both ends of their range come back as they went, and a reply whose offsets,
// references or lengths point outside it is refused without being followed.
TEST(ClipboardReplyPlist, CountsKeepTheirSignAndBrokenStructureIsRefused)
{
    ClipboardReadReply extremes;
    extremes.complete = true;
    extremes.start = -1;
    extremes.end = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(ClipboardReadReply::decode(*extremes.encoded()), std::optional<ClipboardReadReply>(extremes));

    // Large values outlive the reply's bytes and change alone.
    QByteArray large(100 * 1024, 'q');
    large[0] = 's';
    ClipboardReadReply largeReply;
    largeReply.items = {{{QStringLiteral("a"), large}, {QStringLiteral("b"), large + "x"}}};
    largeReply.complete = true;
    std::optional<ClipboardReadReply> decodedLarge;
    {
        const QByteArray wire = *largeReply.encoded();
        decodedLarge = ClipboardReadReply::decode(wire);
    }
    ASSERT_EQ(decodedLarge, std::optional<ClipboardReadReply>(largeReply));
    QByteArray changed = decodedLarge->items[0][0].second;
    changed[1] = 'z';
    changed.append("tail");
    EXPECT_EQ(decodedLarge->items[0][0].second, large);
    EXPECT_EQ(decodedLarge->items[0][1].second, large + "x");
    EXPECT_EQ(changed.size(), large.size() + 4);

    ClipboardReadReply reply;
    reply.items = {{{QStringLiteral("application/octet-stream"), QByteArray(300, '\x5a')}}};
    reply.complete = true;
    const QByteArray valid = *reply.encoded();
    ASSERT_EQ(ClipboardReadReply::decode(valid), std::optional<ClipboardReadReply>(reply));
    const qsizetype trailer = valid.size() - 32;
    const auto patched = [&valid](qsizetype at, const QByteArray& bytes) {
        QByteArray out = valid;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    const qsizetype dataLength = valid.indexOf(QByteArray("\x4f\x11\x01\x2c", 4));
    ASSERT_GE(dataLength, 0);
    const int offsetSize = valid[trailer + 6];
    const qsizetype tableOffset = qsizetype(qFromBigEndian<quint64>(valid.constData() + trailer + 24));
    struct BrokenCase {
        const char* name;
        QByteArray bytes;
    };
    const BrokenCase cases[] = {
        {"no objects", patched(trailer + 8, QByteArray(8, '\0'))},
        {"top object past the last", patched(trailer + 16, QByteArray("\x7f\xff\xff\xff\xff\xff\xff\xff", 8))},
        {"offset table inside the trailer", patched(trailer + 24, QByteArray("\x00\x00\x00\x00\x7f\xff\xff\xff", 8))},
        {"offsets of no width", patched(trailer + 6, QByteArray(1, '\0'))},
        {"references wider than eight bytes", patched(trailer + 7, QByteArray(1, '\x09'))},
        {"every object inside the offset table", patched(tableOffset, QByteArray(offsetSize * 8, '\xff'))},
        {"data longer than the reply", patched(dataLength, QByteArray("\x4f\x11\xff\xff", 4))},
    };
    for (const BrokenCase& broken : cases) {
        SCOPED_TRACE(broken.name);
        EXPECT_EQ(ClipboardReadReply::decode(broken.bytes), std::nullopt);
    }
}

} // namespace
} // namespace venkal
