#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/account/hub_account_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/about/about_page_widget.h"
#include "app/shell/account/venkal_contained_account_panel_widget.h"
#include "app/shell/chrome/tarvo_sidebar_nav_row_widget.h"
#include "app/shell/main_window.h"
#include "app/shell/root/page_scroll_restoration.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/sidebar/tarvo_sidebar_divider_widget.h"
#include "app/shell/sidebar/tarvo_sidebar_widget.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/runtime_status_model.h"
#include "app/shell/settings/settings_page_widget.h"
#include "app/shell/update/required_update_overlay_widget.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/animation/animation_clock.h"
#include "ui-kit/layout/once_on_screen.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QApplication>
#include <QExposeEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <optional>
#include <string>

// Qt 6.4 tells assistive technology of every accessible name set, the same name again too; in a
// test program (offscreen, no bridge on the bus) it tells nothing at all. The definition below,
// in the test program, comes first for the program's calls: it sets the name through Qt's own
// and, while a NamesTold lives, hands on the NameChanged Qt announces, as Qt does with a bridge.
namespace venkal {
namespace {
void handOnNameChanged(QWidget& widget);
}  // namespace
}  // namespace venkal

void QWidget::setAccessibleName(const QString& name)
{
    using Set = void (*)(QWidget*, const QString&);
    static const auto qtOwn = reinterpret_cast<Set>(::dlsym(RTLD_NEXT, "_ZN7QWidget17setAccessibleNameERK7QString"));
    qtOwn(this, name);
    venkal::handOnNameChanged(*this);
}

namespace venkal {
namespace {

// The accessible names told while one lives, each as the widget it names.
class NamesTold {
public:
    NamesTold()
    {
        self = this;
        m_previous = QAccessible::installUpdateHandler(&NamesTold::reach);
    }
    ~NamesTold()
    {
        QAccessible::installUpdateHandler(m_previous);
        self = nullptr;
    }
    NamesTold(const NamesTold&) = delete;
    NamesTold& operator=(const NamesTold&) = delete;

    static bool listening() { return self; }
    QList<QPointer<QObject>> named;

private:
    static void reach(QAccessibleEvent* event)
    {
        if (self && event->type() == QAccessible::NameChanged)
            self->named.append(event->object());
    }

    static inline NamesTold* self = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
};

void handOnNameChanged(QWidget& widget)
{
    if (!NamesTold::listening() || QAccessible::isActive())
        return;
    const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(nullptr);
    QAccessible::installUpdateHandler(current);
    QAccessibleEvent event(&widget, QAccessible::NameChanged);
    if (current)
        current(&event);
}

// The root view in a window of its own, offscreen, with a clock the test moves.
class RootViewWidgetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AnimationClock::installShared(&clock);
        TarvoRootViewModel::Hooks hooks;
        hooks.terminate = [this] { ++terminations; };
        model = std::make_unique<TarvoRootViewModel>(*hub.state, hooks);
        view = std::make_unique<TarvoRootViewWidget>(*model);
        view->resize(1120, 720);
        view->show();
        hub.analytics->events.clear();
    }
    void TearDown() override
    {
        view.reset();
        model.reset();
        AnimationClock::installShared(nullptr);
    }

    // Press on the divider's centre line and release `dx`, `dy` away, as a pointer does.
    void dragDivider(QPointF delta)
    {
        TarvoSidebarDividerWidget* divider = view->divider();
        const QPointF start(divider->width() / 2.0, divider->height() / 2.0);
        const QPointF end = start + delta;
        QMouseEvent press(QEvent::MouseButtonPress, start, divider->mapTo(divider->window(), start),
            divider->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(divider, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, end, divider->mapTo(divider->window(), end),
            divider->mapToGlobal(end), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(divider, &release);
    }

    // Moves the clock past the fold animation and lets the view draw its last frame.
    ::testing::AssertionResult settleSidebarAt(int width)
    {
        clock.advance(2.0);
        return testing::waitUntil([&] { return view->sidebar()->width() == width; }, "the sidebar's last frame");
    }

    ManualAnimationClock clock;
    testing::ShellTestHub hub;
    std::unique_ptr<TarvoRootViewModel> model;
    std::unique_ptr<TarvoRootViewWidget> view;
    int terminations = 0;
};

TEST_F(RootViewWidgetFixture, DividerClicksToggleAndDragsFoldBeyondTheThreshold)
{
    EXPECT_EQ(view->sidebarWidth(), 198);
    QTest::mouseClick(view->divider(), Qt::LeftButton, {}, QPoint(10, 200));
    EXPECT_TRUE(model->isSidebarCollapsed());
    ASSERT_TRUE(settleSidebarAt(80));
    EXPECT_NEAR(view->sidebarWidth(), 80, 0.5);
    EXPECT_EQ(view->sidebar()->row(TarvoPage::dashboard)->labelOpacity(), 0.0);

    dragDivider(QPointF(24, 0));
    EXPECT_TRUE(model->isSidebarCollapsed()) << "24 points is not beyond the threshold";
    dragDivider(QPointF(24.5, 0));
    EXPECT_FALSE(model->isSidebarCollapsed());
    dragDivider(QPointF(-40, 3));
    EXPECT_TRUE(model->isSidebarCollapsed());
    dragDivider(QPointF(3, 3));
    EXPECT_FALSE(model->isSidebarCollapsed());
}

// Every change of the window's state refreshes its chrome, and a screen reader re-reads each
// control whose name it is told of, each question waiting behind the GUI thread: a section
// pressed on a page told the sidebar's rows, the account entry, the divider and the header
// again, unchanged. Only a name that changed is told.
TEST_F(RootViewWidgetFixture, AStateChangeTellsAScreenReaderOnlyTheNamesThatChanged)
{
    const auto namesOf = [](const QList<QPointer<QObject>>& named) {
        QStringList names;
        for (const QPointer<QObject>& object : named) {
            auto* widget = qobject_cast<QWidget*>(object.data());
            names.append(widget ? widget->accessibleName() : QStringLiteral("(gone)"));
        }
        return names.join(QStringLiteral(", ")).toStdString();
    };
    {
        NamesTold told;
        model->setAgentsSection(AgentsSection::mine);
        model->setAgentsSection(AgentsSection::discover);
        EXPECT_TRUE(told.named.isEmpty()) << "told again: " << namesOf(told.named);
    }
    const QString expanded = view->divider()->accessibleName();
    NamesTold told;
    model->setSidebarCollapsed(true);
    ASSERT_NE(view->divider()->accessibleName(), expanded) << "the fold renames the divider";
    ASSERT_EQ(told.named.size(), 1) << namesOf(told.named);
    EXPECT_EQ(told.named.first().data(), view->divider());
}

// The Settings and About pages refresh their titles, rows and notices on every change they
// follow (the window's state, the workspace, the permissions); shown, they told a screen reader
// each of those names again, unchanged.
TEST_F(RootViewWidgetFixture, ARefreshOfTheSettingsOrAboutPageTellsNoNameUnchanged)
{
    struct Case {
        const char* name;
        TarvoPage page;
    };
    for (const Case& c : { Case { "Settings", TarvoPage::input }, Case { "About", TarvoPage::about } }) {
        SCOPED_TRACE(c.name);
        view->sidebar()->row(c.page)->click();
        QWidget* page = nullptr;
        const auto shown = [&page](const auto& pages) {
            for (QWidget* candidate : pages) {
                if (candidate->isVisible())
                    page = candidate;
            }
        };
        if (c.page == TarvoPage::input)
            shown(view->findChildren<SettingsPageWidget*>());
        else
            shown(view->findChildren<AboutPageWidget*>());
        ASSERT_TRUE(page) << "the page is shown";
        NamesTold told;
        model->setAgentsSection(AgentsSection::mine);
        model->setAgentsSection(AgentsSection::discover);
        emit hub.state->userData().workspaceChanged();
        emit hub.state->userData().permissionsChanged();
        QStringList onThePage;
        for (const QPointer<QObject>& object : told.named) {
            auto* widget = qobject_cast<QWidget*>(object.data());
            if (widget && (widget == page || page->isAncestorOf(widget)))
                onThePage.append(widget->accessibleName());
        }
        EXPECT_TRUE(onThePage.isEmpty()) << "told again: " << onThePage.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(RootViewWidgetFixture, DividerCursorIsItsOwnAndNothingGlobalIsLeft)
{
    TarvoSidebarDividerWidget* divider = view->divider();
    EXPECT_EQ(divider->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(view->pageScrollArea()->cursor().shape(), Qt::ArrowCursor);
    QEnterEvent enter(QPointF(10, 10), divider->mapToGlobal(QPointF(10, 10)), divider->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(divider, &enter);
    EXPECT_TRUE(model->isSidebarDividerHovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(divider, &leave);
    EXPECT_FALSE(model->isSidebarDividerHovering());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(divider->width(), 21);
}

// While the stored session waits for the keyring the window names no guest: the header and the
// sidebar say the account waits for the keyring, and once the wait ends they read as before.
TEST_F(RootViewWidgetFixture, WhileTheStoredSessionWaitsForTheKeyringTheWindowSaysSoAndNotGuest)
{
    const QString greeting = view->pageHeader()->title();
    const QString name = model->displayName();
    ASSERT_EQ(greeting, QStringLiteral("Welcome to Venkal"));
    hub.state->account().setIsWaitingForKeyring(true);
    EXPECT_TRUE(testing::waitUntil(
        [&] { return view->pageHeader()->title() == QStringLiteral("Your account is waiting for the keyring"); }, "the header's word"));
    EXPECT_EQ(model->displayName(), QStringLiteral("Waiting for the keyring"));
    hub.state->account().setIsWaitingForKeyring(false);
    EXPECT_TRUE(testing::waitUntil([&] { return view->pageHeader()->title() == greeting; }, "the header as before"));
    EXPECT_EQ(model->displayName(), name);
}

TEST_F(RootViewWidgetFixture, PagesShowAnEmptySlotUnderTheirHeader)
{
    EXPECT_EQ(view->pageSlot()->objectName(), QStringLiteral("page-slot-dashboard"));
    EXPECT_TRUE(view->pageHeader()->isVisible());
    EXPECT_EQ(view->pageHeader()->title(), QStringLiteral("Welcome to Venkal"));
    view->sidebar()->row(TarvoPage::input)->click();
    EXPECT_EQ(view->pageSlot()->objectName(), QStringLiteral("page-slot-input"));
    EXPECT_FALSE(view->pageHeader()->isVisible());
    EXPECT_TRUE(view->sidebar()->row(TarvoPage::input)->isSelected());
    EXPECT_FALSE(view->sidebar()->row(TarvoPage::dashboard)->isSelected());
}

TEST_F(RootViewWidgetFixture, RequiredUpdateBlocksTheWindowAndLogsOneViewPerVerdict)
{
    VenkalUpdateInfo verdict;
    verdict.clientVersion = QStringLiteral("1.0.0");
    verdict.latestVersion = QStringLiteral("2.0.0");
    hub.state->userData().setRequiredUpdateInfo(verdict);
    RequiredUpdateOverlayWidget* overlay = view->requiredUpdateOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), view->rect());
    EXPECT_FALSE(view->sidebar()->isEnabled());
    EXPECT_FALSE(view->divider()->isEnabled());

    // Other changes redraw the view; the overlay logs its view once.
    model->setTrendWindow(TarvoTrendWindow::all);
    view->resize(1200, 760);
    EXPECT_EQ(hub.eventNames(), QStringList { QStringLiteral("app_force_update_viewed") });
    EXPECT_EQ(overlay->geometry(), view->rect());

    overlay->findChild<QAbstractButton*>(QStringLiteral("required-update-quit"))->click();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(hub.eventNames().last(), QStringLiteral("app_force_update_action"));
}

// A verdict whose address is not https, in a build that names no download page, has nothing to
// open: the overlay says how to update instead of offering a control that does nothing. In
// internal test mode the overlay (the diagnostics preview) can be taken away again with its own
// control and with Escape; otherwise Escape changes nothing.
TEST(RootViewRequiredUpdate, AnOverlayOffersOnlyWhatItCanDoAndThePreviewCanBeTakenAway)
{
    // A build that names no download page.
    testing::ShellTestHub hub(false, [](AppState::Environment& env) {
        env.updates = VenkalUpdateController::Configuration { QUrl(), QUrl(), QStringLiteral("1.0.0") };
    });
    TarvoRootViewModel model(*hub.state);
    auto view = std::make_unique<TarvoRootViewWidget>(model);
    view->resize(1120, 720);
    view->show();
    for (const bool internalTestUI : { false, true }) {
        SCOPED_TRACE(internalTestUI);
        if (internalTestUI) {
            qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
            qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", "1");
        }
        VenkalUpdateInfo verdict;
        verdict.updateURL = QUrl(QStringLiteral("http://downloads.example/venkal"));
        hub.state->userData().setRequiredUpdateInfo(verdict);
        RequiredUpdateOverlayWidget* overlay = view->requiredUpdateOverlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_FALSE(overlay->findChild<QAbstractButton*>(QStringLiteral("required-update-download"))->isVisible());
        EXPECT_TRUE(overlay->findChild<QLabel*>(QStringLiteral("required-update-no-download-page"))->isVisible());
        auto* clear = overlay->findChild<QAbstractButton*>(QStringLiteral("required-update-clear-preview"));
        EXPECT_EQ(clear->isVisible(), internalTestUI);

        QTest::keyClick(overlay, Qt::Key_Escape);
        EXPECT_EQ(hub.state->userData().requiredUpdateInfo().has_value(), !internalTestUI);
        if (!internalTestUI) {
            // A verdict with an https address offers it.
            verdict.updateURL = QUrl(QStringLiteral("https://downloads.example/venkal"));
            hub.state->userData().setRequiredUpdateInfo(verdict);
            EXPECT_TRUE(view->requiredUpdateOverlay()->findChild<QAbstractButton*>(QStringLiteral("required-update-download"))->isVisible());
            EXPECT_FALSE(view->requiredUpdateOverlay()->findChild<QLabel*>(QStringLiteral("required-update-no-download-page"))->isVisible());
            hub.state->userData().setRequiredUpdateInfo(std::nullopt);
        }
        EXPECT_EQ(view->requiredUpdateOverlay(), nullptr);
        EXPECT_TRUE(view->sidebar()->isEnabled());
    }
    // The control does what Escape does.
    hub.state->userData().setRequiredUpdateInfo(VenkalUpdateInfo {});
    view->requiredUpdateOverlay()->findChild<QAbstractButton*>(QStringLiteral("required-update-clear-preview"))->click();
    EXPECT_FALSE(hub.state->userData().requiredUpdateInfo().has_value());
    EXPECT_EQ(hub.state->runtimeStatus().statusMessage(), QStringLiteral("Force update preview cleared."));
    qunsetenv("VENKAL_INTERNAL_TEST_MODE");
    qunsetenv("VENKAL_INTERNAL_TEST_UI_VISIBLE");
}

TEST_F(RootViewWidgetFixture, SignInDialogOffersGoogleAndCancelInTheWindowsOwnLook)
{
    view->sidebar()->accountEntry()->click();
    VenkalChoiceDialogWidget* dialog = view->signInChoiceDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Choose a sign-in method"));
    EXPECT_TRUE(dialog->message().startsWith(QStringLiteral("In this direct-download build")));
    EXPECT_EQ(dialog->geometry(), view->rect()) << "the dialog dims the whole window";
    EXPECT_TRUE(dialog->isVisible());
    // The title is shown whole, however narrow the card.
    const auto* title = dialog->findChild<TrackedTextLabel*>(QStringLiteral("choice-dialog-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->currentLayout().elided);
    EXPECT_EQ(title->currentLayout().shownText, dialog->title());
    QStringList buttons;
    for (QAbstractButton* button : dialog->buttons()) {
        buttons << button->objectName();
        EXPECT_TRUE(dialog->card()->geometry().contains(button->mapTo(dialog, button->rect().center())));
    }
    EXPECT_EQ(buttons, (QStringList { QStringLiteral("sign-in-google"), QStringLiteral("sign-in-cancel") }));
    dialog->findChild<QAbstractButton*>(QStringLiteral("sign-in-cancel"))->click();
    EXPECT_FALSE(model->isFirebaseSignInChoicePresented());
    EXPECT_EQ(view->signInChoiceDialog(), nullptr);

    // Escape is the cancel choice.
    view->sidebar()->accountEntry()->click();
    ASSERT_NE(view->signInChoiceDialog(), nullptr);
    QTest::keyClick(view->signInChoiceDialog(), Qt::Key_Escape);
    EXPECT_FALSE(model->isFirebaseSignInChoicePresented());
}

TEST_F(RootViewWidgetFixture, AccountPanelDimsTheWindowAndClosesOnEscape)
{
    model->setAccountPopoverPresented(true);
    VenkalContainedAccountPanelWidget* panel = view->accountPanel();
    ASSERT_NE(panel, nullptr);
    // The backdrop reaches every edge of the window; the card keeps to the page column.
    EXPECT_EQ(panel->geometry(), view->rect());
    QWidget* column = view->findChild<QWidget*>(QStringLiteral("page-column"));
    ASSERT_NE(column, nullptr);
    const QRect columnInView(column->mapTo(view.get(), QPoint(0, 0)), column->size());
    EXPECT_EQ(panel->cardArea(), columnInView);
    EXPECT_TRUE(columnInView.contains(panel->card()->geometry()));
    EXPECT_EQ(panel->card()->geometry().right(), columnInView.right() - 24);
    EXPECT_EQ(panel->card()->geometry().top(), columnInView.top() + 24);
    QApplication::setActiveWindow(view.get());
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(model->isAccountPopoverPresented());
}

// Fills the shown page's slot as a page does, with content `height` points tall, and waits
// until the page's scroll offset has been put back.
::testing::AssertionResult fillShownPage(TarvoRootViewWidget& view, int height)
{
    auto* content = new QWidget;
    content->setFixedHeight(height);
    static_cast<QVBoxLayout*>(view.pageSlot()->layout())->insertWidget(0, content);
    return testing::waitUntil(
        [&] { return view.pageScrollRestoration()->isAttached() && view.pageSlot()->height() >= height; },
        "the page's scroll restoration and layout");
}

int shownScrollOffset(const TarvoRootViewWidget& view)
{
    return view.pageScrollArea()->verticalScrollBar()->value();
}

TEST_F(RootViewWidgetFixture, EachPageOpensWhereTheUserLeftIt)
{
    ASSERT_TRUE(fillShownPage(*view, 3000));
    EXPECT_EQ(shownScrollOffset(*view), 0) << "a first visit starts at the top";
    view->pageScrollArea()->verticalScrollBar()->setValue(500);

    view->sidebar()->row(TarvoPage::input)->click();
    ASSERT_TRUE(fillShownPage(*view, 3000));
    EXPECT_EQ(shownScrollOffset(*view), 0);
    view->pageScrollArea()->verticalScrollBar()->setValue(200);

    view->sidebar()->row(TarvoPage::dashboard)->click();
    ASSERT_TRUE(fillShownPage(*view, 3000));
    EXPECT_EQ(shownScrollOffset(*view), 500);

    // The Settings page came back shorter: it opens at its bottom.
    view->sidebar()->row(TarvoPage::input)->click();
    const int visible = view->pageScrollArea()->viewport()->height();
    ASSERT_TRUE(fillShownPage(*view, visible + 100));
    const int bottom = view->pageScrollArea()->verticalScrollBar()->maximum();
    EXPECT_GT(bottom, 0);
    EXPECT_LT(bottom, 200);
    EXPECT_EQ(shownScrollOffset(*view), bottom);
    EXPECT_EQ(model->pageScrollPositions().offset(QStringLiteral("dashboard")), QPointF(0, 500));
}

TEST(PageScrollPositions, KeepsFiniteOffsetsAndClampsTheRestore)
{
    PageScrollPositions positions;
    EXPECT_EQ(positions.restoredY(QStringLiteral("about"), 2000, 600), 0.0);
    positions.save(QPointF(30, 900), QStringLiteral("about"));
    positions.save(QPointF(0, qQNaN()), QStringLiteral("about"));
    positions.save(QPointF(qInf(), 10), QStringLiteral("about"));
    EXPECT_EQ(positions.offset(QStringLiteral("about")), QPointF(30, 900));
    EXPECT_EQ(positions.restoredY(QStringLiteral("about"), 2000, 600), 900.0);
    EXPECT_EQ(positions.restoredY(QStringLiteral("about"), 1000, 600), 400.0);
    EXPECT_EQ(positions.restoredY(QStringLiteral("about"), 300, 600), 0.0);
}

// One owner of the model and the view deletes its children in the order they were made, so the
// model may go before the view (a window that makes its model first) or after it; neither order
// may reach a model that is gone. The pages with the most parts over the model are shown.
TEST(RootViewWidgetOwnership, AnOwnerDeletesTheModelAndTheViewInEitherOrder)
{
    testing::ShellTestHub hub;
    for (const bool modelFirst : { true, false }) {
        for (const TarvoPage page : { TarvoPage::dashboard, TarvoPage::input, TarvoPage::about }) {
            SCOPED_TRACE(std::string(modelFirst ? "model first, " : "view first, ") + rawValue(page).toStdString());
            auto owner = std::make_unique<QWidget>();
            auto* layout = new QVBoxLayout(owner.get());
            auto* model = new TarvoRootViewModel(*hub.state, owner.get());
            auto* view = new TarvoRootViewWidget(*model, owner.get());
            layout->addWidget(view);
            // Made again as the last child: the owner deletes it after the view.
            if (!modelFirst) {
                model->setParent(nullptr);
                model->setParent(owner.get());
            }
            model->selectPage(page);
            model->setAccountPopoverPresented(true);
            owner->resize(1120, 720);
            owner->show();
            ASSERT_TRUE(testing::waitUntil([&] { return view->accountPanel() && view->pageSlot(); }, "the view drawn"));
            QPointer<TarvoRootViewWidget> watchedView(view);
            QPointer<TarvoRootViewModel> watchedModel(model);
            owner.reset();
            EXPECT_FALSE(watchedView);
            EXPECT_FALSE(watchedModel);
        }
    }
}

TEST(MainWindowRootView, PaletteChangeRebuildsTheViewAndKeepsItsState)
{
    testing::ShellTestHub hub;
    MainWindow window(*hub.state, QStringLiteral("venkal-main-window"), false);
    window.show();
    TarvoRootViewWidget* first = window.rootView();
    ASSERT_NE(first, nullptr);
    window.rootModel().setSidebarCollapsed(true);
    TarvoPalette& palette = TarvoPalette::shared();
    palette.apply(palette.mode() == TarvoAppearanceMode::light ? TarvoAppearanceMode::creative : TarvoAppearanceMode::light);
    TarvoRootViewWidget* second = window.rootView();
    EXPECT_NE(first, second);
    EXPECT_TRUE(window.rootModel().isSidebarCollapsed());
    EXPECT_EQ(second->sidebarWidth(), 80);
    palette.apply(TarvoAppearanceMode::dark);
}

TEST(MainWindowRootView, IsAFrameNamedByItsTitleToAssistiveTechnology)
{
    testing::ShellTestHub hub;
    MainWindow window(*hub.state, QStringLiteral("venkal-main-window"), false);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), QStringLiteral("Venkal"));
}

TEST(MainWindowRootView, PaletteChangeKeepsThePageScrolled)
{
    testing::ShellTestHub hub;
    MainWindow window(*hub.state, QStringLiteral("venkal-main-window"), false);
    window.show();
    ASSERT_TRUE(fillShownPage(*window.rootView(), 3000));
    window.rootView()->pageScrollArea()->verticalScrollBar()->setValue(640);
    TarvoPalette& palette = TarvoPalette::shared();
    palette.apply(palette.mode() == TarvoAppearanceMode::light ? TarvoAppearanceMode::creative : TarvoAppearanceMode::light);
    ASSERT_TRUE(fillShownPage(*window.rootView(), 3000));
    EXPECT_EQ(shownScrollOffset(*window.rootView()), 640);
    palette.apply(TarvoAppearanceMode::dark);
}

// The window makes the page it shows and nothing behind it: a page's content (and the Settings
// page's connections section) is made when the page is shown, and a sheet when it is presented.
// A start builds Home alone.
TEST(MainWindowRootView, MakesOnlyTheShownPageAndNoSheetBeforeItIsPresented)
{
    testing::ShellTestHub hub;
    std::map<std::string, int> made;
    const auto page = [&made](const char* name) {
        return [&made, name](TarvoRootViewModel&, QWidget* parent) -> QWidget* {
            ++made[name];
            return new QWidget(parent);
        };
    };
    const auto sheet = [&made](const char* name) {
        return [&made, name](TarvoRootViewModel&, QWidget*) -> QWidget* {
            ++made[name];
            return nullptr;
        };
    };
    TarvoSheetFactories factories;
    factories.dashboardPage = page("Home");
    factories.agentsPage = page("Studio");
    factories.diagnosticsPage = page("Diagnostics");
    factories.benchmarkPage = page("voice testing");
    factories.connectionSettingsSection = page("Settings' connections");
    factories.starterPackRegeneration = sheet("profile sheet");
    factories.dictionaryManager = sheet("dictionary manager");
    factories.dictionaryBootstrap = sheet("glossary builder");
    factories.homeActivityDetail = sheet("full history");
    factories.commonTextManager = sheet("snippet manager");
    factories.agentEditor = sheet("assistant editor");
    factories.studioAppConnections = sheet("App Connections");
    factories.installPreview = sheet("installer preview");
    MainWindow window(*hub.state, QStringLiteral("venkal-main-window"), false, factories);
    window.show();
    EXPECT_EQ(made, (std::map<std::string, int> { { "Home", 1 } }));
    EXPECT_EQ(window.findChildren<SettingsPageWidget*>().size(), 0);
    EXPECT_EQ(window.findChildren<AboutPageWidget*>().size(), 0);

    window.rootModel().selectPage(TarvoPage::agents);
    EXPECT_EQ(made, (std::map<std::string, int> { { "Home", 1 }, { "Studio", 1 } }));
    window.rootModel().selectPage(TarvoPage::input);
    EXPECT_EQ(window.findChildren<SettingsPageWidget*>().size(), 1);
    EXPECT_EQ(made, (std::map<std::string, int> { { "Home", 1 }, { "Studio", 1 }, { "Settings' connections", 1 } }));
    window.rootModel().selectPage(TarvoPage::about);
    EXPECT_EQ(window.findChildren<AboutPageWidget*>().size(), 1);
}

// A window shown before its pages' makers are given makes its page at the event loop's next turn,
// or inside its first expose if that is served first, before anything is painted; once, and again
// with the given makers after an appearance change rebuilds its views.
TEST(MainWindowRootView, MakesAHeldPageAtTheNextTurnOrBeforeItsFirstExpose)
{
    enum class First { theNextTurn, anExpose };
    for (const First first : { First::theNextTurn, First::anExpose }) {
        SCOPED_TRACE(int(first));
        testing::ShellTestHub hub;
        int made = 0;
        TarvoSheetFactories factories;
        factories.dashboardPage = [&made](TarvoRootViewModel&, QWidget* parent) -> QWidget* {
            ++made;
            return new QWidget(parent);
        };
        MainWindow window(*hub.state, QStringLiteral("venkal-main-window"), false);
        window.show();
        window.givePagesBeforeFirstPicture(factories);
        EXPECT_EQ(made, 0) << "made in the show";
        if (first == First::anExpose) {
            ASSERT_NE(window.windowHandle(), nullptr);
            QExposeEvent expose(QRegion(QRect(QPoint(), window.size())));
            QCoreApplication::sendEvent(window.windowHandle(), &expose);
            EXPECT_EQ(made, 1) << "not made before the expose was served";
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(made, 1);
        QWidget* slot = window.rootView()->pageSlot();
        ASSERT_NE(slot, nullptr);
        EXPECT_FALSE(slot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
        emit TarvoPalette::shared().appearanceModeDidChange();
        EXPECT_EQ(made, 2) << "the rebuilt view lost the page's maker";
    }
}

// A fresh profile's first-run window opens over the main window once that is on the screen, and
// is made then: made in the window's show, it held up the window's map. Presented over a window
// on the screen already, it is made at once; a window hidden before it reached the screen makes
// it as it hides, once.
TEST(MainWindowRootView, MakesTheFirstRunWindowOnceTheMainWindowIsOnTheScreen)
{
    enum class Moment { atTheFirstShow, overAWindowOnTheScreen, hiddenBeforeTheScreen };
    for (const Moment moment : { Moment::atTheFirstShow, Moment::overAWindowOnTheScreen, Moment::hiddenBeforeTheScreen }) {
        SCOPED_TRACE(int(moment));
        testing::ShellTestHub hub;
        if (moment == Moment::overAWindowOnTheScreen) {
            ExpressionWorkspace workspace = hub.state->userData().workspace();
            workspace.hasDismissedOnboarding = true;
            hub.state->userData().setWorkspace(workspace);
        }
        int made = 0;
        std::optional<bool> onScreenWhenMade;
        TarvoSheetFactories factories;
        factories.onboarding = [&](TarvoRootViewModel&, QWidget* window) -> QWidget* {
            ++made;
            onScreenWhenMade = window && isOnScreen(*window);
            return new QWidget(window, Qt::Dialog);
        };
        MainWindow window(*hub.state, QStringLiteral("venkal-main-window"), false, factories);
        window.show();
        switch (moment) {
        case Moment::atTheFirstShow:
            EXPECT_EQ(made, 0) << "made before the window reached the screen";
            ASSERT_TRUE(testing::waitUntil([&] { return made > 0; }, "the first-run window made"));
            EXPECT_EQ(onScreenWhenMade, true);
            break;
        case Moment::overAWindowOnTheScreen:
            ASSERT_TRUE(testing::waitUntil([&] { return isOnScreen(window); }, "the main window on the screen"));
            EXPECT_EQ(made, 0) << "a dismissed first run is not presented";
            window.rootModel().presentOnboarding();
            EXPECT_EQ(made, 1) << "not made at once over a window on the screen";
            EXPECT_EQ(onScreenWhenMade, true);
            break;
        case Moment::hiddenBeforeTheScreen:
            window.hide();
            ASSERT_TRUE(testing::waitUntil([&] { return made > 0; }, "the first-run window made at the hide"));
            EXPECT_EQ(onScreenWhenMade, false);
            break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(made, 1) << "one window for one presentation";
        EXPECT_TRUE(window.rootModel().onboardingSheet() != nullptr);
    }
}

}  // namespace
}  // namespace venkal
