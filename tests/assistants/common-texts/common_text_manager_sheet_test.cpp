#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/design/feedback/venkal_toast_widget.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "assistants/common-texts/common_text_body_editor.h"
#include "assistants/common-texts/common_text_manager_sheet_model.h"
#include "assistants/common-texts/common_text_manager_sheet_widget.h"
#include "assistants/common-texts/common_text_single_line_field.h"
#include "app/shell/venkal_sheet_window.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "platform/fake/in_memory_pasteboard.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/desktop/trayless_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <functional>
#include <memory>

namespace venkal {
namespace {

using Mode = CommonTextManagerSheetModel::ComposerMode;

class CommonTextManagerSheet : public ::testing::Test {
protected:
    std::unique_ptr<CommonTextManagerSheetModel> makeModel(bool startsWithComposer, const QString& source)
    {
        auto model = std::make_unique<CommonTextManagerSheetModel>(
            *hub.state, startsWithComposer, source, [this] { ++dismissals; });
        model->appeared();
        return model;
    }

    QUuid addSnippet(const QString& title, const QString& body)
    {
        EXPECT_TRUE(hub.state->addCommonTextSnippet(title, body, QStringLiteral("test")));
        return hub.state->userData().workspace().orderedCommonTexts().constLast().id;
    }

    QStringList titles() const
    {
        QStringList listed;
        for (const CommonTextSnippet& snippet : hub.state->userData().workspace().orderedCommonTexts())
            listed << snippet.title;
        return listed;
    }

    QString status() const { return hub.state->runtimeStatus().statusMessage(); }

    void setLanguage(InterfaceLanguage language)
    {
        AppSettings settings = hub.state->settingsModel().value();
        settings.interfaceLanguage = language;
        hub.state->settingsModel().setValue(settings);
    }

    std::shared_ptr<InMemoryPasteboard> pasteboard = std::make_shared<InMemoryPasteboard>();
    testing::ShellTestHub hub { false, [this](AppState::Environment& environment) { environment.pasteboard = pasteboard; } };
    int dismissals = 0;
};

TEST_F(CommonTextManagerSheet, OpensWithTheComposerOnlyFromAddAndReportsItsScreen)
{
    struct Case {
        bool startsWithComposer;
        const char* source;
        Mode mode;
    };
    for (const Case& c : { Case { true, "home_snippet_add", Mode::creating }, Case { false, "home_snippet_manage", Mode::hidden } }) {
        hub.analytics->events.clear();
        auto model = makeModel(c.startsWithComposer, QString::fromLatin1(c.source));
        EXPECT_EQ(model->composerMode(), c.mode) << c.source;
        EXPECT_TRUE(model->titleText().isEmpty());
        EXPECT_TRUE(model->bodyText().isEmpty());
        ASSERT_EQ(hub.eventNames(), (QStringList { QStringLiteral("screen_view"), QStringLiteral("modal_opened") }));
        EXPECT_EQ(hub.textParameter(1, QStringLiteral("surface")), QStringLiteral("common_text_manager_sheet"));
        EXPECT_EQ(hub.textParameter(1, QStringLiteral("entry_source")), QString::fromLatin1(c.source));
        model->setTitleText(QStringLiteral("unsaved"));
        model->disappeared();
        EXPECT_EQ(hub.eventNames().constLast(), QStringLiteral("modal_closed"));
        EXPECT_EQ(hub.textParameter(2, QStringLiteral("close_reason")), QStringLiteral("dismiss"));
        EXPECT_EQ(titles(), QStringList()) << "closing stores nothing";
    }
}

TEST_F(CommonTextManagerSheet, ComposerMovesThroughItsTransitions)
{
    const QUuid first = addSnippet(QStringLiteral("Greeting"), QStringLiteral("Hello there"));
    const QUuid second = addSnippet(QStringLiteral("Sign-off"), QStringLiteral("Best regards"));
    using Step = std::function<void(CommonTextManagerSheetModel&)>;
    const Step toggle = [](CommonTextManagerSheetModel& m) { m.toggleComposer(); };
    const Step cancel = [](CommonTextManagerSheetModel& m) { m.cancelComposer(); };
    const Step type = [](CommonTextManagerSheetModel& m) {
        m.setTitleText(QStringLiteral("Draft"));
        m.setBodyText(QStringLiteral("Draft body"));
    };
    const Step editFirst = [first](CommonTextManagerSheetModel& m) { m.edit(first); };
    const Step editSecond = [second](CommonTextManagerSheetModel& m) { m.edit(second); };
    const Step refusedSave = [](CommonTextManagerSheetModel& m) {
        m.setTitleText(QStringLiteral("   "));
        EXPECT_FALSE(m.save());
    };
    const Step deleteFirst = [first](CommonTextManagerSheetModel& m) { m.deleteSnippet(first); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Mode mode;
        std::optional<QUuid> editing;
        QString title;
        bool eases = true;
    };
    const std::vector<Case> cases {
        { "composer button while hidden", { toggle }, Mode::creating, std::nullopt, {} },
        { "edit while hidden", { editFirst }, Mode::editing, first, QStringLiteral("Greeting") },
        { "edit replaces typed text", { toggle, type, editFirst }, Mode::editing, first, QStringLiteral("Greeting") },
        { "edit of another row", { editFirst, editSecond }, Mode::editing, second, QStringLiteral("Sign-off") },
        { "composer button while shown", { toggle, type, toggle }, Mode::hidden, std::nullopt, {} },
        { "cancel while editing", { editFirst, cancel }, Mode::hidden, std::nullopt, {} },
        { "a refused save changes nothing", { editSecond, refusedSave }, Mode::editing, second, QStringLiteral("   ") },
        { "reopened after cancel is empty", { toggle, type, cancel, toggle }, Mode::creating, std::nullopt, {} },
        { "deleting the edited snippet", { editFirst, deleteFirst }, Mode::hidden, std::nullopt, {}, false },
    };
    for (const Case& c : cases) {
        auto model = makeModel(false, QStringLiteral("home_snippet_manage"));
        for (const Step& step : c.steps)
            step(*model);
        EXPECT_EQ(model->composerMode(), c.mode) << c.name;
        EXPECT_EQ(model->editingSnippetID(), c.editing) << c.name;
        EXPECT_EQ(model->titleText(), c.title) << c.name;
        EXPECT_EQ(model->composerChangeAnimates(), c.eases) << c.name;
        if (c.mode == Mode::hidden) {
            EXPECT_TRUE(model->bodyText().isEmpty()) << c.name;
        }
    }
}

TEST_F(CommonTextManagerSheet, SavingAddsAndUpdatesThroughTheHubAndKeepsTheComposerWhenRefused)
{
    auto model = makeModel(true, QStringLiteral("home_snippet_add"));
    EXPECT_EQ(model->composerHeading(), QStringLiteral("Add snippet"));
    EXPECT_EQ(model->primaryTitle(), QStringLiteral("Add"));
    model->setTitleText(QStringLiteral("Address"));
    model->setBodyText(QStringLiteral("  "));
    EXPECT_FALSE(model->save());
    EXPECT_EQ(status(), QStringLiteral("Please fill in both title and body."));
    EXPECT_EQ(model->composerMode(), Mode::creating);
    EXPECT_EQ(model->titleText(), QStringLiteral("Address"));
    EXPECT_TRUE(titles().isEmpty());

    model->setBodyText(QStringLiteral("\n\n221B Baker Street\nLondon\n\n"));
    EXPECT_TRUE(model->save());
    EXPECT_EQ(model->composerMode(), Mode::hidden);
    ASSERT_EQ(model->snippets().size(), 1);
    EXPECT_EQ(model->snippets().front().body, QStringLiteral("221B Baker Street\nLondon"));
    EXPECT_EQ(model->snippets().front().preview(), QStringLiteral("221B Baker Street London"));

    addSnippet(QStringLiteral("Phone"), QStringLiteral("555 0100"));
    model->edit(model->snippets().front().id);
    EXPECT_EQ(model->composerHeading(), QStringLiteral("Edit snippet"));
    EXPECT_EQ(model->primaryTitle(), QStringLiteral("Save"));
    model->setTitleText(QStringLiteral("Home address"));
    EXPECT_TRUE(model->save());
    EXPECT_EQ(titles(), (QStringList { QStringLiteral("Home address"), QStringLiteral("Phone") })) << "an edit keeps its place";
}

TEST_F(CommonTextManagerSheet, CountChipFollowsTheSnippetsInTheInterfaceLanguage)
{
    auto model = makeModel(false, QStringLiteral("home_snippet_manage"));
    EXPECT_EQ(model->countChip(), QStringLiteral("0 snippets"));
    const QUuid one = addSnippet(QStringLiteral("A"), QStringLiteral("a"));
    EXPECT_EQ(model->countChip(), QStringLiteral("1 snippet"));
    addSnippet(QStringLiteral("B"), QStringLiteral("b"));
    addSnippet(QStringLiteral("C"), QStringLiteral("c"));
    EXPECT_EQ(model->countChip(), QStringLiteral("3 snippets"));
    EXPECT_EQ(titles(), (QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }));
    EXPECT_EQ(model->shortcutChip(), QStringLiteral("Alt+C"));

    // Deleting another snippet leaves the composer as it was.
    model->toggleComposer();
    model->setTitleText(QStringLiteral("kept"));
    model->deleteSnippet(one);
    EXPECT_EQ(model->composerMode(), Mode::creating);
    EXPECT_EQ(model->titleText(), QStringLiteral("kept"));

    setLanguage(InterfaceLanguage::chinese);
    EXPECT_EQ(model->countChip(), QStringLiteral("2 条"));
    EXPECT_EQ(model->title(), QStringLiteral("常用文本"));
    setLanguage(InterfaceLanguage::german);
    EXPECT_EQ(model->title(), QStringLiteral("Textbausteine"));
    EXPECT_EQ(model->countChip(), QStringLiteral("2 Textbausteine"));
}

TEST_F(CommonTextManagerSheet, RowsCopyEditAndDeleteAndTheLastDeletionShowsTheEmptyState)
{
    addSnippet(QStringLiteral("Greeting"), QStringLiteral("Hello there"));
    CommonTextManagerSheetWidget sheet(makeModel(false, QStringLiteral("home_snippet_manage")));
    sheet.resize(760, 620);
    EXPECT_EQ(sheet.composer(), nullptr);
    QWidget* row = sheet.findChild<QWidget*>(QStringLiteral("snippet-0"));
    ASSERT_NE(row, nullptr);
    // A screen reader moving from button to button hears which snippet each is for; the tip
    // beside the row keeps the short word.
    for (const auto& [name, heard, tip] : { std::tuple { "copy", "Copy \u201CGreeting\u201D", "Copy" },
             std::tuple { "edit", "Edit \u201CGreeting\u201D", "Edit" },
             std::tuple { "delete", "Delete \u201CGreeting\u201D", "Delete" } }) {
        auto* button = row->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(heard)) << name;
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(tip)) << name;
    }
    row->findChild<QAbstractButton*>(QStringLiteral("copy"))->click();
    EXPECT_EQ(status(), QStringLiteral("Snippet copied."));
    EXPECT_EQ(pasteboard->readAsOtherApplication(QStringLiteral("text/plain")), QByteArray("Hello there"));
    row->findChild<QAbstractButton*>(QStringLiteral("edit"))->click();
    ASSERT_NE(sheet.composer(), nullptr);
    EXPECT_EQ(sheet.titleField()->text(), QStringLiteral("Greeting"));
    EXPECT_EQ(sheet.bodyEditor()->toPlainText(), QStringLiteral("Hello there"));
    row = sheet.findChild<QWidget*>(QStringLiteral("snippet-0"));
    row->findChild<QAbstractButton*>(QStringLiteral("delete"))->click();
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_EQ(sheet.composer(), nullptr);
    EXPECT_EQ(sheet.list(), nullptr);
    EXPECT_NE(sheet.findChild<QWidget*>(QStringLiteral("empty-state")), nullptr);
    sheet.findChild<QAbstractButton*>(QStringLiteral("composer-toggle"))->click();
    ASSERT_NE(sheet.composer(), nullptr);
}

// Five hundred snippets: the rows near the view are made, and those a screen reader would meet
// off the sheet read as hidden until they scroll in; a deletion draws its way back alone and
// keeps every other row.
TEST_F(CommonTextManagerSheet, ALongListMakesTheRowsNearTheViewAndADeletionKeepsTheOthers)
{
    ExpressionWorkspace workspace = hub.state->userData().workspace();
    const QDateTime made(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    for (int index = 0; index < 500; ++index) {
        CommonTextSnippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.title = QStringLiteral("Snippet %1").arg(index, 3, 10, QLatin1Char('0'));
        snippet.body = QStringLiteral("Body of snippet %1").arg(index);
        snippet.createdAt = snippet.updatedAt = made;
        snippet.sortOrder = index;
        workspace.commonTexts.append(snippet);
    }
    hub.state->userData().setWorkspace(workspace);
    ASSERT_EQ(titles().size(), 500);
    CommonTextManagerSheetWidget sheet(makeModel(false, QStringLiteral("home_snippet_manage")));
    sheet.resize(760, 620);
    sheet.show();
    QCoreApplication::processEvents();
    const auto rows = [&] {
        QList<QWidget*> built;
        for (QWidget* row : sheet.findChildren<QWidget*>()) {
            if (row->objectName().startsWith(QStringLiteral("snippet-")) && row->isVisibleTo(&sheet))
                built << row;
        }
        return built;
    };
    const auto readable = [](QWidget* row) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
        return accessible && !accessible->state().invisible;
    };
    ASSERT_GE(rows().size(), 2);
    EXPECT_LT(rows().size(), 40) << "the rows near the view only";
    QWidget* first = sheet.findChild<QWidget*>(QStringLiteral("snippet-0"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(readable(first));
    int outOfView = 0;
    for (QWidget* row : rows()) {
        const QRect inList(row->mapTo(sheet.list(), QPoint()), row->size());
        const bool seen = inList.intersects(sheet.list()->rect());
        EXPECT_EQ(readable(row), seen) << row->objectName().toStdString();
        outOfView += seen ? 0 : 1;
    }
    EXPECT_GT(outOfView, 0) << "rows are made beyond the view";

    QWidget* second = sheet.findChild<QWidget*>(QStringLiteral("snippet-1"));
    ASSERT_TRUE(second);
    QWidget* third = sheet.findChild<QWidget*>(QStringLiteral("snippet-2"));
    ASSERT_TRUE(third);
    second->findChild<QAbstractButton*>(QStringLiteral("delete"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(titles().size(), 499);
    EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("snippet-0")), first) << "kept";
    EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("snippet-1")), third) << "kept, named by its new place";
    ASSERT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("deleted-snippet")));
    EXPECT_TRUE(readable(sheet.findChild<QWidget*>(QStringLiteral("deleted-snippet"))));

    // A row scrolled out reads as hidden; back in, it is read again.
    sheet.revealRow(300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(readable(first)) << "snippet-0 is far above the view";
    QWidget* far = sheet.findChild<QWidget*>(QStringLiteral("snippet-300"));
    ASSERT_TRUE(far);
    EXPECT_TRUE(readable(far));
}

// From the sheet's least height up, alone and in the sheet window the main window shows it in: in
// a short sheet the layout gives the open card less than its own height, beside the header and the
// list, and the ease has to end there, not at the card's own height. Eased to its own, the card
// jumps at the end where the sheet's size is held, and pushes the sheet past its size where not.
TEST_F(CommonTextManagerSheet, TheComposerEasesOpenAndShutAndGoesAtOnceWithTheSnippetItEdited)
{
    const auto layoutPass = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };
    for (const bool inSheetWindow : { false, true }) {
        for (const int height : { 620, 640, 700, 720, 900 }) {
            SCOPED_TRACE(::testing::Message() << "a sheet " << height << " high" << (inSheetWindow ? " in its window" : ""));
            // One snippet in the list each time: the last round's ends deleted.
            addSnippet(QStringLiteral("Greeting"), QStringLiteral("Hello there"));
            auto model = makeModel(true, QStringLiteral("home_snippet_add"));
            EXPECT_FALSE(model->composerChangeAnimates()) << "the sheet's first state comes at once";
            model->cancelComposer();
            auto* sheet = new CommonTextManagerSheetWidget(std::move(model));
            // Alone the sheet is its own window; otherwise the sheet window holds it.
            const std::unique_ptr<QWidget> window = inSheetWindow
                ? std::unique_ptr<QWidget>(std::make_unique<VenkalSheetWindow>(nullptr, sheet,
                      CommonTextManagerSheetModel::idealWidth, CommonTextManagerSheetModel::minimumHeight, std::nullopt,
                      [] { }, QSizeF(1920, 1200)))
                : std::unique_ptr<QWidget>(sheet);
            window->resize(760, height);
            window->show();
            layoutPass();
            ASSERT_EQ(window->height(), height);
            ASSERT_EQ(sheet->height(), height);
            // Each step of an ease laid out as it comes, as a frame of it would be drawn: the
            // tallest the window was on the way.
            int tallest = 0;
            const auto watchEveryStep = [&](QAbstractAnimation* transition) {
                QObject::connect(qobject_cast<QVariantAnimation*>(transition), &QVariantAnimation::valueChanged, sheet, [&] {
                    layoutPass();
                    tallest = std::max(tallest, window->height());
                });
            };

            auto* toggle = sheet->findChild<QAbstractButton*>(QStringLiteral("composer-toggle"));
            ASSERT_TRUE(toggle);
            toggle->click();
            QWidget* composer = sheet->composer();
            ASSERT_TRUE(composer);
            QPointer<QAbstractAnimation> opening = sheet->composerTransition();
            ASSERT_TRUE(opening);
            EXPECT_EQ(opening->duration(), 180);
            auto* ease = qobject_cast<QVariantAnimation*>(opening.data());
            EXPECT_EQ(ease->easingCurve().type(), QEasingCurve::InOutQuad);
            const int eased = ease->endValue().toInt();
            watchEveryStep(ease);
            ASSERT_TRUE(testing::waitUntil([&] { return !opening; }, "the composer eased open"));
            EXPECT_EQ(composer->minimumHeight(), 0) << "at its end the card takes the height its layout gives it";
            EXPECT_EQ(composer->maximumHeight(), QWIDGETSIZE_MAX);
            EXPECT_EQ(sheet->composer(), composer);
            // Read once the layout has taken the card over: read as the ease left it, before the
            // layout's pass, it was the ease's own last height whatever the layout then made of it.
            layoutPass();
            EXPECT_EQ(composer->height(), eased) << "the card as high as the ease's end";
            EXPECT_EQ(tallest, height) << "the window kept its height while the card opened";
            EXPECT_EQ(window->height(), height);

            tallest = 0;
            toggle = sheet->findChild<QAbstractButton*>(QStringLiteral("composer-toggle"));
            toggle->click();
            EXPECT_EQ(sheet->composer(), nullptr);
            const QPointer<QWidget> leaving = sheet->findChild<QWidget*>(QStringLiteral("composer-leaving"));
            ASSERT_EQ(leaving.data(), composer) << "the hidden composer eases out where it was";
            EXPECT_FALSE(leaving->isEnabled());
            ASSERT_TRUE(sheet->composerTransition());
            auto* shutting = qobject_cast<QVariantAnimation*>(sheet->composerTransition());
            EXPECT_EQ(shutting->startValue().toInt(), eased) << "the card eases shut from the height it opened to";
            watchEveryStep(shutting);
            ASSERT_TRUE(testing::waitUntil([&] { return !leaving; }, "the composer eased shut and gone"));
            layoutPass();
            EXPECT_EQ(tallest, height) << "the window kept its height while the card shut";
            EXPECT_EQ(window->height(), height);

            QWidget* row = sheet->findChild<QWidget*>(QStringLiteral("snippet-0"));
            row->findChild<QAbstractButton*>(QStringLiteral("edit"))->click();
            ASSERT_TRUE(sheet->composer());
            ASSERT_TRUE(sheet->composerTransition()) << "a row's edit eases the composer open too";
            row = sheet->findChild<QWidget*>(QStringLiteral("snippet-0"));
            row->findChild<QAbstractButton*>(QStringLiteral("delete"))->click();
            EXPECT_EQ(sheet->composer(), nullptr);
            EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("composer-leaving")), nullptr) << "the deletion's reset comes at once";
            EXPECT_EQ(sheet->composerTransition(), nullptr);
        }
    }
}

// A desktop may have no tray: what the hub answers a refused add and a copy shows in the sheet,
// as the status line keeps it.
TEST_F(CommonTextManagerSheet, ARefusedAddAndACopyAreAnsweredInTheSheet)
{
    ASSERT_TRUE(testing::desktopHasNoTray());
    addSnippet(QStringLiteral("Greeting"), QStringLiteral("Hello there"));
    CommonTextManagerSheetWidget sheet(makeModel(true, QStringLiteral("home_snippet_add")));
    sheet.resize(760, 620);
    sheet.show();
    struct Case {
        const char* name;
        std::function<void()> act;
        QString message;
        VenkalToastModel::Kind kind;
    };
    const auto copyFirst = [&] {
        sheet.findChild<QWidget*>(QStringLiteral("snippet-0"))->findChild<QAbstractButton*>(QStringLiteral("copy"))->click();
    };
    const Case cases[] = {
        { "a title of spaces", [&] {
             sheet.model().setTitleText(QStringLiteral("   "));
             sheet.model().setBodyText(QStringLiteral("Body"));
             sheet.findChild<QAbstractButton*>(QStringLiteral("composer-save"))->click();
         }, QStringLiteral("Please fill in both title and body."), VenkalToastModel::Kind::error },
        { "a copy", copyFirst, QStringLiteral("Snippet copied."), VenkalToastModel::Kind::success },
        { "a copy the pasteboard refuses", [&] {
             pasteboard->setRefuseWrites(true);
             copyFirst();
         }, QStringLiteral("Copy failed"), VenkalToastModel::Kind::error },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(status(), c.message);
        const VenkalToastWidget* toast = VenkalToastPresenter::shown(sheet);
        ASSERT_NE(toast, nullptr);
        EXPECT_TRUE(toast->isVisible());
        EXPECT_EQ(toast->model().message, c.message);
        EXPECT_EQ(toast->model().kind, c.kind);
    }
}

TEST_F(CommonTextManagerSheet, TypedFieldsReachTheModelAndTheSaveButtonStoresThem)
{
    CommonTextManagerSheetWidget sheet(makeModel(true, QStringLiteral("home_snippet_add")));
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    sheet.titleField()->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.titleField()->isEditing(); }, "the title field in focus"));
    QTest::keyClicks(sheet.titleField(), QStringLiteral("Sign-off"));
    sheet.bodyEditor()->setFocus();
    QTest::keyClicks(sheet.bodyEditor(), QStringLiteral("Best -- \"regards\""));
    EXPECT_EQ(sheet.model().titleText(), QStringLiteral("Sign-off"));
    EXPECT_EQ(sheet.model().bodyText(), QStringLiteral("Best -- \"regards\"")) << "typed as is";
    sheet.findChild<QAbstractButton*>(QStringLiteral("composer-save"))->click();
    EXPECT_EQ(titles(), QStringList { QStringLiteral("Sign-off") });
    EXPECT_EQ(sheet.composer(), nullptr);
}

// The sheet by the keyboard alone, over a window whose "Manage all" opened it: every step leaves
// the focus on the control where the work goes on, a row's delete can be taken back from its
// place (two Spaces on a delete lose one snippet for a moment, never two), and Escape then gives
// the keyboard back to "Manage all".
TEST_F(CommonTextManagerSheet, KeysAloneKeepTheFocusInTheSheetAndADeletionComesBackFromItsPlace)
{
    addSnippet(QStringLiteral("Greeting"), QStringLiteral("Hello there"));
    addSnippet(QStringLiteral("Sign-off"), QStringLiteral("Best regards"));
    addSnippet(QStringLiteral("Address"), QStringLiteral("1 Main Street"));
    QWidget window;
    window.resize(1000, 800);
    auto* layout = new QVBoxLayout(&window);
    auto* sidebar = new QPushButton(QStringLiteral("Dashboard"), &window);
    auto* manageAll = new QPushButton(QStringLiteral("Manage all"), &window);
    layout->addWidget(sidebar);
    layout->addWidget(manageAll);
    KeyboardFocus::enable(*sidebar);
    KeyboardFocus::enable(*manageAll);
    window.show();
    QApplication::setActiveWindow(&window);
    KeyboardFocus::giveFocus(*manageAll, true);
    auto* content = new CommonTextManagerSheetWidget(makeModel(false, QStringLiteral("home_snippet_manage")));
    auto* sheet = new VenkalSheetWindow(&window, content, 760, 620, std::nullopt, [] { });
    const QPointer<VenkalSheetWindow> open(sheet);
    sheet->open();
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->isActiveWindow(); }, "the sheet in front"));

    const auto focusedName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    const auto press = [&](const QString& name, Qt::Key key = Qt::Key_Space) {
        QWidget* control = content->findChild<QWidget*>(name);
        EXPECT_TRUE(control) << name.toStdString();
        if (!control)
            return;
        KeyboardFocus::giveFocus(*control, true);
        QTest::keyClick(control, key);
        QCoreApplication::processEvents();
    };
    const auto pressIn = [&](const QString& row, const QString& name) {
        // Scrolled to, as a person would: only the rows near the view are made.
        QWidget* card = content->revealRow(row.section(QLatin1Char('-'), 1).toInt());
        ASSERT_TRUE(card) << row.toStdString();
        ASSERT_EQ(card->objectName(), row);
        QWidget* control = card->findChild<QWidget*>(name);
        ASSERT_TRUE(control);
        KeyboardFocus::giveFocus(*control, true);
        QTest::keyClick(control, Qt::Key_Space);
        QCoreApplication::processEvents();
    };
    struct Case {
        const char* name;
        std::function<void()> keys;
        const char* focused;
        QStringList titles;
    };
    const QStringList all { QStringLiteral("Greeting"), QStringLiteral("Sign-off"), QStringLiteral("Address") };
    const Case cases[] = {
        { "Space on Add text opens the composer on its title", [&] { press(QStringLiteral("composer-toggle")); },
            "composer-title-field", all },
        { "typing and Space on Add stores and returns to Add text",
            [&] {
                QTest::keyClicks(content->titleField(), QStringLiteral("Thanks"));
                content->bodyEditor()->setFocus(Qt::TabFocusReason);
                QTest::keyClicks(content->bodyEditor(), QStringLiteral("Thank you"));
                press(QStringLiteral("composer-save"));
            },
            "composer-toggle", all + QStringList { QStringLiteral("Thanks") } },
        { "Space on a row's Edit opens the composer on its title", [&] { pressIn(QStringLiteral("snippet-1"), QStringLiteral("edit")); },
            "composer-title-field", all + QStringList { QStringLiteral("Thanks") } },
        { "Space on Cancel returns to Add text", [&] { press(QStringLiteral("composer-cancel")); }, "composer-toggle",
            all + QStringList { QStringLiteral("Thanks") } },
        { "Space on a row's Delete leaves the focus on the way back in its place",
            [&] { pressIn(QStringLiteral("snippet-1"), QStringLiteral("delete")); }, "undo-delete",
            { QStringLiteral("Greeting"), QStringLiteral("Address"), QStringLiteral("Thanks") } },
        { "a second Space takes the deletion back, on the restored row's Delete",
            [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); QCoreApplication::processEvents(); }, "delete",
            all + QStringList { QStringLiteral("Thanks") } },
        { "Space on the last row's Delete, the way back in its place",
            [&] { pressIn(QStringLiteral("snippet-3"), QStringLiteral("delete")); }, "undo-delete", all },
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        step.keys();
        EXPECT_EQ(focusedName(), QString::fromLatin1(step.focused));
        EXPECT_TRUE(QApplication::focusWidget() && KeyboardFocus::cameByKeyboard(*QApplication::focusWidget()));
        EXPECT_TRUE(content->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(titles(), step.titles);
        EXPECT_EQ(window.focusWidget(), manageAll) << "the window behind lost its focus";
    }
    // The restored snippet is the same one, at its place, and the deletion said so.
    EXPECT_EQ(status(), QStringLiteral("Snippet deleted."));
    ASSERT_TRUE(content->findChild<QWidget*>(QStringLiteral("deleted-snippet")));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testing::waitUntil([&] { return !open || !open->isVisible(); }, "Escape to close the sheet"));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == manageAll; }, "the focus back on Manage all"));
}

TEST(CommonTextEditors, TheFieldsOwnAssignmentIsNeverAnEdit)
{
    QWidget owner;
    auto* title = new CommonTextSingleLineField(&owner, &owner);
    auto* body = new CommonTextBodyEditor(&owner);
    QSignalSpy titleEdits(title, &CommonTextSingleLineField::edited);
    QSignalSpy bodyEdits(body, &CommonTextBodyEditor::edited);
    title->setBoundText(QStringLiteral("From outside"));
    body->setBoundText(QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(title->text(), QStringLiteral("From outside"));
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(titleEdits.count(), 0);
    EXPECT_EQ(bodyEdits.count(), 0);

    owner.show();
    QApplication::setActiveWindow(&owner);
    title->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return title->isEditing(); }, "the title field in focus"));
    QTest::keyClicks(title, QStringLiteral("!"));
    ASSERT_EQ(titleEdits.count(), 1);
    EXPECT_EQ(titleEdits.at(0).at(0).toString(), QStringLiteral("From outside!"));
    // While edited, an outside title is ignored; the body always follows.
    title->setBoundText(QStringLiteral("Replaced"));
    EXPECT_EQ(title->text(), QStringLiteral("From outside!"));
    body->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return body->hasFocus(); }, "the body in focus"));
    body->setBoundText(QStringLiteral("New body"));
    EXPECT_EQ(body->toPlainText(), QStringLiteral("New body"));
    EXPECT_EQ(bodyEdits.count(), 0);
    // Out of the title field, the outside title shows again.
    title->setBoundText(QStringLiteral("Replaced"));
    EXPECT_EQ(title->text(), QStringLiteral("Replaced"));
}

// Pastes as the editor's own paste does.
struct PastingBodyEditor final : CommonTextBodyEditor {
    using CommonTextBodyEditor::insertFromMimeData;
};

TEST(CommonTextEditors, ABodyPasteArrivesAsPlainTextWithItsLineBreaks)
{
    PastingBodyEditor body;
    QSignalSpy edits(&body, &CommonTextBodyEditor::edited);
    QMimeData rich;
    rich.setHtml(QStringLiteral("<b>Bold</b><br>second line"));
    rich.setText(QStringLiteral("Bold\nsecond line"));
    body.insertFromMimeData(&rich);
    EXPECT_EQ(body.toPlainText(), QStringLiteral("Bold\nsecond line"));
    ASSERT_GE(edits.count(), 1);
    EXPECT_EQ(edits.constLast().at(0).toString(), QStringLiteral("Bold\nsecond line"));
    EXPECT_EQ(body.font().family(), QStringLiteral("Figtree"));
}

TEST(CommonTextEditors, ADictationIntoTheFocusedTitleArrivesInTheBoundTitle)
{
    InternalEditorInsertionManager& registry = InternalEditorInsertionManager::shared();
    registry.resetForTesting();
    registry.applicationIsActive = [] { return true; };
    QWidget owner;
    auto* title = new CommonTextSingleLineField(&owner, &owner);
    QString bound;
    QObject::connect(title, &CommonTextSingleLineField::edited, [&](const QString& text) { bound = text; });
    owner.show();
    QApplication::setActiveWindow(&owner);
    title->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return title->isEditing(); }, "the title field in focus"));
    const auto snapshot = registry.captureActiveContext();
    ASSERT_TRUE(snapshot) << "the focused title is the active own editor";
    EXPECT_TRUE(registry.insert(QStringLiteral("Dictated title"), *snapshot));
    EXPECT_EQ(title->text(), QStringLiteral("Dictated title"));
    EXPECT_EQ(bound, QStringLiteral("Dictated title"));
    registry.resetForTesting();
    registry.applicationIsActive = nullptr;
}

} // namespace
} // namespace venkal
