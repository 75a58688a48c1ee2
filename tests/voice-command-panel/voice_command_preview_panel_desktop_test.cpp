// The voice-command panel on a real X server with openbox, beside the target test application:
// it takes the keyboard when shown, Tab moves between its buttons, Return or Space on the create
// button confirms the preview through the store and the test backend, and
// Escape cancels it, each typed with xdotool; in an
// outcome's editors (choices and days) and its field rows (texts, lists, priorities, dates) Tab
// walks, Return commits the editor and Escape takes back only the edit. The
// panel runs on xcb in a child of the test program; the parent owns the desktop and the target.
// On a desktop of its own without a window manager, a press beside the program's windows closes
// the app menu through the desktop's raw input stream alone.
#include "tests/support/desktop/desktop_tool_output.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/cards/voice_command_app_menu.h"
#include "voice-command-panel/editors/voice_command_field_editor.h"
#include "voice-command-panel/hud/voice_command_preview_panel_controller.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"
#include "tests/voice-command-flow/voice_command_recovery_rig.h"
#include "voice-command-panel/connect/vozudi_ridi_connection_recovery_view.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace venkal {
namespace voice_command_panel_desktop_test {

using namespace voice_command_panel_test;
using voice_command_test::appCandidate;
using voice_command_test::listValue;
using voice_command_test::planOf;
using voice_command_test::priorityValue;
using voice_command_test::readyOutcome;

constexpr char kTargetVariable[] = "VENKAL_VOICE_COMMAND_PANEL_DESKTOP_TARGET_WINDOW";
testing::TestDesktop* desktop = nullptr;

quint64 targetWindow() { return qEnvironmentVariable(kTargetVariable).toULongLong(); }

QString focusedName()
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

class VoiceCommandPreviewPanelDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            desktop = new testing::TestDesktop(testing::TestDesktop::Options { .windowManager = true, .accessibility = false });
    }
    static void TearDownTestSuite()
    {
        delete desktop;
        desktop = nullptr;
    }

    void runBesideTarget()
    {
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xdotool") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(desktop->isRunning()) << desktop->errorText().toStdString();
        target = std::make_unique<testing::TargetApp>(*desktop, testing::TargetApp::Options { .accessibility = false, .extraArguments = {} });
        ASSERT_TRUE(target->start()) << target->errorText().toStdString();
        ASSERT_TRUE(desktop->activateWindow(target->windowId()).succeeded());
        QProcessEnvironment environment = desktop->environment();
        environment.insert(QString::fromLatin1(kTargetVariable), QString::number(target->windowId()));
        testing::runCurrentTestInXcbChild(environment);
    }

    // Shows a preview (two notes unless told) and waits until the panel holds the keyboard.
    void showPreview(PanelRig& rig, VoiceCommandPreviewPanelController& controller,
        std::optional<VoiceCommandPreviewPlan> plan = std::nullopt, QMap<QString, QString> targetLabels = {})
    {
        ASSERT_TRUE(testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the focus"));
        rig.load(plan.value_or(planOf({ readyOutcome("o1"), readyOutcome("o2") })));
        controller.show(rig.store, InterfaceLanguage::english, std::move(targetLabels), rig.callbacks());
        ASSERT_TRUE(controller.window());
        ASSERT_TRUE(testing::waitUntil([&] { return controller.window()->windowHandle()->isExposed(); }, "the panel to map"));
        ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == controller.window()->winId(); }, "the panel to take the keyboard"));
        ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("voiceCommandPreview.confirm"); },
            "the confirm button to hold the focus"));
    }

    // Presses Tab until the widget named `name` (inside the row of `outcomeID` when given) has the
    // keyboard.
    static void tabTo(const QString& name, const QString& outcomeID = QString())
    {
        const auto there = [&] {
            QWidget* focused = QApplication::focusWidget();
            if (!focused || focused->objectName() != name)
                return false;
            if (outcomeID.isEmpty())
                return true;
            for (QWidget* up = focused->parentWidget(); up; up = up->parentWidget()) {
                if (up->objectName() == QStringLiteral("voiceCommandPreview.outcome.") + outcomeID)
                    return true;
            }
            return false;
        };
        QStringList visited;
        for (int step = 0; step < 24 && !there(); ++step) {
            visited.append(focusedName());
            const QWidget* before = QApplication::focusWidget();
            ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Tab")));
            ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() != before; }, "Tab to move on"));
        }
        ASSERT_TRUE(there()) << name.toStdString() << " not reached: " << visited.join(',').toStdString();
    }

    // Opens the outcome's editors from its Edit button with the keyboard.
    static void openEditorsOf(VoiceCommandPreviewPanelController& controller, const QString& outcomeID)
    {
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("voiceCommandPreview.outcomeEdit"), outcomeID));
        ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("space")));
        ASSERT_TRUE(testing::waitUntil([&] { return editorsOf(controller, outcomeID) && editorsOf(controller, outcomeID)->isVisible(); },
            "the editors to open"));
    }

    static QWidget* editorsOf(VoiceCommandPreviewPanelController& controller, const QString& outcomeID)
    {
        QWidget* line = controller.view()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.") + outcomeID);
        return line ? line->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.fieldEditors")) : nullptr;
    }

    template <typename T> static T* editorNamed(VoiceCommandPreviewPanelController& controller, const QString& outcomeID, const QString& name)
    {
        QWidget* editors = editorsOf(controller, outcomeID);
        return editors ? editors->findChild<T*>(QStringLiteral("voiceCommandPreview.") + name) : nullptr;
    }

    template <typename T> static T* fieldPart(VoiceCommandPreviewPanelController& controller, const QString& outcomeID, const QString& name)
    {
        QWidget* line = controller.view()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.") + outcomeID);
        return line ? line->findChild<T*>(name) : nullptr;
    }

    static bool key(const char* name)
    {
        const bool sent = testing::xdotoolKey(QString::fromLatin1(name));
        // The panel's answer to a key is synchronous; a round of events lets it arrive.
        QCoreApplication::processEvents();
        return sent;
    }

    std::unique_ptr<testing::TargetApp> target;
};

TEST_F(VoiceCommandPreviewPanelDesktop, TabMovesAndReturnOrSpaceOnTheCreateButtonConfirmsIntoTheResult)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    PanelRig rig;
    VoiceCommandPreviewPanelController controller(true);
    ASSERT_NO_FATAL_FAILURE(showPreview(rig, controller));
    EXPECT_EQ(controller.view()->findChild<QAbstractButton*>(QStringLiteral("voiceCommandPreview.confirm"))->text(),
        QStringLiteral("Create 2 items"));

    // Tab leaves the confirm button and comes back round to it, past the header's close, each
    // row's actions and copy, the original input, Cancel and Copy all.
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Tab")));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() != QLatin1String("voiceCommandPreview.confirm"); }, "Tab to move"));
    QStringList visited;
    for (int step = 0; step < 16 && focusedName() != QLatin1String("voiceCommandPreview.confirm"); ++step) {
        visited.append(focusedName());
        const QWidget* before = QApplication::focusWidget();
        ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Tab")));
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() != before; }, "Tab to move on"));
    }
    EXPECT_EQ(focusedName(), QStringLiteral("voiceCommandPreview.confirm")) << visited.join(',').toStdString();
    EXPECT_TRUE(visited.contains(QStringLiteral("voiceCommandPreview.cancel"))) << visited.join(',').toStdString();
    for (const char* name : { "vozudi-ridi-select-o1", "vozudi-ridi-select-o2" })
        EXPECT_EQ(visited.count(QLatin1String(name)), 1) << name << ": " << visited.join(',').toStdString();
    for (const char* name : { "voiceCommandPreview.close", "vozudi-ridi-copy-all", "vozudi-ridi-copy-o1", "vozudi-ridi-copy-o2" })
        EXPECT_TRUE(visited.contains(QLatin1String(name))) << name << ": " << visited.join(',').toStdString();
    EXPECT_TRUE(rig.calls.isEmpty());

    // Return on the focused create button confirms, as Space does.
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Return")));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.confirmed.has_value(); }, "Return to confirm"));
    EXPECT_EQ(rig.calls, QStringList { "confirmed" });
    ASSERT_TRUE(controller.model());
    EXPECT_EQ(controller.model()->phase(), VoiceCommandPreviewPanelModel::Phase::result);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(rig.confirmed->outcomes.size(), 2);

    controller.dismiss();
    EXPECT_FALSE(controller.isVisible());
    ASSERT_TRUE(testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the keyboard again"));

    // Space on the create button, where the focus starts, confirms too.
    PanelRig again;
    VoiceCommandPreviewPanelController second(true);
    ASSERT_NO_FATAL_FAILURE(showPreview(again, second));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("voiceCommandPreview.confirm"); }, "the create button"));
    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("space")));
    ASSERT_TRUE(testing::waitUntil([&] { return again.confirmed.has_value(); }, "Space to confirm"));
    second.dismiss();
}

TEST_F(VoiceCommandPreviewPanelDesktop, EscapeCancelsThePreviewAndClosesThePanel)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    PanelRig rig;
    VoiceCommandPreviewPanelController controller(true);
    ASSERT_NO_FATAL_FAILURE(showPreview(rig, controller));

    ASSERT_TRUE(testing::xdotoolKey(QStringLiteral("Escape")));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.calls.contains(QStringLiteral("cancel")); }, "Escape to cancel"));
    EXPECT_EQ(rig.calls, QStringList { "cancel" });
    EXPECT_FALSE(rig.store->plan());
    EXPECT_FALSE(controller.model());
    EXPECT_FALSE(controller.isVisible());
    EXPECT_TRUE(rig.plans.callsOf(QStringLiteral("confirm_preview")).isEmpty());
}

// A field row by the keyboard alone: Space on its pencil opens its line, Return lets go of it and
// commits what was typed, and the keyboard comes back to the pencil; Escape takes back only what
// was typed since and leaves the preview shown.
TEST_F(VoiceCommandPreviewPanelDesktop, AFieldRowCommitsOnReturnAndEscapeTakesBackOnlyTheEdit)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    PanelRig rig;
    VoiceCommandPreviewPanelController controller(true);
    VoiceCommandPreviewOutcome note = readyOutcome("o1");
    note.canonicalFields.insert("tags", { listValue({}), VoiceCommandFieldOrigin::explicitSource, {} });
    ASSERT_NO_FATAL_FAILURE(showPreview(rig, controller, planOf({ note })));

    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("voiceCommandFieldEditor.edit.tags"), "o1"));
    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("voiceCommandFieldEditor.line.tags"); }, "the line"));
    ASSERT_TRUE(testing::xdotoolType(QStringLiteral("garden, party")));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->localMutations().size() == 1; }, "Return to commit the list"));
    EXPECT_EQ(rig.store->localMutations().last().value, listValue({ "garden", "party" }));
    auto* tags = fieldPart<VoiceCommandFieldEditor>(controller, "o1", QStringLiteral("voiceCommandPreview.field.tags"));
    ASSERT_TRUE(tags);
    ASSERT_TRUE(testing::waitUntil([&] { return !tags->isEditing(); }, "the row at rest"));
    EXPECT_EQ(focusedName(), QStringLiteral("voiceCommandFieldEditor.edit.tags")) << "the keyboard back on the pencil";
    EXPECT_TRUE(rig.calls.isEmpty()) << "Return commits the field, not the preview";

    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("voiceCommandFieldEditor.line.tags"); }, "the line again"));
    EXPECT_EQ(tags->text(), QStringLiteral("garden, party"));
    ASSERT_TRUE(testing::xdotoolType(QStringLiteral(", lanterns")));
    ASSERT_TRUE(testing::waitUntil([&] { return tags->text().endsWith(QStringLiteral("lanterns")); }, "the typing"));
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(testing::waitUntil([&] { return !tags->isEditing(); }, "Escape to leave the line"));
    EXPECT_EQ(tags->text(), QStringLiteral("garden, party"));
    EXPECT_EQ(rig.store->localMutations().size(), 1) << "nothing of the taken-back edit was sent";
    EXPECT_TRUE(controller.isVisible());
    EXPECT_TRUE(rig.calls.isEmpty()) << "the preview was not cancelled";
}

// A choice (a place, a priority): the arrow keys move through it without sending; Return sends
// the choice; Escape takes it back to what the item holds.
TEST_F(VoiceCommandPreviewPanelDesktop, AChoiceIsSentOnReturnAndNotWhileTheArrowsMoveThroughIt)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    PanelRig rig;
    VoiceCommandPreviewPanelController controller(true);
    VoiceCommandPreviewOutcome task = readyOutcome("o1", VoiceCommandOutcomeKind::task);
    task.canonicalFields.insert("priority", { priorityValue("low"), VoiceCommandFieldOrigin::explicitSource, {} });
    task.appAlternatives = { appCandidate("notes", "t2") };
    ASSERT_NO_FATAL_FAILURE(showPreview(rig, controller, planOf({ task }), { { "t1", "Inbox" }, { "t2", "Errands" } }));
    ASSERT_NO_FATAL_FAILURE(openEditorsOf(controller, "o1"));
    auto* place = editorNamed<QComboBox>(controller, "o1", QStringLiteral("targetPicker"));
    ASSERT_TRUE(place);
    EXPECT_EQ(focusedName(), QStringLiteral("voiceCommandPreview.targetPicker"));
    EXPECT_EQ(place->currentText(), QStringLiteral("Inbox"));

    // Up to Errands (the places go by name), then Escape: nothing sent, Inbox again.
    ASSERT_TRUE(key("Up"));
    ASSERT_TRUE(testing::waitUntil([&] { return place->currentText() == QStringLiteral("Errands"); }, "Up to move"));
    EXPECT_TRUE(rig.store->localMutations().isEmpty());
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(testing::waitUntil([&] { return !editorsOf(controller, "o1")->isVisible(); }, "Escape to close the editors"));
    EXPECT_EQ(place->currentText(), QStringLiteral("Inbox"));
    EXPECT_TRUE(rig.store->localMutations().isEmpty());
    EXPECT_TRUE(rig.calls.isEmpty());

    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(testing::waitUntil([&] { return focusedName() == QLatin1String("voiceCommandPreview.targetPicker"); }, "the editors again"));
    ASSERT_TRUE(key("Up"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->localMutations().size() == 1; }, "Return to send the place"));
    EXPECT_EQ(rig.store->localMutations().last().operation, VoiceCommandPreviewOperation::selectTarget);
    EXPECT_EQ(rig.store->localMutations().last().targetToken, QStringLiteral("t2"));
    ASSERT_TRUE(testing::waitUntil([&] { return controller.model()->rows().first().destinationText == QStringLiteral("Errands"); },
        "the row to show the new place"));

    // The priority row: Space on its pencil opens its menu button, Space its menu; the arrows move
    // without sending, Return sends the choice.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("voiceCommandFieldEditor.edit.priority"), "o1"));
    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("voiceCommandFieldEditor.priority.priority"); },
        "the priority's menu button"));
    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(testing::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, "the priorities' menu"));
    ASSERT_TRUE(key("Down"));
    ASSERT_TRUE(key("Down"));
    EXPECT_EQ(rig.store->localMutations().size(), 1);
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->localMutations().size() == 2; }, "Return to send the priority"));
    EXPECT_EQ(rig.store->localMutations().last().value, priorityValue("medium"));
    EXPECT_TRUE(rig.calls.isEmpty()) << "neither confirmed nor cancelled";
}

// An open day is picked from its line's menu with the keyboard; the event's start is then typed in
// its row in the language's date form, sent on Return, and an unreadable one taken back by Escape.
TEST_F(VoiceCommandPreviewPanelDesktop, ADayIsPickedAndATimeIsChangedWithTheKeyboard)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    PanelRig rig;
    VoiceCommandPreviewPanelController controller(true);
    ASSERT_NO_FATAL_FAILURE(showPreview(rig, controller, planOf({ dayOpenEvent("e1"), readyOutcome("n1") })));
    // The day line's menu: Space opens it on its first day, Down moves to the second, Return picks it.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("voiceCommandPartialDate.menu"), "e1"));
    const qsizetype beforeDay = rig.store->localMutations().size();
    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(testing::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, "the days' menu"));
    ASSERT_TRUE(key("Down"));
    EXPECT_EQ(rig.store->localMutations().size(), beforeDay) << "moving through the days sends nothing";
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->localMutations().size() == 2; }, "Return to pick the day"));
    EXPECT_EQ(rig.store->localMutations().last().operation, VoiceCommandPreviewOperation::setDate);
    EXPECT_TRUE(rig.calls.isEmpty()) << "Return on a day picks it and confirms nothing";

    // The start's row now holds the placed time, in the event's zone; its month is typed over.
    auto* start = fieldPart<VoiceCommandFieldEditor>(controller, "e1", QStringLiteral("voiceCommandPreview.field.start"));
    ASSERT_TRUE(testing::waitUntil([&] { return (start = fieldPart<VoiceCommandFieldEditor>(controller, "e1",
                                                      QStringLiteral("voiceCommandPreview.field.start")))
                                                 && start->isVisible() && start->text().startsWith(QStringLiteral("Mar 21, 2026")); },
        "the start's row with the day"));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("voiceCommandFieldEditor.edit.start"), "e1"));
    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("voiceCommandFieldEditor.line.start"); }, "the line"));
    ASSERT_TRUE(key("Home"));
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(key("shift+Right"));
    ASSERT_TRUE(testing::xdotoolType(QStringLiteral("Apr")));
    ASSERT_TRUE(testing::waitUntil([&] { return start->text().startsWith(QStringLiteral("Apr 21, 2026")); }, "the month typed"));
    EXPECT_EQ(rig.store->localMutations().size(), 2) << "not sent while it is being typed";
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(testing::waitUntil([&] { return rig.store->localMutations().size() == 3; }, "Return to send the start"));
    EXPECT_EQ(rig.store->localMutations().last().fieldName, QStringLiteral("start"));
    EXPECT_EQ(rig.store->localMutations().last().value, voice_command_test::instantValue("2026-04-21T09:00:00+02:00"));

    // A date nobody can read is never sent: the line keeps it until Escape takes it back.
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("voiceCommandFieldEditor.edit.start"); }, "the pencil"))
        << focusedName().toStdString();
    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("voiceCommandFieldEditor.line.start"); }, "the line again"));
    ASSERT_TRUE(testing::xdotoolType(QStringLiteral(" or so")));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("voiceCommandFieldEditor.line.start"); },
        "the unreadable date to take the keyboard back"));
    EXPECT_TRUE(start->isEditing());
    ASSERT_TRUE(key("Escape"));
    ASSERT_TRUE(testing::waitUntil([&] { return !start->isEditing(); }, "Escape to leave the line"));
    EXPECT_EQ(rig.store->localMutations().size(), 3);
    EXPECT_TRUE(start->text().startsWith(QStringLiteral("Apr 21, 2026")));
    EXPECT_TRUE(rig.calls.isEmpty());
}

// A connect action whose request has something to connect lifts the application: the panel,
// which the user had left for another window, takes the keyboard back with the connect view's
// first option focused, as the program wires the flow's activation to the controller.
TEST_F(VoiceCommandPreviewPanelDesktop, AnOfferedRecoveryLiftsThePanelWithItsConnectViewFocused)
{
    if (!testing::isXcbTestChild()) {
        runBesideTarget();
        return;
    }
    voice_command_flow_test::RecoveryRig rig;
    for (VoiceCommandPreviewOutcome& outcome : rig.plan.outcomes) {
        if (outcome.outcomeID == QLatin1String("o3"))
            outcome.availability.recoveryOptions = { { QStringLiteral("apple_reminders"), std::nullopt, QStringLiteral("connect_app") } };
    }
    ASSERT_NO_FATAL_FAILURE(rig.show());
    VoiceCommandPreviewPanelController controller(true);
    ASSERT_TRUE(testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the focus"));
    controller.show(rig.store, InterfaceLanguage::english, {}, {});
    ASSERT_TRUE(controller.window());
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == controller.window()->winId(); }, "the panel to take the keyboard"));

    // The user goes back to the other window; the panel stays up without the keyboard.
    ASSERT_TRUE(testing::xdotoolActivate(targetWindow()));
    ASSERT_TRUE(testing::waitUntil([] { return testing::xdotoolInputFocus() == targetWindow(); }, "the target to have the focus again"));
    ASSERT_TRUE(controller.isVisible());

    QPointer<VozudiRidiConnectionRecoveryView> card;
    QObject::connect(&rig.host.state, &HubPanelState::vozudiRidiConnectionRecoveryRequestChanged, &controller, [&] {
        const std::optional<VozudiRidiConnectionRecoveryRequest> offered = rig.host.state.vozudiRidiConnectionRecoveryRequest();
        if (!offered || card)
            return;
        card = new VozudiRidiConnectionRecoveryView(
            *rig.flow, *offered, rig.flow->connectionSettingsFocus(*offered).options, InterfaceLanguage::english);
        controller.showConnectionContent(card);
    });
    rig.activate = [&] { controller.activate(); };

    rig.panel.callbacks.onRecovery(rig.outcome("o3"));

    EXPECT_EQ(rig.activations, 1);
    ASSERT_TRUE(card);
    ASSERT_TRUE(testing::waitUntil([&] { return testing::xdotoolInputFocus() == controller.window()->winId(); }, "the panel to take the keyboard back"));
    ASSERT_TRUE(testing::waitUntil([] { return focusedName() == QLatin1String("vozudi-ridi-connection-confirm"); }, "the connect card's confirm button to hold the focus"));
    controller.dismiss();
}

// Without a window manager a press on the bare desktop moves the keyboard nowhere and leaves the
// program's activation as it was: only the desktop's raw input stream sees it, and the app menu
// closes.
testing::TestDesktop* bareDesktop = nullptr;

class VoiceCommandAppMenuOnBareDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testing::isXcbTestChild())
            bareDesktop = new testing::TestDesktop(testing::TestDesktop::Options { .windowManager = false, .accessibility = false });
    }
    static void TearDownTestSuite()
    {
        delete bareDesktop;
        bareDesktop = nullptr;
    }
};

TEST_F(VoiceCommandAppMenuOnBareDesktop, APressBesideTheProgramsWindowsClosesTheAppMenu)
{
    if (!testing::isXcbTestChild()) {
        const QString missing = testing::TestDesktop::missingProgram({ QStringLiteral("xdotool") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        ASSERT_TRUE(bareDesktop->isRunning()) << bareDesktop->errorText().toStdString();
        testing::runCurrentTestInXcbChild(bareDesktop->environment());
        return;
    }
    PanelRig rig;
    VoiceCommandPreviewOutcome note = readyOutcome("o1");
    note.appAlternatives = { appCandidate("apple_notes", QStringLiteral("n1"), QStringLiteral("apple_notes.default")) };
    rig.load(planOf({ note }));
    VoiceCommandPreviewPanelController controller(true);
    controller.show(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    ASSERT_TRUE(controller.window());
    ASSERT_TRUE(testing::waitUntil([&] { return controller.window()->windowHandle()->isExposed(); }, "the panel to map"));
    auto* pill = controller.view()->findChild<VoiceCommandAppPickerButton*>(QStringLiteral("vozudi-ridi-app-picker-o1"));
    ASSERT_TRUE(pill && pill->isInteractive());
    emit pill->toggled();
    ASSERT_TRUE(testing::waitUntil([&] {
        auto* menu = controller.view()->findChild<VoiceCommandAppMenu*>();
        return menu && menu->isVisible();
    }, "the app menu to open"));

    // The screen's top left corner: the panel sits centred at its bottom.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint bare(screen.left() + 3, screen.top() + 3);
    ASSERT_FALSE(controller.window()->frameGeometry().adjusted(-8, -8, 8, 8).contains(bare));
    // The panel takes the keyboard as it maps; its activation arrives a moment later and, read
    // before it, would pass for one the press made.
    ASSERT_TRUE(testing::waitUntil([&] { return controller.window()->isActiveWindow(); }, "the panel to hold the keyboard"));
    const Qt::ApplicationState before = QGuiApplication::applicationState();
    ASSERT_TRUE(testing::xdotoolClickAt(bare));
    ASSERT_TRUE(testing::waitUntil([&] { return !controller.model()->expandedPickerID(); }, "the press beside the panel to close the menu"));
    EXPECT_EQ(QGuiApplication::applicationState(), before) << "the activation did not move: the raw stream saw the press";
    EXPECT_TRUE(rig.calls.isEmpty()) << "the menu closed, not the panel";
    EXPECT_TRUE(controller.isVisible());
}

} // namespace voice_command_panel_desktop_test
} // namespace venkal
