#include "studio/sheets/official_item_edit_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/shell/chrome/venkal_design_chip_widget.h"
#include "app/shell/venkal_sheet_window.h"
#include "catalog/views/official_parameter_picker_widget.h"
#include "studio/sheets/official_action_sheets_widget.h"
#include "studio/sheets/official_item_remove_button_widget.h"
#include "ui-kit/text/tracked_text.h"

#include "tests/studio/official_sheets_fixture.h"
#include "tests/support/widgets/window_manager_close.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCloseEvent>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {


class OfficialItemEditSheetTest : public testing::OfficialSheetsFixture {
protected:
    std::unique_ptr<OfficialItemEditSheetModel> model(const QString& id)
    {
        return std::make_unique<OfficialItemEditSheetModel>(entry(id), services(), [this] { ++dismissals; });
    }
    int dismissals = 0;
};

// A host other than the Smart Actions' validates the saved choice: a value the catalog no
// longer lists goes back to its default, an undeclared key goes; Save stores through the host
// with the Studio's surface and closes; a Save that changes nothing closes too.
TEST_F(OfficialItemEditSheetTest, TheSavedChoiceIsValidatedAndSaveGoesThroughTheHost)
{
    store(testing::officialLearningID, { { "surface", QString("banner") }, { "retired_key", QString("x") } });
    auto sheet = model(testing::officialLearningID);
    EXPECT_EQ(sheet->selection(), (OfficialParameterSelectionMap { { "explanation_language", QString("follow_speech") },
                                      { "surface", QString("toast") } }));
    QStringList visible;
    for (const OfficialCatalogParameter& parameter : sheet->visibleParameters())
        visible << parameter.key;
    EXPECT_EQ(visible, QStringList { "surface" });
    ASSERT_TRUE(sheet->canSave());

    OfficialParameterSelectionMap chosen = sheet->selection();
    chosen.insert("surface", QString("history_only"));
    sheet->setSelection(chosen);
    ASSERT_TRUE(sheet->save());
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(workspace().discover.addedItem(testing::officialLearningID)->parameters.value("surface"), OfficialParameterValue(QString("history_only")));
    const QStringList surfaces = textsOf("extension_parameter_changed", "surface");
    EXPECT_FALSE(surfaces.isEmpty());
    EXPECT_EQ(surfaces.count("studio_mine"), surfaces.size());

    const int writes = workspaceWrites;
    ASSERT_TRUE(model(testing::officialLearningID)->save());
    EXPECT_EQ(dismissals, 2);
    EXPECT_EQ(workspaceWrites, writes);
}

// The Smart Actions' own entries keep a stale value unvalidated: Save stays off until an
// allowed value is chosen; a Save the host refuses (the item gone) leaves the sheet open.
TEST_F(OfficialItemEditSheetTest, ASmartActionsStaleValueKeepsSaveOffAndARefusedSaveStaysOpen)
{
    store(testing::officialWritingCheckID, { { "presentation", QString("inline") } });
    auto widget = std::make_unique<OfficialItemEditSheetWidget>(model(testing::officialWritingCheckID));
    auto* save = widget->findChild<VenkalButtonWidget*>("official-item-save");
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    auto* picker = widget->findChild<OfficialParameterPickerWidget*>();
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->chip("presentation", "suggestions")->isSelected());
    EXPECT_FALSE(picker->chip("presentation", "full_text")->isSelected());
    picker->chip("presentation", "full_text")->click();
    EXPECT_TRUE(save->isEnabled());

    ExpressionWorkspace removed = workspace();
    removed.discover.added.remove(testing::officialWritingCheckID);
    hub->userData().setWorkspace(removed);
    save->click();
    EXPECT_EQ(dismissals, 0);
}

// Without parameters the footer is Remove and Done; Return presses Done.
TEST_F(OfficialItemEditSheetTest, AnItemWithoutParametersOffersDoneOnly)
{
    store("official.smart_reply", {});
    auto widget = std::make_unique<OfficialItemEditSheetWidget>(model("official.smart_reply"));
    EXPECT_FALSE(widget->findChild<VenkalButtonWidget*>("official-item-save"));
    EXPECT_FALSE(widget->findChild<VenkalButtonWidget*>("official-item-cancel"));
    EXPECT_FALSE(widget->findChild<OfficialParameterPickerWidget*>());
    ASSERT_TRUE(widget->findChild<VenkalButtonWidget*>("official-item-done"));
    QTest::keyClick(widget.get(), Qt::Key_Return);
    EXPECT_EQ(dismissals, 1);
}

// Confirming the removal closes the sheet before the item goes; the question carries its
// message only for an item flagged to be added again, and Cancel keeps the item.
TEST_F(OfficialItemEditSheetTest, ConfirmingRemovalClosesFirstAndTheMessageIsOnlyForAFlaggedItem)
{
    store(testing::officialWritingCheckID, {});
    store(testing::officialLearningID, {}, true);
    struct Case {
        QString id;
        bool message;
    };
    for (const Case& test : { Case { testing::officialWritingCheckID, false }, Case { testing::officialLearningID, true }, Case { "official.not_added", false } }) {
        OfficialItemRemoveModel remove(test.id, services(), DiscoverAnalytics::Surface::studioMine, {});
        EXPECT_EQ(remove.confirmationMessage().has_value(), test.message) << test.id.toStdString();
        if (test.message) {
            EXPECT_EQ(*remove.confirmationMessage(), QStringLiteral("Removing it clears it from this computer."));
        }
    }

    bool presentWhenClosed = false;
    auto button = std::make_unique<OfficialItemRemoveButtonWidget>(OfficialItemRemoveModel(
        testing::officialWritingCheckID, services(), DiscoverAnalytics::Surface::studioMine,
        [&] { presentWhenClosed = workspace().discover.added.contains(testing::officialWritingCheckID); }));
    button->setParent(window.get());
    button->show();
    button->findChild<VenkalButtonWidget*>("official-item-remove")->click();
    VenkalChoiceDialogWidget* dialog = button->confirmation();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), QStringLiteral("Remove this item?"));
    EXPECT_TRUE(dialog->message().isEmpty());
    dialog->findChild<QAbstractButton*>("official-item-remove-cancel")->click();
    EXPECT_FALSE(button->confirmation());
    EXPECT_TRUE(workspace().discover.added.contains(testing::officialWritingCheckID));

    button->findChild<VenkalButtonWidget*>("official-item-remove")->click();
    ASSERT_TRUE(button->confirmation());
    button->confirmation()->findChild<QAbstractButton*>("official-item-remove-confirm")->click();
    EXPECT_TRUE(presentWhenClosed);
    ASSERT_TRUE(testing::waitUntil([&] { return !workspace().discover.added.contains(testing::officialWritingCheckID); }, "the removal"));
    EXPECT_EQ(textsOf("extension_removed", "surface"), QStringList { "studio_mine" });
}

// Presented over the window, the sheet is a modal sheet that Escape closes; the remove-only
// sheet shows the row's own title.
TEST_F(OfficialItemEditSheetTest, TheSheetsArePresentedOverTheWindow)
{
    store(testing::officialWritingCheckID, {});
    QPointer<VenkalSheetWindow> sheet = OfficialItemEditSheetWidget::present(window.get(), entry(testing::officialWritingCheckID), services());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(sheet->findChild<OfficialItemEditSheetWidget*>());
    sheet->close();
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet; }, "the sheet to go"));

    QPointer<VenkalSheetWindow> removeOnly = OfficialItemRemoveOnlySheetWidget::present(
        window.get(), { "official.gone", "My old action", "puzzlepiece.extension" }, services());
    ASSERT_TRUE(removeOnly);
    auto* title = removeOnly->findChild<QWidget*>("official-sheet-title");
    ASSERT_TRUE(title);
    removeOnly->findChild<VenkalButtonWidget*>("official-item-done")->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !removeOnly; }, "the remove-only sheet to go"));
}

// The writing check's settings as the program shows them, in the Studio's sheet and in the
// parameter sheet of an added action: a choice changed and not saved is asked about on Escape
// from the chip the person used and on the window manager's close, and the question's Save
// stores it; unchanged, or after Cancel, the sheet closes at once.
TEST_F(OfficialItemEditSheetTest, AChangedChoiceIsAskedAboutBeforeTheSheetGoes)
{
    struct SheetCase {
        const char* name;
        std::function<VenkalSheetWindow*()> present;
        const char* cancel;
    };
    const SheetCase sheets[] = {
        { "the Studio's sheet",
            [&] { return OfficialItemEditSheetWidget::present(window.get(), entry(testing::officialWritingCheckID), services()); },
            "official-item-cancel" },
        { "an added action's parameter sheet",
            [&] {
                return OfficialActionParameterSheetWidget::present(
                    window.get(), entry(testing::officialWritingCheckID), services(), [] { });
            },
            "official-parameters-cancel" },
    };
    const auto presentation = [&] {
        return workspace().discover.addedItem(testing::officialWritingCheckID)->parameters.value("presentation");
    };
    for (const SheetCase& shown : sheets) {
        SCOPED_TRACE(shown.name);
        store(testing::officialWritingCheckID, { { "presentation", QString("suggestions") } });
        const auto open = [&] {
            QPointer<VenkalSheetWindow> sheet = shown.present();
            EXPECT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
            return sheet;
        };

        // Unchanged (a chip chosen and chosen back): Escape closes at once.
        QPointer<VenkalSheetWindow> sheet = open();
        ASSERT_TRUE(sheet);
        choosePresentation(*sheet, "full_text");
        QTest::keyClick(choosePresentation(*sheet, "suggestions"), Qt::Key_Escape);
        EXPECT_TRUE(testing::waitUntil([&] { return !sheet; }, "the unchanged sheet gone"));

        for (const bool byEscape : { true, false }) {
            SCOPED_TRACE(byEscape ? "Escape" : "the window manager's close");
            sheet = open();
            ASSERT_TRUE(sheet);
            QWidget* chip = choosePresentation(*sheet, "full_text");
            if (byEscape)
                QTest::keyClick(chip, Qt::Key_Escape);
            else
                testing::closeAsTheWindowManagerDoes(*sheet);
            QCoreApplication::processEvents();
            ASSERT_TRUE(sheet && sheet->isVisible()) << "the changed choice dropped without a word";
            ASSERT_TRUE(sheet->unsavedDraftQuestion());
            EXPECT_EQ(sheet->unsavedDraftQuestion()->title(), QStringLiteral("Save changes?"));
            EXPECT_EQ(presentation(), OfficialParameterValue(QString("suggestions"))) << "nothing saved by the close";
            sheet->unsavedDraftQuestion()->findChild<QAbstractButton*>("sheet-unsaved-cancel")->click();
            ASSERT_TRUE(testing::waitUntil([&] { return !sheet->unsavedDraftQuestion(); }, "the question taken down"));
            EXPECT_TRUE(sheet->isVisible());
            sheet->findChild<VenkalButtonWidget*>(shown.cancel)->click();
            EXPECT_TRUE(testing::waitUntil([&] { return !sheet; }, "Cancel closes the sheet without a question"));
            EXPECT_EQ(presentation(), OfficialParameterValue(QString("suggestions")));
        }

        sheet = open();
        ASSERT_TRUE(sheet);
        QTest::keyClick(choosePresentation(*sheet, "full_text"), Qt::Key_Escape);
        ASSERT_TRUE(sheet->unsavedDraftQuestion());
        sheet->unsavedDraftQuestion()->findChild<QAbstractButton*>("sheet-unsaved-save")->click();
        EXPECT_TRUE(testing::waitUntil([&] { return !sheet; }, "the saved sheet gone"));
        EXPECT_EQ(presentation(), OfficialParameterValue(QString("full_text")));
    }
}

// The sheet is named with its item; it opens on Done, not on the Remove before it in the footer;
// Escape on the question of the removal answers the question only, and the sheet stays.
TEST_F(OfficialItemEditSheetTest, TheSheetOpensOnDoneAndEscapeAnswersOnlyTheQuestion)
{
    store("official.smart_reply", {});
    QPointer<VenkalSheetWindow> sheet = OfficialItemEditSheetWidget::present(window.get(), entry("official.smart_reply"), services());
    ASSERT_TRUE(sheet);
    auto* title = sheet->findChild<TrackedTextLabel*>("official-sheet-title");
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->text().isEmpty());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(sheet.data());
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Dialog);
    EXPECT_EQ(accessible->text(QAccessible::Name), title->text());
    QApplication::setActiveWindow(sheet.data());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.data()));
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("official-item-done"));

    // Remove pressed from the keyboard, as a person who came by Tab does.
    auto* remove = sheet->findChild<OfficialItemRemoveButtonWidget*>();
    ASSERT_TRUE(remove);
    auto* removal = remove->findChild<VenkalButtonWidget*>("official-item-remove");
    removal->setFocus(Qt::TabFocusReason);
    QTest::keyClick(removal, Qt::Key_Space);
    ASSERT_TRUE(remove->confirmation());
    QWidget* answering = QApplication::focusWidget();
    ASSERT_TRUE(answering);
    EXPECT_TRUE(remove->confirmation()->isAncestorOf(answering)) << answering->objectName().toStdString();
    QTest::keyClick(answering, Qt::Key_Escape);
    EXPECT_FALSE(remove->confirmation());
    EXPECT_TRUE(sheet && sheet->isVisible()) << "Escape closed the sheet under the question";
    EXPECT_TRUE(workspace().discover.added.contains("official.smart_reply"));
    // The keyboard is back on the Remove that asked, by Escape and by Cancel alike.
    EXPECT_EQ(QApplication::focusWidget(), removal);
    QTest::keyClick(removal, Qt::Key_Space);
    ASSERT_TRUE(remove->confirmation());
    QTest::keyClick(remove->confirmation()->findChild<QAbstractButton*>("official-item-remove-cancel"), Qt::Key_Space);
    EXPECT_FALSE(remove->confirmation());
    EXPECT_EQ(QApplication::focusWidget(), removal);
    sheet->close();
}

} // namespace
} // namespace venkal
