// The Studio page in the main window's root view over the program's Discover host: the hero
// panel, the tabs, the resources, and the page's place kept across page switches and a rebuild
// of the view, also when the catalog's refresh makes it taller after it was opened.
#include "studio/page/studio_agents_page.h"
#include "studio/page/studio_card_widgets.h"
#include "studio/page/studio_overview_widgets.h"

#include "app/design/controls/buttons/venkal_button_widget.h"

#include "app/shell/root/page_scroll_restoration.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "app/shell/venkal_sheet_window.h"
#include "app/shell/sidebar/tarvo_sidebar_divider_widget.h"
#include "app/shell/sidebar/tarvo_sidebar_widget.h"
#include "tests/studio/page/studio_page_fixture.h"
#include "tests/support/fixtures/discover_fixture.h"
#include "tests/support/widgets/hovered_tool_tip.h"
#include "tests/support/runner/qt_test_printing.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/keyboard_focus.h"
#include "app/hub/hub_panel_state.h"
#include "app/settings/settings_model.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "app/shell/tarvo_appearance_mode.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using testing::waitUntil;

class StudioAgentsPageTest : public testing::StudioPageFixture {
protected:
    void SetUp() override
    {
        StudioPageFixture::SetUp();
        ExpressionWorkspace changed = workspace();
        changed.hasCompletedOnboarding = true;
        hub->userData().setWorkspace(changed);
        function.setScenario(QStringLiteral("studio"));
        root = std::make_unique<TarvoRootViewModel>(*hub);
    }
    void TearDown() override
    {
        view.reset();
        root.reset();
        StudioPageFixture::TearDown();
    }
    StudioAgentsPageServices services()
    {
        StudioAgentsPageServices made;
        made.host = host;
        made.configuredConnections = [this](const QList<VoiceWorkflowConnectorConfig>&) { return configured; };
        return made;
    }
    void showView()
    {
        view = std::make_unique<TarvoRootViewWidget>(*root);
        TarvoSheetFactories factories;
        factories.agentsPage = studio_agents_page::pageMaker(services());
        view->setSheetFactories(factories);
        view->resize(1100, 760);
        view->show();
    }
    StudioAgentsPage* page() const { return view ? view->pageSlot()->findChild<StudioAgentsPage*>() : nullptr; }
    int offset() const { return view->pageScrollArea()->verticalScrollBar()->value(); }

    std::unique_ptr<TarvoRootViewModel> root;
    std::unique_ptr<TarvoRootViewWidget> view;
    int configured = 0;
};

TEST_F(StudioAgentsPageTest, HeroTabsAndResources)
{
    std::unique_ptr<StudioAgentsPage> shown = std::make_unique<StudioAgentsPage>(*root, services());
    auto* headline = find<QLabel>(*shown, QStringLiteral("studio.profile.headline"));
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->text(), QStringLiteral("My Profile")) << "a blank name";
    EXPECT_FALSE(find<QLabel>(*shown, QStringLiteral("studio.overview.configured"))) << "no line for 0";
    EXPECT_EQ(StudioAgentsPage::configuredLine(2, InterfaceLanguage::english), QStringLiteral("Configured: 2"));
    EXPECT_EQ(StudioAgentsPage::profileSecondaryLine(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(find<QLabel>(*shown, QStringLiteral("studio.resources.dictionary.count"))->text(), QStringLiteral("0 entries"));
    EXPECT_EQ(StudioAgentsPage::resourcesTitle(InterfaceLanguage::japanese), QString::fromUtf8("リソース"));

    // The page's own refresh on appearance brings the catalog.
    ASSERT_TRUE(waitUntil([&] { return shown->discoverView() && shown->discoverView()->card(QStringLiteral("official.writing_check")); },
        "the refreshed catalog's cards"));

    find<QAbstractButton>(*shown, QStringLiteral("studio.resources.dictionary.open"))->click();
    EXPECT_TRUE(root->isDictionaryManagerPresented());
    EXPECT_EQ(root->dictionaryManagerEntryPoint(), TarvoRootViewModel::DictionaryManagerEntryPoint::browse);
    find<StudioOverviewCard>(*shown, QStringLiteral("studio.overview.connections"))->actionButton()->click();
    EXPECT_TRUE(root->isStudioAppConnectionsPresented());

    // A screen reader hears which section is selected, and the change.
    const auto selectedTabs = [&] {
        QStringList selected;
        for (const char* name : { "studio.tab.discover", "studio.tab.mine" }) {
            QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(find<StudioPrimaryTab>(*shown, QString::fromLatin1(name)));
            if (tab && tab->state().selectable && tab->state().selected)
                selected << QString::fromLatin1(name);
        }
        return selected;
    };
    EXPECT_EQ(selectedTabs(), QStringList { QStringLiteral("studio.tab.discover") });
    find<StudioPrimaryTab>(*shown, QStringLiteral("studio.tab.mine"))->click();
    EXPECT_EQ(root->agentsSection(), AgentsSection::mine);
    EXPECT_EQ(selectedTabs(), QStringList { QStringLiteral("studio.tab.mine") });
    ASSERT_TRUE(shown->mineView());
    EXPECT_TRUE(find<QWidget>(*shown, QStringLiteral("studio.mine.customEmpty")));
    find<QAbstractButton>(*shown, QStringLiteral("studio.mine.createAgent"))->click();
    ASSERT_TRUE(root->editingAgent());
    EXPECT_EQ(root->pendingCreatedAgentID(), root->editingAgent()->id);
}

// The profile and App Connections cards follow the data while the page is shown, in either
// section: a new name, the first connected app.
TEST_F(StudioAgentsPageTest, TheHeroFollowsTheProfileAndTheConnectedAppsWhereverThePageIs)
{
    for (const AgentsSection section : { AgentsSection::discover, AgentsSection::mine }) {
        root->setAgentsSection(section);
        ExpressionWorkspace changed = workspace();
        changed.profile.displayName = QString();
        hub->userData().setWorkspace(changed);
        hub->panels().setVoiceWorkflowConnectors({});
        configured = 0;
        std::unique_ptr<StudioAgentsPage> shown = std::make_unique<StudioAgentsPage>(*root, services());
        ASSERT_EQ(find<QLabel>(*shown, QStringLiteral("studio.profile.headline"))->text(), QStringLiteral("My Profile"));
        changed.profile.displayName = QStringLiteral("Ada <b>Lovelace</b>");
        hub->userData().setWorkspace(changed);
        auto* headline = find<QLabel>(*shown, QStringLiteral("studio.profile.headline"));
        ASSERT_TRUE(headline) << int(section);
        EXPECT_EQ(headline->text(), QStringLiteral("Ada <b>Lovelace</b>")) << int(section);
        EXPECT_EQ(headline->textFormat(), Qt::PlainText);

        EXPECT_FALSE(find<QLabel>(*shown, QStringLiteral("studio.overview.configured"))) << int(section);
        configured = 1;
        VoiceWorkflowConnectorConfig connector;
        connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
        hub->panels().setVoiceWorkflowConnectors({ connector });
        auto* line = find<QLabel>(*shown, QStringLiteral("studio.overview.configured"));
        ASSERT_TRUE(line) << int(section);
        EXPECT_EQ(line->text(), QStringLiteral("Configured: 1"));

        // The Personal Dictionary card counts the entries as they are added and deleted, the
        // same label told, not a new one.
        hub->userData().setPersonalDictionaryEntries({});
        auto* count = find<QLabel>(*shown, QStringLiteral("studio.resources.dictionary.count"));
        ASSERT_TRUE(count) << int(section);
        EXPECT_EQ(count->text(), QStringLiteral("0 entries"));
        const auto term = [](const QString& preferred) {
            return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, {}, QString(),
                PersonalDictionaryEntrySource::manual, PersonalDictionaryApplicationMode::protectedTerm);
        };
        hub->userData().setPersonalDictionaryEntries({ term(QStringLiteral("Kubernetes")), term(QStringLiteral("Zanzibar")) });
        EXPECT_EQ(find<QLabel>(*shown, QStringLiteral("studio.resources.dictionary.count")), count);
        EXPECT_EQ(count->text(), QStringLiteral("2 entries")) << int(section);
        hub->userData().setPersonalDictionaryEntries({ term(QStringLiteral("Kubernetes")) });
        EXPECT_EQ(count->text(), QStringLiteral("1 entry")) << int(section);
    }
}

// The page's refresh is the page's: a person who leaves the Studio while the catalog is on its
// way calls the fetch off (its connection goes), and nothing of it is stored.
TEST_F(StudioAgentsPageTest, LeavingThePageCallsItsRefreshOffAndStoresNothingOfIt)
{
    const ExpressionWorkspace before = workspace();
    function.setScenario(QStringLiteral("hold"));
    auto shown = std::make_unique<StudioAgentsPage>(*root, services());
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }, "the page's held fetch"));
    shown.reset();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 0; }, "the left page's fetch called off"));
    backend.releaseHeld();
    EXPECT_EQ(workspace().discover.cachedCatalog, before.discover.cachedCatalog);
    EXPECT_EQ(workspace().discover.cachedCatalogAt, before.discover.cachedCatalogAt);
    EXPECT_FALSE(hub->userData().discoverCatalogError()) << "leaving is no failure";
}

// The connected apps are read in the interface language where every view names them so: a
// desktop application by its title, whatever name it was saved with; another app by its own name.
TEST(StudioConnectedAppIcons, TheDesktopsOwnAppsAreNamedInTheInterfaceLanguage)
{
    const auto connector = [](VoiceWorkflowConnectorKind kind, const QString& name) {
        VoiceWorkflowConnectorConfig made;
        made.id = QUuid::createUuid();
        made.kind = kind;
        made.displayName = name;
        return made;
    };
    const QList<VoiceWorkflowConnectorConfig> connectors { connector(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes")),
        connector(VoiceWorkflowConnectorKind::appleReminders, QStringLiteral("Tasks")),
        connector(VoiceWorkflowConnectorKind::todoistAPI, QStringLiteral("My Todoist")) };
    const StudioConnectedAppIcons japanese(connectors, QString(), InterfaceLanguage::japanese);
    EXPECT_EQ(japanese.accessibleName(), QString::fromUtf8("メモ, タスク, My Todoist"));
    const StudioConnectedAppIcons german(connectors, QString(), InterfaceLanguage::german);
    EXPECT_EQ(german.accessibleName(), QString::fromUtf8("Notizen, Aufgaben, My Todoist"));
}

TEST_F(StudioAgentsPageTest, CardsOpenTheOfficialItemSheets)
{
    StudioAgentsPageServices withSheets = services();
    studio_agents_page::addOfficialSheets(withSheets, *hub);
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto* shown = new StudioAgentsPage(*root, withSheets, &window);
    ASSERT_TRUE(waitUntil([&] { return shown->discoverView() && shown->discoverView()->card(QStringLiteral("official.writing_check")); },
        "the cards"));
    find<StudioCardIconButton>(*shown, QStringLiteral("discover.edit.official.writing_check"))->click();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QLatin1String("official-item-detail-window"))
                sheet = top;
        return sheet != nullptr;
    }, "the detail sheet"));
    ASSERT_TRUE(shown->discoverView()->model().editingEntry());
    sheet->close();
    delete sheet;
    EXPECT_FALSE(shown->discoverView()->model().editingEntry()) << "the sheet's end clears the entry";
}

TEST_F(StudioAgentsPageTest, PageKeepsItsPlaceAcrossSwitchesRebuildsAndAGrowingRefresh)
{
    root->selectPage(TarvoPage::agents);
    showView();
    ASSERT_TRUE(waitUntil([&] {
        return page() && page()->discoverView() && page()->discoverView()->card(QStringLiteral("official.writing_check"))
            && view->pageScrollRestoration()->isAttached() && view->pageScrollArea()->verticalScrollBar()->maximum() > 600;
    }, "the Studio page with its cards"));
    view->pageScrollArea()->verticalScrollBar()->setValue(600);

    root->selectPage(TarvoPage::dashboard);
    ASSERT_TRUE(waitUntil([&] { return !page(); }, "the Home page"));
    // Back with no catalog cached: the page opens short (loading) and grows with the refresh.
    ExpressionWorkspace changed = workspace();
    changed.discover.cachedCatalog.reset();
    hub->userData().setWorkspace(changed);
    root->selectPage(TarvoPage::agents);
    ASSERT_TRUE(waitUntil([&] { return page() && page()->discoverView() && page()->discoverView()->card(QStringLiteral("official.writing_check")); },
        "the refreshed cards"));
    ASSERT_TRUE(waitUntil([&] { return offset() == 600; }, "the page back at its place"));

    // The view rebuilt (as after an appearance change) over the same model, again before its
    // refresh brought the catalog back.
    view.reset();
    changed = workspace();
    changed.discover.cachedCatalog.reset();
    hub->userData().setWorkspace(changed);
    showView();
    ASSERT_TRUE(waitUntil([&] { return workspace().discover.cachedCatalog != nullptr; }, "the rebuilt page's refresh"));
    ASSERT_TRUE(waitUntil([&] { return page() && view->pageScrollRestoration()->isAttached() && offset() == 600; },
        "the rebuilt page at its place"));
}


// Under the cards the Resources lie far below the window, and the hero above it once the cards
// are scrolled through: each reads as showing only while some of it is in the page's view.
TEST_F(StudioAgentsPageTest, TheHeroAndTheResourcesReadAsShowingOnlyInThePagesView)
{
    root->selectPage(TarvoPage::agents);
    showView();
    QScrollBar* bar = view->pageScrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] {
        return page() && page()->discoverView() && page()->discoverView()->card(QStringLiteral("official.writing_check"))
            && bar->maximum() > 600;
    }, "the Studio page with its cards"));
    const auto showing = [&](const char* name) {
        auto* widget = find<QWidget>(*page(), QString::fromLatin1(name));
        // A part is read through its ancestors: the one out of view hides what it holds.
        for (QWidget* up = widget; up && up != page(); up = up->parentWidget()) {
            if (QAccessible::queryAccessibleInterface(up)->state().invisible)
                return false;
        }
        return widget != nullptr;
    };
    EXPECT_TRUE(waitUntil([&] { return !showing("studio.resources.dictionary.open") && showing("studio.profile.headline"); },
        "the Resources below the view hidden, the hero shown"));
    bar->setValue(bar->maximum());
    EXPECT_TRUE(waitUntil([&] { return showing("studio.resources.dictionary.open") && !showing("studio.profile.headline"); },
        "scrolled to the end: the Resources shown, the hero hidden"));
}

// Every region of the page, Discover and Mine, at the small windows a screen reader met them in:
// a control reads as showing (no part it lies in read as hidden) exactly while some of it is in
// the page's view, at every scroll offset through the hero, after the hero is made again for a
// new name while scrolled past it, and at the end. The hero's row reached past its cards, and
// Mine's headings and empty text were read wherever they lay.
TEST_F(StudioAgentsPageTest, EveryRegionOfThePageReadsAsShowingOnlyWhileInThePagesView)
{
    const auto readShowing = [&](QWidget* widget) {
        for (QWidget* up = widget; up && up != page(); up = up->parentWidget()) {
            if (QAccessible::queryAccessibleInterface(up)->state().invisible)
                return false;
        }
        return true;
    };
    for (const AgentsSection section : { AgentsSection::discover, AgentsSection::mine }) {
        SCOPED_TRACE(int(section));
        if (section == AgentsSection::mine) {
            // A few items on Mine, so that its sections lie over the custom assistants' empty text.
            loadBulk(12);
            ExpressionWorkspace added = workspace();
            for (int i = 0; i < 6; ++i) {
                AddedOfficialItem item;
                item.officialID = QStringLiteral("official.bulk_%1").arg(i);
                item.addedAt = QDateTime::currentDateTimeUtc();
                added.discover.added.insert(item.officialID, item);
            }
            hub->userData().setWorkspace(added);
        }
        root->setAgentsSection(section);
        root->selectPage(TarvoPage::agents);
        showView();
        view->resize(section == AgentsSection::discover ? QSize(1080, 680) : QSize(1120, 720));
        QScrollArea* area = view->pageScrollArea();
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] {
            return page() && (section == AgentsSection::mine || (page()->discoverView() && page()->discoverView()->cardsComplete()))
                && bar->maximum() > 0;
        }, "the Studio page laid out"));
        const auto watched = [&] {
            QList<QWidget*> widgets;
            for (const char* name : { "studio.overview.profile", "studio.overview.connections", "studio.connectedApps",
                     "studio.resources.dictionary", "studio.resources.dictionary.open", "studio.mine.createAgent",
                     "studio.mine.section.officialAgents", "studio.mine.section.extensions" }) {
                if (auto* widget = page()->findChild<QWidget*>(QString::fromLatin1(name)); widget && widget->isVisible())
                    widgets << widget;
            }
            for (auto* overview : page()->findChildren<StudioOverviewCard*>()) {
                if (overview->isVisible())
                    widgets << overview->actionButton() << overview->titleLabel();
            }
            if (auto* empty = page()->findChild<QWidget*>(QStringLiteral("studio.mine.customEmpty")))
                widgets << empty->findChildren<QWidget*>();
            return widgets;
        };
        const auto misread = [&] {
            QStringList wrong;
            for (QWidget* widget : watched()) {
                const QRect placed(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
                if (readShowing(widget) != area->viewport()->rect().intersects(placed)) {
                    const QString name = widget->objectName().isEmpty() ? widget->accessibleName() : widget->objectName();
                    wrong << QStringLiteral("%1 at %2").arg(name).arg(placed.y());
                }
            }
            return wrong;
        };
        // The hero made again for the long catalog shows with the page.
        const QList<StudioOverviewCard*> hero = page()->findChildren<StudioOverviewCard*>();
        ASSERT_EQ(hero.size(), 2);
        for (StudioOverviewCard* card : hero)
            ASSERT_TRUE(card->isVisible()) << card->objectName().toStdString();
        ASSERT_GE(watched().size(), section == AgentsSection::discover ? 9 : 12);
        for (int offset = 0; offset <= std::min(bar->maximum(), 600); offset += 10) {
            bar->setValue(offset);
            ASSERT_TRUE(waitUntil([&] { return misread().isEmpty(); }, "each region read where it is"))
                << "at " << offset << ": " << misread().join(QStringLiteral(", ")).toStdString();
        }
        // Scrolled past the hero, a new name makes it again: its cards read where they are too.
        bar->setValue(bar->maximum());
        ExpressionWorkspace changed = hub->userData().workspace();
        changed.profile.displayName = QStringLiteral("Ada %1").arg(int(section));
        hub->userData().setWorkspace(changed);
        ASSERT_TRUE(waitUntil([&] {
            auto* headline = page()->findChild<QLabel*>(QStringLiteral("studio.profile.headline"));
            return headline && headline->text() == changed.profile.displayName && headline->isVisible();
        }, "the hero made again"));
        EXPECT_TRUE(waitUntil([&] { return misread().isEmpty(); }, "the new hero read where it is"))
            << misread().join(QStringLiteral(", ")).toStdString();
        bar->setValue(bar->maximum());
        EXPECT_TRUE(waitUntil([&] { return misread().isEmpty(); }, "at the end"))
            << misread().join(QStringLiteral(", ")).toStdString();
        view.reset();
    }
}

// The Studio page by the keyboard in the main window's page: Tab follows the reading order
// from the category chips through the cards (drawn once the catalog came, and again after an
// add) to the Resources below; a section tab chosen with Space keeps the keyboard; and the
// Discover page made again under a card's focused Edit (as the sheet it opens comes and goes)
// leaves the page where it was, the Edit in view.
TEST_F(StudioAgentsPageTest, TheKeyboardFollowsTheReadingOrderAndStaysWhereItWasAcrossRedraws)
{
    // No catalog cached: the page opens loading, and the cards come with the refresh, made after
    // the Resources below them.
    ExpressionWorkspace changed = workspace();
    changed.discover.cachedCatalog.reset();
    hub->userData().setWorkspace(changed);
    root->selectPage(TarvoPage::agents);
    showView();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(waitUntil([&] {
        return page() && page()->discoverView() && page()->discoverView()->card(QStringLiteral("official.writing_check"))
            && view->pageScrollArea()->verticalScrollBar()->maximum() > 600;
    }, "the Studio page with its cards"));
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto named = [&](const QString& name) { return page()->findChild<QWidget*>(name); };
    // The names of the stops Tab makes from `from` until `until`, at most 80.
    const auto tabStops = [&](QWidget* from, const QString& until) {
        QStringList stops;
        KeyboardFocus::giveFocus(*from, true);
        for (int step = 0; step < 80; ++step) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            if (!focused())
                break;
            stops << focused()->objectName();
            if (focused()->objectName() == until)
                break;
        }
        return stops;
    };
    const QString viewAll = QStringLiteral("studio.resources.dictionary.open");
    const auto cardStops = [](const QStringList& stops) {
        return std::count_if(stops.cbegin(), stops.cend(), [](const QString& name) {
            return name.startsWith(QLatin1String("discover.edit.")) || name.startsWith(QLatin1String("discover.add."));
        });
    };
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    const Case orders[] = {
        { "the cards made once the catalog came", [] { } },
        { "a card's controls drawn again by an add",
            [&] {
                find<StudioCardIconButton>(*page(), QStringLiteral("discover.add.official.writing_check"))->click();
                ASSERT_TRUE(waitUntil([&] { return named(QStringLiteral("discover.added.official.writing_check")) != nullptr; }, "the add"));
            } },
    };
    for (const Case& order : orders) {
        SCOPED_TRACE(order.name);
        order.before();
        QWidget* lastChip = named(QStringLiteral("discover.category.voice_translation"));
        ASSERT_TRUE(lastChip);
        const QStringList stops = tabStops(lastChip, viewAll);
        ASSERT_FALSE(stops.isEmpty());
        EXPECT_TRUE(stops.first().startsWith(QLatin1String("discover.edit."))) << stops.join(',').toStdString();
        ASSERT_EQ(stops.constLast(), viewAll) << stops.join(',').toStdString();
        EXPECT_GE(cardStops(stops), 4) << "Tab left the cards for the Resources: " << stops.join(',').toStdString();
        // Every card's stop comes before the Resources, none after them.
        const QStringList after = tabStops(named(viewAll), QStringLiteral("discover.category.all"));
        EXPECT_EQ(cardStops(after), 0) << after.join(',').toStdString();
    }

    // The Discover page made again (a change of the settings) under a card's focused Edit.
    QScrollBar* bar = view->pageScrollArea()->verticalScrollBar();
    const QString editName = QStringLiteral("discover.edit.official.draft_email");
    QWidget* edit = named(editName);
    ASSERT_TRUE(edit);
    KeyboardFocus::giveFocus(*edit, true);
    ASSERT_TRUE(waitUntil([&] { return edit->visibleRegion().boundingRect().size() == edit->size(); }, "the Edit in view"));
    const int place = bar->value();
    AppSettings settings = hub->settingsModel().value();
    settings.appearanceMode = settings.appearanceMode == TarvoAppearanceMode::dark ? TarvoAppearanceMode::light : TarvoAppearanceMode::dark;
    hub->settingsModel().setValue(settings);
    QCoreApplication::processEvents();
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), editName);
    EXPECT_NE(focused(), edit) << "the page was not made again: the case shows nothing";
    EXPECT_EQ(bar->value(), place) << "the page moved under the focused Edit";

    // A section tab chosen with Space keeps the keyboard in the page made again.
    for (const char* tab : { "studio.tab.mine", "studio.tab.discover" }) {
        SCOPED_TRACE(tab);
        QWidget* chosen = named(QString::fromLatin1(tab));
        ASSERT_TRUE(chosen);
        KeyboardFocus::giveFocus(*chosen, true);
        QTest::keyClick(chosen, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return focused() && focused()->objectName() == QLatin1String(tab); }, "the tab to keep the focus"))
            << (focused() ? focused()->objectName().toStdString() : std::string("nothing"));
        EXPECT_TRUE(KeyboardFocus::cameByKeyboard(*focused()));
    }
}

// The whole page by Tab from the sidebar's divider, Discover and Mine, once the hero was made
// again for a new name and a connected app (as it is soon after the page opens): the keyboard
// walks the page in the order it is drawn, the hero's profile card first, then its connections,
// the tabs, the section and the Resources, and Shift+Tab walks it back the other way.
TEST_F(StudioAgentsPageTest, TabWalksThePageInTheOrderItIsDrawnAlsoAfterTheHeroIsMadeAgain)
{
    for (const AgentsSection section : { AgentsSection::discover, AgentsSection::mine }) {
        SCOPED_TRACE(int(section));
        root->setAgentsSection(section);
        root->selectPage(TarvoPage::agents);
        showView();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(waitUntil([&] {
            return page() && (section == AgentsSection::mine || (page()->discoverView() && page()->discoverView()->cardsComplete()));
        }, "the Studio page laid out"));
        ExpressionWorkspace changed = hub->userData().workspace();
        changed.profile.displayName = QStringLiteral("Ada %1").arg(int(section));
        hub->userData().setWorkspace(changed);
        configured = 1;
        VoiceWorkflowConnectorConfig connector;
        connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
        hub->panels().setVoiceWorkflowConnectors({ connector });
        ASSERT_TRUE(waitUntil([&] {
            auto* headline = page()->findChild<QLabel*>(QStringLiteral("studio.profile.headline"));
            return headline && headline->text() == changed.profile.displayName && headline->isVisible()
                && page()->findChild<QLabel*>(QStringLiteral("studio.overview.configured"));
        }, "the hero made again"));
        auto* profile = page()->findChild<StudioOverviewCard*>(QStringLiteral("studio.overview.profile"));
        auto* connections = page()->findChild<StudioOverviewCard*>(QStringLiteral("studio.overview.connections"));
        ASSERT_TRUE(profile && connections);
        // A stop's place in the drawing: the block of the page's column it lies in (the hero's
        // cards apart, the profile's first), then where it lies in that block.
        QWidget* const body = page()->findChild<QWidget*>(QStringLiteral("studio.overview"))->parentWidget();
        const auto place = [&](QWidget* stop) {
            int block = -1;
            for (int index = 0; index < body->layout()->count(); ++index) {
                if (QWidget* held = body->layout()->itemAt(index)->widget(); held && held->isAncestorOf(stop))
                    block = index;
            }
            const int card = profile->isAncestorOf(stop) ? 0 : connections->isAncestorOf(stop) ? 1 : 2;
            return std::pair(block * 3 + card, stop->mapTo(body, QPoint(0, 0)).y());
        };
        const auto walk = [&](QWidget* from, Qt::Key key) {
            QList<QWidget*> stops;
            KeyboardFocus::giveFocus(*from, true);
            for (int step = 0; step < 120; ++step) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget* at = QApplication::focusWidget();
                if (!at || !page()->isAncestorOf(at))
                    break;
                stops << at;
            }
            return stops;
        };
        const auto names = [](const QList<QWidget*>& stops) {
            QStringList named;
            for (QWidget* stop : stops)
                named << (stop->accessibleName().isEmpty() ? stop->objectName() : stop->accessibleName());
            return named.join(QStringLiteral(", ")).toStdString();
        };
        const QList<QWidget*> forward = walk(view->divider(), Qt::Key_Tab);
        ASSERT_GE(forward.size(), 6) << names(forward);
        EXPECT_EQ(forward.first(), profile->actionButton()) << names(forward);
        EXPECT_EQ(forward.value(1), connections->actionButton()) << names(forward);
        EXPECT_TRUE(std::is_sorted(forward.cbegin(), forward.cend(), [&](QWidget* a, QWidget* b) { return place(a).first < place(b).first; }))
            << "not in drawn order: " << names(forward);
        EXPECT_EQ(place(forward.last()).first / 3, body->layout()->count() - 1) << "the walk ends in the Resources: " << names(forward);
        // Back from the last stop: the same stops the other way, the profile's Edit last.
        QList<QWidget*> backward = walk(forward.last(), Qt::Key_Backtab);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward.mid(0, forward.size() - 1)) << names(backward);
        view.reset();
    }
}

// A custom assistant saved from the editor its card's Edit opened: the Studio page draws its
// cards again while the editor is still in front, and when the editor goes the keyboard is back
// on that card's Edit, where the person left it, never on the page itself or at its top.
TEST_F(StudioAgentsPageTest, AnAssistantSavedFromItsCardGivesTheKeyboardBackToTheCardsEdit)
{
    ExpressionAgent agent = ExpressionAgent::newCustomDraft();
    agent.name = QStringLiteral("Letters");
    ExpressionWorkspace changed = workspace();
    changed.agents.append(agent);
    hub->userData().setWorkspace(changed);
    root->selectPage(TarvoPage::agents);
    root->setAgentsSection(AgentsSection::mine);
    view = std::make_unique<TarvoRootViewWidget>(*root);
    TarvoSheetFactories factories;
    factories.agentsPage = studio_agents_page::pageMaker(services());
    // The editor as the program shows it, over the main window: its Save stores the assistant
    // and closes it.
    factories.agentEditor = [this](TarvoRootViewModel& model, QWidget* window) -> QWidget* {
        auto* save = new QPushButton(QStringLiteral("Save"));
        save->setObjectName(QStringLiteral("save"));
        KeyboardFocus::enable(*save);
        auto* sheet = new VenkalSheetWindow(window, save, 600, 400, std::nullopt, [&model] { model.agentEditorDismissed(); });
        QObject::connect(save, &QPushButton::clicked, sheet, [this, sheet, &model] {
            ExpressionWorkspace stored = workspace();
            for (ExpressionAgent& each : stored.agents) {
                if (model.editingAgent() && each.id == model.editingAgent()->id)
                    each.name = QStringLiteral("Letters, kept");
            }
            hub->userData().setWorkspace(stored);
            sheet->closeLater();
        });
        sheet->open();
        return sheet;
    };
    view->setSheetFactories(factories);
    view->resize(1100, 760);
    view->show();
    QApplication::setActiveWindow(view.get());
    const QString cardName = QStringLiteral("studio.mine.agent.") + agent.id.toString(QUuid::WithoutBraces);
    const auto edit = [&]() -> QWidget* {
        for (QWidget* card : view->findChildren<QWidget*>(cardName)) {
            if (card->isVisibleTo(view.get()))
                return card->findChild<StudioCardIconButton*>();
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return edit() != nullptr; }, "the custom assistant's card"));
    QWidget* opener = edit();
    KeyboardFocus::giveFocus(*opener, true);
    QTest::keyClick(opener, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return root->agentEditorSheet() != nullptr; }, "the editor"));
    auto* sheet = qobject_cast<QWidget*>(root->agentEditorSheet());
    QApplication::setActiveWindow(sheet);
    auto* save = sheet->findChild<QAbstractButton*>(QStringLiteral("save"));
    ASSERT_TRUE(save);
    KeyboardFocus::giveFocus(*save, true);
    QTest::keyClick(save, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !root->editingAgent() && !root->agentEditorSheet(); }, "the editor gone"));
    EXPECT_EQ(workspace().orderedAgents().size(), changed.orderedAgents().size());
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget() == edit(); }, "the keyboard back on the card's Edit"))
        << "the focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
        << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string());
    EXPECT_NE(edit(), opener) << "the cards were not drawn again: the case shows nothing";
    EXPECT_TRUE(KeyboardFocus::cameByKeyboard(*QApplication::focusWidget()));
}

// A remote server names itself: the App Connections card's icon tip shows that name as written,
// never a large red "X" or a link.
TEST_F(StudioAgentsPageTest, AConnectedAppsTipShowsTheServersNameAsWritten)
{
    const QString name = QStringLiteral("<font size=40 color=red>X</font> <a href=\"https://example.com\">link</a> &amp;");
    VoiceWorkflowConnectorConfig server;
    server.id = QUuid::createUuid();
    server.kind = VoiceWorkflowConnectorKind::remoteMCP;
    server.displayName = name;
    StudioConnectedAppIcons icons({ server }, QStringLiteral("No apps"), InterfaceLanguage::english);
    icons.resize(300, 24);
    icons.show();
    QWidget* icon = nullptr;
    for (QWidget* child : icons.findChildren<QWidget*>()) {
        if (!child->toolTip().isEmpty())
            icon = child;
    }
    ASSERT_TRUE(icon);
    EXPECT_EQ(testing::hoveredToolTip(*icon), name);
}

// A catalog's name and summary and an assistant's name and instructions come from outside: each
// card shows them as written, never read as markup.
TEST_F(StudioAgentsPageTest, CardsShowOutsideTextAsWritten)
{
    const QString name = QStringLiteral("<b>x</b> &amp; <a href=\"https://example.com\">link</a>");
    const QString summary = QStringLiteral("<h1>Heading</h1> <b>bold</b> &amp; more");
    const QJsonObject catalog = testing::catalogWithEnglishCopy(*testing::FakeOfficialCatalogFunction::catalogOf(QStringLiteral("studio")),
        QStringLiteral("official.writing_check"), { { QStringLiteral("name"), name }, { QStringLiteral("summary"), summary } });
    function.setCatalog(catalog);
    resultOf(host->refreshDiscoverCatalog(), "the refresh");
    ASSERT_EQ(add(QStringLiteral("official.writing_check")), DiscoverAddResult::added);
    ExpressionAgent agent = ExpressionAgent::newCustomDraft();
    agent.name = name;
    agent.instructions = summary;
    ExpressionWorkspace changed = workspace();
    changed.agents.append(agent);
    hub->userData().setWorkspace(changed);

    const auto expectWritten = [](const StudioResourceCard* card, const QString& title, const QString& text, const char* which) {
        ASSERT_TRUE(card) << which;
        for (const auto& [label, expected] : { std::pair { card->titleLabel(), title }, std::pair { card->summaryLabel(), text } }) {
            EXPECT_EQ(label->text(), expected) << which;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << which << ": " << expected.toStdString();
        }
        // The tooltip, which Qt reads as markup when it looks like it, shows the summary as written
        // too, and a screen reader hears it as written (not its escaped form).
        EXPECT_EQ(testing::hoveredToolTip(*card->summaryLabel()), text) << which;
        EXPECT_EQ(testing::accessibleDescription(*card->summaryLabel()), text) << which;
        // The card's Edit names the item as written, to the eye and to a screen reader.
        auto* edit = card->findChild<StudioCardIconButton*>();
        if (!edit)
            edit = card->window()->findChild<StudioCardIconButton*>(
                QStringLiteral("discover.edit.") + QStringLiteral("official.writing_check"));
        ASSERT_TRUE(edit) << which;
        EXPECT_EQ(edit->accessibleName(), QStringLiteral("Edit ") + title) << which;
        EXPECT_EQ(testing::hoveredToolTip(*edit), QStringLiteral("Edit ") + title) << which;
        EXPECT_EQ(testing::accessibleDescription(*edit), QStringLiteral("Edit ") + title) << which;
    };
    std::unique_ptr<StudioAgentsPage> shown = std::make_unique<StudioAgentsPage>(*root, services());
    shown->resize(1100, 900);
    // Shown, so that the pointer's rest brings up the tooltips.
    shown->show();
    ASSERT_TRUE(waitUntil([&] { return shown->discoverView() && shown->discoverView()->card(QStringLiteral("official.writing_check")); },
        "the Discover card"));
    expectWritten(shown->discoverView()->card(QStringLiteral("official.writing_check")), name, summary, "Discover");

    find<StudioPrimaryTab>(*shown, QStringLiteral("studio.tab.mine"))->click();
    ASSERT_TRUE(shown->mineView());
    expectWritten(shown->mineView()->card(QStringLiteral("official.writing_check")), name, summary, "Mine");
    expectWritten(find<StudioResourceCard>(*shown, QStringLiteral("studio.mine.agent.") + agent.id.toString(QUuid::WithoutBraces)),
        name, summary, "the custom assistant");
}
}  // namespace
}  // namespace venkal
