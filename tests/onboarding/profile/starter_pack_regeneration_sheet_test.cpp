#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/images/venkal_profile_avatar_style.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "onboarding/profile/profile_single_line_field.h"
#include "onboarding/profile/starter_pack_regeneration_sheet.h"
#include "onboarding/profile/starter_pack_regeneration_sheet_model.h"
#include "onboarding/profile/starter_pack_regeneration_sheet_widget.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace venkal {
namespace {

class ProfileSheetTest : public ::testing::Test {
protected:
    ProfileSheetTest()
    {
        // The sheet's symbols come from the checkout's catalog, which the program reads once, at
        // the first symbol any sheet draws: every sheet test names the same resources.
        qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
        ExpressionWorkspace workspace = hub.state->userData().workspace();
        workspace.profile.displayName = QStringLiteral("Ada");
        workspace.profile.identity = QStringLiteral("Mathematician");
        hub.state->userData().setWorkspace(workspace);
        hub.analytics->events.clear();
    }

    std::unique_ptr<StarterPackRegenerationSheetModel> makeModel()
    {
        StarterPackRegenerationSheetModel::Host host;
        host.dismiss = [this] { steps << QStringLiteral("dismiss"); };
        host.openDictionary = [this] { steps << QStringLiteral("dictionary"); };
        return std::make_unique<StarterPackRegenerationSheetModel>(
            *hub.state, hub.state->userData().workspace().profile.normalized(), std::move(host));
    }

    testing::ShellTestHub hub;
    QStringList steps;
};

TEST_F(ProfileSheetTest, ADraftThatDiffersOnlyBySpacesIsUnchangedAndClosesAtOnce)
{
    auto model = makeModel();
    model->setDraftDisplayName(QStringLiteral("  Ada \n"));
    EXPECT_FALSE(model->isChanged());
    model->requestClose(false);
    EXPECT_EQ(steps, QStringList { QStringLiteral("dismiss") });
    EXPECT_FALSE(model->confirmsClose());
    model->saveProfile();
    EXPECT_EQ(steps.size(), 1) << "saving an unchanged draft does nothing";
}

// The profile sheet as the program shows it (its window, the themed chrome and all): Escape with
// the focus in a field of a changed draft asks "Save changes?" and keeps the sheet and the draft;
// Escape in an unchanged sheet closes it at once.
TEST_F(ProfileSheetTest, EscapeFromAFieldOfTheShownSheetAsksOnlyWhenTheDraftChanged)
{
    TarvoRootViewModel root(*hub.state);
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto present = [&] {
        QPointer<QWidget> sheet = StarterPackRegenerationSheet::present(root, &window);
        EXPECT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet));
        return sheet;
    };

    QPointer<QWidget> sheet = present();
    ASSERT_TRUE(sheet);
    auto* name = sheet->findChild<ProfileSingleLineField*>(QStringLiteral("profile-name-field"));
    ASSERT_TRUE(name);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral(" Lovelace"));
    QTest::keyClick(name, Qt::Key_Escape);
    ASSERT_TRUE(testing::waitUntil([&] { return sheet && sheet->findChild<QWidget*>(QStringLiteral("profile-save-changes")); },
        "the question before the changed draft is dropped"));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(hub.state->userData().workspace().profile.displayName, QStringLiteral("Ada")) << "nothing saved by the Escape";

    // Discarded, the sheet goes and the stored profile is as it was.
    QAbstractButton* discard = nullptr;
    for (QAbstractButton* button : sheet->findChild<QWidget*>(QStringLiteral("profile-save-changes"))->findChildren<QAbstractButton*>()) {
        if (button->text() == QLatin1String("Discard") || button->accessibleName() == QLatin1String("Discard"))
            discard = button;
    }
    ASSERT_TRUE(discard);
    discard->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet || !sheet->isVisible(); }, "the discarded sheet closed"));
    EXPECT_EQ(hub.state->userData().workspace().profile.displayName, QStringLiteral("Ada"));

    QPointer<QWidget> unchanged = present();
    ASSERT_TRUE(unchanged);
    auto* field = unchanged->findChild<ProfileSingleLineField*>(QStringLiteral("profile-name-field"));
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(testing::waitUntil([&] { return !unchanged || !unchanged->isVisible(); }, "the unchanged sheet closed by Escape"));
}

TEST_F(ProfileSheetTest, TheDictionaryRequestIsForgottenByKeepEditingAndKeptThroughASave)
{
    auto model = makeModel();
    model->setDraftIdentity(QStringLiteral("Poet"));
    model->requestClose(true);
    EXPECT_TRUE(model->confirmsClose());
    EXPECT_TRUE(steps.isEmpty());
    model->keepEditing();
    model->requestClose(false);
    model->confirmDiscard();
    EXPECT_EQ(steps, QStringList { QStringLiteral("dismiss") }) << "the dictionary was not opened";
    EXPECT_EQ(hub.state->userData().workspace().profile.identity, QStringLiteral("Mathematician"));

    steps.clear();
    auto second = makeModel();
    second->setDraftIdentity(QStringLiteral("  Poet  "));
    second->requestClose(true);
    second->confirmSave();
    EXPECT_EQ(steps, (QStringList { QStringLiteral("dictionary"), QStringLiteral("dismiss") }));
    EXPECT_EQ(hub.state->userData().workspace().profile.identity, QStringLiteral("Poet")) << "stored normalized";
    ASSERT_EQ(hub.eventNames(), QStringList { QStringLiteral("expression_profile_saved") });
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("source")), QStringLiteral("agents_page"));
    EXPECT_EQ(hub.state->runtimeStatus().statusMessage(), QStringLiteral("Expression profile updated."));
}

TEST_F(ProfileSheetTest, TheCurrentAvatarAgainClosesThePickerAndChangesNothing)
{
    auto model = makeModel();
    model->toggleAvatarPicker();
    EXPECT_TRUE(model->showsAvatarPicker());
    model->chooseAvatar(VenkalProfileAvatarStyle::monogram);
    EXPECT_FALSE(model->showsAvatarPicker());
    EXPECT_FALSE(model->isChanged());
    model->chooseAvatar(VenkalProfileAvatarStyle::explorer);
    EXPECT_TRUE(model->isChanged());
}

TEST_F(ProfileSheetTest, OpeningLogsWhetherTheStoredProfileHoldsAnything)
{
    makeModel()->appeared();
    ASSERT_EQ(hub.eventNames(), QStringList { QStringLiteral("expression_profile_editor_open") });
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("source")), QStringLiteral("agents_page"));
}

TEST_F(ProfileSheetTest, FieldsNeverWriteBackAProgrammaticChangeNorReplaceWhatIsBeingTyped)
{
    StarterPackRegenerationSheetWidget sheet(makeModel());
    sheet.show();
    ProfileSingleLineField* name = sheet.nameField();
    EXPECT_EQ(name->text(), QStringLiteral("Ada"));

    int edits = 0;
    QObject::connect(name, &ProfileSingleLineField::edited, [&] { ++edits; });
    name->setBoundText(QStringLiteral("Grace"));
    EXPECT_EQ(name->text(), QStringLiteral("Grace"));
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(sheet.model().draft().displayName, QStringLiteral("Ada")) << "no write back";

    name->setFocus();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(testing::waitUntil([&] { return name->isEditing(); }, "the field in focus"));
    QTest::keyClicks(name, QStringLiteral("!"));
    EXPECT_EQ(sheet.model().draft().displayName, QStringLiteral("Grace!"));
    name->setBoundText(QStringLiteral("Other"));
    EXPECT_EQ(name->text(), QStringLiteral("Grace!")) << "the user's text stays while they edit";
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
}

TEST_F(ProfileSheetTest, ADictationStartedInAFieldWritesIntoTheDraft)
{
    InternalEditorInsertionManager& registry = InternalEditorInsertionManager::shared();
    registry.resetForTesting();
    registry.applicationIsActive = [] { return true; };
    StarterPackRegenerationSheetWidget sheet(makeModel());
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    sheet.identityField()->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.identityField()->isEditing(); }, "the identity field in focus"));
    sheet.identityField()->selectAll();
    const auto snapshot = registry.captureActiveContext();
    ASSERT_TRUE(snapshot) << "the focused field is the active own editor";
    EXPECT_TRUE(registry.insert(QStringLiteral("Poet"), *snapshot));
    EXPECT_EQ(sheet.identityField()->text(), QStringLiteral("Poet"));
    EXPECT_EQ(sheet.model().draft().identity, QStringLiteral("Poet"));
    registry.resetForTesting();
    registry.applicationIsActive = nullptr;
}

// The dictionary row is a wide outlined button: the book symbol opens it, the chevron ends it.
TEST_F(ProfileSheetTest, TheDictionaryRowDrawsItsBookAtTheStartAndItsChevronAtTheEnd)
{
    StarterPackRegenerationSheetWidget sheet(makeModel());
    sheet.resize(StarterPackRegenerationSheetWidget::idealWidth, sheet.sizeHint().height());
    sheet.show();
    QAbstractButton* row = sheet.dictionaryButton();
    ASSERT_GT(row->width(), 400) << "the row spans the sheet";
    const QImage image = row->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = image.devicePixelRatio();
    // Ink: a pixel that stands out from the row's own fill, taken inside its outline.
    const auto inkBetween = [&](qreal from, qreal to) {
        const int middle = int(row->height() / 2 * ratio);
        const QColor fill = image.pixelColor(int(4 * ratio), middle);
        for (int y = int(row->height() / 4 * ratio); y < int(row->height() * 3 / 4 * ratio); ++y) {
            for (int x = int(from * ratio); x < int(to * ratio); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - fill.red()) + std::abs(pixel.green() - fill.green())
                        + std::abs(pixel.blue() - fill.blue()) > 120)
                    return true;
            }
        }
        return false;
    };
    // Eight points of padding, then a 16-point symbol at either end.
    EXPECT_TRUE(inkBetween(8, 24)) << "no book symbol where the row starts";
    EXPECT_TRUE(inkBetween(row->width() - 24, row->width() - 8)) << "no chevron where the row ends";
    EXPECT_FALSE(inkBetween(row->width() / 2.0 + 40, row->width() - 28)) << "the label is not centred: it follows the book";
}

TEST_F(ProfileSheetTest, TheDictionaryRowIsNamedAndOpensTheDictionaryFromTheKeyboard)
{
    StarterPackRegenerationSheetWidget sheet(makeModel());
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    QAbstractButton* row = sheet.dictionaryButton();
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Personal Dictionary"));
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testing::waitUntil([&] { return row->hasFocus(); }, "the row in focus"));
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(steps, (QStringList { QStringLiteral("dictionary"), QStringLiteral("dismiss") }));
}

// Each Tab stop of the sheet says what it is: no two share a name. The avatar picture is the
// pointer's way to the picker, named by the avatar it shows; the keyboard's is the button.
TEST_F(ProfileSheetTest, EveryTabStopHasItsOwnNameAndTheAvatarPictureIsNoStop)
{
    StarterPackRegenerationSheetWidget sheet(makeModel());
    sheet.show();
    QStringList names;
    for (QWidget* control : sheet.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&sheet) || !(control->focusPolicy() & Qt::TabFocus) || control->focusProxy())
            continue;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(read, nullptr) << qPrintable(control->objectName());
        const QString name = read->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << qPrintable(control->objectName());
        EXPECT_FALSE(names.contains(name)) << "two stops named " << qPrintable(name);
        names << name;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Change avatar"))) << qPrintable(names.join(QStringLiteral(", ")));
    QAbstractButton* picture = sheet.avatarButton();
    EXPECT_FALSE(picture->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(picture->accessibleName(),
        VenkalProfileAvatarStyles::title(VenkalProfileAvatarStyle::monogram, InterfaceLanguage::english));
}

}  // namespace
}  // namespace venkal
