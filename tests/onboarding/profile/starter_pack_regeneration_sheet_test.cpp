#include "app/assistants/expression_workspace.h"
#include "app/design/controls/venkal_button_widget.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "onboarding/profile/profile_single_line_field.h"
#include "onboarding/profile/starter_pack_regeneration_sheet_model.h"
#include "onboarding/profile/starter_pack_regeneration_sheet_widget.h"
#include "onboarding/profile/starter_pack_settings_save_coordinator.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/test_wait.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class ProfileSheetTest : public ::testing::Test {
protected:
    ProfileSheetTest()
    {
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

TEST(StarterPackSettingsSaveCoordinator, OnlyTheRegisteredOwnerChangesOrEndsTheRegistration)
{
    StarterPackSettingsSaveCoordinator coordinator;
    const QUuid owner = QUuid::createUuid();
    const QUuid stranger = QUuid::createUuid();
    coordinator.setHasConnectorChanges(true, owner);
    EXPECT_FALSE(coordinator.hasConnectorChanges()) << "nobody is registered";
    EXPECT_FALSE(testing::resultOf(coordinator.save()));

    int saves = 0;
    coordinator.registerOwner(owner, [&]() -> QCoro::Task<bool> {
        ++saves;
        co_return true;
    });
    coordinator.setHasConnectorChanges(true, stranger);
    EXPECT_FALSE(coordinator.hasConnectorChanges());
    coordinator.setHasConnectorChanges(true, owner);
    coordinator.setBusy(true);
    EXPECT_TRUE(coordinator.hasConnectorChanges());
    EXPECT_TRUE(testing::resultOf(coordinator.save()));
    EXPECT_EQ(saves, 1);

    coordinator.unregister(stranger);
    EXPECT_EQ(coordinator.ownerID(), owner) << "a stale owner leaves the registration intact";
    coordinator.unregister(owner);
    EXPECT_FALSE(coordinator.ownerID());
    EXPECT_FALSE(coordinator.hasConnectorChanges());
    EXPECT_FALSE(coordinator.isBusy());
    EXPECT_FALSE(coordinator.hasSaveHandler());
}

}  // namespace
}  // namespace venkal
