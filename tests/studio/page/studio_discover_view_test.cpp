// The Discover page over the program's Discover host and the test backend's "studio" catalog:
// loading, error and paused states, the cards, an add from a card and its feedback, drafts, the
// agent whose shortcut is taken, and the page's view event.
#include "studio/page/studio_card_widgets.h"
#include "studio/page/studio_discover_view.h"

#include "app/settings/settings_model.h"
#include "app/shell/tarvo_appearance_mode.h"

#include "tests/studio/page/studio_page_fixture.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/shown_and_hidden_told.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>



namespace venkal {
namespace {

using testing::resultOf;
using testing::waitUntil;

class StudioDiscoverViewTest : public testing::StudioPageFixture {
protected:
    std::unique_ptr<StudioDiscoverView> makeView()
    {
        auto view = std::make_unique<StudioDiscoverView>(*hub, *host,
            [this](StudioDiscoverModel&, const OfficialCatalogEntry& entry, QWidget*) { opened.append(entry.id); });
        view->resize(900, 1400);
        return view;
    }

    QStringList opened;
};

TEST_F(StudioDiscoverViewTest, LoadingErrorAndCachedStates)
{
    std::unique_ptr<StudioDiscoverView> view = makeView();
    EXPECT_EQ(view->model().content(), StudioDiscoverModel::Content::loading);
    EXPECT_TRUE(find<QWidget>(*view, QStringLiteral("discover.loading")));

    load(QStringLiteral("failing"));
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>(*view, QStringLiteral("discover.error")) != nullptr; }, "the error state"));
    // Retry asks the host again; with the catalog served the sections follow.
    function.setScenario(QStringLiteral("studio"));
    auto* retry = find<QAbstractButton>(*view, QStringLiteral("discover.retry"));
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return view->card(QStringLiteral("official.writing_check")) != nullptr; }, "the cards"));

    // A failed refresh with a cached catalog still shows the catalog.
    load(QStringLiteral("failing"));
    EXPECT_EQ(view->model().content(), StudioDiscoverModel::Content::sections);
    EXPECT_TRUE(find<QWidget>(*view, QStringLiteral("discover.moreToCome")));
}

TEST_F(StudioDiscoverViewTest, SectionsCategoriesAndCards)
{
    load(QStringLiteral("studio"));
    std::unique_ptr<StudioDiscoverView> view = makeView();
    for (const char* group : { "smartActions", "voiceTranslation", "agents" }) {
        auto* heading = find<QLabel>(*view, QStringLiteral("discover.heading.") + QLatin1String(group));
        ASSERT_TRUE(heading) << group;
        // A heading reads as the text it shows.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(heading);
        EXPECT_EQ(read->role(), QAccessible::Heading) << group;
        EXPECT_EQ(read->text(QAccessible::Name), heading->text()) << group;
        EXPECT_FALSE(heading->text().isEmpty()) << group;
    }
    StudioResourceCard* writing = view->card(QStringLiteral("official.writing_check"));
    ASSERT_TRUE(writing);
    EXPECT_EQ(writing->accessibleName(), writing->model().title);
    // Each card's buttons name their item: one "Edit" among many says nothing of which card.
    EXPECT_EQ(find<QWidget>(*view, QStringLiteral("discover.edit.official.writing_check"))->accessibleName(),
        QStringLiteral("Edit ") + writing->model().title);
    EXPECT_EQ(find<QWidget>(*view, QStringLiteral("discover.add.official.writing_check"))->accessibleName(),
        QStringLiteral("Add ") + writing->model().title);
    EXPECT_FALSE(writing->model().isAgent);
    EXPECT_TRUE(find<QWidget>(*view, QStringLiteral("discover.add.official.writing_check")));
    EXPECT_TRUE(find<QWidget>(*view, QStringLiteral("discover.beta")));
    // An agent without its assistant shows the default shortcut of its kind, or "Not set".
    EXPECT_EQ(view->model().footerText(entry(QStringLiteral("official.agent.email_writer"))), Hotkey({ 46, 2048 }).displayString());

    find<StudioFilterChip>(*view, QStringLiteral("discover.category.smart_actions"))->click();
    EXPECT_FALSE(find<QLabel>(*view, QStringLiteral("discover.heading.smartActions")));
    EXPECT_TRUE(find<QLabel>(*view, QStringLiteral("discover.categoryDescription")));
    EXPECT_FALSE(view->card(QStringLiteral("official.agent.email_writer")));

    load(QStringLiteral("paused"));
    EXPECT_TRUE(find<QWidget>(*view, QStringLiteral("discover.paused")));
    EXPECT_TRUE(find<QLabel>(*view, QStringLiteral("discover.empty"))) << "while paused only added items show";
}

TEST_F(StudioDiscoverViewTest, AddFromTheCardShowsTheCheckMarkAndEditOpensTheSheet)
{
    load(QStringLiteral("studio"));
    std::unique_ptr<StudioDiscoverView> view = makeView();
    auto* add = find<StudioCardIconButton>(*view, QStringLiteral("discover.add.official.writing_check"));
    ASSERT_TRUE(add);
    add->click();
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>(*view, QStringLiteral("discover.added.official.writing_check")) != nullptr; },
        "the check mark"));
    EXPECT_TRUE(workspace().discover.isAdded(QStringLiteral("official.writing_check")));
    EXPECT_EQ(textsOf(QStringLiteral("extension_added"), QStringLiteral("surface")), QStringList { QStringLiteral("studio_discover") });
    // The edit button of an added item opens its edit sheet; one not added its detail sheet.
    EXPECT_EQ(view->model().editor(entry(QStringLiteral("official.writing_check"))), StudioDiscoverModel::Editor::itemEdit);
    EXPECT_EQ(view->model().editor(entry(QStringLiteral("official.agent.email_writer"))), StudioDiscoverModel::Editor::detail);
    find<StudioCardIconButton>(*view, QStringLiteral("discover.edit.official.draft_email"))->click();
    EXPECT_EQ(opened, QStringList { QStringLiteral("official.draft_email") });
}

// An Edit pressed changes the model but no card's controls, the settings make the whole page
// again: the focus stays on the Edit, so the sheet it opened gives the keyboard back to it on
// closing.
TEST_F(StudioDiscoverViewTest, EditPressedFromTheKeyboardKeepsTheFocusThroughTheControlsRedrawn)
{
    load(QStringLiteral("studio"));
    std::unique_ptr<StudioDiscoverView> view = makeView();
    view->show();
    QApplication::setActiveWindow(view.get());
    const QString name = QStringLiteral("discover.edit.official.draft_email");
    auto* edit = find<StudioCardIconButton>(*view, name);
    ASSERT_TRUE(edit);
    KeyboardFocus::giveFocus(*edit, true);
    ASSERT_EQ(view->focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Space);
    ASSERT_EQ(opened, QStringList { QStringLiteral("official.draft_email") });
    QWidget* focused = view->focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused, edit) << "an Edit pressed changes no card's controls: they stay as they were";
    EXPECT_TRUE(KeyboardFocus::cameByKeyboard(*focused));

    // The page made again while the sheet is open: a change of the settings.
    AppSettings settings = hub->settingsModel().value();
    settings.appearanceMode = settings.appearanceMode == TarvoAppearanceMode::dark ? TarvoAppearanceMode::light : TarvoAppearanceMode::dark;
    hub->settingsModel().setValue(settings);
    QWidget* again = view->focusWidget();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->objectName(), name);
    EXPECT_NE(again, focused) << "the page was not made again: the case shows nothing";
    EXPECT_TRUE(KeyboardFocus::cameByKeyboard(*again));
}

// One change costs what the cards it touches cost: on a page of a few hundred cards a workspace
// change that no card shows makes no card's controls again, and an add makes only its own.
TEST_F(StudioDiscoverViewTest, AChangeRedrawsOnlyTheCardsItTouches)
{
    loadBulk(300);
    std::unique_ptr<StudioDiscoverView> view = makeView();
    const auto controls = [&] {
        QHash<QString, QPointer<QWidget>> made;
        for (QWidget* widget : view->findChildren<QWidget*>())
            if (widget->objectName().startsWith(QLatin1String("discover.edit.")) && widget->isVisibleTo(view.get()))
                made.insert(widget->objectName(), widget);
        return made;
    };
    const auto remade = [&](const QHash<QString, QPointer<QWidget>>& before) {
        const QHash<QString, QPointer<QWidget>> now = controls();
        QStringList names;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (before.value(it.key()) != it.value())
                names.append(it.key());
        return names;
    };
    ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
    const QHash<QString, QPointer<QWidget>> first = controls();
    ASSERT_EQ(first.size(), 300);

    ExpressionWorkspace changed = workspace();
    changed.profile.displayName = QStringLiteral("Someone else");
    hub->userData().setWorkspace(changed);
    EXPECT_EQ(remade(first).size(), 0);

    const QHash<QString, QPointer<QWidget>> beforeAdd = controls();
    view->model().add(entry(QStringLiteral("official.bulk_6")));
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>(*view, QStringLiteral("discover.added.official.bulk_6")) != nullptr; },
        "the check mark"));
    EXPECT_EQ(remade(beforeAdd), QStringList { QStringLiteral("discover.edit.official.bulk_6") });
}

// At every size the catalog accepts the page shows a screenful at once and the rest a few cards
// a turn, never the whole catalog in one go; a category chip then makes no card at all (the
// groups it hides keep theirs), and any setting other than the language and colours neither.
TEST_F(StudioDiscoverViewTest, ChipsAndOtherSettingsMakeNoCardAtEverySize)
{
    for (const int count : { 1, 3, 25, 300, int(OfficialCatalog::maximumEntries) }) {
        SCOPED_TRACE(count);
        loadBulk(count);
        std::unique_ptr<StudioDiscoverView> view = makeView();
        EXPECT_LE(view->cardsMade(), 24) << "more than a screenful made before the page was first shown";
        EXPECT_EQ(view->cardsComplete(), count <= 24);
        ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
        EXPECT_EQ(view->cardsMade(), count);
        for (const char* chip : { "smart_actions", "voice_translation", "all", "voice_translation", "all" }) {
            find<StudioFilterChip>(*view, QStringLiteral("discover.category.") + QLatin1String(chip))->click();
            EXPECT_EQ(view->cardsMade(), count) << chip;
            EXPECT_TRUE(find<StudioFilterChip>(*view, QStringLiteral("discover.category.") + QLatin1String(chip))->isSelected());
        }
        // The groups a category hides keep their cards but show none of them.
        find<StudioFilterChip>(*view, QStringLiteral("discover.category.smart_actions"))->click();
        EXPECT_TRUE(view->card(QStringLiteral("official.bulk_0")));
        EXPECT_EQ(view->card(QStringLiteral("official.bulk_1")), nullptr);
        // A card names its group in the category of all alone, also one whose group was hidden
        // while the category changed.
        const auto groupNamed = [&](const char* id) {
            auto* meta = find<QWidget>(*view, QStringLiteral("discover.group.official.") + QLatin1String(id));
            const QList<QLabel*> labels = meta ? meta->findChildren<QLabel*>(Qt::FindDirectChildrenOnly) : QList<QLabel*>();
            return labels.size() == 2 ? labels.at(1)->text() : QStringLiteral("(no group line)");
        };
        EXPECT_EQ(groupNamed("bulk_0"), QString());
        // Said or not, the group line keeps its size: a line that changed its size would lay its
        // card and the grid out again, hundreds of cards for one chip.
        const auto groupLineSize = [&](const char* id) {
            auto* meta = find<QWidget>(*view, QStringLiteral("discover.group.official.") + QLatin1String(id));
            return meta ? meta->sizeHint() : QSize();
        };
        const QSize unnamed = groupLineSize("bulk_0");
        find<StudioFilterChip>(*view, QStringLiteral("discover.category.all"))->click();
        EXPECT_FALSE(groupNamed("bulk_0").isEmpty());
        EXPECT_EQ(groupLineSize("bulk_0"), unnamed);
        EXPECT_TRUE(unnamed.isValid() && unnamed.width() > 0);
        find<StudioFilterChip>(*view, QStringLiteral("discover.category.smart_actions"))->click();
        if (count >= 2) {
            find<StudioFilterChip>(*view, QStringLiteral("discover.category.voice_translation"))->click();
            EXPECT_EQ(groupNamed("bulk_1"), QString());
        }
        find<StudioFilterChip>(*view, QStringLiteral("discover.category.all"))->click();
        for (const char* id : { "bulk_0", "bulk_1" }) {
            if (QLatin1String(id) == QLatin1String("bulk_1") && count < 2)
                continue;
            EXPECT_FALSE(groupNamed(id).isEmpty()) << id;
            EXPECT_NE(groupNamed(id), QStringLiteral("(no group line)")) << id;
        }

        AppSettings settings = hub->settingsModel().value();
        settings.localLocale = settings.localLocale == QLatin1String("en-US") ? QStringLiteral("en-GB") : QStringLiteral("en-US");
        hub->settingsModel().setValue(settings);
        EXPECT_EQ(view->cardsMade(), count) << "a setting no card shows";

        // A card whose look changed is made again alone, in its place in the grid.
        ExpressionWorkspace changed = workspace();
        OfficialCatalog renamed = *changed.discover.cachedCatalog;
        renamed.entries[0].copy[QStringLiteral("en")].name = QStringLiteral("Renamed");
        changed.discover.cachedCatalog = std::make_shared<const OfficialCatalog>(renamed);
        hub->userData().setWorkspace(changed);
        EXPECT_EQ(view->cardsMade(), count + 1);
        ASSERT_TRUE(view->card(QStringLiteral("official.bulk_0")));
        EXPECT_EQ(view->card(QStringLiteral("official.bulk_0"))->model().title, QStringLiteral("Renamed"));
    }
}

// Cards made after the first screenful join the shown page without hiding or showing again the
// cards made before them: each hide and show is told to a screen reader, and a page that hid its
// whole grid around every batch told a thousand cards' worth over and over while it filled.
TEST_F(StudioDiscoverViewTest, CardsMadeTurnByTurnLeaveTheCardsMadeBeforeShown)
{
    loadBulk(300);
    std::unique_ptr<StudioDiscoverView> view = makeView();
    StudioResourceCard* first = view->card(QStringLiteral("official.bulk_0"));
    ASSERT_TRUE(first);
    // The rest are made once the page shows, turn by turn.
    ASSERT_FALSE(view->cardsComplete());
    struct Hides : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Hide;
            return false;
        }
    } hides;
    first->installEventFilter(&hides);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(first->isVisible());
    ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
    EXPECT_EQ(hides.count, 0);
    EXPECT_TRUE(first->isVisible());
    // Each card made into the shown page shows, in its place in the grid.
    StudioResourceCard* last = view->card(QStringLiteral("official.bulk_297"));
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->isVisible());
    QApplication::processEvents();
    EXPECT_GT(last->y(), first->y());
    EXPECT_EQ(last->width(), first->width());
    EXPECT_GE(last->height(), StudioResourceCard::minimumHeight);
}

// Tab reads the cards in the order the grid shows them, the ones a later turn made after the
// ones before them, and leaves the last for what follows the grid.
// A screen reader reads as showing only the cards the page's scroll area shows some of, wherever
// it is scrolled to, and so the list's end ("More to come"); Qt read all three hundred as showing.
TEST_F(StudioDiscoverViewTest, OnlyTheCardsInTheScrollAreasViewReadAsShowing)
{
    loadBulk(300);
    QScrollArea area;
    area.resize(900, 700);
    area.setWidgetResizable(true);
    StudioDiscoverView* view = makeView().release();
    area.setWidget(view);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
    QList<QWidget*> cards;
    for (int index = 0; index < 300; ++index) {
        if (StudioResourceCard* card = view->card(QStringLiteral("official.bulk_%1").arg(index)); card && card->isVisible())
            cards << card;
    }
    ASSERT_GT(cards.size(), 200);
    QWidget* more = find<QWidget>(*view, QStringLiteral("discover.moreToCome"));
    ASSERT_TRUE(more);
    cards << more;
    // The filter chips above the cards: showing at the top, hidden once scrolled out.
    QList<QWidget*> chips;
    for (const char* category : { "all", "smart_actions", "voice_translation" })
        chips << find<QWidget>(*view, QStringLiteral("discover.category.") + QLatin1String(category));
    ASSERT_FALSE(chips.contains(nullptr));
    cards << chips;
    const auto hidden = [&] { return std::count_if(cards.cbegin(), cards.cend(), [](QWidget* c) { return AccessibleRole::isHidden(*c); }); };
    EXPECT_TRUE(waitUntil([&] { return testing::partsMisreadInView(area, cards).isEmpty() && hidden() > 0; },
        "the cards out of view read as hidden"))
        << testing::partsMisreadInView(area, cards).join(QStringLiteral(", ")).toStdString();
    const qsizetype atTheTop = hidden();
    for (QWidget* chip : std::as_const(chips))
        EXPECT_FALSE(AccessibleRole::isHidden(*chip)) << "at the top: " << chip->objectName().toStdString();
    ASSERT_GT(area.verticalScrollBar()->maximum(), 0);
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
    EXPECT_TRUE(testing::partsMisreadInView(area, cards).isEmpty())
        << "scrolled: " << testing::partsMisreadInView(area, cards).join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(AccessibleRole::isHidden(*cards.first()));
    EXPECT_GT(atTheTop, 0);
    EXPECT_TRUE(AccessibleRole::isHidden(*more)) << "the list's end, hundreds of cards down";
    for (QWidget* chip : std::as_const(chips))
        EXPECT_TRUE(AccessibleRole::isHidden(*chip)) << "a filter chip a screen above the view: " << chip->objectName().toStdString();
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    EXPECT_TRUE(waitUntil([&] { return testing::partsMisreadInView(area, cards).isEmpty() && !AccessibleRole::isHidden(*more); },
        "at the end: the list's end read as showing"))
        << "at the end: " << testing::partsMisreadInView(area, cards).join(QStringLiteral(", ")).toStdString();

    // A card with only its top 2 px in view reads as showing, its footer (buttons, kind) a row's
    // height below the view as hidden.
    auto* edge = static_cast<StudioResourceCard*>(cards.at(cards.size() / 2));
    QWidget* footer = edge->footer();
    ASSERT_TRUE(footer);
    area.verticalScrollBar()->setValue(edge->mapTo(view, QPoint(0, 0)).y() + 2 - area.viewport()->height());
    QList<QWidget*> footers;
    for (QWidget* card : std::as_const(cards)) {
        if (auto* resource = dynamic_cast<StudioResourceCard*>(card); resource && resource->footer())
            footers << resource->footer();
    }
    ASSERT_GT(footers.size(), 200);
    EXPECT_TRUE(waitUntil([&] { return testing::partsMisreadInView(area, cards + footers).isEmpty(); }, "the footers read where they are"))
        << "at a card's edge: " << testing::partsMisreadInView(area, cards + footers).join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(AccessibleRole::isHidden(*edge));
    EXPECT_TRUE(AccessibleRole::isHidden(*footer));
}

TEST_F(StudioDiscoverViewTest, TabReadsTheCardsOfEveryTurnInTheirOrder)
{
    loadBulk(300);
    std::unique_ptr<StudioDiscoverView> view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
    QHash<const QWidget*, int> cardAt;
    QList<const QWidget*> cards;
    for (int index = 0; index < 300; ++index) {
        if (const StudioResourceCard* card = view->card(QStringLiteral("official.bulk_%1").arg(index))) {
            cardAt.insert(card, int(cards.size()));
            cards.append(card);
        }
    }
    ASSERT_GT(cards.size(), 200);
    // Each stop of the chain by the card it lies in, in the chain's order from the window's start.
    QList<int> read;
    QWidget* window = view->window();
    for (QWidget* at = window->nextInFocusChain(); at && at != window; at = at->nextInFocusChain()) {
        if ((at->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        for (const QWidget* up = at; up; up = up->parentWidget()) {
            if (const auto found = cardAt.constFind(up); found != cardAt.cend()) {
                if (read.isEmpty() || read.constLast() != *found)
                    read.append(*found);
                break;
            }
        }
    }
    // Every card once; each group's cards one after the other in their grid's order, and a
    // group left is not come back to.
    ASSERT_EQ(read.size(), cards.size());
    QList<const QWidget*> gridsDone;
    const QWidget* grid = nullptr;
    int expected = 0;
    for (const int index : std::as_const(read)) {
        const QWidget* card = cards.at(index);
        const QWidget* host = card->parentWidget();
        if (host != grid) {
            ASSERT_FALSE(gridsDone.contains(host)) << "card " << index << " comes back to a group left";
            if (grid)
                gridsDone.append(grid);
            grid = host;
            expected = 0;
        }
        ASSERT_TRUE(host->layout());
        EXPECT_EQ(host->layout()->indexOf(const_cast<QWidget*>(card)), expected) << "card " << index;
        ++expected;
    }
}

// A screen reader hears a chip's groups and a fill's cards come and go by themselves, not every
// widget inside them: each widget told is a message on the bus, and a thousand cards' worth of
// them froze the window half a second a click.
TEST_F(StudioDiscoverViewTest, AChipAndAFillTellAScreenReaderOfTheirPartsNotOfEveryWidgetInThem)
{
    loadBulk(300);
    std::unique_ptr<StudioDiscoverView> view = makeView();
    testing::ShownAndHiddenTold told;
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
    StudioResourceCard* last = view->card(QStringLiteral("official.bulk_297"));
    ASSERT_TRUE(last);
    EXPECT_TRUE(told.told(*last, QEvent::Show)) << "a card made turn by turn is told";
    EXPECT_EQ(told.toldInside(*last), 0);
    for (const char* chip : { "smart_actions", "all", "voice_translation", "all" }) {
        SCOPED_TRACE(chip);
        told.seen.clear();
        find<StudioFilterChip>(*view, QStringLiteral("discover.category.") + QLatin1String(chip))->click();
        QApplication::processEvents();
        int cards = 0;
        for (const auto& seen : std::as_const(told.seen))
            cards += seen.told && qobject_cast<StudioResourceCard*>(seen.widget.data()) != nullptr;
        EXPECT_EQ(cards, 0) << "cards told one by one";
        EXPECT_LE(told.toldCount(), 12) << "widgets told for one chip";
        EXPECT_GE(told.seen.size(), 100) << "the chip showed or hid no group";
    }
}

// A newer catalog that cannot be taken (more entries than a catalog may hold, or unreadable)
// leaves the cached one on the page and is said once there, in words, until one is taken; one at
// the bound is taken.
TEST_F(StudioDiscoverViewTest, ARefusedCatalogIsSaidOnceWhileTheCachedOneStays)
{
    load(QStringLiteral("studio"));
    std::unique_ptr<StudioDiscoverView> view = makeView();
    const auto notices = [&] {
        QStringList texts;
        for (QWidget* notice : view->findChildren<QWidget*>(QStringLiteral("discover.refused")))
            for (QLabel* label : notice->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts.append(label->text());
        return texts;
    };
    struct Case {
        const char* name;
        std::function<void()> serve;
        bool taken;
    };
    const int bound = int(OfficialCatalog::maximumEntries);
    const Case cases[] = {
        { "one entry over the bound", [&] { function.setCatalog(bulkCatalog(bound + 1)); }, false },
        { "ten thousand entries", [&] { function.setCatalog(bulkCatalog(10000)); }, false },
        { "entries that are no list",
            [&] {
                QJsonObject malformed = bulkCatalog(3);
                malformed.insert(QStringLiteral("entries"), QStringLiteral("none"));
                function.setCatalog(malformed);
            },
            false },
        { "the bound itself", [&] { function.setCatalog(bulkCatalog(bound)); }, true },
        { "the refused one again", [&] { function.setCatalog(bulkCatalog(bound + 1)); }, false },
        { "a small one", [&] { function.setScenario(QStringLiteral("studio")); }, true },
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        const auto shown = [&] {
            const OfficialCatalog& cached = *workspace().discover.cachedCatalog;
            return std::pair(cached.catalogVersion, cached.entries.size());
        };
        const auto before = shown();
        step.serve();
        // Asked twice: the second refusal adds no second notice.
        for (int ask = 0; ask < 2; ++ask)
            resultOf(host->refreshDiscoverCatalog(), "the refresh");
        if (step.taken) {
            EXPECT_NE(shown(), before);
            EXPECT_EQ(notices(), QStringList());
            continue;
        }
        EXPECT_EQ(shown(), before) << "the cached catalog was not kept";
        EXPECT_EQ(view->model().content(), StudioDiscoverModel::Content::sections);
        EXPECT_EQ(notices(), QStringList { QStringLiteral("The new catalog couldn't be read, so the one you had stays.") });
    }
}

// Retry's answer is the page's: once the person left it (the page hidden or gone) an answer
// that arrives later is not applied; a page still shown takes it.
TEST_F(StudioDiscoverViewTest, ARetryAnsweredAfterThePageWasLeftIsNotApplied)
{
    enum class Leaving { stays, hidden, gone };
    for (const Leaving leaving : { Leaving::hidden, Leaving::gone, Leaving::stays }) {
        SCOPED_TRACE(int(leaving));
        ExpressionWorkspace cleared = workspace();
        cleared.discover.cachedCatalog.reset();
        hub->userData().setWorkspace(cleared);
        load(QStringLiteral("failing"));
        std::unique_ptr<StudioDiscoverView> view = makeView();
        view->show();
        auto* retry = find<QAbstractButton>(*view, QStringLiteral("discover.retry"));
        ASSERT_TRUE(retry);
        function.setScenario(QStringLiteral("hold"));
        retry->click();
        ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }, "the held refresh"));
        if (leaving == Leaving::hidden)
            view->hide();
        else if (leaving == Leaving::gone)
            view.reset();
        backend.releaseHeld();
        if (leaving == Leaving::stays) {
            ASSERT_TRUE(waitUntil([&] { return workspace().discover.cachedCatalog != nullptr; }, "the catalog of the retry"));
            EXPECT_TRUE(view->card(QStringLiteral("official.writing_check")));
            continue;
        }
        // A refresh asked after the release ends after the released answer was read.
        function.setScenario(QStringLiteral("failing"));
        load(QStringLiteral("failing"));
        EXPECT_FALSE(workspace().discover.cachedCatalog) << "the answer of a page left was applied";
    }
}

TEST_F(StudioDiscoverViewTest, AgentWithATakenShortcutOpensItsSheetAndAddsNothingUntilADraftFreesIt)
{
    load(QStringLiteral("studio"));
    std::unique_ptr<StudioDiscoverView> view = makeView();
    const OfficialCatalogEntry& writer = entry(QStringLiteral("official.agent.email_writer"));
    // Another assistant holds the writer's default shortcut.
    ExpressionWorkspace changed = workspace();
    ExpressionAgent holder = ExpressionAgent::newCustomDraft();
    holder.name = QStringLiteral("Holder");
    holder.instructions = QStringLiteral("Hold");
    holder.shortcut = Hotkey { 46, 2048 };
    changed.agents.append(holder);
    hub->userData().setWorkspace(changed);
    ASSERT_TRUE(host->discoverShortcutFeedback(Hotkey { 46, 2048 }, std::nullopt));

    view->model().add(writer);
    EXPECT_EQ(opened, QStringList { writer.id });
    EXPECT_FALSE(view->model().isAdding(writer.id));
    EXPECT_FALSE(workspace().discover.added.contains(writer.id));

    // The sheet hands back a draft with a free shortcut: the next add uses it, and it outlives a
    // reopening of the sheet.
    view->model().saveDraft(writer.id, StudioDiscoverDraft { {}, Hotkey { 40, 2048 } });
    EXPECT_EQ(view->model().draft(writer).shortcut, Hotkey({ 40, 2048 }));
    view->model().editorDismissed();
    EXPECT_EQ(view->model().draft(writer).shortcut, Hotkey({ 40, 2048 }));
    view->model().add(writer);
    ASSERT_TRUE(waitUntil([&] { return !view->model().isAdding(writer.id); }, "the add"));
    EXPECT_TRUE(workspace().discover.isAdded(writer.id));
    ASSERT_TRUE(host->localOfficialAgent(writer.id));
    EXPECT_EQ(host->localOfficialAgent(writer.id)->shortcut, Hotkey({ 40, 2048 }));
}

TEST_F(StudioDiscoverViewTest, ViewEventReportsTheCatalogState)
{
    std::unique_ptr<StudioDiscoverView> view = makeView();
    view->model().viewed();  // no catalog, no error: no state
    load(QStringLiteral("failing"));
    view->model().viewed();
    load(QStringLiteral("studio"));
    view->model().viewed();
    load(QStringLiteral("paused"));
    view->model().viewed();
    EXPECT_EQ(textsOf(QStringLiteral("studio_discover_viewed"), QStringLiteral("catalog_state")),
        (QStringList { QStringLiteral("<none>"), QStringLiteral("failed"), QStringLiteral("loaded"), QStringLiteral("paused") }));
    EXPECT_EQ(textsOf(QStringLiteral("studio_discover_viewed"), QStringLiteral("surface")).value(0), QStringLiteral("studio_discover"));
}

}  // namespace
}  // namespace venkal
