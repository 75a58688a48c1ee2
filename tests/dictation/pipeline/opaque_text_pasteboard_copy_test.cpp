#include "dictation/pipeline/opaque_text_pasteboard_copy.h"

#include "platform/fake/in_memory_pasteboard.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

const ClipboardItemData kUsersClipboardItem { { QStringLiteral("text/plain"), QByteArray("user's words") },
    { QStringLiteral("text/html"), QByteArray("<b>user's words</b>") } };

// A clipboard whose reading of our own write can be made to differ from what was written,
// as a broken conversion on the way would; everything else is the in-memory clipboard.
class ReadBackAlteringPasteboard final : public SystemPasteboard {
public:
    InMemoryPasteboard memory;
    // The written text/plain bytes that read back as something else.
    std::optional<QByteArray> alteredText;

    std::int64_t changeCount() override { return memory.changeCount(); }
    std::optional<std::int64_t> declareTypes(const QStringList& types, std::shared_ptr<PasteboardOwner> owner) override
    {
        return memory.declareTypes(types, std::move(owner));
    }
    std::optional<std::int64_t> writeItem(const QList<QPair<QString, QByteArray>>& item) override { return memory.writeItem(item); }
    std::optional<std::int64_t> clear() override { return memory.clear(); }
    bool ownsContents() override { return memory.ownsContents(); }
    QList<PasteboardRead> readsOfOwnContents() const override { return memory.readsOfOwnContents(); }
    std::optional<QList<QPair<QString, QByteArray>>> ownWrittenItem() override
    {
        std::optional<QList<QPair<QString, QByteArray>>> item = memory.ownWrittenItem();
        if (item && alteredText) {
            for (auto& [type, data] : *item) {
                if (data == *alteredText)
                    data = "mangled";
            }
        }
        return item;
    }
};

// The out-of-process read as the helper answers it: the clipboard's one item as another
// application sees it, read before the copy starts.
ClipboardReadReply helperReplyOf(InMemoryPasteboard& pasteboard, bool complete = true)
{
    ClipboardReadReply reply;
    reply.items = { pasteboard.itemAsOtherApplication() };
    reply.complete = complete;
    reply.string = QString::fromUtf8(pasteboard.readAsOtherApplication(QStringLiteral("text/plain")));
    return reply;
}

// A read that answers `reply` (none: the helper gave no answer) whenever it is asked.
PasteboardSnapshot::ReadOperation answering(std::optional<ClipboardReadReply> reply)
{
    return [reply](const QString&, const QString&, double, const CancellationToken&) { return reply; };
}

TEST(OpaqueTextPasteboardCopyTest, CopiesOnlyWhatItCanProveAndNeverOverwritesANewerCopy)
{
    struct Case {
        const char* name;
        // Prepares the clipboard and the copy's options once the user's item is on it.
        std::function<void(ReadBackAlteringPasteboard&, OpaqueTextPasteboardCopy::Options&)> arrange;
        QString text;
        bool copied;
        // What another application finds as text/plain afterwards.
        QByteArray clipboardText;
    };
    const QString dictated = QStringLiteral("Dictated text – ünïcode ✓");
    const QByteArray dictatedUtf8 = dictated.toUtf8();
    auto snapshotRead = [](ReadBackAlteringPasteboard& p, OpaqueTextPasteboardCopy::Options& o) {
        o.read = answering(helperReplyOf(p.memory));
    };
    const Case cases[] = {
        { "a readable clipboard", snapshotRead, dictated, true, dictatedUtf8 },
        { "an incomplete snapshot is written over plainly",
            [](ReadBackAlteringPasteboard& p, OpaqueTextPasteboardCopy::Options& o) {
                o.read = answering(helperReplyOf(p.memory, false));
            },
            dictated, true, dictatedUtf8 },
        { "no helper answer is written over plainly",
            [](ReadBackAlteringPasteboard&, OpaqueTextPasteboardCopy::Options& o) { o.read = answering(std::nullopt); },
            dictated, true, dictatedUtf8 },
        { "no helper answer and a refused write",
            [](ReadBackAlteringPasteboard& p, OpaqueTextPasteboardCopy::Options& o) {
                o.read = answering(std::nullopt);
                p.memory.setRefuseWrites(true);
            },
            dictated, false, "user's words" },
        { "another copy during the read wins",
            [](ReadBackAlteringPasteboard& p, OpaqueTextPasteboardCopy::Options& o) {
                o.read = [&p, reply = helperReplyOf(p.memory)](
                             const QString&, const QString&, double, const CancellationToken&) {
                    p.memory.copyAsOtherApplication({ { QStringLiteral("text/plain"), QByteArray("copied meanwhile") } });
                    return std::optional(reply);
                };
            },
            dictated, false, "copied meanwhile" },
        { "a refused authorization",
            [&](ReadBackAlteringPasteboard& p, OpaqueTextPasteboardCopy::Options& o) {
                snapshotRead(p, o);
                o.authorize = [] { return false; };
            },
            dictated, false, "user's words" },
        { "a cancelled copy",
            [&](ReadBackAlteringPasteboard& p, OpaqueTextPasteboardCopy::Options& o) {
                snapshotRead(p, o);
                o.cancellation.cancel();
            },
            dictated, false, "user's words" },
        { "a write read back differently puts the user's content back",
            [&](ReadBackAlteringPasteboard& p, OpaqueTextPasteboardCopy::Options& o) {
                snapshotRead(p, o);
                p.alteredText = dictated.toUtf8();
            },
            dictated, false, "user's words" },
        { "a change count that cannot advance",
            [&](ReadBackAlteringPasteboard& p, OpaqueTextPasteboardCopy::Options& o) {
                p.memory.setChangeCount(SystemPasteboard::kUnavailableChangeCount);
                snapshotRead(p, o);
            },
            dictated, false, "user's words" },
        { "an empty text", snapshotRead, QString(), false, "user's words" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pasteboard = std::make_shared<ReadBackAlteringPasteboard>();
        pasteboard->memory.copyAsOtherApplication(kUsersClipboardItem);
        OpaqueTextPasteboardCopy::Options options;
        c.arrange(*pasteboard, options);
        EXPECT_EQ(testing::resultOf(OpaqueTextPasteboardCopy::copy(pasteboard, c.text, options)), c.copied);
        pasteboard->alteredText.reset();
        EXPECT_EQ(pasteboard->memory.readAsOtherApplication(QStringLiteral("text/plain")), c.clipboardText);
        if (c.copied) {
            // Plain text only: nothing of the user's richer item is left beside it.
            EXPECT_EQ(pasteboard->memory.types(), QStringList { QStringLiteral("text/plain") });
        }
    }
}

} // namespace
} // namespace venkal
