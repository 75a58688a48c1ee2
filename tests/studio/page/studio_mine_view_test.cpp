// The Mine page over the program's Discover host and the test backend: a retired item's notice
// and "Got it", rows that need adding again, the sheet a row opens, and the custom assistants
// section's expansion and reveal.
#include "studio/page/studio_card_widgets.h"
#include "studio/page/studio_mine_view.h"

#include "app/hub/venkal_runtime_features.h"
#include "app/localization/interface_language.h"
#include "platform/system/files/user_defaults.h"
#include "ui-kit/access/accessible_role.h"
#include "tests/studio/page/studio_page_fixture.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/bus_told.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using testing::waitUntil;

class StudioMineViewTest : public testing::StudioPageFixture {
protected:
    std::unique_ptr<StudioMineView> makeView(QList<ExpressionAgent> custom = {})
    {
        StudioMineView::Inputs inputs;
        inputs.customAgents = custom;
        inputs.onCreateAgent = [this] { ++creates; };
        inputs.revealCustomAgentID = [this] { return reveal; };
        inputs.clearReveal = [this] { reveal.reset(); };
        inputs.agentCard = [](const ExpressionAgent& agent, QWidget* parent) {
            auto* card = new QLabel(agent.name, parent);
            card->setMinimumHeight(300);
            return card;
        };
        inputs.customEmptyState = [](QWidget* parent) {
            auto* empty = new QLabel(QStringLiteral("empty"), parent);
            empty->setObjectName(QStringLiteral("empty"));
            return empty;
        };
        inputs.openSheet = [this](const MineSheetRequest& request, QWidget*) { sheets.append(request); };
        auto view = std::make_unique<StudioMineView>(*hub, *host, inputs);
        view->resize(900, 1200);
        return view;
    }

    // The page in a shown scroll area of `size`, as the Studio window holds it.
    StudioMineView* showInArea(QScrollArea& area, const StudioMineView::Inputs& inputs, QSize size)
    {
        area.resize(size);
        area.setWidgetResizable(true);
        auto* view = new StudioMineView(*hub, *host, inputs);
        area.setWidget(view);
        area.show();
        return view;
    }

    // The page over `agents`, each drawn as a named button, in a shown and active 900 x 600 area.
    StudioMineView* showAgents(QScrollArea& area, const QList<ExpressionAgent>& agents);

    int creates = 0;
    std::optional<QUuid> reveal;
    QList<MineSheetRequest> sheets;
};

TEST_F(StudioMineViewTest, RetiredNoticeAndGotIt)
{
    load(QStringLiteral("studio"));
    ASSERT_EQ(add(QStringLiteral("official.writing_check")), DiscoverAddResult::added);
    std::unique_ptr<StudioMineView> view = makeView();
    EXPECT_FALSE(find<QLabel>(*view, QStringLiteral("studio.mine.retired.notice")));
    ASSERT_TRUE(view->card(QStringLiteral("official.writing_check")));
    EXPECT_TRUE(find<QLabel>(*view, QStringLiteral("studio.mine.section.extensions")));

    load(QStringLiteral("retired"));
    auto* notice = find<QLabel>(*view, QStringLiteral("studio.mine.retired.notice"));
    ASSERT_TRUE(notice);
    EXPECT_FALSE(view->card(QStringLiteral("official.writing_check")));
    const int writes = workspaceWrites;
    find<QAbstractButton>(*view, QStringLiteral("studio.mine.retired.dismiss"))->click();
    EXPECT_TRUE(workspace().discover.retiredItemNotices.isEmpty());
    EXPECT_EQ(workspaceWrites, writes + 1);
    EXPECT_FALSE(find<QLabel>(*view, QStringLiteral("studio.mine.retired.notice")));
    view->model().dismissNotices();
    EXPECT_EQ(workspaceWrites, writes + 1) << "nothing to dismiss writes nothing";
}

TEST_F(StudioMineViewTest, RowsOpenTheirSheetsAndAnItemNeedingReAddIsAddedAgainInPlace)
{
    load(QStringLiteral("studio"));
    ASSERT_EQ(add(QStringLiteral("official.writing_check")), DiscoverAddResult::added);
    ExpressionWorkspace changed = workspace();
    AddedOfficialItem gone;
    gone.officialID = QStringLiteral("official.unknown");
    gone.addedAt = QDateTime::currentDateTimeUtc();
    changed.discover.added.insert(gone.officialID, gone);
    changed.discover.added[QStringLiteral("official.writing_check")].needsReAdd = true;
    hub->userData().setWorkspace(changed);
    std::unique_ptr<StudioMineView> view = makeView();

    find<QAbstractButton>(*view, QStringLiteral("studio.mine.edit.official.unknown"))->click();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].kind, MineSheetRequest::Kind::removeOnly);

    StudioResourceCard* writing = view->card(QStringLiteral("official.writing_check"));
    ASSERT_TRUE(writing);
    EXPECT_TRUE(writing->model().isWarning);
    EXPECT_EQ(writing->model().summary, QStringLiteral("Needs to be added again"));
    auto* again = find<QAbstractButton>(*view, QStringLiteral("studio.mine.readd.official.writing_check"));
    ASSERT_TRUE(again);
    again->click();
    ASSERT_TRUE(waitUntil([&] { return workspace().discover.isAdded(QStringLiteral("official.writing_check")); }, "the re-add"));
    EXPECT_EQ(textsOf(QStringLiteral("extension_added"), QStringLiteral("surface")).last(), QStringLiteral("studio_mine"));
    ASSERT_TRUE(waitUntil([&] { return !find<QAbstractButton>(*view, QStringLiteral("studio.mine.readd.official.writing_check")); },
        "the button going"));
    view->card(QStringLiteral("official.writing_check"))->setFocus();
    QTest::keyClick(view->card(QStringLiteral("official.writing_check")), Qt::Key_Return);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[1].kind, MineSheetRequest::Kind::itemEdit);
}

TEST_F(StudioMineViewTest, CustomAgentsSectionExpandsUnderItsKeyAndRevealsACard)
{
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    EXPECT_EQ(StudioMineView::preferenceKey(), QStringLiteral("venkal.studio.customAgentsExpanded.test"));
    std::unique_ptr<StudioMineView> empty = makeView();
    EXPECT_TRUE(find<QLabel>(*empty, QStringLiteral("empty")));
    EXPECT_FALSE(find<QWidget>(*empty, QStringLiteral("studio-mine-custom-agents-toggle")));
    find<QAbstractButton>(*empty, QStringLiteral("studio.mine.createAgent"))->click();
    EXPECT_EQ(creates, 1);

    QList<ExpressionAgent> agents;
    for (int i = 0; i < 8; ++i) {
        ExpressionAgent agent = ExpressionAgent::newCustomDraft();
        agent.name = QStringLiteral("Agent %1").arg(i);
        agents.append(agent);
    }
    QScrollArea area;
    area.resize(900, 500);
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    std::unique_ptr<StudioMineView> owned = makeView(agents);
    StudioMineView* view = owned.release();
    layout->addWidget(view);
    area.setWidget(page);
    area.show();
    StudioCustomAgentsSection* section = view->customAgentsSection();
    ASSERT_TRUE(section);
    auto* toggle = find<QAbstractButton>(*view, QStringLiteral("studio-mine-custom-agents-toggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("Custom Agents"));
    EXPECT_EQ(toggle->property("studioChevron").toString(), QStringLiteral("chevron.down"));
    // The heading's click collapses the block; its chevron turns to point right.
    toggle->click();
    EXPECT_FALSE(section->isExpanded());
    EXPECT_EQ(toggle->property("studioChevron").toString(), QStringLiteral("chevron.right"));
    EXPECT_EQ(toggle->accessibleDescription(), QStringLiteral("Collapsed"));
    toggle->click();
    EXPECT_EQ(toggle->property("studioChevron").toString(), QStringLiteral("chevron.down"));
    section->setExpanded(false);
    EXPECT_FALSE(hub->standardDefaults()->boolValue(StudioMineView::preferenceKey()));
    EXPECT_EQ(section->disclosureValue(), QStringLiteral("Collapsed"));

    reveal = agents.last().id;
    section->reveal();
    ASSERT_TRUE(waitUntil([&] { return !reveal.has_value(); }, "the reveal"));
    EXPECT_TRUE(section->isExpanded());
    EXPECT_EQ(toggle->property("studioChevron").toString(), QStringLiteral("chevron.down"));
    EXPECT_GT(area.verticalScrollBar()->value(), 0);

    reveal = QUuid::createUuid();  // not one of the section's: left as it is
    section->reveal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(reveal.has_value());
    qunsetenv("VENKAL_INTERNAL_TEST_MODE");
}

// What a screen reader meets on Mine: an item's card is a button whose press opens its sheet
// (as Space does), each section title is a heading, and the custom assistants' fold reads as
// expandable, expanded or collapsed as it is, however it was folded.
TEST_F(StudioMineViewTest, AReaderPressesACardMovesByHeadingsAndHearsTheFoldsState)
{
    load(QStringLiteral("studio"));
    ASSERT_EQ(add(QStringLiteral("official.writing_check")), DiscoverAddResult::added);
    ExpressionAgent agent = ExpressionAgent::newCustomDraft();
    agent.name = QStringLiteral("Agent 0");
    std::unique_ptr<StudioMineView> view = makeView({ agent });
    view->show();

    StudioResourceCard* card = view->card(QStringLiteral("official.writing_check"));
    ASSERT_TRUE(card);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(card);
    ASSERT_TRUE(read && read->actionInterface());
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
    read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(sheets.size(), 1) << "the reader's press opens the card";
    EXPECT_EQ(sheets[0].kind, MineSheetRequest::Kind::itemEdit);

    for (const char* name : { "studio.mine.section.extensions" }) {
        auto* title = find<QLabel>(*view, QString::fromLatin1(name));
        ASSERT_TRUE(title) << name;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading) << name;
    }

    auto* toggle = find<QAbstractButton>(*view, QStringLiteral("studio-mine-custom-agents-toggle"));
    ASSERT_TRUE(toggle);
    QAccessibleInterface* fold = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_TRUE(fold);
    const auto state = [&] { return std::pair(bool(fold->state().expandable), bool(fold->state().expanded)); };
    EXPECT_EQ(state(), std::pair(true, true));
    fold->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(view->customAgentsSection()->isExpanded());
    EXPECT_EQ(state(), std::pair(true, false));
    EXPECT_TRUE(fold->state().collapsed);
    toggle->click();
    EXPECT_EQ(state(), std::pair(true, true));
    EXPECT_FALSE(fold->state().collapsed);
}

// A long list of assistants: the first screenful is made with the page and the rest over the
// next turns; a change of one assistant draws its card alone again, a removal draws none, and the
// keyboard that was on the removed card lands on the card now in its place, else the one before.
// Custom assistants "Agent 0" to "Agent count-1", in that order.
QList<ExpressionAgent> numberedAgents(int count)
{
    QList<ExpressionAgent> agents;
    for (int i = 0; i < count; ++i) {
        ExpressionAgent agent = ExpressionAgent::newCustomDraft();
        agent.name = QStringLiteral("Agent %1").arg(i);
        agent.sortOrder = i;
        agents.append(agent);
    }
    return agents;
}

QWidget* namedButtonCard(const ExpressionAgent& agent, QWidget* parent);

// The page over `agents` as they are at each redraw, each drawn as a named button.
StudioMineView::Inputs agentInputs(const QList<ExpressionAgent>& agents)
{
    StudioMineView::Inputs inputs;
    inputs.currentCustomAgents = [&agents] { return agents; };
    inputs.agentCard = namedButtonCard;
    return inputs;
}

StudioMineView* StudioMineViewTest::showAgents(QScrollArea& area, const QList<ExpressionAgent>& agents)
{
    StudioMineView* view = showInArea(area, agentInputs(agents), QSize(900, 600));
    QApplication::setActiveWindow(&area);
    return view;
}

// An assistant's card as a button named by the assistant, Tab stopping on it.
QWidget* namedButtonCard(const ExpressionAgent& agent, QWidget* parent)
{
    auto* card = new QPushButton(agent.name, parent);
    card->setObjectName(agent.name);
    card->setFocusPolicy(Qt::StrongFocus);
    card->setMinimumHeight(120);
    return card;
}

TEST_F(StudioMineViewTest, AChangeCostsTheCardsItTouchesAndARemovalLeavesTheKeyboardOnACard)
{
    QList<ExpressionAgent> agents = numberedAgents(60);
    QScrollArea area;
    StudioMineView* view = showAgents(area, agents);
    EXPECT_LT(view->cardsMade(), 60) << "the first screenful only";
    // A screenful of the screen the page is on (two columns of the least card's height), not a
    // count for the tallest screen there is: the page's first turn makes, lays out and paints them.
    const int screenRows = area.screen()->availableGeometry().height() / (StudioResourceCard::minimumHeight + 18) + 1;
    EXPECT_LE(view->cardsMade(), 2 * screenRows) << "more than a screenful in the page's first turn";
    // The turn that lays the new page out and paints it makes no more cards: they wait for the next.
    const int madeWithThePage = view->cardsMade();
    QApplication::processEvents();
    EXPECT_EQ(view->cardsMade(), madeWithThePage) << "cards made in the turn of the page's first picture";
    ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
    ASSERT_EQ(view->cardsMade(), 60);
    const auto card = [&](const QString& name) { return view->findChild<QPushButton*>(name); };
    const auto redraw = [&] { emit view->model().changed(); };
    QPushButton* untouched = card(QStringLiteral("Agent 29"));
    ASSERT_TRUE(untouched);

    agents[30].name = QStringLiteral("Agent 30, renamed");
    redraw();
    EXPECT_EQ(view->cardsMade(), 61) << "one card drawn again";
    EXPECT_TRUE(card(QStringLiteral("Agent 30, renamed")));
    EXPECT_EQ(card(QStringLiteral("Agent 29")), untouched);

    struct Removal {
        int at;
        const char* landsOn;
    };
    for (const Removal removal : { Removal { 40, "Agent 41" }, Removal { 59, "Agent 58" } }) {
        const QString name = QStringLiteral("Agent %1").arg(removal.at);
        QPushButton* focused = card(name);
        ASSERT_TRUE(focused) << name.toStdString();
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focused);
        const int made = view->cardsMade();
        agents.removeIf([&](const ExpressionAgent& agent) { return agent.name == name; });
        redraw();
        EXPECT_EQ(view->cardsMade(), made) << "a removal draws no card";
        ASSERT_TRUE(QApplication::focusWidget()) << name.toStdString();
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(removal.landsOn)) << name.toStdString();
    }
    // Tab walks the cards in their order across the removals.
    card(QStringLiteral("Agent 38"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Agent 39"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Agent 41"));
}

// The custom assistants' heading (its fold, "Create agent") stands above their cards, and Tab
// reads it first: the cards were linked at the section's start, before the heading, and at a
// thousand assistants "Create agent" was a thousand Tabs away.
TEST_F(StudioMineViewTest, TabReadsTheCustomAssistantsHeadingBeforeTheirCards)
{
    for (const int count : { 4, 60 }) {
        SCOPED_TRACE(count);
        QList<ExpressionAgent> agents = numberedAgents(count);
        const StudioMineView::Inputs inputs = agentInputs(agents);
        QScrollArea area;
        StudioMineView* view = showInArea(area, inputs, QSize(900, 600));
        ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
        QStringList read;
        QWidget* at = view;
        do {
            at = at->nextInFocusChain();
            if (view->isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && at->isVisibleTo(view))
                read << at->objectName();
        } while (at != view);
        const qsizetype fold = read.indexOf(QStringLiteral("studio-mine-custom-agents-toggle"));
        const qsizetype create = read.indexOf(QStringLiteral("studio.mine.createAgent"));
        ASSERT_GE(fold, 0) << read.join(QStringLiteral(", ")).toStdString();
        ASSERT_EQ(create, fold + 1) << read.join(QStringLiteral(", ")).toStdString();
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(read.value(create + 1 + i), QStringLiteral("Agent %1").arg(i)) << read.join(QStringLiteral(", ")).toStdString();
    }
}

// A screen reader reads as showing only the cards some of which the page's scroll area shows,
// wherever it is scrolled to and as the keyboard brings a card in; Qt read all sixty as showing.
TEST_F(StudioMineViewTest, OnlyTheCardsInTheScrollAreasViewReadAsShowing)
{
    QList<ExpressionAgent> agents = numberedAgents(60);
    QScrollArea area;
    StudioMineView* view = showAgents(area, agents);
    ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
    QList<QWidget*> cards;
    for (int i = 0; i < 60; ++i)
        cards << view->findChild<QPushButton*>(QStringLiteral("Agent %1").arg(i));
    ASSERT_FALSE(cards.contains(nullptr));
    const auto misread = [&] { return testing::partsMisreadInView(area, cards); };
    const auto hidden = [&] { return std::count_if(cards.cbegin(), cards.cend(), [](QWidget* c) { return AccessibleRole::isHidden(*c); }); };
    EXPECT_TRUE(waitUntil([&] { return misread().isEmpty() && hidden() > 0; }, "the cards out of view read as hidden"))
        << misread().join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(AccessibleRole::isHidden(*cards.first()));
    EXPECT_TRUE(AccessibleRole::isHidden(*cards.last()));
    QList<QWidget*> hiddenBefore;
    for (QWidget* card : std::as_const(cards)) {
        if (AccessibleRole::isHidden(*card))
            hiddenBefore << card;
    }

    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    EXPECT_TRUE(misread().isEmpty()) << "scrolled: " << misread().join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(AccessibleRole::isHidden(*cards.first()));
    EXPECT_TRUE(std::any_of(hiddenBefore.cbegin(), hiddenBefore.cend(), [](QWidget* c) { return !AccessibleRole::isHidden(*c); }))
        << "no card scrolled in";

    // The keyboard brings a card in from out of view: it reads as showing.
    cards.at(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cards.at(2), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cards.at(3));
    EXPECT_TRUE(waitUntil([&] { return !AccessibleRole::isHidden(*cards.at(3)); }, "the card the keyboard is on read as showing"));
}

// The catalog's items on Mine are Discover's card: a card with only its top 2 px in the view reads
// as showing, its footer (its kind, or "Add again" and its feedback) a row's height out of the view
// as hidden, wherever the page is scrolled.
TEST_F(StudioMineViewTest, ACardsFooterReadsAsShowingOnlyWhileItIsInTheView)
{
    loadBulk(60);
    ExpressionWorkspace changed = workspace();
    for (int i = 0; i < 60; ++i) {
        AddedOfficialItem added;
        added.officialID = QStringLiteral("official.bulk_%1").arg(i);
        added.addedAt = QDateTime::currentDateTimeUtc();
        // Every fifth to be added again: its footer holds a button.
        added.needsReAdd = i % 5 == 0;
        changed.discover.added.insert(added.officialID, added);
    }
    hub->userData().setWorkspace(changed);
    QScrollArea area;
    StudioMineView* view = showInArea(area, StudioMineView::Inputs {}, QSize(900, 600));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
    QList<StudioResourceCard*> cards;
    for (int i = 0; i < 60; ++i) {
        StudioResourceCard* card = view->card(QStringLiteral("official.bulk_%1").arg(i));
        ASSERT_TRUE(card && card->footer()) << i;
        cards << card;
    }
    // A footer is named by its card.
    const auto misread = [&] {
        QStringList wrong;
        for (StudioResourceCard* card : std::as_const(cards)) {
            if (!testing::partsMisreadInView(area, { card }).isEmpty())
                wrong << card->objectName();
            if (!testing::partsMisreadInView(area, { card->footer() }).isEmpty())
                wrong << card->objectName() + QStringLiteral(" (its footer)");
        }
        return wrong.join(QStringLiteral(", "));
    };
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (const int at : { 7, 30, 55 }) {
        SCOPED_TRACE(at);
        StudioResourceCard* edge = cards.at(at);
        bar->setValue(edge->mapTo(view, QPoint(0, 0)).y() + 2 - area.viewport()->height());
        ASSERT_LT(edge->mapTo(area.viewport(), QPoint(0, 0)).y(), area.viewport()->height()) << "the card's top in view";
        EXPECT_TRUE(waitUntil([&] { return misread().isEmpty(); }, "the footers read where they are")) << misread().toStdString();
        EXPECT_FALSE(AccessibleRole::isHidden(*edge));
        EXPECT_TRUE(AccessibleRole::isHidden(*edge->footer()));
    }
}

// A delete renumbers the order of every assistant after it: their cards stay, only the deleted
// one goes, and the rest keep their order in the grid.
TEST_F(StudioMineViewTest, ADeleteThatRenumbersTheOrderMakesNoCardAgain)
{
    QList<ExpressionAgent> agents = numberedAgents(30);
    const StudioMineView::Inputs inputs = agentInputs(agents);
    QScrollArea area;
    StudioMineView* view = showInArea(area, inputs, QSize(900, 600));
    ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
    const auto card = [&](const QString& name) { return view->findChild<QPushButton*>(name); };
    const QPointer<QPushButton> after = card(QStringLiteral("Agent 6"));
    const QPointer<QPushButton> last = card(QStringLiteral("Agent 29"));
    ASSERT_TRUE(after && last);
    const int made = view->cardsMade();

    agents.removeAt(5);
    for (int i = 0; i < agents.size(); ++i)
        agents[i].sortOrder = i;
    emit view->model().changed();
    ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "the cards placed"));

    EXPECT_EQ(view->cardsMade(), made) << "cards made again for a renumbered order";
    EXPECT_EQ(card(QStringLiteral("Agent 6")), after.data());
    EXPECT_EQ(card(QStringLiteral("Agent 29")), last.data());
    EXPECT_FALSE(card(QStringLiteral("Agent 5")));
    QApplication::processEvents();
    EXPECT_GT(last->y(), after->y());
}

// Every change of the custom assistants, alone or after others, leaves each card in its own cell
// of the grid at the column's full width, its footer whole and shown: a card drawn again for a
// changed assistant keeps its key but is a new widget, which the grid must place like any other.
// On a busy machine a card costs more than a fill's turn, so a change is made a card a turn: a
// kept card then waits out of the grid behind the new ones and must come back with the last.
TEST_F(StudioMineViewTest, EachCardHoldsItsOwnCellAtTheColumnsWidthAfterAnyChange)
{
    enum class Step { createFirst, createLast, edit, remove, importSeveral, removeSeveral };
    struct Case {
        const char* name;
        QList<Step> steps;
    };
    const QList<Case> cases {
        { "create", { Step::createFirst } },
        { "create, then its state changes", { Step::createFirst, Step::edit } },
        { "edit", { Step::edit } },
        { "create at the end, edit, delete", { Step::createLast, Step::edit, Step::remove } },
        { "import several, edit, remove several", { Step::importSeveral, Step::edit, Step::removeSeveral } },
        { "delete, create, import several, edit", { Step::remove, Step::createFirst, Step::importSeveral, Step::edit } },
    };
    for (const bool cardsCostATurn : { false, true })
    for (const Case& test : cases) {
        SCOPED_TRACE(cardsCostATurn ? "a card a turn" : "the cards at once");
        SCOPED_TRACE(test.name);
        QList<ExpressionAgent> agents;
        for (const char* name : { "Standup notes", "Old notes" }) {
            ExpressionAgent agent = ExpressionAgent::newCustomDraft();
            agent.name = QString::fromLatin1(name);
            agents.append(agent);
        }
        StudioMineView::Inputs inputs;
        inputs.currentCustomAgents = [&] { return agents; };
        inputs.agentCard = [cardsCostATurn](const ExpressionAgent& agent, QWidget* parent) {
            if (cardsCostATurn) {
                // Longer than a fill's turn may take (12 ms): the cost a loaded machine gives.
                QElapsedTimer making;
                making.start();
                while (making.elapsed() < 20) {
                }
            }
            StudioResourceCard::Model model;
            model.title = agent.name;
            model.summary = QStringLiteral("Turns standup notes into three lines.");
            model.isAgent = true;
            model.language = InterfaceLanguage::english;
            model.hasFooterMetadata = true;
            auto* card = new StudioResourceCard(model, parent);
            card->setFooter(studio_card_footer::row({ QStringLiteral("Used 0x"), QStringLiteral("Not synced to Firebase yet") }, card));
            return card;
        };
        QScrollArea area;
        StudioMineView* view = showInArea(area, inputs, QSize(1000, 900));
        int made = 0;
        const auto fresh = [&](const QString& name) {
            ExpressionAgent agent = ExpressionAgent::newCustomDraft();
            agent.name = name + QString::number(++made);
            return agent;
        };
        for (const Step step : test.steps) {
            switch (step) {
            case Step::createFirst: agents.prepend(fresh(QStringLiteral("Offline notes "))); break;
            case Step::createLast: agents.append(fresh(QStringLiteral("Late notes "))); break;
            case Step::edit: agents.first().instructions += QStringLiteral(" More."); break;
            case Step::remove: agents.removeLast(); break;
            case Step::importSeveral:
                for (int i = 0; i < 3; ++i)
                    agents.insert(1, fresh(QStringLiteral("Imported ")));
                break;
            case Step::removeSeveral: agents.remove(1, 2); break;
            }
            emit view->model().changed();
            ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
            // What the change posted (the grid's layout request, the cards' shows) is delivered.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();

            QList<StudioResourceCard*> cards;
            for (StudioResourceCard* card : view->findChildren<StudioResourceCard*>()) {
                if (card->isVisible())
                    cards << card;
            }
            ASSERT_EQ(cards.size(), agents.size());
            for (StudioResourceCard* card : std::as_const(cards)) {
                const QString title = card->model().title;
                QWidget* grid = card->parentWidget();
                auto* layout = static_cast<StudioGridLayout*>(grid->layout());
                ASSERT_TRUE(layout);
                EXPECT_GE(layout->indexOf(card), 0) << title.toStdString() << " is not in the grid";
                const int columns = layout->columnsAt(grid->width());
                EXPECT_EQ(columns, 2);
                const int column = int(std::floor((grid->width() - (columns - 1) * 18.0) / columns));
                EXPECT_NEAR(card->width(), column, 1) << title.toStdString();
                QWidget* footer = card->footer();
                EXPECT_GE(footer->width(), footer->sizeHint().width()) << title.toStdString() << "'s footer is cut";
                for (StudioResourceCard* other : std::as_const(cards)) {
                    if (other != card) {
                        EXPECT_FALSE(card->geometry().intersects(other->geometry()))
                            << title.toStdString() << " over " << other->model().title.toStdString();
                    }
                }
            }
        }
    }
}

// A fill's batches of cards are told to the bus as the grid's children changed, one message a
// batch whatever its size (each card shown and named, and its children, went one by one:
// thousands at a thousand cards, a screen reader's questions waiting seconds behind them); and
// once shown, a reader still finds a card by its name among the page's accessible objects.
TEST_F(StudioMineViewTest, AFillIsToldToTheBusOnceForTheGridWhateverItsSize)
{
    struct Case {
        int cards;
    };
    for (const Case size : { Case { 30 }, Case { 150 } }) {
        QList<ExpressionAgent> agents;
        for (int i = 0; i < size.cards; ++i) {
            ExpressionAgent agent = ExpressionAgent::newCustomDraft();
            agent.name = QStringLiteral("Agent %1").arg(i);
            agents.append(agent);
        }
        StudioMineView::Inputs inputs;
        inputs.currentCustomAgents = [&] { return agents; };
        inputs.agentCard = [](const ExpressionAgent& agent, QWidget* parent) {
            auto* card = new QWidget(parent);
            card->setMinimumHeight(120);
            card->setAccessibleName(agent.name);
            testing::BusTold::named(*card);
            auto* row = new QVBoxLayout(card);
            auto* open = new QPushButton(QStringLiteral("Open"), card);
            open->setAccessibleName(QStringLiteral("Open ") + agent.name);
            testing::BusTold::named(*open);
            row->addWidget(open);
            return card;
        };
        QScrollArea area;
        StudioMineView* view = showInArea(area, inputs, QSize(900, 600));
        // The window's first showing tells what it shows, as any window's does: counted after it.
        std::optional<testing::BusTold> bus;
        bus.emplace();
        ASSERT_TRUE(waitUntil([&] { return view->cardsComplete(); }, "every card"));
        ASSERT_EQ(view->cardsMade(), size.cards);
        const QList<QPair<QPointer<QObject>, QAccessible::Event>> reached = bus->reached;
        bus.reset();
        int cardsTold = 0;
        int gridsTold = 0;
        int pageTold = 0;
        for (const auto& [object, type] : reached) {
            auto* widget = qobject_cast<QWidget*>(object.data());
            pageTold += widget && view->isAncestorOf(widget);
            const bool inCard = widget && widget->accessibleName().startsWith(QStringLiteral("Open Agent"));
            const bool isCard = widget && widget->accessibleName().startsWith(QStringLiteral("Agent"));
            cardsTold += inCard || (isCard && type != QAccessible::ObjectCreated);
            gridsTold += isCard && type == QAccessible::ObjectCreated;
        }
        EXPECT_EQ(cardsTold, 0) << size.cards << " cards: a card or its control told by itself";
        EXPECT_GE(gridsTold, 1) << size.cards << " cards: the grid's new children never told";
        // Of the page, each batch the grid's children changed and nothing else (around it, the
        // scroll bars come as the page grows).
        EXPECT_EQ(pageTold, gridsTold) << size.cards << " cards";

        // A reader walks the page's accessible objects and finds a late card, scrolled into view
        // (out of it, a card reads as hidden), by its name.
        const QString late = QStringLiteral("Agent %1").arg(size.cards - 3);
        QWidget* lateCard = nullptr;
        for (QWidget* widget : view->findChildren<QWidget*>()) {
            if (widget->accessibleName() == late)
                lateCard = widget;
        }
        ASSERT_TRUE(lateCard) << late.toStdString();
        std::function<QAccessibleInterface*(QAccessibleInterface*)> find = [&](QAccessibleInterface* at) -> QAccessibleInterface* {
            if (!at)
                return nullptr;
            if (at->text(QAccessible::Name) == late)
                return at;
            for (int index = 0; index < at->childCount(); ++index) {
                if (QAccessibleInterface* found = find(at->child(index)))
                    return found;
            }
            return nullptr;
        };
        QAccessibleInterface* card = find(QAccessible::queryAccessibleInterface(&area));
        ASSERT_TRUE(card) << late.toStdString();
        // Scrolled to again until it reads as shown: on a busy machine the grid may still be
        // laid out after the first scroll, which then went to where the card was not yet.
        EXPECT_TRUE(waitUntil([&] {
            area.ensureWidgetVisible(lateCard);
            return !card->state().invisible;
        }, "the late card read as shown")) << late.toStdString();
    }
}

}  // namespace
}  // namespace venkal
