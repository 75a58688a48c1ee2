#include "insertion/focus/accessibility_reader.h"
#include "platform/fake/scripted_accessibility_client.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace venkal;
using namespace std::chrono_literals;

namespace {

constexpr uint64_t kMs = 1'000'000;

AccessibilityElement readerElement(const char* path)
{
    return AccessibilityElement { QStringLiteral(":1.7"), QString::fromLatin1(path) };
}

// A reader over a scripted tree with a clock the test moves; each message may cost time.
struct ReaderBench {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    std::shared_ptr<std::atomic<uint64_t>> now = std::make_shared<std::atomic<uint64_t>>(1'000 * kMs);
    AccessibilityReader reader { client, 0.25F, [now = now] { return now->load(); } };
    AccessibilityElement field = readerElement("/field");

    ReaderBench()
    {
        client->setValue(field, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
        client->setValue(field, QStringLiteral("AXValue"), QStringLiteral("hello"));
    }
    void costPerMessage(uint64_t nanoseconds)
    {
        client->onMessage = [now = now, nanoseconds](const ScriptedAccessibilityClient::SentMessage&) {
            *now += nanoseconds;
        };
    }
    void setDeadlineIn(uint64_t nanoseconds)
    {
        reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { *now + nanoseconds };
    }
};

TEST(AccessibilityReaderGate, WithoutDeadlineAMessageGoesOutWithTheClientsOwnTimeout)
{
    ReaderBench bench;
    bench.reader.accessibilityMessagingTimeout = 0.0F; // no effect while no deadline is in force
    EXPECT_EQ(bench.reader.stringAttribute(QStringLiteral("AXValue"), bench.field), QStringLiteral("hello"));
    const auto sent = bench.client->sentMessages();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_FALSE(sent[0].timeout.has_value());
}

TEST(AccessibilityReaderGate, EachMessageCarriesTheSmallerOfTimeLeftAndTheConfiguredTimeout)
{
    struct Case {
        const char* name;
        std::optional<float> configured;
        uint64_t left;
        std::optional<std::chrono::milliseconds> sent; // absent: nothing may be sent
    };
    const Case cases[] = {
        { "plenty of time", 0.25F, 700 * kMs, 250ms },
        { "absent configuration means 0.25 s", std::nullopt, 700 * kMs, 250ms },
        { "deadline closer than the timeout", 0.25F, 100 * kMs, 100ms },
        { "short configured timeout", 0.08F, 700 * kMs, 80ms },
        { "zero timeout", 0.0F, 700 * kMs, std::nullopt },
        { "negative timeout", -1.0F, 700 * kMs, std::nullopt },
        { "deadline reached", 0.25F, 0, std::nullopt },
        { "less than a millisecond left", 0.25F, kMs / 2, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderBench bench;
        bench.reader.accessibilityMessagingTimeout = c.configured;
        bench.setDeadlineIn(c.left);
        const auto value = bench.reader.stringAttribute(QStringLiteral("AXValue"), bench.field);
        const auto sent = bench.client->sentMessages();
        if (!c.sent) {
            EXPECT_FALSE(value.has_value());
            EXPECT_TRUE(sent.empty());
            continue;
        }
        EXPECT_EQ(value, QStringLiteral("hello"));
        ASSERT_EQ(sent.size(), 1U);
        EXPECT_EQ(sent[0].timeout, c.sent);
    }
}

TEST(AccessibilityReaderGate, TheLastMessageOfABudgetIsSentAndTheNextExhaustsIt)
{
    ReaderBench bench;
    bench.reader.activeAccessibilityReadBudget = AccessibilityReadBudget { 1, false, 384 };
    EXPECT_EQ(bench.reader.stringAttribute(QStringLiteral("AXRole"), bench.field), QStringLiteral("AXTextField"));
    EXPECT_FALSE(bench.reader.stringAttribute(QStringLiteral("AXValue"), bench.field).has_value());
    EXPECT_EQ(bench.client->messageCount(), 1);
    EXPECT_TRUE(bench.reader.activeAccessibilityReadBudget->exhausted);
}

TEST(AccessibilityReaderScope, AFreshScopeAllowsItsBudgetAndLeavesNothingBehind)
{
    ReaderBench bench;
    std::optional<AccessibilityReadBudget> seen;
    std::optional<ExpressionFocusObservationBudget> deadline;
    const auto result = bench.reader.withAccessibilityReadBudget([&] {
        seen = bench.reader.activeAccessibilityReadBudget;
        deadline = bench.reader.activeExpressionFocusObservationBudget;
        return bench.reader.stringAttribute(QStringLiteral("AXValue"), bench.field);
    });
    EXPECT_EQ(result, QStringLiteral("hello"));
    EXPECT_EQ(seen, (AccessibilityReadBudget { 384, false, 384 }));
    ASSERT_TRUE(deadline);
    EXPECT_EQ(deadline->deadlineUptimeNanoseconds, 1'000 * kMs + 750 * kMs);
    EXPECT_FALSE(bench.reader.activeAccessibilityReadBudget);
    EXPECT_FALSE(bench.reader.activeExpressionFocusObservationBudget);
}

TEST(AccessibilityReaderScope, ANestedScopeOnlyShortensAndChargesTheOuterBudget)
{
    ReaderBench bench;
    bench.costPerMessage(1 * kMs);
    std::optional<uint64_t> innerDeadline;
    uint64_t outerDeadline = 0;
    bench.reader.withAccessibilityReadBudget([&] {
        outerDeadline = bench.reader.activeExpressionFocusObservationBudget->deadlineUptimeNanoseconds;
        *bench.now = outerDeadline - 100 * kMs; // the outer read is 100 ms from its end
        bench.reader.withAccessibilityReadBudget([&] {
            innerDeadline = bench.reader.activeExpressionFocusObservationBudget->deadlineUptimeNanoseconds;
            bench.reader.stringAttribute(QStringLiteral("AXRole"), bench.field);
            return bench.reader.stringAttribute(QStringLiteral("AXValue"), bench.field);
        });
        EXPECT_EQ(bench.reader.activeExpressionFocusObservationBudget->deadlineUptimeNanoseconds, outerDeadline);
        EXPECT_EQ(bench.reader.activeAccessibilityReadBudget->remaining, 384 - 2);
        return true;
    });
    EXPECT_EQ(innerDeadline, outerDeadline);
}

TEST(AccessibilityReaderScope, AnAnswerAfterTheDeadlineIsNoAnswerAndSpendsTheBudget)
{
    ReaderBench bench;
    std::optional<AccessibilityReadBudget> outerAfter;
    const auto outer = bench.reader.withAccessibilityReadBudget([&] {
        const auto inner = bench.reader.withAccessibilityReadBudget([&] {
            const auto value = bench.reader.stringAttribute(QStringLiteral("AXValue"), bench.field);
            *bench.now += 751 * kMs; // the application answered, but too late
            return value;
        });
        EXPECT_FALSE(inner.has_value());
        outerAfter = bench.reader.activeAccessibilityReadBudget;
        // Every later read of the same scope is refused without a message.
        return bench.reader.stringAttribute(QStringLiteral("AXRole"), bench.field);
    });
    EXPECT_FALSE(outer.has_value());
    EXPECT_EQ(outerAfter, (AccessibilityReadBudget { 0, true, 0 }));
    EXPECT_EQ(bench.client->messageCount(), 1);
}

TEST(AccessibilityReaderScope, AScopeOpenedPastItsDeadlineDoesNotRun)
{
    ReaderBench bench;
    bench.setDeadlineIn(0);
    bool ran = false;
    const auto result = bench.reader.withAccessibilityReadBudget([&] {
        ran = true;
        return 1;
    });
    EXPECT_FALSE(ran);
    EXPECT_FALSE(result.has_value());
}

TEST(AccessibilityReaderDecoding, ReadersAcceptOnlyTheirOwnValueType)
{
    ReaderBench bench;
    const AccessibilityElement e = readerElement("/mixed");
    bench.client->setValue(e, QStringLiteral("AXEnabled"), qint64(1));
    bench.client->setValue(e, QStringLiteral("AXFocused"), false);
    bench.client->setValue(e, QStringLiteral("AXTitle"), qint64(3));
    bench.client->setValue(e, QStringLiteral("AXParent"), AccessibilityElement {});
    bench.client->setValue(e, QStringLiteral("AXPosition"), QPointF(4, 5));
    bench.client->setValue(e, QStringLiteral("AXSize"), QPointF(4, 5));
    bench.client->setValue(e, QStringLiteral("AXSelectedTextRanges"),
        AccessibilityValue::List { QStringLiteral("x"), AccessibilityRange { 1, 2 }, AccessibilityRange { 5, 0 } });
    bench.client->setValue(e, QStringLiteral("AXVisibleCharacterRanges"), AccessibilityValue::List { qint64(1) });
    bench.client->setReply(e, QStringLiteral("AXDescription"), AccessibilityReply::noValue());

    EXPECT_EQ(bench.reader.boolAttribute(QStringLiteral("AXEnabled"), e), true);
    EXPECT_EQ(bench.reader.boolAttribute(QStringLiteral("AXFocused"), e), false);
    EXPECT_FALSE(bench.reader.stringAttribute(QStringLiteral("AXTitle"), e));
    EXPECT_FALSE(bench.reader.uiElementAttribute(QStringLiteral("AXParent"), e)); // the null element
    EXPECT_EQ(bench.reader.pointAttribute(QStringLiteral("AXPosition"), e), QPointF(4, 5));
    EXPECT_FALSE(bench.reader.sizeAttribute(QStringLiteral("AXSize"), e));
    EXPECT_EQ(bench.reader.rangeArrayAttribute(QStringLiteral("AXSelectedTextRanges"), e),
        (std::vector<AccessibilityRange> { { 1, 2 }, { 5, 0 } }));
    EXPECT_FALSE(bench.reader.rangeArrayAttribute(QStringLiteral("AXVisibleCharacterRanges"), e));
    EXPECT_FALSE(bench.reader.stringAttribute(QStringLiteral("AXDescription"), e));
    EXPECT_FALSE(bench.reader.stringAttribute(QStringLiteral("AXHelp"), e)); // unsupported
}

TEST(AccessibilityReaderDecoding, TextMarkerSignatureNamesAnEmptyMarker)
{
    ReaderBench bench;
    bench.client->setValue(bench.field, QStringLiteral("AXSelectedTextMarkerRange"),
        AccessibilityTextMarkerRange { QByteArray(), QByteArray("\x01\x02\xff", 3) });
    EXPECT_EQ(bench.reader.textMarkerRangeSignatureAttribute(QStringLiteral("AXSelectedTextMarkerRange"), bench.field),
        QStringLiteral("empty:AQL/"));
}

TEST(AccessibilityReaderDecoding, PreferredTextSkipsBlankAndUnreadableAttributesInOrder)
{
    ReaderBench bench;
    const AccessibilityElement a = readerElement("/a");
    const AccessibilityElement b = readerElement("/b");
    bench.client->setValue(a, QStringLiteral("AXIdentifier"), QStringLiteral(" \n\t"));
    bench.client->setReply(a, QStringLiteral("AXTitle"), AccessibilityReply::failed());
    bench.client->setValue(b, QStringLiteral("AXIdentifier"), QStringLiteral("  search-box\n"));
    bench.client->setValue(b, QStringLiteral("AXTitle"), QStringLiteral("Search"));
    const QStringList attributes { QStringLiteral("AXIdentifier"), QStringLiteral("AXTitle") };
    EXPECT_EQ(bench.reader.preferredStringAttribute(attributes, { a, b }), QStringLiteral("search-box"));
    EXPECT_FALSE(bench.reader.preferredStringAttribute(attributes, { a }).has_value());

    bench.client->setValue(a, QStringLiteral("AXTitle"), QStringLiteral("Name"));
    EXPECT_EQ(bench.reader.preferredStringAttribute(attributes, { a, b }), QStringLiteral("Name"));
}

std::vector<AccessibilityElement> readerChildren(int count, const char* prefix = "/child")
{
    std::vector<AccessibilityElement> children;
    for (int i = 0; i < count; ++i)
        children.push_back(readerElement((QByteArray(prefix) + QByteArray::number(i)).constData()));
    return children;
}

TEST(AccessibilityReaderLists, ListReadsReturnWholeListsOrVoidTheRead)
{
    struct Case {
        const char* name;
        int children; // -1: the element has no such attribute
        qint64 maximumCount;
        int remainingElements;
        bool changesDuringRead;
        bool expectList;
        bool expectExhausted;
    };
    const Case cases[] = {
        { "fits", 3, 384, 384, false, true, false },
        { "empty", 0, 384, 384, false, true, false },
        { "more children than the cap", 500, 384, 384, false, false, true },
        { "more children than elements left", 10, 384, 9, false, false, true },
        { "more children than asked for", 10, 5, 384, false, false, true },
        { "no such attribute", -1, 384, 384, false, false, false },
        { "list changed while read", 3, 384, 384, true, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderBench bench;
        const AccessibilityElement parent = readerElement("/parent");
        bench.client->setValue(parent, QStringLiteral("AXRole"), QStringLiteral("AXGroup"));
        if (c.children >= 0)
            bench.client->setChildren(parent, readerChildren(c.children));
        if (c.changesDuringRead) {
            bench.client->onMessage = [&](const ScriptedAccessibilityClient::SentMessage& message) {
                if (message.kind == ScriptedAccessibilityClient::MessageKind::copyValues)
                    bench.client->setChildren(parent, readerChildren(c.children + 1, "/late"));
            };
        }
        bench.reader.activeAccessibilityReadBudget = AccessibilityReadBudget { 384, false, c.remainingElements };
        const auto list = bench.reader.uiElementArrayAttribute(QStringLiteral("AXChildren"), parent, c.maximumCount);
        const AccessibilityReadBudget after = *bench.reader.activeAccessibilityReadBudget;
        EXPECT_EQ(list.has_value(), c.expectList);
        EXPECT_EQ(after.exhausted, c.expectExhausted);
        if (c.expectExhausted) {
            EXPECT_EQ(after, (AccessibilityReadBudget { 0, true, 0 }));
        }
        if (list) {
            EXPECT_EQ(*list, readerChildren(c.children));
            EXPECT_EQ(after.remainingElements, c.remainingElements - c.children);
        }
        if (c.children < 0) {
            EXPECT_EQ(after, (AccessibilityReadBudget { 383, false, 384 }));
        }
    }
}

TEST(AccessibilityReaderLists, WithoutABudgetAListIsCappedAt384)
{
    ReaderBench bench;
    const AccessibilityElement parent = readerElement("/parent");
    bench.client->setChildren(parent, readerChildren(385));
    EXPECT_FALSE(bench.reader.uiElementArrayAttribute(QStringLiteral("AXChildren"), parent, 1000));
    bench.client->setChildren(parent, readerChildren(384));
    const auto list = bench.reader.uiElementArrayAttribute(QStringLiteral("AXChildren"), parent, 1000);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 384U);
}

TEST(AccessibilityReaderLists, ChildrenPreferVisibleChildrenAndFallBackToAll)
{
    ReaderBench bench;
    const AccessibilityElement parent = readerElement("/parent");
    bench.client->setChildren(parent, readerChildren(3));
    EXPECT_EQ(bench.reader.childElements(parent, 384), readerChildren(3));
    bench.client->setValue(parent, QStringLiteral("AXVisibleChildren"), AccessibilityValue::List { readerChildren(1)[0] });
    EXPECT_EQ(bench.reader.childElements(parent, 384), readerChildren(1));
    bench.setDeadlineIn(0);
    bench.client->clearMessages();
    EXPECT_TRUE(bench.reader.childElements(parent, 384).empty());
    EXPECT_EQ(bench.client->messageCount(), 0);
}

} // namespace
