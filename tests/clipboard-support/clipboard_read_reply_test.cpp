#include "clipboard-support/clipboard_capture_source.h"
#include "clipboard-support/clipboard_read_reply.h"

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

// A pasteboard played by the test: items of typed data, a change count the test can move at
// chosen moments, and a clock it steps.
class ScriptedCaptureSource final : public ClipboardCaptureSource {
public:
    QList<ClipboardItemData> items;
    std::optional<QString> string;
    std::int64_t count = 7;
    double clock = 100.0;
    // Called before each data read with the number of reads so far.
    std::function<void(int)> beforeRead;
    std::function<void()> afterStringRead;
    QList<QPair<int, QString>> unreadable;
    int reads = 0;
    bool stringWasRead = false;

    std::int64_t changeCount() override { return count; }
    std::optional<QList<QStringList>> itemTypes() override
    {
        QList<QStringList> types;
        for (const ClipboardItemData& item : items) {
            QStringList names;
            for (const auto& entry : item)
                names.append(entry.first);
            types.append(names);
        }
        return types;
    }
    std::optional<QByteArray> data(int item, const QString& type, std::int64_t) override
    {
        if (beforeRead)
            beforeRead(reads);
        ++reads;
        if (unreadable.contains({item, type}))
            return std::nullopt;
        for (const auto& entry : items.at(item)) {
            if (entry.first == type)
                return entry.second;
        }
        return std::nullopt;
    }
    std::optional<QString> plainTextString() override
    {
        stringWasRead = true;
        const std::optional<QString> value = string;
        if (afterStringRead)
            afterStringRead();
        return value;
    }
    double uptimeSeconds() override { return clock; }
};

ClipboardItemData captureTestItem(int types, int bytesEach = 1)
{
    ClipboardItemData item;
    for (int i = 0; i < types; ++i)
        item.append({QStringLiteral("type-%1").arg(i), QByteArray(bytesEach, 'x')});
    return item;
}

TEST(ClipboardReadReplyCapture, ACalmPasteboardIsReadWholeWithItsString)
{
    ScriptedCaptureSource source;
    source.items = {{{QStringLiteral("UTF8_STRING"), "hi"}, {QStringLiteral("text/html"), "<b>hi</b>"}}, {}};
    source.string = QStringLiteral("hi");
    const ClipboardReadReply reply = ClipboardReadReply::capture(source, true);
    EXPECT_TRUE(reply.complete);
    EXPECT_EQ(reply.items, source.items);
    EXPECT_EQ(reply.start, 7);
    EXPECT_EQ(reply.end, 7);
    EXPECT_EQ(reply.string, std::optional<QString>(QStringLiteral("hi")));

    ScriptedCaptureSource empty;
    empty.string = QStringLiteral("never asked for");
    const ClipboardReadReply withoutString = ClipboardReadReply::capture(empty, false);
    EXPECT_TRUE(withoutString.complete);
    EXPECT_TRUE(withoutString.items.isEmpty());
    EXPECT_FALSE(empty.stringWasRead);
    EXPECT_EQ(withoutString.string, std::nullopt);
}

// Each limit: the last case inside it is complete, the first outside stops the capture.
TEST(ClipboardReadReplyCapture, LimitsKeepWhatFitsAndStopAtTheFirstReadPastThem)
{
    struct LimitCase {
        const char* name;
        QList<ClipboardItemData> items;
        bool complete;
        int itemsKept;
        int typesInLastItem;
    };
    const std::int64_t half = ClipboardReadReply::maximumSnapshotBytes / 2;
    const QList<LimitCase> cases = {
        {"128 items", QList<ClipboardItemData>(128, captureTestItem(1)), true, 128, 1},
        {"129 items", QList<ClipboardItemData>(129, captureTestItem(1)), false, 0, 0},
        {"512 reads", QList<ClipboardItemData>(4, captureTestItem(128)), true, 4, 128},
        {"513 reads", QList<ClipboardItemData>{captureTestItem(500), captureTestItem(13), captureTestItem(2)}, false, 2, 12},
        {"bytes exactly at the cap", QList<ClipboardItemData>(2, captureTestItem(1, int(half))), true, 2, 1},
        {"one byte over the cap", QList<ClipboardItemData>{captureTestItem(1, int(half)), captureTestItem(1, int(half + 1))}, false, 2, 0},
    };
    for (const LimitCase& limit : cases) {
        SCOPED_TRACE(limit.name);
        ScriptedCaptureSource source;
        source.items = limit.items;
        source.string = QStringLiteral("s");
        const ClipboardReadReply reply = ClipboardReadReply::capture(source, true);
        EXPECT_EQ(reply.complete, limit.complete);
        ASSERT_EQ(reply.items.size(), limit.itemsKept);
        if (!reply.items.isEmpty()) {
            EXPECT_EQ(reply.items.last().size(), limit.typesInLastItem);
        }
        EXPECT_EQ(reply.string.has_value(), limit.complete);
        EXPECT_EQ(reply.start, 7);
        EXPECT_EQ(reply.end, 7);
    }
}

TEST(ClipboardReadReplyCapture, DisturbancesMakeTheReplyIncompleteAtTheRightPoint)
{
    {
        SCOPED_TRACE("an unreadable type ends its item and the pass");
        ScriptedCaptureSource source;
        source.items = {captureTestItem(3), captureTestItem(1)};
        source.unreadable = {{0, QStringLiteral("type-1")}};
        const ClipboardReadReply reply = ClipboardReadReply::capture(source, true);
        EXPECT_FALSE(reply.complete);
        ASSERT_EQ(reply.items.size(), 1);
        EXPECT_EQ(reply.items[0], captureTestItem(1));
        EXPECT_EQ(reply.string, std::nullopt);
    }
    {
        SCOPED_TRACE("a change between two reads stops before the next read");
        ScriptedCaptureSource source;
        source.items = {captureTestItem(4)};
        source.beforeRead = [&](int readsSoFar) {
            if (readsSoFar == 1)
                source.count = 8;
        };
        const ClipboardReadReply reply = ClipboardReadReply::capture(source, true);
        EXPECT_FALSE(reply.complete);
        EXPECT_EQ(source.reads, 2);
        EXPECT_EQ(reply.end, 8);
    }
    {
        SCOPED_TRACE("the deadline passes between reads");
        ScriptedCaptureSource source;
        source.items = {captureTestItem(4)};
        source.beforeRead = [&](int) { source.clock += 0.3; };
        const ClipboardReadReply reply = ClipboardReadReply::capture(source, true);
        EXPECT_FALSE(reply.complete);
        EXPECT_EQ(source.reads, 3);
    }
    {
        SCOPED_TRACE("a change during the last read shows after the items: no string");
        ScriptedCaptureSource source;
        source.items = {captureTestItem(1)};
        source.string = QStringLiteral("s");
        source.beforeRead = [&](int) { source.count = 8; };
        const ClipboardReadReply reply = ClipboardReadReply::capture(source, true);
        EXPECT_FALSE(reply.complete);
        EXPECT_EQ(reply.items, QList<ClipboardItemData>{captureTestItem(1)});
        EXPECT_FALSE(source.stringWasRead);
        EXPECT_EQ(reply.string, std::nullopt);
    }
    {
        SCOPED_TRACE("a change after the string keeps the string but not completeness");
        ScriptedCaptureSource source;
        source.items = {captureTestItem(1)};
        source.string = QStringLiteral("kept");
        source.afterStringRead = [&] { source.count = 9; };
        const ClipboardReadReply reply = ClipboardReadReply::capture(source, true);
        EXPECT_FALSE(reply.complete);
        EXPECT_EQ(reply.string, std::optional<QString>(QStringLiteral("kept")));
        EXPECT_EQ(reply.end, 9);
    }
    {
        SCOPED_TRACE("without the string, completeness still needs the count to hold");
        ScriptedCaptureSource source;
        source.items = {captureTestItem(1)};
        source.beforeRead = [&](int) { source.count = 10; };
        const ClipboardReadReply reply = ClipboardReadReply::capture(source, false);
        EXPECT_FALSE(reply.complete);
        EXPECT_EQ(reply.items.size(), 1);
    }
}

} // namespace
} // namespace venkal
