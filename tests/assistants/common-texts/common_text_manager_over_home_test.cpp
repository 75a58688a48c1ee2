#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "app/shell/venkal_sheet_window.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "assistants/common-texts/common_text_body_editor.h"
#include "assistants/common-texts/common_text_manager_sheet_widget.h"
#include "assistants/common-texts/common_text_single_line_field.h"
#include "home/dashboard/home_page_host.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

// The main window as the program shows it, with Home and the snippet manager's sheet.
void showWithTheSnippetManager(TarvoRootViewWidget& view)
{
    TarvoSheetFactories sheets;
    sheets.dashboardPage = home_page_host::pageMaker();
    sheets.commonTextManager = common_text_manager_sheet::maker();
    view.setSheetFactories(std::move(sheets));
    view.resize(1280, 900);
    view.show();
    QApplication::setActiveWindow(&view);
}

QString focusedPath()
{
    QStringList names;
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        names.prepend(widget->objectName());
    return QApplication::focusWidget() ? names.join(QLatin1Char('/')) : QStringLiteral("nothing");
}

// The snippet manager as the program shows it: over the main window's Home page, which draws
// itself again on every change of the snippets. Each step by the keyboard leaves the focus on
// the control where the person's next step is, and Escape gives it back to the "Manage all" that
// opened the sheet, though Home made that button again meanwhile.
TEST(CommonTextManagerOverHome, EveryStepByKeysLeavesTheFocusWhereTheWorkGoesOnAndEscapeReturnsToManageAll)
{
    testing::ShellTestHub hub;
    ASSERT_TRUE(hub.state->addCommonTextSnippet(QStringLiteral("Greeting"), QStringLiteral("Hello there"), QStringLiteral("test")));
    ASSERT_TRUE(hub.state->addCommonTextSnippet(QStringLiteral("Sign-off"), QStringLiteral("Best regards"), QStringLiteral("test")));
    TarvoRootViewModel root(*hub.state);
    TarvoRootViewWidget view(root);
    showWithTheSnippetManager(view);
    ASSERT_EQ(QApplication::activeWindow(), &view);
    const auto manageAll = [&]() -> QWidget* {
        for (QWidget* found : view.findChildren<QWidget*>(QStringLiteral("home-snippet-manage")))
            if (found->isVisibleTo(&view))
                return found;
        return nullptr;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return manageAll() && manageAll()->isVisible(); }, "Home's Manage all"));
    KeyboardFocus::giveFocus(*manageAll(), true);
    QTest::keyClick(manageAll(), Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] { return root.commonTextManagerSheet() != nullptr; }, "the snippet manager"));
    const QPointer<QWidget> sheet = qobject_cast<QWidget*>(root.commonTextManagerSheet());
    ASSERT_TRUE(sheet);
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->isActiveWindow(); }, "the sheet in front"));
    auto* content = sheet->findChild<CommonTextManagerSheetWidget*>();
    ASSERT_TRUE(content);

    // Home draws itself again on the next turn after a change: each step is settled once what
    // was queued has run.
    const auto settle = [] {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    };
    const auto press = [&](QWidget* control, Qt::Key key = Qt::Key_Space) {
        ASSERT_TRUE(control);
        KeyboardFocus::giveFocus(*control, true);
        QTest::keyClick(control, key);
        settle();
    };
    // The shown control of that name: what a redraw replaced goes on the next turn.
    const auto shownIn = [](QWidget* part, const QString& name) -> QWidget* {
        for (QWidget* found : part->findChildren<QWidget*>(name))
            if (found->isVisibleTo(part->window()))
                return found;
        return nullptr;
    };
    const auto named = [&](const QString& name) { return shownIn(content, name); };
    const auto inRow = [&](int row, const QString& name) -> QWidget* {
        // Scrolled to, as a person would: only the rows near the view are made.
        QWidget* card = content->revealRow(row);
        return card ? shownIn(card, name) : nullptr;
    };
    const auto compose = [&](const QString& title, const QString& body) {
        content->titleField()->selectAll();
        QTest::keyClicks(content->titleField(), title);
        content->bodyEditor()->setFocus(Qt::TabFocusReason);
        content->bodyEditor()->selectAll();
        QTest::keyClicks(content->bodyEditor(), body);
    };
    struct Step {
        const char* name;
        std::function<void()> keys;
        std::function<QWidget*()> focused;
    };
    const Step steps[] = {
        { "Add text opens the composer on its title", [&] { press(named(QStringLiteral("composer-toggle"))); },
            [&] { return content->titleField(); } },
        { "a successful Add returns to Add text",
            [&] {
                compose(QStringLiteral("Thanks"), QStringLiteral("Thank you"));
                press(named(QStringLiteral("composer-save")));
            },
            [&] { return named(QStringLiteral("composer-toggle")); } },
        { "a row's Edit opens the composer on its title", [&] { press(inRow(0, QStringLiteral("edit"))); },
            [&] { return content->titleField(); } },
        { "Save of the edit returns to Add text",
            [&] {
                compose(QStringLiteral("Hello"), QStringLiteral("Hello again"));
                press(named(QStringLiteral("composer-save")));
            },
            [&] { return named(QStringLiteral("composer-toggle")); } },
        { "a row's Delete leaves the way back in its place", [&] { press(inRow(1, QStringLiteral("delete"))); },
            [&] { return named(QStringLiteral("undo-delete")); } },
        { "Undo gives the restored row's Delete the focus", [&] { press(named(QStringLiteral("undo-delete"))); },
            [&] { return inRow(1, QStringLiteral("delete")); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.keys();
        QWidget* expected = step.focused();
        ASSERT_TRUE(expected);
        EXPECT_EQ(QApplication::focusWidget(), expected) << "the focus on " << focusedPath().toStdString();
        EXPECT_TRUE(QApplication::focusWidget() && KeyboardFocus::cameByKeyboard(*QApplication::focusWidget()));
    }
    EXPECT_EQ(hub.state->userData().workspace().orderedCommonTexts().size(), 3);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet || !sheet->isVisible(); }, "Escape to close the sheet"));
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget() == manageAll(); },
        "the focus back on Manage all"))
        << "the focus on " << focusedPath().toStdString();
}

// A snippet typed into the composer, or an edit of one, is the person's draft: every close they
// make (Escape in the body, the header's close, the window manager's) asks "Save changes?"; Cancel
// keeps it, Save stores it and closes. An untouched composer closes at once.
TEST(CommonTextManagerOverHome, EveryCloseOfATypedSnippetAsksBeforeItGoes)
{
    testing::ShellTestHub hub;
    ASSERT_TRUE(hub.state->addCommonTextSnippet(QStringLiteral("Greeting"), QStringLiteral("Hello there"), QStringLiteral("test")));
    TarvoRootViewModel root(*hub.state);
    TarvoRootViewWidget view(root);
    showWithTheSnippetManager(view);
    const auto open = [&]() -> VenkalSheetWindow* {
        root.setCommonTextManagerPresented(true);
        EXPECT_TRUE(testing::waitUntil([&] { return root.commonTextManagerSheet() != nullptr; }, "the snippet manager"));
        auto* sheet = qobject_cast<VenkalSheetWindow*>(root.commonTextManagerSheet());
        if (sheet) {
            QApplication::setActiveWindow(sheet);
            EXPECT_TRUE(testing::waitUntil([&] { return sheet->isActiveWindow(); }, "the sheet in front"));
        }
        return sheet;
    };
    const auto snippets = [&] { return hub.state->userData().workspace().orderedCommonTexts().size(); };
    const auto closeByTheWindowManager = [](QWidget* sheet) {
        QCloseEvent event;
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(sheet, &event);
        QCoreApplication::processEvents();
    };
    struct Road {
        const char* name;
        std::function<void(VenkalSheetWindow*, CommonTextManagerSheetWidget*)> close;
    };
    const Road roads[] = {
        { "Escape in the body", [](VenkalSheetWindow*, CommonTextManagerSheetWidget* content) {
             KeyboardFocus::giveFocus(*content->bodyEditor(), true);
             QTest::keyClick(content->bodyEditor(), Qt::Key_Escape);
         } },
        { "the header's close", [](VenkalSheetWindow*, CommonTextManagerSheetWidget* content) {
             content->findChild<QAbstractButton*>(QStringLiteral("modal-close-button"))->click();
         } },
        { "the window manager's close", [&](VenkalSheetWindow* sheet, CommonTextManagerSheetWidget*) { closeByTheWindowManager(sheet); } },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const qsizetype before = snippets();
        QPointer<VenkalSheetWindow> sheet = open();
        ASSERT_TRUE(sheet);
        auto* content = sheet->findChild<CommonTextManagerSheetWidget*>();
        ASSERT_TRUE(content);
        content->findChild<QAbstractButton*>(QStringLiteral("composer-toggle"))->click();
        ASSERT_TRUE(testing::waitUntil([&] { return content->titleField() && content->titleField()->isVisible(); }, "the composer"));
        QTest::keyClicks(content->titleField(), QStringLiteral("Street"));
        KeyboardFocus::giveFocus(*content->bodyEditor(), true);
        QTest::keyClicks(content->bodyEditor(), QStringLiteral("Main street 1"));

        road.close(sheet, content);
        ASSERT_TRUE(testing::waitUntil([&] { return sheet && sheet->unsavedDraftQuestion() && sheet->unsavedDraftQuestion()->isVisible(); },
            "the question"));
        EXPECT_EQ(sheet->unsavedDraftQuestion()->title(), QStringLiteral("Save changes?"));
        sheet->unsavedDraftQuestion()->findChild<QAbstractButton*>(QStringLiteral("sheet-unsaved-cancel"))->click();
        ASSERT_TRUE(testing::waitUntil([&] { return !sheet->unsavedDraftQuestion(); }, "the question gone"));
        ASSERT_TRUE(sheet && sheet->isVisible()) << "Cancel keeps the sheet";
        EXPECT_EQ(snippets(), before);

        road.close(sheet, content);
        ASSERT_TRUE(testing::waitUntil([&] { return sheet && sheet->unsavedDraftQuestion() && sheet->unsavedDraftQuestion()->isVisible(); },
            "the question again"));
        sheet->unsavedDraftQuestion()->findChild<QAbstractButton*>(QStringLiteral("sheet-unsaved-save"))->click();
        ASSERT_TRUE(testing::waitUntil([&] { return !sheet || !sheet->isVisible(); }, "the sheet closed by Save"));
        EXPECT_EQ(snippets(), before + 1) << "Save stored the typed snippet";
        ASSERT_TRUE(testing::waitUntil([&] { return root.commonTextManagerSheet() == nullptr; }, "the sheet gone"));
    }

    // Opened and left empty, the composer holds nothing: the close goes at once.
    QPointer<VenkalSheetWindow> sheet = open();
    ASSERT_TRUE(sheet);
    auto* content = sheet->findChild<CommonTextManagerSheetWidget*>();
    content->findChild<QAbstractButton*>(QStringLiteral("composer-toggle"))->click();
    closeByTheWindowManager(sheet);
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet || !sheet->isVisible(); }, "the untouched sheet closed"));
}

} // namespace
} // namespace venkal
