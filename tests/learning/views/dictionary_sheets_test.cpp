// The root view presents the dictionary manager and the glossary builder from its flags, as
// windows modal to the main window: one sheet per flag, a fresh manager when the entry point
// changes, and the flag lowered whatever closes the sheet.

#include "app/hub/app_state.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "learning/learning_service.h"
#include "learning/views/dictionary_sheet_window.h"
#include "learning/views/dictionary_sheets.h"
#include "learning/views/personal_dictionary_manager_widget.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class RootDictionarySheets : public ::testing::Test {
protected:
    RootDictionarySheets()
    {
        HubServices services;
        auto learning = std::make_unique<LearningService>();
        service = learning.get();
        services.learning = std::move(learning);
        hub = std::make_unique<AppState>(
            testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), store.path(), lifecycle), std::move(services));
        root = std::make_unique<TarvoRootViewModel>(*hub);
        view = std::make_unique<TarvoRootViewWidget>(*root);
        TarvoSheetFactories sheets;
        sheets.dictionaryManager = dictionary_sheets::manager([this](AppState&) {
            PersonalDictionaryManagerActions actions;
            actions.addEntry = [this](const QString& preferred, const QString&, const QString&, const QString&, const QString&) {
                added << preferred;
                return true;
            };
            return actions;
        });
        sheets.dictionaryBootstrap = dictionary_sheets::glossary(
            [this](AppState& state) { return dictionary_sheets::bootstrapActions(service->correctionLearning(), state); });
        view->setSheetFactories(std::move(sheets));
        view->resize(1120, 760);
        view->show();
    }
    ~RootDictionarySheets() override
    {
        view.reset();
        root.reset();
    }

    PersonalDictionaryManagerWidget* shownManager() const
    {
        auto* sheet = qobject_cast<DictionarySheetWindow*>(root->dictionaryManagerSheet());
        return sheet ? sheet->findChild<PersonalDictionaryManagerWidget*>() : nullptr;
    }

    QTemporaryDir store;
    LifecycleNotices lifecycle;
    QStringList added;
    LearningService* service = nullptr;
    std::unique_ptr<AppState> hub;
    std::unique_ptr<TarvoRootViewModel> root;
    std::unique_ptr<TarvoRootViewWidget> view;
};

TEST_F(RootDictionarySheets, ManagerFollowsItsFlagAndEntryPoint)
{
    root->setDictionaryManagerPresented(true);
    ASSERT_TRUE(testing::waitUntil([&] { return shownManager() != nullptr; }, "the manager sheet"));
    QPointer<QObject> first = root->dictionaryManagerSheet();
    auto* window = qobject_cast<QWidget*>(first.data());
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window->parentWidget(), view->window());
    EXPECT_FALSE(shownManager()->model().isComposerVisible());

    // Another entry point: a fresh sheet, still presented.
    root->setDictionaryManagerEntryPoint(TarvoRootViewModel::DictionaryManagerEntryPoint::addManually);
    ASSERT_TRUE(testing::waitUntil([&] { return first.isNull() && shownManager() != nullptr; }, "a fresh manager"));
    EXPECT_TRUE(root->isDictionaryManagerPresented());
    EXPECT_TRUE(shownManager()->model().isComposerVisible());

    // The sheet's own close lowers the flag.
    shownManager()->model().close();
    ASSERT_TRUE(testing::waitUntil([&] { return !root->isDictionaryManagerPresented(); }, "the flag to drop"));
    EXPECT_EQ(root->dictionaryManagerSheet(), nullptr);
}

// A term typed into Add manually and not added yet is asked about before the sheet goes, by
// every close the person makes (Escape in the field, the header's close, the window manager's);
// with nothing typed, the sheet closes at once. The question's Save adds the term.
TEST_F(RootDictionarySheets, ATermTypedIntoAddManuallyIsAskedAboutBeforeTheSheetGoes)
{
    enum class Road { escapeInTheField, headerClose, windowManager };
    const std::pair<const char*, Road> roads[] = {
        { "Escape in the field", Road::escapeInTheField },
        { "the header's close", Road::headerClose },
        { "the window manager's close", Road::windowManager },
    };
    root->setDictionaryManagerEntryPoint(TarvoRootViewModel::DictionaryManagerEntryPoint::addManually);
    const auto open = [&]() -> QPointer<VenkalSheetWindow> {
        root->setDictionaryManagerPresented(true);
        EXPECT_TRUE(testing::waitUntil([&] { return shownManager() != nullptr; }, "the manager sheet"));
        auto* sheet = qobject_cast<VenkalSheetWindow*>(root->dictionaryManagerSheet());
        EXPECT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
        return sheet;
    };
    const auto field = [&] { return shownManager()->findChild<QLineEdit*>(QStringLiteral("composer-preferred")); };
    const auto close = [&](VenkalSheetWindow& sheet, Road road) {
        switch (road) {
        case Road::escapeInTheField:
            QTest::keyClick(field(), Qt::Key_Escape);
            break;
        case Road::headerClose:
            shownManager()->model().close();
            break;
        case Road::windowManager: {
            QCloseEvent event;
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::instance()->notify(&sheet, &event);
            break;
        }
        }
    };
    for (const auto& [name, road] : roads) {
        SCOPED_TRACE(name);
        QPointer<VenkalSheetWindow> sheet = open();
        ASSERT_TRUE(sheet && field());
        field()->setFocus(Qt::TabFocusReason);
        close(*sheet, road);
        ASSERT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }, "the sheet with nothing typed gone at once"));

        sheet = open();
        ASSERT_TRUE(sheet && field());
        field()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field(), QStringLiteral("Zhanna"));
        close(*sheet, road);
        ASSERT_TRUE(testing::waitUntil([&] { return sheet && sheet->unsavedDraftQuestion(); }, "the question"))
            << "the typed term dropped without a word";
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(field()->text(), QStringLiteral("Zhanna"));
        sheet->unsavedDraftQuestion()->findChild<QAbstractButton*>(QStringLiteral("sheet-unsaved-discard"))->click();
        ASSERT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }, "the discarded sheet gone"));
        EXPECT_TRUE(added.isEmpty());
    }

    QPointer<VenkalSheetWindow> sheet = open();
    ASSERT_TRUE(sheet && field());
    field()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field(), QStringLiteral("Zhanna"));
    QTest::keyClick(field(), Qt::Key_Escape);
    ASSERT_TRUE(sheet->unsavedDraftQuestion());
    sheet->unsavedDraftQuestion()->findChild<QAbstractButton*>(QStringLiteral("sheet-unsaved-save"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }, "the sheet gone once the term is added"));
    EXPECT_EQ(added, QStringList { QStringLiteral("Zhanna") });
}

TEST_F(RootDictionarySheets, GlossaryOpensFreshAndClosingLowersTheFlag)
{
    root->setDictionaryBootstrapPresented(true);
    ASSERT_TRUE(testing::waitUntil([&] { return root->dictionaryBootstrapSheet() != nullptr; }, "the glossary sheet"));
    auto* sheet = qobject_cast<QWidget*>(root->dictionaryBootstrapSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    QPointer<QWidget> held(sheet);
    sheet->close();
    ASSERT_TRUE(testing::waitUntil([&] { return !root->isDictionaryBootstrapPresented() && held.isNull(); }, "the flag to drop"));
    // Lowering the flag from outside closes a shown sheet.
    root->setDictionaryBootstrapPresented(true);
    ASSERT_TRUE(testing::waitUntil([&] { return root->dictionaryBootstrapSheet() != nullptr; }, "the glossary again"));
    held = qobject_cast<QWidget*>(root->dictionaryBootstrapSheet());
    root->setDictionaryBootstrapPresented(false);
    EXPECT_TRUE(testing::waitUntil([&] { return held.isNull(); }, "the sheet to close"));
}

} // namespace
} // namespace venkal
