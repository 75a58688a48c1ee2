#include "home/history/home_history_list_model.h"
#include "home/history/home_history_row_time.h"
#include "tests/home/history/history_list_fixtures.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using history_test::activityAt;
using history_test::entryAt;
using ActivityKind = HomeDashboardActivity::Kind;
using MenuItem = HomeHistoryListModel::MenuItem;

const QUuid kHistoryIntentAgent { QStringLiteral("A1E00005-4D2B-4A00-9000-000000000005") };
const QUuid kHistoryCustomAgent { QStringLiteral("C0570000-0000-4000-8000-000000000001") };

HomeHistoryList baseList()
{
    HomeHistoryList list;
    list.agentIDs = HomeHistoryAgentIDs::builtIn();
    return list;
}

QStringList rowIDs(const QList<HomeDashboardActivity>& rows)
{
    QStringList ids;
    for (const HomeDashboardActivity& row : rows)
        ids << row.id.toString();
    return ids;
}

TEST(HomeHistoryListModel, MergesEntriesAndActivitiesNewestFirstWithinTheLimit)
{
    HomeHistoryList list = baseList();
    const ExpressionHistoryEntry older = entryAt("2026-03-01T09:00:00Z", home_test::kDictationAgent, "older");
    const ExpressionHistoryEntry tie = entryAt("2026-03-01T10:00:00Z", home_test::kDictationAgent, "tie");
    const HomeWorkflowActivity tieActivity = activityAt("2026-03-01T10:00:00Z", kHistoryIntentAgent);
    // A workflow run that is also an activity is listed once, as the activity.
    ExpressionHistoryEntry run = entryAt("2026-03-01T11:00:00Z", kHistoryIntentAgent, "run", QStringLiteral("workflow"));
    const HomeWorkflowActivity runActivity = activityAt("2026-03-01T11:00:00Z", kHistoryIntentAgent, std::nullopt, run.id);
    list.inputEntries = { older, tie };
    list.workflowEntries = { run };
    list.workflowActivity.recentActivities = { runActivity, tieActivity };

    HomeHistoryListModel model(list);
    const QList<HomeDashboardActivity> rows = model.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rowIDs(rows), (QStringList { run.id.toString(), tie.id.toString(), tieActivity.id.toString(),
                                older.id.toString() }));
    EXPECT_EQ(rows[0].kind, ActivityKind::workflow);
    EXPECT_EQ(rows[1].kind, ActivityKind::input);

    // Without activities the workflow entry is an input row.
    list.workflowActivity.recentActivities.clear();
    HomeHistoryListModel entriesOnly(list);
    EXPECT_EQ(entriesOnly.rows().first().kind, ActivityKind::input);
    EXPECT_EQ(entriesOnly.rows().first().id, run.id);

    // 25 candidates: the limit keeps the newest; 0 or less keeps none.
    HomeHistoryList many = baseList();
    QDateTime moment = QDateTime::fromString("2026-03-01T00:00:00Z", Qt::ISODate);
    for (int i = 0; i < 25; ++i)
        many.inputEntries.append(entryAt(moment.addSecs(60 * i).toString(Qt::ISODate), home_test::kDictationAgent, "x"));
    const struct {
        std::optional<int> limit;
        qsizetype rows;
    } limits[] = { { 10, 10 }, { 0, 0 }, { -3, 0 }, { std::nullopt, 25 }, { 40, 25 } };
    for (const auto& limit : limits) {
        many.limit = limit.limit;
        HomeHistoryListModel limited(many);
        EXPECT_EQ(limited.rows().size(), limit.rows) << limit.limit.value_or(999);
    }
    many.limit = 10;
    EXPECT_EQ(HomeHistoryListModel(many).rows().first().id, many.inputEntries.last().id);
}

// Rows of one minute (a take said twice) would be heard and read alike: each of them tells its
// second, in its name and in its line; a row alone in its minute does not, and a row whose
// neighbour of that minute is deleted goes back to the minute.
TEST(HomeHistoryListModel, RowsSharingAMinuteAreToldToTheSecond)
{
    HomeHistoryList list = baseList();
    const ExpressionHistoryEntry before = entryAt("2026-03-01T12:25:59Z", home_test::kDictationAgent, "Thank you.");
    const ExpressionHistoryEntry first = entryAt("2026-03-01T12:26:00Z", home_test::kDictationAgent, "Thank you.");
    const ExpressionHistoryEntry second = entryAt("2026-03-01T12:26:40Z", home_test::kDictationAgent, "Thank you.");
    const HomeWorkflowActivity run = activityAt("2026-03-01T12:26:59Z", kHistoryIntentAgent);
    const ExpressionHistoryEntry after = entryAt("2026-03-01T12:27:00Z", home_test::kDictationAgent, "Thank you.");
    list.inputEntries = { after, second, first, before };
    list.workflowActivity.recentActivities = { run };
    const struct {
        QUuid id;
        bool toTheSecond;
    } expected[] = { { after.id, false }, { run.id, true }, { second.id, true }, { first.id, true }, { before.id, false } };
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::japanese }) {
        list.language = language;
        const HomeHistoryListModel model(list);
        const QList<HomeDashboardActivity> rows = model.rows();
        ASSERT_EQ(rows.size(), std::size(expected));
        QStringList names;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const HomeDashboardActivity& row = rows[i];
            ASSERT_EQ(row.id, expected[i].id) << i;
            const QString time = expected[i].toTheSecond ? homeHistoryRowTimeToTheSecond(row.occurredAt, language)
                                                         : homeHistoryRowTime(row.occurredAt, language);
            EXPECT_TRUE(model.rowName(row).endsWith(time)) << i << ": " << model.rowName(row).toStdString();
            EXPECT_TRUE(model.metaLine(row).endsWith(time)) << i << ": " << model.metaLine(row).toStdString();
            names.append(model.actionsMenuName(row));
        }
        names.removeDuplicates();
        EXPECT_EQ(names.size(), rows.size()) << "every row's button is told apart";
    }

    list.language = InterfaceLanguage::english;
    list.inputEntries = { after, second, before };
    list.workflowActivity.recentActivities.clear();
    const HomeHistoryListModel afterDelete(list);
    const HomeDashboardActivity alone = afterDelete.rows()[1];
    ASSERT_EQ(alone.id, second.id);
    EXPECT_TRUE(afterDelete.metaLine(alone).endsWith(homeHistoryRowTime(alone.occurredAt, list.language)))
        << afterDelete.metaLine(alone).toStdString();
    EXPECT_NE(homeHistoryRowTime(alone.occurredAt, list.language), homeHistoryRowTimeToTheSecond(alone.occurredAt, list.language));
}

// A dictation whose recognition failed is kept: History lists it with everything, by the time it
// was recorded, and its menu sends it again or discards it (nothing to copy or delete: no words
// yet). An assistant's tab does not list it.
TEST(HomeHistoryListModel, AKeptRecordingIsListedToSendAgainOrDiscard)
{
    HomeHistoryList list = baseList();
    const ExpressionHistoryEntry older = entryAt("2026-03-01T09:00:00Z", home_test::kDictationAgent, "older");
    const ExpressionHistoryEntry newer = entryAt("2026-03-01T11:00:00Z", home_test::kDictationAgent, "newer");
    list.inputEntries = { newer, older };
    const HomeHistoryList::KeptRecording kept { QUuid::createUuid(), QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate) };
    list.keptRecordings = { kept };
    QList<QUuid> sent;
    QList<QUuid> discarded;
    list.onSendAgain = [&](const QUuid& id) { sent << id; };
    list.onDiscard = [&](const QUuid& id) { discarded << id; };

    HomeHistoryListModel model(list);
    const QList<HomeDashboardActivity> rows = model.rows();
    ASSERT_EQ(rowIDs(rows), (QStringList { newer.id.toString(), kept.id.toString(), older.id.toString() }));
    const HomeDashboardActivity& row = rows[1];
    EXPECT_EQ(row.kind, ActivityKind::keptRecording);
    EXPECT_EQ(row.title.toStdString(), "A recording wasn't sent");
    ASSERT_EQ(model.menuItems(row), (QList<MenuItem> { MenuItem::sendAgain, MenuItem::discard }));
    EXPECT_EQ(model.menuTitle(MenuItem::sendAgain).toStdString(), "Send again");
    EXPECT_EQ(model.menuTitle(MenuItem::discard).toStdString(), "Discard");
    model.choose(MenuItem::sendAgain, row);
    model.choose(MenuItem::discard, row);
    EXPECT_EQ(sent, QList<QUuid> { kept.id });
    EXPECT_EQ(discarded, QList<QUuid> { kept.id });

    // One kept for what this build cannot send is listed all the same, to discard.
    HomeHistoryList unsendable = list;
    unsendable.keptRecordings = { { kept.id, kept.recordedAt, false } };
    const HomeHistoryListModel unsendableModel(unsendable);
    EXPECT_EQ(unsendableModel.menuItems(unsendableModel.rows()[1]), QList<MenuItem> { MenuItem::discard });
    // Its row says why Send again is not offered; one that can be sent says nothing of it.
    EXPECT_TRUE(unsendableModel.metaLine(unsendableModel.rows()[1]).startsWith(QStringLiteral("Can't be sent again: what it was for wasn't kept · ")))
        << unsendableModel.metaLine(unsendableModel.rows()[1]).toStdString();
    EXPECT_FALSE(model.metaLine(row).contains(QStringLiteral("sent again")));

    // Sent again and waiting: its row says so where the person pressed, before its time.
    EXPECT_FALSE(model.metaLine(row).contains(QStringLiteral("Waiting to send")));
    HomeHistoryList waiting = list;
    waiting.keptRecordings = { { kept.id, kept.recordedAt, true, true } };
    const HomeHistoryListModel waitingModel(waiting);
    EXPECT_TRUE(waitingModel.metaLine(waitingModel.rows()[1]).startsWith(QStringLiteral("Waiting to send · ")))
        << waitingModel.metaLine(waitingModel.rows()[1]).toStdString();
    EXPECT_TRUE(waitingModel.metaLine(waitingModel.rows()[1])
                    .endsWith(QStringLiteral(" · ") + homeHistoryRowTimeToTheSecond(kept.recordedAt, list.language)))
        << "two takes waiting from one minute read alike: " << waitingModel.metaLine(waitingModel.rows()[1]).toStdString();
    // Its menu cancels the wait (the take stays, to discard or send later) in place of a second
    // Send again that would only queue it once more.
    QList<QUuid> cancelled;
    waiting.onCancelSending = [&](const QUuid& id) { cancelled << id; };
    HomeHistoryListModel cancellable(waiting);
    const HomeDashboardActivity waitingRow = cancellable.rows()[1];
    ASSERT_EQ(cancellable.menuItems(waitingRow), (QList<MenuItem> { MenuItem::cancelSending, MenuItem::discard }));
    EXPECT_EQ(cancellable.menuTitle(MenuItem::cancelSending).toStdString(), "Cancel sending");
    cancellable.choose(MenuItem::cancelSending, waitingRow);
    EXPECT_EQ(cancelled, QList<QUuid> { kept.id });
    EXPECT_EQ(sent, QList<QUuid> { kept.id }) << "the cancel sent the take";

    // The limit counts it as a row like any other.
    list.limit = 1;
    list.inputEntries = { older };
    EXPECT_EQ(rowIDs(HomeHistoryListModel(list).rows()), QStringList { kept.id.toString() });
    list.limit.reset();

    model.selectCategory(HomeHistoryCategory::dictation);
    for (const HomeDashboardActivity& listed : model.rows())
        EXPECT_NE(listed.kind, ActivityKind::keptRecording) << "an assistant's tab lists its own runs";
}

TEST(HomeHistoryListModel, RowTitlesAreCutAtTwoHundredFortyCharacters)
{
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const struct {
        const char* name;
        QString output;
        QString title;
    } cases[] = {
        { "300 letters", QString(300, QLatin1Char('a')), QString(240, QLatin1Char('a')) + QStringLiteral("…") },
        { "exactly 240", QString(240, QLatin1Char('b')), QString(240, QLatin1Char('b')) },
        { "blanks", QStringLiteral("  \n\t "), QStringLiteral("—") },
        { "trimmed", QStringLiteral("  hi there \n"), QStringLiteral("hi there") },
        { "a family emoji is one character", family.repeated(240), family.repeated(240) },
        { "cut after trimming", QStringLiteral("x") + QString(238, QLatin1Char(' ')) + QStringLiteral(" tail"),
            QStringLiteral("x…") },
        // Texts far longer than their title, whose clusters are long: the title's end found
        // without reading the whole text is still where the whole text's clusters put it.
        { "241 families", family.repeated(241), family.repeated(240) + QStringLiteral("…") },
        { "241 flags", QStringLiteral("🇫🇷").repeated(241), QStringLiteral("🇫🇷").repeated(240) + QStringLiteral("…") },
        { "a first character of two thousand marks",
            QStringLiteral("a") + QString(2000, QChar(0x0301)) + QString(300, QLatin1Char('b')),
            QStringLiteral("a") + QString(2000, QChar(0x0301)) + QString(239, QLatin1Char('b')) + QStringLiteral("…") },
        { "a kept dictation of 100,000 characters", QString(100000, QLatin1Char('c')),
            QString(240, QLatin1Char('c')) + QStringLiteral("…") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HomeHistoryListModel::rowTitle(c.output), c.title) << c.name;
}

TEST(HomeHistoryListModel, RowsNameTheirAssistantOrTabAndTheirDestination)
{
    HomeHistoryList list = baseList();
    ExpressionHistoryEntry custom = entryAt("2026-03-01T09:00:00Z", kHistoryCustomAgent, "custom");
    custom.agentName = QStringLiteral("<b>Meeting notes</b>");
    const ExpressionHistoryEntry dictation = entryAt("2026-03-01T09:01:00Z", home_test::kDictationAgent, "dictated");
    const HomeWorkflowActivity customRun = activityAt("2026-03-01T09:02:00Z", kHistoryCustomAgent, HomeWorkflowDestination::todoist);
    list.inputEntries = { custom, dictation };
    list.workflowActivity.recentActivities = { customRun };
    HomeHistoryListModel model(list);
    const QList<HomeDashboardActivity> rows = model.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].agentName, QStringLiteral("Other"));
    EXPECT_EQ(rows[0].symbol, QStringLiteral("checklist"));
    EXPECT_EQ(rows[1].agentName, QStringLiteral("AI Dictation"));
    EXPECT_EQ(rows[1].symbol, QStringLiteral("mic.fill"));
    EXPECT_EQ(rows[2].agentName, QStringLiteral("<b>Meeting notes</b>"));
    // The workflow title falls back to the metadata, so the metrics item stays empty.
    EXPECT_TRUE(rows[0].metrics.isEmpty());
    EXPECT_TRUE(model.metaLine(rows[0]).startsWith(QStringLiteral("Other · ")));
    EXPECT_EQ(model.metaLine(rows[0]).count(QStringLiteral(" · ")), 1);

    const struct {
        std::optional<HomeWorkflowDestination> destination;
        const char* symbol;
    } symbols[] = { { std::nullopt, "checkmark.circle" }, { HomeWorkflowDestination::flomo, "text.badge.plus" },
        { HomeWorkflowDestination::obsidian, "diamond.fill" }, { HomeWorkflowDestination::gmail, "envelope" },
        { HomeWorkflowDestination::notion, "note.text" }, { HomeWorkflowDestination::things, "checklist" },
        { HomeWorkflowDestination::googleCalendar, "calendar" }, { HomeWorkflowDestination::remote, "app.dashed" } };
    for (const auto& s : symbols)
        EXPECT_EQ(HomeHistoryListModel::workflowSymbol(s.destination), QLatin1String(s.symbol));
}

TEST(HomeHistoryListModel, OffersTheFixWordActionOnlyWhereAFixCanBeSaved)
{
    HomeHistoryList list = baseList();
    const ExpressionHistoryEntry dictation = entryAt("2026-03-01T09:00:00Z", home_test::kDictationAgent, "dictated");
    const ExpressionHistoryEntry translation = entryAt("2026-03-01T09:01:00Z", home_test::kTranslationAgent, "traducido");
    const ExpressionHistoryEntry actions = entryAt("2026-03-01T09:02:00Z", home_test::kActionsAgent, "summary");
    const ExpressionHistoryEntry empty = entryAt("2026-03-01T09:03:00Z", home_test::kDictationAgent, "");
    const HomeWorkflowActivity run = activityAt("2026-03-01T09:04:00Z", home_test::kDictationAgent);
    list.inputEntries = { dictation, translation, actions, empty };
    list.workflowActivity.recentActivities = { run };
    QList<QUuid> saved;
    list.onFixWord = [&](const QUuid& id, const QString&, const QString&) {
        saved.append(id);
        return HistoryWordCorrectionResult { HistoryWordCorrectionResult::Kind::saved, {} };
    };
    HomeHistoryListModel model(list);
    QHash<QUuid, QList<MenuItem>> items;
    for (const HomeDashboardActivity& row : model.rows())
        items.insert(row.id, model.menuItems(row));
    const QList<MenuItem> fixable { MenuItem::copy, MenuItem::fixWord, MenuItem::remove };
    const QList<MenuItem> plain { MenuItem::copy, MenuItem::remove };
    EXPECT_EQ(items.value(dictation.id), fixable);
    EXPECT_EQ(items.value(translation.id), fixable);
    EXPECT_EQ(items.value(actions.id), plain);
    EXPECT_EQ(items.value(empty.id), plain);
    EXPECT_EQ(items.value(run.id), QList<MenuItem> { MenuItem::remove });

    // The sheet saves through the callback for its own entry; without a callback it fails.
    model.choose(MenuItem::fixWord, model.rows().last());
    ASSERT_TRUE(model.fixWordEntry());
    EXPECT_EQ(model.saveFixWord("a", "b").kind, HistoryWordCorrectionResult::Kind::saved);
    EXPECT_EQ(saved, QList<QUuid> { dictation.id });
    model.fixWordSheetDismissed();
    EXPECT_FALSE(model.fixWordEntry());

    list.onFixWord = nullptr;
    HomeHistoryListModel without(list);
    for (const HomeDashboardActivity& row : without.rows())
        EXPECT_FALSE(without.menuItems(row).contains(MenuItem::fixWord));
    EXPECT_EQ(without.saveFixWord("a", "b").kind, HistoryWordCorrectionResult::Kind::failed);
}

TEST(HomeHistoryListModel, SendsItsEventsWithTheSelectedTabInOrder)
{
    HomeHistoryList list = baseList();
    const ExpressionHistoryEntry translation = entryAt("2026-03-01T09:01:00Z", home_test::kTranslationAgent, "hola");
    const HomeWorkflowActivity run = activityAt("2026-03-01T09:04:00Z", home_test::kTranslationAgent);
    list.inputEntries = { translation };
    list.workflowActivity.recentActivities = { run };
    QStringList log;
    list.onInteraction = [&](const QString& action, HomeHistoryCategory category) {
        log << action + QLatin1Char('/') + rawValue(category);
    };
    list.onViewAll = [&](HomeHistoryCategory category) { log << QStringLiteral("open/") + rawValue(category); };
    list.onCopy = [&](const QUuid& id) { log << QStringLiteral("copy/") + (id == translation.id ? "entry" : "?"); };
    list.onDelete = [&](ActivityKind kind, const QUuid&) {
        log << QStringLiteral("delete/") + (kind == ActivityKind::workflow ? "workflow" : "input");
    };
    HomeHistoryListModel model(list);
    EXPECT_TRUE(model.showsHeader());
    model.appeared();
    model.selectCategory(HomeHistoryCategory::translation);
    model.selectCategory(HomeHistoryCategory::translation);
    const QList<HomeDashboardActivity> rows = model.rows();
    ASSERT_EQ(rows.size(), 2);
    model.choose(MenuItem::copy, rows[1]);
    model.choose(MenuItem::remove, rows[0]);
    model.viewAll();
    EXPECT_EQ(log, (QStringList { "category_selected/translation", "copy_requested/translation", "copy/entry",
                       "delete_requested/translation", "delete/workflow", "view_all/translation", "open/translation" }));

    list.onViewAll = nullptr;
    EXPECT_FALSE(HomeHistoryListModel(list).showsHeader());
}

TEST(HomeHistoryListModel, TheLearningCardsSubTabNeedsADisplayableCardAndHidesActivities)
{
    history_test::FakeLearningCards cards;
    HomeHistoryList list = baseList();
    const ExpressionHistoryEntry carded = entryAt("2026-03-01T09:00:00Z", home_test::kTranslationAgent, "hola");
    const ExpressionHistoryEntry plain = entryAt("2026-03-01T09:01:00Z", home_test::kTranslationAgent, "adiós");
    const HomeWorkflowActivity run = activityAt("2026-03-01T09:02:00Z", home_test::kTranslationAgent);
    list.inputEntries = { carded, plain };
    list.workflowActivity.recentActivities = { run };
    list.learningCards = &cards;
    list.learningCardViews = &cards;
    list.initialCategory = HomeHistoryCategory::translation;
    list.initialTranslationSubcategory = HomeHistoryTranslationSubcategory::learningCards;
    QList<std::optional<HistoryLearningCardOutcomeDetails>> expanded;
    list.onLearningCardInteraction = [&](const QString& action, HomeHistoryCategory, HomeHistoryTranslationSubcategory,
                                         const std::optional<HistoryLearningCardOutcomeDetails>& outcome) {
        if (action == QLatin1String("learning_card_expanded"))
            expanded.append(outcome);
    };

    // No displayable card: the stored sub-tab is ignored.
    cards.give(carded.id, HistoryLearningCardCase::compact, LearningCardFormat::compactV1, false);
    HomeHistoryListModel hidden(list);
    hidden.appeared();
    EXPECT_FALSE(hidden.showsSubcategories());
    EXPECT_EQ(hidden.effectiveSubcategory(), HomeHistoryTranslationSubcategory::all);
    EXPECT_EQ(hidden.rows().size(), 3);
    EXPECT_FALSE(hidden.rows().last().learningCard);

    cards.give(carded.id, HistoryLearningCardCase::compact, LearningCardFormat::compactV1);
    HomeHistoryListModel model(list);
    model.appeared();
    ASSERT_TRUE(model.showsSubcategories());
    const QList<HomeDashboardActivity> rows = model.rows();
    ASSERT_EQ(rowIDs(rows), QStringList { carded.id.toString() });
    ASSERT_TRUE(rows[0].learningCard);
    EXPECT_EQ(model.learningTipLabel(*rows[0].learningCard), QStringLiteral("Learning tip"));
    EXPECT_EQ(model.learningTipAccessibilityValue(*rows[0].learningCard), QStringLiteral("Details"));

    model.pressLearningTip(rows[0]);
    ASSERT_EQ(expanded.size(), 1);
    EXPECT_TRUE(expanded[0]);
    ASSERT_TRUE(model.learningCardSheetEntry());
    // Deleting the open row closes its card before the owner hears of it.
    bool selectionClearedFirst = false;
    HomeHistoryList withDelete = list;
    withDelete.onDelete = [&](ActivityKind, const QUuid&) { selectionClearedFirst = !model.cardSelection().entryID; };
    model.setList(withDelete);
    model.choose(MenuItem::remove, rows[0]);
    EXPECT_TRUE(selectionClearedFirst);

    // A history without the carded entry closes the sheet.
    model.pressLearningTip(rows[0]);
    HomeHistoryList without = list;
    without.inputEntries = { plain };
    model.setList(without);
    EXPECT_FALSE(model.cardSelection().entryID);
}

TEST(HomeHistoryListModel, FallsBackToAllWhenItsTabIsNotOffered)
{
    HomeHistoryList list = baseList();
    const ExpressionHistoryEntry dictation = entryAt("2026-03-01T09:00:00Z", home_test::kDictationAgent, "dictated");
    const ExpressionHistoryEntry actions = entryAt("2026-03-01T09:01:00Z", home_test::kActionsAgent, "summary");
    list.inputEntries = { dictation };
    list.initialCategory = HomeHistoryCategory::actions;
    HomeHistoryListModel model(list);
    model.appeared();
    EXPECT_EQ(model.category(), HomeHistoryCategory::all);

    list.inputEntries = { dictation, actions };
    model.setList(list);
    model.selectCategory(HomeHistoryCategory::actions);
    EXPECT_EQ(model.rows().size(), 1);
    list.inputEntries = { dictation };
    model.setList(list);
    EXPECT_EQ(model.category(), HomeHistoryCategory::all);
    EXPECT_EQ(model.rows().size(), 1);
}

TEST(HomeHistoryListModel, ReadsDiagnosticsOnlyWhenAsked)
{
    HomeHistoryList list = baseList();
    ExpressionHistoryEntry entry = entryAt("2026-03-01T09:00:00Z", home_test::kTranslationAgent, "hola");
    entry.learningCardDiagnostic = QStringLiteral("status:failed:timeout");
    list.inputEntries = { entry };
    EXPECT_FALSE(HomeHistoryListModel(list).rows().first().learningCardDiagnostic);
    list.showsLearningCardDiagnostic = true;
    HomeHistoryListModel model(list);
    EXPECT_EQ(model.diagnosticLine(model.rows().first()), QStringLiteral("Learning card: status (failed: timeout)"));

    const struct {
        const char* in;
        const char* out;
    } readable[] = { { "skipped:not_eligible", "skipped (not_eligible)" }, { "pending:", "pending" },
        { "plain", "plain" } };
    for (const auto& r : readable)
        EXPECT_EQ(HomeHistoryListModel::readableLearningCardDiagnostic(r.in), QLatin1String(r.out));
}

TEST(HomeHistoryListModel, AMetricsLineFollowsItsEntryAndTheLanguage)
{
    // The line is kept between row builds: a changed entry, a new language or the internal
    // test UI switched must still be seen, in the same model.
    HomeHistoryList list = baseList();
    ExpressionHistoryEntry entry = entryAt("2026-03-01T09:00:00Z", home_test::kDictationAgent, "text");
    entry.characterCount = 1200;
    list.inputEntries = { entry };
    HomeHistoryListModel model(list);
    EXPECT_EQ(model.rows().first().metrics, QStringLiteral("1,200 words"));
    EXPECT_EQ(model.rows().first().metrics, QStringLiteral("1,200 words"));

    entry.characterCount = 7;
    list.inputEntries = { entry };
    model.setList(list);
    EXPECT_EQ(model.rows().first().metrics, QStringLiteral("7 words"));

    list.language = InterfaceLanguage::german;
    model.setList(list);
    EXPECT_EQ(model.rows().first().metrics, QStringLiteral("7 Wörter"));

    list.showsInternalTestUI = true;
    model.setList(list);
    EXPECT_EQ(model.rows().first().metrics, QStringLiteral("7 Wörter"));
    PipelineTimingSnapshot timing;
    timing.totalDurationSeconds = 1.5;
    entry.pipelineTiming = timing;
    list.inputEntries = { entry };
    model.setList(list);
    EXPECT_TRUE(model.rows().first().metrics.startsWith(QStringLiteral("7 Wörter · Gesamt: 1,50 s · ")))
        << model.rows().first().metrics.toStdString();
}

TEST(HomeHistoryRowTime, FollowsTheFixedLocaleOfTheLanguage)
{
    const QDateTime afternoon = QDateTime::fromString("2026-03-05T15:07:00", Qt::ISODate);
    const QString english = homeHistoryRowTime(afternoon, InterfaceLanguage::english);
    EXPECT_TRUE(english.startsWith(QStringLiteral("Mar 5"))) << english.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("3:07"))) << english.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("PM"))) << english.toStdString();
    const QString german = homeHistoryRowTime(afternoon, InterfaceLanguage::german);
    EXPECT_TRUE(german.contains(QStringLiteral("15:07"))) << german.toStdString();
    EXPECT_TRUE(german.contains(QStringLiteral("März"))) << german.toStdString();
    const QString chinese = homeHistoryRowTime(afternoon, InterfaceLanguage::chinese);
    EXPECT_TRUE(chinese.contains(QStringLiteral("3月5日"))) << chinese.toStdString();
    EXPECT_TRUE(homeHistoryRowTime({}, InterfaceLanguage::english).isEmpty());
}

} // namespace
} // namespace venkal
