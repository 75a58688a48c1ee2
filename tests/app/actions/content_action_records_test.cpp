// A prepared review is valid only with what its connector kind writes.

#include "app/actions/content_action_records.h"

#include <QCryptographicHash>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;

ContentActionCalendarEventPayload event()
{
    const QDateTime start(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
    return { QStringLiteral("Talk"), start, start.addSecs(3600), QStringLiteral("Europe/Berlin"), std::nullopt,
        std::nullopt, false, {} };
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

QDateTime referenceDate(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(978307200000LL + milliseconds, QTimeZone::utc());
}

TEST(ContentActionFingerprintSeconds, ShortestDecimalThatReadsBackAlwaysWithAFraction)
{
    const struct {
        qint64 milliseconds;
        const char* text;
    } cases[] {
        { 0, "0.0" },
        { 12000, "12.0" },
        { 100, "0.1" },
        { 1500, "1.5" },
        { 788918400123, "788918400.123" },
        { 788918400000, "788918400.0" },
        { -1000, "-1.0" },
        { -250, "-0.25" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(contentActionFingerprintSeconds(referenceDate(c.milliseconds)), QLatin1String(c.text)) << c.milliseconds;
}

ContentActionPreparedReview noteReview()
{
    return ContentActionPreparedReview::make(QUuid::fromString(QStringLiteral("{0b9c3f0e-1111-4aaa-8bbb-000000000001}")),
        QStringLiteral("save-to-notes"), Kind::obsidianVault,
        QUuid::fromString(QStringLiteral("{ABCDEF01-2222-4CCC-8DDD-000000000002}")), referenceDate(12000),
        QStringLiteral("Vault"), QStringLiteral("  Title \n"), QStringLiteral("Body"), std::nullopt, std::nullopt,
        QUuid::fromString(QStringLiteral("{33333333-3333-4333-8333-333333333333}")), ContentActionSourceKind::selectedText,
        ContentActionExecutionScope { QStringLiteral("acct"), QUuid::fromString(QStringLiteral("{44444444-4444-4444-8444-444444444444}")) },
        referenceDate(50000));
}

TEST(ContentActionPreparedReview, FingerprintIsSha256OfTheWrittenFieldsInOrder)
{
    const ContentActionPreparedReview review = noteReview();
    EXPECT_EQ(review.itemTitle, QStringLiteral("Title"));
    const QString joined = QStringList { QStringLiteral("save-to-notes"), QStringLiteral("obsidian_vault"),
        QStringLiteral("ABCDEF01-2222-4CCC-8DDD-000000000002"), QStringLiteral("12.0"),
        QStringLiteral("33333333-3333-4333-8333-333333333333"), QStringLiteral("acct"),
        QStringLiteral("44444444-4444-4444-8444-444444444444"), QString(), QString(), QString(), QString(),
        QStringLiteral("Title"), QStringLiteral("Body"), QString() }
                               .join(QChar(0x1F));
    EXPECT_EQ(review.fingerprint(),
        QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex()));

    // The calendar component: eight texts joined by the record separator, inferred fields sorted.
    ContentActionPreparedReview calendar = review;
    calendar.connectorKind = Kind::appleCalendar;
    calendar.payload.clear();
    calendar.itemTitle.reset();
    ContentActionCalendarEventPayload planned = event();
    planned.inferredFields = { ContentActionCalendarInferredField::timeZone, ContentActionCalendarInferredField::endDate };
    planned.notes = QStringLiteral("Bring slides");
    calendar.calendarEvent = planned;
    const QString component = QStringList { QStringLiteral("Talk"), contentActionFingerprintSeconds(planned.startDate),
        contentActionFingerprintSeconds(planned.endDate), QStringLiteral("Europe/Berlin"), QString(),
        QStringLiteral("Bring slides"), QStringLiteral("false"), QStringLiteral("end_date,time_zone") }
                                  .join(QChar(0x1E));
    const QString calendarJoined = QStringList { QStringLiteral("save-to-notes"), QStringLiteral("apple_calendar"),
        QStringLiteral("ABCDEF01-2222-4CCC-8DDD-000000000002"), QStringLiteral("12.0"),
        QStringLiteral("33333333-3333-4333-8333-333333333333"), QStringLiteral("acct"),
        QStringLiteral("44444444-4444-4444-8444-444444444444"), QString(), QString(), QString(), QString(), QString(),
        QString(), component }
                                       .join(QChar(0x1F));
    EXPECT_EQ(calendar.fingerprint(),
        QString::fromLatin1(QCryptographicHash::hash(calendarJoined.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

TEST(ContentActionPreparedReview, FingerprintFollowsWhatIsWrittenOnly)
{
    const ContentActionPreparedReview base = noteReview();
    const auto with = [&base](auto change) {
        ContentActionPreparedReview review = base;
        change(review);
        return review;
    };
    const struct {
        const char* name;
        ContentActionPreparedReview review;
        bool same;
    } cases[] {
        { "another id", with([](auto& r) { r.id = QUuid::createUuid(); }), true },
        { "another creation time", with([](auto& r) { r.createdAt = r.createdAt.addDays(3); }), true },
        { "another destination name", with([](auto& r) { r.destinationName = QStringLiteral("Other"); }), true },
        { "another source kind", with([](auto& r) { r.sourceKind = ContentActionSourceKind::pdfText; }), true },
        { "title around white space", with([](auto& r) { r.itemTitle = QStringLiteral("\tTitle  "); }), true },
        { "one payload character", with([](auto& r) { r.payload = QStringLiteral("Bodz"); }), false },
        { "connector changed", with([](auto& r) { r.connectorUpdatedAt = r.connectorUpdatedAt.addMSecs(1); }), false },
        { "another session", with([](auto& r) { r.executionScope->sessionGeneration = QUuid::createUuid(); }), false },
        { "another account", with([](auto& r) { r.executionScope->accountNamespace.reset(); }), false },
        { "no scope", with([](auto& r) { r.executionScope.reset(); }), false },
        { "another source", with([](auto& r) { r.sourceSnapshotID = QUuid::createUuid(); }), false },
        { "no title", with([](auto& r) { r.itemTitle.reset(); }), false },
        { "a Notion parent", with([](auto& r) { r.notionParent = parent(); }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.review.fingerprint() == base.fingerprint(), c.same) << c.name;

    const ContentActionPreparedReview retry = base.retryAttempt(QUuid::createUuid(), referenceDate(90000));
    EXPECT_NE(retry.id, base.id);
    EXPECT_EQ(retry.createdAt, referenceDate(90000));
    EXPECT_EQ(retry.fingerprint(), base.fingerprint());
}

TEST(ContentActionPreparedReview, DestinationBindingAndScope)
{
    ContentActionPreparedReview review = noteReview();
    EXPECT_EQ(review.effectDestinationBinding(), QStringLiteral("obsidian_vault:abcdef01-2222-4ccc-8ddd-000000000002"));
    review.connectorKind = Kind::appleCalendar;
    EXPECT_EQ(review.effectDestinationBinding(), QStringLiteral("apple_calendar:official_default"));
    review.connectorKind = Kind::notionAPI;
    review.notionParent = parent();
    EXPECT_EQ(review.effectDestinationBinding(), QStringLiteral("notion:page_id:abc"));

    const ContentActionExecutionScope scope = *review.executionScope;
    EXPECT_TRUE(review.belongs(scope));
    EXPECT_FALSE(review.belongs({ scope.accountNamespace, QUuid::createUuid() }));
    EXPECT_FALSE(review.belongs({ std::nullopt, scope.sessionGeneration }));
    review.executionScope.reset();
    EXPECT_FALSE(review.belongs(scope));
    EXPECT_FALSE(review.belongs({}));
}

TEST(ContentActionCalendarEventPayload, ExactCandidateArgumentsInUtcWithPresentOptionals)
{
    ContentActionCalendarEventPayload planned = event();
    planned.startDate = QDateTime(QDate(2026, 3, 5), QTime(10, 30, 15, 500), QTimeZone("Europe/Berlin"));
    planned.endDate = planned.startDate.addSecs(1800);
    const QMap<QString, QString> expected { { QStringLiteral("title"), QStringLiteral("Talk") },
        { QStringLiteral("start_date"), QStringLiteral("2026-03-05T09:30:15Z") },
        { QStringLiteral("end_date"), QStringLiteral("2026-03-05T10:00:15Z") },
        { QStringLiteral("time_zone"), QStringLiteral("Europe/Berlin") }, { QStringLiteral("is_all_day"), QStringLiteral("false") } };
    EXPECT_EQ(planned.exactCandidateArguments(), expected);
    planned.location = QString();
    planned.notes = QStringLiteral("n");
    planned.isAllDay = true;
    const QMap<QString, QString> arguments = planned.exactCandidateArguments();
    EXPECT_EQ(arguments.size(), 7);
    EXPECT_EQ(arguments.value(QStringLiteral("location"), QStringLiteral("absent")), QString());
    EXPECT_EQ(arguments.value(QStringLiteral("is_all_day")), QStringLiteral("true"));
}

TEST(ContentActionEffectKey, FormedFromTrimmedInputsWithDigestsAndALowerCaseRunInItsName)
{
    const QUuid run = QUuid::fromString(QStringLiteral("{ABCDEF01-2222-4CCC-8DDD-00000000000F}"));
    const auto key = ContentActionEffectKey::make(QStringLiteral(" acct\n"), QStringLiteral(" live "), run,
        QStringLiteral(" connector "), QStringLiteral("obsidian_vault:x"), QStringLiteral(" fp "));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->accountScopeDigest, ContentActionEffectKey::digest(QStringLiteral("acct")));
    EXPECT_EQ(key->environment, QStringLiteral("live"));
    EXPECT_EQ(key->connectorInstanceDigest, ContentActionEffectKey::digest(QStringLiteral("connector")));
    EXPECT_EQ(key->destinationBindingDigest, ContentActionEffectKey::digest(QStringLiteral("obsidian_vault:x")));
    EXPECT_EQ(key->reviewFingerprint, QStringLiteral("fp"));
    EXPECT_EQ(key->storageKey(), key->accountScopeDigest + QStringLiteral(":live:abcdef01-2222-4ccc-8ddd-00000000000f:")
            + key->connectorInstanceDigest + QLatin1Char(':') + key->destinationBindingDigest + QStringLiteral(":fp"));
    EXPECT_EQ(ContentActionEffectKey::digest(QStringLiteral("abc")),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    for (const std::optional<QString>& blank : { std::optional<QString>(), std::optional<QString>(QStringLiteral(" \n ")) }) {
        const auto anonymous = ContentActionEffectKey::make(blank, QStringLiteral("test"), run, QStringLiteral("c"),
            QStringLiteral("d"), QStringLiteral("f"));
        ASSERT_TRUE(anonymous);
        EXPECT_EQ(anonymous->accountScopeDigest, ContentActionEffectKey::digest(QStringLiteral("anonymous_local")));
    }
    const QString blank = QStringLiteral(" \t\n");
    EXPECT_FALSE(ContentActionEffectKey::make({}, blank, run, QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("f")));
    EXPECT_FALSE(ContentActionEffectKey::make({}, QStringLiteral("e"), run, blank, QStringLiteral("d"), QStringLiteral("f")));
    EXPECT_FALSE(ContentActionEffectKey::make({}, QStringLiteral("e"), run, QStringLiteral("c"), blank, QStringLiteral("f")));
    EXPECT_FALSE(ContentActionEffectKey::make({}, QStringLiteral("e"), run, QStringLiteral("c"), QStringLiteral("d"), blank));
}

} // namespace
} // namespace venkal
