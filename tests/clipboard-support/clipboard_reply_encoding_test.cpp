#include "clipboard-support/clipboard_read_reply.h"
#include "clipboard-support/core/clipboard_capture.h"
#include "clipboard-support/core/clipboard_reply_encoding.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace venkal {
namespace {

QByteArray encodingBytes(const ClipboardReplyEncoding& encoding)
{
    QByteArray out(qsizetype(encoding.size()), '\0');
    encoding.copyTo(out.data());
    return out;
}

ClipboardBytes encodingTestBytes(const QByteArray& bytes)
{
    return ClipboardBytes::copyOf(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// What the application's string type makes of the bytes, as big-endian UTF-16.
std::string qtUtf16BigEndian(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    std::string out;
    for (const QChar unit : text) {
        out.push_back(char(unit.unicode() >> 8));
        out.push_back(char(unit.unicode() & 0xFF));
    }
    return out;
}

// The helper converts a non-ASCII text itself; the application used to do it with its own
// string type. Both must read the same, malformed input included, or fingerprints differ.
TEST(ClipboardReplyEncoding, Utf8TextReadsAsTheApplicationsStringTypeReadsIt)
{
    const QList<QByteArray> cases = {
        QByteArray("plain"),
        QByteArray("h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80"),
        QByteArray("\xef\xbb\xbf" "after a byte-order mark"),
        QByteArray("a\xef\xbb\xbf" "inner mark"),
        QByteArray("\x80\xbf lone continuations"),
        QByteArray("\xc0\xaf overlong \xe0\x80\xaf \xf0\x80\x80\xaf"),
        QByteArray("\xed\xa0\x80 surrogate \xed\xbf\xbf"),
        QByteArray("\xf4\x90\x80\x80 past the last code point \xf5\x80"),
        QByteArray("cut at the end \xe2\x82"),
        QByteArray("cut in the middle \xe2\x82x \xf0\x9f\x98y"),
        QByteArray("\xef\xbf\xbe\xef\xbf\xbf noncharacters"),
        QByteArray("nul\0inside", 10),
        QByteArray("\xff\xfe\xfd"),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(utf16BigEndianFromUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size()))), qtUtf16BigEndian(bytes));
    }
    // Random bytes biased towards the lead and continuation ranges.
    QRandomGenerator random(2026);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int length = int(random.bounded(12));
        for (int i = 0; i < length; ++i) {
            const quint32 pick = random.bounded(4);
            bytes.append(char(pick == 0 ? random.bounded(0x80) : pick == 1 ? 0x80 + random.bounded(0x40) : 0xC0 + random.bounded(0x40)));
        }
        SCOPED_TRACE(bytes.toHex().toStdString());
        ASSERT_EQ(utf16BigEndianFromUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size()))), qtUtf16BigEndian(bytes));
    }
}

// The helper's encoder against the application's decoder and against libplist: data passes
// byte for byte, every text encoding reads as the application would read it, and the
// structures past one-byte counts, references and offsets stay readable.
TEST(ClipboardReplyEncoding, EveryShapeOfReplyDecodesToWhatWasCaptured)
{
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    const QByteArray large = everyByte.repeated(300);
    const QByteArray invalidUtf8("ok \xc3\x28 \xff end", 12);

    struct ShapeCase {
        const char* name;
        int items;
        int typesPerItem;
        std::optional<ClipboardText> string;
        std::optional<QString> expectedString;
    };
    const auto text = [](const QByteArray& bytes, ClipboardTextEncoding encoding) {
        return std::optional<ClipboardText>(ClipboardText {encodingTestBytes(bytes), encoding});
    };
    const QString utf16Text = QStringLiteral("h\u00e9 \U0001F600");
    const QByteArray utf16Bytes(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    const QString asciiUtf16 = QStringLiteral("ascii only");
    const QByteArray asciiUtf16Bytes(reinterpret_cast<const char*>(asciiUtf16.utf16()), asciiUtf16.size() * 2);
    const std::vector<ShapeCase> cases = {
        {"no string, one item", 1, 3, std::nullopt, std::nullopt},
        {"malformed UTF-8 string", 1, 1, text(invalidUtf8, ClipboardTextEncoding::utf8), QString::fromUtf8(invalidUtf8)},
        {"Latin-1 string", 1, 1, text(QByteArray("caf\xe9"), ClipboardTextEncoding::latin1), QString::fromLatin1("caf\xe9")},
        {"UTF-16 string", 1, 1, text(utf16Bytes, ClipboardTextEncoding::utf16), utf16Text},
        {"ASCII UTF-16 string", 1, 1, text(asciiUtf16Bytes, ClipboardTextEncoding::utf16), asciiUtf16},
        {"a string with NUL", 1, 1, text(QByteArray("a\0b", 3), ClipboardTextEncoding::utf8), QString::fromUtf8("a\0b", 3)},
        {"more than 255 objects", 3, 60, text(large, ClipboardTextEncoding::latin1), QString::fromLatin1(large)},
    };
    for (const ShapeCase& shape : cases) {
        SCOPED_TRACE(shape.name);
        ClipboardCapture capture;
        capture.complete = true;
        capture.start = -1;
        capture.end = std::numeric_limits<std::int64_t>::max();
        capture.string = shape.string;
        ClipboardReadReply expected;
        expected.complete = true;
        expected.start = capture.start;
        expected.end = capture.end;
        expected.string = shape.expectedString;
        for (int item = 0; item < shape.items; ++item) {
            ClipboardCaptureItem& captured = capture.items.emplace_back();
            ClipboardItemData& wanted = expected.items.emplace_back();
            for (int type = 0; type < shape.typesPerItem; ++type) {
                // Latin-1 names arrive as UTF-8; a big value is written from where it is.
                const QString name = type == 0 ? QStringLiteral("t\u00e9xt/%1").arg(item) : QStringLiteral("type-%1-%2").arg(item).arg(type);
                const QByteArray value = type == 1 ? large : type == 2 ? QByteArray() : everyByte.left(type % 256);
                captured.emplace_back(name.toStdString(), encodingTestBytes(value));
                wanted.append({name, value});
            }
        }
        const ClipboardReplyEncoding encoding = ClipboardReplyEncoding::clipboard(capture);
        const QByteArray bytes = encodingBytes(encoding);
        EXPECT_EQ(ClipboardReadReply::decode(bytes), std::optional<ClipboardReadReply>(expected));

        plist_t root = nullptr;
        plist_from_bin(bytes.constData(), std::uint32_t(bytes.size()), &root);
        ASSERT_NE(root, nullptr) << "libplist refuses the reply";
        plist_t items = plist_dict_get_item(root, "items");
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(plist_array_get_size(items), std::uint32_t(shape.items));
        plist_t first = plist_array_get_item(items, 0);
        plist_t value = plist_dict_get_item(first, QStringLiteral("type-0-1").toUtf8().constData());
        if (shape.typesPerItem > 1) {
            ASSERT_NE(value, nullptr);
            char* data = nullptr;
            std::uint64_t length = 0;
            plist_get_data_val(value, &data, &length);
            EXPECT_EQ(QByteArray(data, qsizetype(length)), large);
            std::free(data);
        }
        plist_free(root);
    }
}

// The helper writes straight to its pipe: every byte in order through short writes, and a
// reader that went away is a failed write, not a dead process.
TEST(ClipboardReplyEncoding, WritingToAPipeSendsEveryByteOrFails)
{
    ClipboardCapture capture;
    capture.complete = true;
    QByteArray big(3 << 20, 'x');
    for (qsizetype i = 0; i < big.size(); i += 4093)
        big[i] = char(i % 251);
    ClipboardCaptureItem& item = capture.items.emplace_back();
    for (int i = 0; i < 40; ++i) {
        // Appended, not `"t" + std::to_string(i)`: GCC 12 at -O3 warns about that operator's
        // inlined copy with a bound it cannot prove (a false stringop-overflow).
        std::string name = "t";
        name += std::to_string(i);
        item.emplace_back(std::move(name), encodingTestBytes(i % 2 ? big.left(5000 + i) : QByteArray(i, 'y')));
    }
    item.emplace_back("big", encodingTestBytes(big));
    const ClipboardReplyEncoding encoding = ClipboardReplyEncoding::clipboard(capture);

    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    QByteArray received;
    std::thread reader([&] {
        char chunk[7000];
        for (ssize_t got; (got = ::read(fds[0], chunk, sizeof chunk)) > 0;)
            received.append(chunk, got);
    });
    const bool written = encoding.writeTo(fds[1]);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_TRUE(written);
    EXPECT_EQ(received, encodingBytes(encoding));
    const std::optional<ClipboardReadReply> decoded = ClipboardReadReply::decode(received);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->items[0].last().second, big);

    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    EXPECT_FALSE(encoding.writeTo(fds[1]));
    ::close(fds[1]);
    std::signal(SIGPIPE, previous);
}

} // namespace
} // namespace venkal
