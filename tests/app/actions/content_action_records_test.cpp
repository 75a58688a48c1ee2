// A prepared review is valid only with what its connector kind writes.

#include "app/actions/content_action_records.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;

ContentActionCalendarEventPayload event()
{
    const QDateTime start(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
    return { QStringLiteral("Talk"), start, start.addSecs(3600), QStringLiteral("Europe/Berlin"), std::nullopt,
        std::nullopt, false };
}

ContentActionNotionParent parent()
{
    return { QStringLiteral("page_id"), QStringLiteral("abc"), QStringLiteral("Inbox"), std::nullopt };
}

TEST(ContentActionNotionParent, ValidOnlyWithAKnownTypeAndNonBlankIdentifierAndName)
{
    struct Case {
        const char* name;
        ContentActionNotionParent parent;
        bool valid;
    };
    const auto with = [](auto change) {
        ContentActionNotionParent p = parent();
        change(p);
        return p;
    };
    const Case cases[] {
        { "page", parent(), true },
        { "database", with([](auto& p) { p.type = QStringLiteral("database_id"); }), true },
        { "data source", with([](auto& p) { p.type = QStringLiteral("data_source_id"); }), true },
        { "unknown type", with([](auto& p) { p.type = QStringLiteral("workspace"); }), false },
        { "type not exact", with([](auto& p) { p.type = QStringLiteral("Page_ID"); }), false },
        { "blank id", with([](auto& p) { p.id = QStringLiteral(" \n\t"); }), false },
        { "blank name", with([](auto& p) { p.displayName = QStringLiteral("\n "); }), false },
        { "no name", with([](auto& p) { p.displayName.reset(); }), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parent.isValid(), c.valid) << c.name;
}

TEST(ContentActionPreparedReview, ValidOnlyWithWhatItsKindWrites)
{
    struct Case {
        const char* name;
        Kind kind;
        QString payload;
        std::optional<ContentActionCalendarEventPayload> event;
        std::optional<ContentActionNotionParent> parent;
        bool valid;
    };
    ContentActionCalendarEventPayload badEvent = event();
    badEvent.endDate = badEvent.startDate;
    ContentActionNotionParent badParent = parent();
    badParent.type = QStringLiteral("block_id");
    const QString text = QStringLiteral("Reviewed");
    const Case cases[] {
        { "obsidian", Kind::obsidianVault, text, std::nullopt, std::nullopt, true },
        { "flomo", Kind::flomoMCP, text, std::nullopt, std::nullopt, true },
        { "notes", Kind::appleNotes, text, std::nullopt, std::nullopt, true },
        { "blank payload", Kind::obsidianVault, QStringLiteral(" \n "), std::nullopt, std::nullopt, false },
        { "event on a note", Kind::appleNotes, text, event(), std::nullopt, false },
        { "20,000 characters", Kind::obsidianVault, QString(20000, u'x'), std::nullopt, std::nullopt, true },
        { "20,001 characters", Kind::obsidianVault, QString(20001, u'x'), std::nullopt, std::nullopt, false },
        { "kind not for content actions", Kind::appleReminders, text, std::nullopt, std::nullopt, false },
        { "remote server", Kind::remoteMCP, text, std::nullopt, std::nullopt, false },
        { "notion", Kind::notionAPI, text, std::nullopt, parent(), true },
        { "notion without parent", Kind::notionAPI, text, std::nullopt, std::nullopt, false },
        { "notion with invalid parent", Kind::notionAPI, text, std::nullopt, badParent, false },
        { "notion blank payload", Kind::notionAPI, QStringLiteral("  "), std::nullopt, parent(), false },
        { "notion with event", Kind::notionAPI, text, event(), parent(), false },
        // The calendar's payload is not read, but its bound still holds.
        { "calendar, blank payload", Kind::appleCalendar, QString(), event(), std::nullopt, true },
        { "calendar too long", Kind::appleCalendar, QString(20001, u'x'), event(), std::nullopt, false },
        { "calendar without event", Kind::appleCalendar, text, std::nullopt, std::nullopt, false },
        { "calendar with invalid event", Kind::appleCalendar, text, badEvent, std::nullopt, false },
    };
    for (const Case& c : cases) {
        ContentActionPreparedReview review;
        review.connectorKind = c.kind;
        review.payload = c.payload;
        review.calendarEvent = c.event;
        review.notionParent = c.parent;
        EXPECT_EQ(review.isValid(), c.valid) << c.name;
    }
}

} // namespace
} // namespace venkal
