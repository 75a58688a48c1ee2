// The App Connections sheet's close rules (never while busy, asked over unsaved changes, Save
// closing only on success) and the studio's layout over the recorder: its rows, the primary and
// test buttons' rules, and the switch that asks over unsaved changes.

#include "connector-settings/studio/studio_app_connections_sheet.h"

#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "connector-settings/forms/mcp_settings_connector_editor_widget.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/design/feedback/venkal_toast_widget.h"
#include "connector-settings/studio/mcp_settings_studio_operations.h"
#include "connector-settings/studio/mcp_settings_studio_widget.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "tests/connectors/settings/mcp_settings_fake_operations.h"
#include "tests/connectors/settings/mcp_settings_hub_fixture.h"
#include "tests/support/desktop/trayless_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/parts_misread_in_view.h"
#include "tests/app/design/design_test_resources.h"
#include "app/design/venkal_typography.h"
#include "app/storage/raw_value_enum.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/keyboard_focus.h"

#include "app/shell/tarvo_palette.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFontMetricsF>
#include <QImage>
#include <QPointer>
#include <QLabel>
#include <QPainter>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

namespace venkal {
namespace {

using SheetClose = StudioAppConnectionsSheetModel::CloseAnswer;

TEST(StudioAppConnectionsSheetModel, ClosesAtOnceAsksOverChangesAndNeverWhileBusy)
{
    StudioAppConnectionsSheetModel sheet;
    EXPECT_EQ(sheet.closeRequest(), SheetClose::close);
    EXPECT_TRUE(sheet.canDismiss());

    const QUuid owner = QUuid::createUuid();
    int saves = 0;
    bool saveAnswer = false;
    sheet.coordinator().registerOwner(owner, [&]() -> QCoro::Task<bool> {
        ++saves;
        co_return saveAnswer;
    });
    sheet.coordinator().setBusy(true);
    EXPECT_EQ(sheet.closeRequest(), SheetClose::ignored) << "a test runs";
    EXPECT_FALSE(sheet.canDismiss());
    sheet.coordinator().setBusy(false);

    sheet.coordinator().setHasConnectorChanges(true, owner);
    EXPECT_EQ(sheet.closeRequest(), SheetClose::confirm);
    EXPECT_TRUE(sheet.confirmsClose());
    EXPECT_FALSE(sheet.canDismiss());
    sheet.keepOpen();
    EXPECT_FALSE(sheet.confirmsClose());

    EXPECT_FALSE(testing::resultOf(sheet.save())) << "a refused save keeps the sheet open";
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(sheet.isSaving());
    saveAnswer = true;
    EXPECT_TRUE(testing::resultOf(sheet.save()));
    EXPECT_EQ(saves, 2);

    sheet.coordinator().setHasConnectorChanges(false, owner);
    EXPECT_TRUE(testing::resultOf(sheet.save())) << "reverted meanwhile: nothing to save";
    EXPECT_EQ(saves, 2);
}

// "Save" in the question before closing that fails leaves the sheet open and says why in it: a
// desktop may have no tray, and the status line is only its copy.
TEST(StudioAppConnectionsSheet, AFailedSaveFromTheQuestionIsAnsweredInTheSheet)
{
    ASSERT_TRUE(testing::desktopHasNoTray());
    testing::SettingsOverHub hub;
    StudioAppConnectionsSheetWidget sheet(*hub.state);
    sheet.resize(900, 700);
    sheet.show();
    sheet.appeared();
    // The view's save replaced by one that fails as a conflicting commit does.
    const QUuid owner = QUuid::createUuid();
    const QString reason = QStringLiteral("Connector drafts conflict. Close Settings and try again.");
    AppState* state = hub.state.get();
    sheet.model().coordinator().registerOwner(owner, [state, reason]() -> QCoro::Task<bool> {
        state->setVoiceWorkflowStatusMessage(reason);
        co_return false;
    });
    sheet.model().coordinator().setHasConnectorChanges(true, owner);
    // The person was working in the sheet, by the keyboard, when they asked to close.
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.isActiveWindow(); }, "the sheet in front"));
    auto* working = sheet.findChild<QWidget*>(QStringLiteral("studio-search"));
    ASSERT_TRUE(working);
    KeyboardFocus::giveFocus(*working, true);
    EXPECT_FALSE(sheet.requestClose());
    auto* save = sheet.findChild<QAbstractButton*>(QStringLiteral("studio-sheet-save"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == save; }, "the question's Save in focus"));
    QTest::keyClick(save, Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const VenkalToastWidget* toast = VenkalToastPresenter::shown(sheet);
            return toast && toast->isVisible() && toast->model().message == reason;
        },
        "the reason in the sheet"));
    EXPECT_EQ(VenkalToastPresenter::shown(sheet)->model().kind, VenkalToastModel::Kind::error);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(hub.status(), reason);
    // The keyboard goes back to the work the refused save leaves to mend, never to nothing.
    EXPECT_EQ(QApplication::focusWidget(), working);
    EXPECT_TRUE(KeyboardFocus::cameByKeyboard(*working));
}

VoiceWorkflowConnectorConfig studioLayoutSaved(VoiceWorkflowConnectorKind kind, bool enabled = true)
{
    VoiceWorkflowConnectorConfig made;
    made.id = QUuid::createUuid();
    made.kind = kind;
    made.isEnabled = enabled;
    made.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    made.updatedAt = made.createdAt;
    return made;
}

struct StudioLayoutRig {
    MCPSettingsFakeOperations operations;
    StarterPackSettingsSaveCoordinator coordinator;
    std::unique_ptr<MCPSettingsViewModel> view;
    std::unique_ptr<MCPSettingsStudioOperations> studio;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    MCPSettingsStudioWidget* widget = nullptr;
    // What the clipboard holds; the desktop's when unset.
    std::function<std::optional<QString>()> clipboard;

    void make()
    {
        MCPSettingsViewModel::Inputs inputs;
        inputs.presentation = MCPSettingsPresentation::studio;
        inputs.saveCoordinator = &coordinator;
        inputs.clipboardText = clipboard;
        view = std::make_unique<MCPSettingsViewModel>(operations, std::move(inputs));
        studio = std::make_unique<MCPSettingsStudioOperations>(*view,
            [](VoiceWorkflowConnectorConfig, QString, CancellationToken) -> QCoro::Task<std::optional<StudioConnectionTestEvidence>> {
                co_return std::nullopt;
            });
        widget = new MCPSettingsStudioWidget(*view, *studio, nullptr, window.get());
        window->resize(900, 600);
        view->initializeSettingsView();
        ASSERT_TRUE(testing::waitUntil([&] { return view->editorHoldsCurrentKey(); }, "the first draft in the editor"));
    }
    QAbstractButton* button(const QString& name) const { return widget->findChild<QAbstractButton*>(name); }
};

// Every app's name in the list shows whole in every language: the list is as wide as its
// longest name needs (Spanish and Portuguese name the mail drafts at length). A row gives its
// title what is left after its padding, its 30 px logo and the spacing after it, and its padding.
TEST(MCPSettingsStudioWidget, EveryAppsNameInTheListShowsWholeInEveryLanguage)
{
    // Measured in the faces the design names, as the program draws them.
    static const int registered = VenkalTypography::registerFontFiles(testing::checkoutResourcesFolder() + QStringLiteral("/Fonts"));
    ASSERT_GT(registered, 0) << "the theme fonts are missing from the checkout";
    const QFontMetricsF title(VenkalTypography::font(VenkalTextStyle::body));
    constexpr int titleInset = 10 + 30 + 10 + 10;
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        SCOPED_TRACE(rawValue(language).toStdString());
        StudioLayoutRig rig;
        rig.operations.language = language;
        ASSERT_NO_FATAL_FAILURE(rig.make());
        rig.window->show();
        QCoreApplication::processEvents();
        const QList<QAbstractButton*> rows = rig.widget->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^studio-row-")));
        ASSERT_GE(rows.size(), 9);
        for (const QAbstractButton* row : rows)
            EXPECT_LE(title.horizontalAdvance(row->text()), row->width() - titleInset) << row->text().toStdString();
    }
}

TEST(MCPSettingsStudioWidget, RowsButtonsAndTheQuestionBeforeLeavingUnsavedChanges)
{
    StudioLayoutRig rig;
    rig.operations.saved = { studioLayoutSaved(VoiceWorkflowConnectorKind::notionAPI),
        studioLayoutSaved(VoiceWorkflowConnectorKind::thingsURLScheme, false) };
    rig.make();
    EXPECT_EQ(rig.widget->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^studio-row-"))).size(), 10);
    EXPECT_EQ(rig.button(QStringLiteral("studio-primary"))->text(), QStringLiteral("Connect")) << "nothing saved for the first app";
    EXPECT_FALSE(rig.button(QStringLiteral("studio-test"))->isEnabled());
    EXPECT_TRUE(rig.button(QStringLiteral("studio-disconnect"))->isHidden());

    rig.widget->selectPreset(MCPSettingsConnectorPreset::notion);
    ASSERT_TRUE(testing::waitUntil([&] { return rig.view->editorHoldsCurrentKey(); }));
    EXPECT_EQ(rig.button(QStringLiteral("studio-primary"))->text(), QStringLiteral("Save connection"));
    EXPECT_FALSE(rig.button(QStringLiteral("studio-primary"))->isEnabled()) << "nothing changed yet";
    EXPECT_TRUE(rig.button(QStringLiteral("studio-test"))->isEnabled());
    EXPECT_FALSE(rig.button(QStringLiteral("studio-disconnect"))->isHidden());
    EXPECT_EQ(rig.widget->healthWord(MCPSettingsConnectorPreset::things), QStringLiteral("Disabled"));

    // Unsaved edits: the test is refused and leaving asks first; Discard switches.
    rig.view->setDisplayName(QStringLiteral("Edited"));
    ASSERT_TRUE(rig.view->studioHasChanges());
    EXPECT_FALSE(rig.button(QStringLiteral("studio-test"))->isEnabled());
    rig.widget->selectPreset(MCPSettingsConnectorPreset::things);
    EXPECT_EQ(rig.view->state().selectedPreset, MCPSettingsConnectorPreset::notion);
    auto* dialog = rig.window->findChild<VenkalChoiceDialogWidget*>(QStringLiteral("studio-unsaved-dialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), QStringLiteral("Save changes?"));
    QAbstractButton* discard = nullptr;
    for (QAbstractButton* choice : dialog->buttons()) {
        if (choice->objectName() == QLatin1String("studio-switch-discard"))
            discard = choice;
    }
    ASSERT_TRUE(discard);
    discard->click();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.view->state().selectedPreset == MCPSettingsConnectorPreset::things; }));
    EXPECT_FALSE(rig.view->state().studioPendingPreset);
    EXPECT_TRUE(rig.operations.commits.isEmpty());
}

// In a sheet too low for the whole list, the rows below its view (and above it, once scrolled
// down) read as hidden to a screen reader, any row partly in view as showing; Tab still reaches
// the last row and scrolls it in.
TEST(MCPSettingsStudioWidget, TheAppRowsReadAsShowingOnlyWhileInTheListsView)
{
    StudioLayoutRig rig;
    rig.make();
    rig.window->resize(900, 420);
    rig.window->show();
    const QList<QWidget*> rows = [&] {
        QList<QWidget*> found;
        for (QAbstractButton* row : rig.widget->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^studio-row-"))))
            found << row;
        return found;
    }();
    ASSERT_GE(rows.size(), 9);
    QScrollArea* area = nullptr;
    for (QWidget* up = rows.first()->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    ASSERT_TRUE(area);
    const auto hiddenRows = [&] {
        return std::count_if(rows.cbegin(), rows.cend(), [](QWidget* row) { return AccessibleRole::isHidden(*row); });
    };
    ASSERT_TRUE(testing::waitUntil([&] { return area->verticalScrollBar()->maximum() > 0 && hiddenRows() > 0; }))
        << "the list is longer than its view, so some rows are out of it";
    EXPECT_EQ(testing::partsMisreadInView(*area, rows), QStringList());

    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    ASSERT_TRUE(testing::waitUntil([&] { return !AccessibleRole::isHidden(*rows.last()); }));
    EXPECT_TRUE(AccessibleRole::isHidden(*rows.first()));
    EXPECT_EQ(testing::partsMisreadInView(*area, rows), QStringList());

    area->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(testing::waitUntil([&] { return AccessibleRole::isHidden(*rows.last()); }));
    rig.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window.get()));
    rows.at(rows.size() - 2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows.at(rows.size() - 2), Qt::Key_Tab);
    ASSERT_TRUE(testing::waitUntil([&] { return rows.last()->hasFocus() && !AccessibleRole::isHidden(*rows.last()); }));
    EXPECT_EQ(testing::partsMisreadInView(*area, rows), QStringList());
}

// Tab goes from the sheet's header to its top tabs, then the search field and the category
// filter, then the list and the editor; the filter has a name of its own beside the "Apps" tab.
TEST(MCPSettingsStudioWidget, TabGoesFromTheHeaderToTheTopTabsAndTheFilterHasItsOwnName)
{
    StudioLayoutRig rig;
    // The sheet's header stands above, made before the apps.
    auto* close = new QPushButton(QStringLiteral("Close"), rig.window.get());
    rig.make();
    rig.widget->selectPreset(MCPSettingsConnectorPreset::notion);
    ASSERT_TRUE(testing::waitUntil([&] { return rig.view->editorHoldsCurrentKey(); }));
    rig.window->show();
    auto* picker = rig.widget->findChild<QWidget*>(QStringLiteral("studio-section-picker"));
    auto* search = rig.widget->findChild<QWidget*>(QStringLiteral("studio-search"));
    auto* category = rig.widget->findChild<QWidget*>(QStringLiteral("studio-category"));
    ASSERT_TRUE(picker && search && category);
    QList<QAbstractButton*> tabs = picker->findChildren<QAbstractButton*>();
    ASSERT_EQ(tabs.size(), 2);
    // The chain from the sheet's own start, as Tab walks it.
    QList<QWidget*> chain;
    for (QWidget* at = rig.window->nextInFocusChain(); at && at != rig.window.get() && chain.size() < 2000; at = at->nextInFocusChain())
        chain.append(at);
    QWidget* editor = rig.widget->findChild<MCPSettingsConnectorEditorWidget*>();
    ASSERT_TRUE(editor);
    QWidget* editorField = nullptr;
    for (QWidget* each : chain) {
        if (editor->isAncestorOf(each) && (each->focusPolicy() & Qt::TabFocus) && each->isVisible()) {
            editorField = each;
            break;
        }
    }
    ASSERT_TRUE(editorField);
    EXPECT_LT(chain.indexOf(close), chain.indexOf(tabs.first()));
    EXPECT_LT(chain.indexOf(tabs.first()), chain.indexOf(tabs.at(1)));
    EXPECT_LT(chain.indexOf(tabs.at(1)), chain.indexOf(search)) << "the top tabs before the search field";
    EXPECT_LT(chain.indexOf(search), chain.indexOf(category));
    EXPECT_LT(chain.indexOf(category), chain.indexOf(editorField)) << "and the editor after them";
    QAccessibleInterface* filter = QAccessible::queryAccessibleInterface(category);
    EXPECT_EQ(filter->text(QAccessible::Name), QStringLiteral("Category"));
    EXPECT_NE(filter->text(QAccessible::Name), tabs.first()->text());
}

// The paste button's refusal shows over the studio, whose own line never carries it: a clipboard
// too large to read leaves the token as it was and says so; a paste that fills says nothing more.
TEST(MCPSettingsStudioWidget, APasteTheClipboardCannotServeIsAnsweredOverTheSheet)
{
    ASSERT_TRUE(testing::desktopHasNoTray());
    StudioLayoutRig rig;
    QString held(2 * 1024 * 1024, QLatin1Char('x'));
    rig.clipboard = [&held] { return std::optional<QString>(held); };
    rig.make();
    rig.window->show();
    rig.widget->selectPreset(MCPSettingsConnectorPreset::todoist);
    ASSERT_TRUE(testing::waitUntil([&] { return rig.view->editorHoldsCurrentKey(); }));
    const auto paste = [&] {
        auto* button = rig.widget->findChild<QAbstractButton*>(QStringLiteral("connectorPastePrimary"));
        ASSERT_NE(button, nullptr);
        button->click();
    };
    paste();
    const VenkalToastWidget* toast = VenkalToastPresenter::shown(*rig.window);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->model().message, QStringLiteral("The clipboard holds too much text to paste here. Copy a shorter text and try again."));
    EXPECT_EQ(toast->model().kind, VenkalToastModel::Kind::error);
    EXPECT_TRUE(rig.view->state().bearerToken.isEmpty());

    QPointer<const VenkalToastWidget> refused = toast;
    held = QStringLiteral("  token-1234  ");
    paste();
    EXPECT_EQ(rig.view->state().bearerToken, QStringLiteral("token-1234"));
    EXPECT_EQ(VenkalToastPresenter::shown(*rig.window), refused.data()) << "a fill is answered by its field";
}

// A locked keyring leaves a token-bearing connector's field empty: its Enabled switch can still
// be saved (the empty field keeps the stored token), and once the keyring is unlocked, coming
// back to the window brings the token in without reopening the sheet.
TEST(MCPSettingsStudioWidget, ALockedKeyringStillSavesTheEnabledSwitchAndTheTokenFollowsTheUnlock)
{
    StudioLayoutRig rig;
    const VoiceWorkflowConnectorConfig todoist = studioLayoutSaved(VoiceWorkflowConnectorKind::todoistAPI);
    rig.operations.saved = { todoist };
    rig.operations.storeSecret(todoist.id, QStringLiteral("kept-token"));
    rig.operations.keyring->setFailure(SecretStoreError { SecretStoreError::Kind::denied, QStringLiteral("locked") });
    rig.make();
    rig.widget->selectPreset(MCPSettingsConnectorPreset::todoist);
    ASSERT_TRUE(testing::waitUntil([&] { return rig.view->editorHoldsCurrentKey(); }));
    QAbstractButton* primary = rig.button(QStringLiteral("studio-primary"));
    EXPECT_EQ(primary->text(), QStringLiteral("Save connection"));
    EXPECT_TRUE(rig.view->state().bearerToken.isEmpty());
    EXPECT_FALSE(primary->isEnabled()) << "nothing changed yet";

    rig.view->setConnectorEnabled(todoist, false);
    ASSERT_TRUE(primary->isEnabled()) << "the switch is saved without the token it cannot read";
    primary->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !rig.operations.commits.isEmpty() && !rig.view->state().isSaving; }));
    ASSERT_EQ(rig.operations.commits.front().mutations.size(), 1);
    const VoiceWorkflowConnectorSettingsMutation& saved = rig.operations.commits.front().mutations.front();
    EXPECT_FALSE(saved.connector.isEnabled);
    EXPECT_EQ(saved.secret, std::nullopt) << "the stored token is left alone";
    EXPECT_FALSE(saved.requiresValidation) << "nothing to test the unread token with";

    // Unlocked elsewhere; the user comes back to the window.
    rig.operations.keyring->setFailure(std::nullopt);
    rig.window->show();
    rig.window->activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.view->state().bearerToken == QLatin1String("kept-token"); },
        "the token read once the window is active again"));
    EXPECT_FALSE(rig.view->state().editorStoredSecretUnread);
    EXPECT_FALSE(rig.view->studioHasChanges()) << "the token read is no edit";
}

// A connection whose secret a failed save could not put back says so when it is opened.
TEST(MCPSettingsStudioWidget, AConnectionWithAnUnconfirmedSecretSaysSoWhenOpened)
{
    StudioLayoutRig rig;
    VoiceWorkflowConnectorConfig todoist = studioLayoutSaved(VoiceWorkflowConnectorKind::todoistAPI);
    todoist.displayName = QStringLiteral("Work tasks");
    todoist.secretUnconfirmedAt = todoist.createdAt;
    rig.operations.saved = { todoist };
    rig.make();
    rig.widget->selectPreset(MCPSettingsConnectorPreset::todoist);
    ASSERT_TRUE(testing::waitUntil([&] { return rig.view->editorHoldsCurrentKey(); }));
    auto* status = rig.widget->findChild<QLabel*>(QStringLiteral("studio-status"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("\u201CWork tasks\u201D may hold a secret that was never saved")))
        << status->text().toStdString();

    // Its test says the same rather than trying the secret that was never saved.
    rig.view->mutableState().studioStatus.reset();
    testing::resultOf(rig.studio->testStudioConnection());
    EXPECT_TRUE(rig.view->state().studioStatus.value_or(QString()).startsWith(QStringLiteral("\u201CWork tasks\u201D may hold")))
        << rig.view->state().studioStatus.value_or(QString()).toStdString();
    EXPECT_FALSE(rig.view->state().isTestingConnector);
}

// In the dark appearance the sheet's own background shows behind the app's name, drawn in the
// dark palette's light text: the scroll area that holds it fills with no light colour of its own.
TEST(MCPSettingsStudioWidget, TheSheetsBackgroundShowsBehindItsTextsInTheDarkAppearance)
{
    // The sheet paints its background itself, as the themed sheet does, not through the palette
    // its children would inherit.
    struct DarkBackdrop : QWidget {
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
    };
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    StudioLayoutRig rig;
    rig.window = std::make_unique<DarkBackdrop>();
    rig.make();
    rig.window->show();
    const QLabel* title = rig.widget->findChild<QLabel*>(QStringLiteral("studio-title"));
    ASSERT_TRUE(title);
    ASSERT_TRUE(testing::waitUntil([&] { return title->isVisible() && !title->text().isEmpty(); }, "the app's name shown"));
    const QImage shot = rig.window->grab().toImage();
    const QPoint corner = title->mapTo(rig.window.get(), QPoint(0, 0)) * shot.devicePixelRatio();
    EXPECT_LT(qGray(shot.pixel(corner + QPoint(1, 1))), 64) << "behind " << title->text().toStdString();

    // The list's rows and the search field are the toolkit's own controls: their texts too are
    // light on the dark card, not the light palette's dark text.
    const auto lightestIn = [&](const QWidget* control) {
        const QRect area(control->mapTo(rig.window.get(), QPoint(0, 0)) * shot.devicePixelRatio(), control->size() * shot.devicePixelRatio());
        int lightest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                lightest = std::max(lightest, qGray(shot.pixel(x, y)));
        }
        return lightest;
    };
    const QList<QAbstractButton*> rows = rig.widget->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^studio-row-")));
    ASSERT_GE(rows.size(), 2);
    const QAbstractButton* unchosen = rows.at(0)->isChecked() ? rows.at(1) : rows.at(0);
    EXPECT_GT(lightestIn(unchosen), 150) << "the row's text " << unchosen->text().toStdString();
    const QWidget* search = rig.widget->findChild<QWidget*>(QStringLiteral("studio-search"));
    ASSERT_TRUE(search);
    EXPECT_LT(qGray(search->palette().color(QPalette::Base).rgb()), 96) << "the search field's own fill";
    EXPECT_GT(qGray(search->palette().color(QPalette::PlaceholderText).rgb()) - qGray(search->palette().color(QPalette::Base).rgb()), 60)
        << "its placeholder against it";
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
}

// The card is drawn with the kit's controls: no stock button, menu button, combo box, line or
// field of the toolkit beside them (the connector form inside is its own view), its action
// buttons as tall as the kit's, its scroll bars the kit's thin ones; the category menu opens the
// kit's rows with the current category ticked.
TEST(MCPSettingsStudioWidget, TheCardIsDrawnWithTheKitsControls)
{
    StudioLayoutRig rig;
    rig.make();
    rig.window->show();
    QCoreApplication::processEvents();
    const QStringList stock { QStringLiteral("QPushButton"), QStringLiteral("QToolButton"), QStringLiteral("QComboBox"),
        QStringLiteral("QCheckBox"), QStringLiteral("QLineEdit"), QStringLiteral("QFrame"), QStringLiteral("QMenu") };
    const auto* form = rig.widget->findChild<MCPSettingsConnectorEditorWidget*>();
    ASSERT_TRUE(form);
    for (const QWidget* child : rig.widget->findChildren<QWidget*>()) {
        if (form == child || form->isAncestorOf(child))
            continue;
        EXPECT_FALSE(stock.contains(QLatin1String(child->metaObject()->className())))
            << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
    for (const char* name : { "studio-primary", "studio-test" }) {
        QAbstractButton* action = rig.button(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        EXPECT_EQ(action->sizeHint().height(), int(VenkalButtonMetrics::of(VenkalButtonSize::medium).controlHeight)) << name;
    }
    for (const QScrollBar* bar : rig.widget->findChildren<QScrollBar*>())
        EXPECT_NE(bar->style(), QApplication::style()) << "a bar in the desktop style's look";

    auto* category = rig.widget->findChild<VenkalMenuChromeWidget*>(QStringLiteral("studio-category"));
    ASSERT_TRUE(category);
    EXPECT_EQ(category->text(), QStringLiteral("All"));
    category->click();
    QPointer<MenuRowPopup> menu = category->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->rows().size(), 6);
    EXPECT_TRUE(menu->rows().at(0)->isChecked());
    menu->rows().at(2)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return category->text() == QStringLiteral("Tasks"); }, "the category chosen"));
    EXPECT_EQ(rig.view->state().studioCategory, StudioAppCategory::tasks);
    const qsizetype tasks = rig.studio->studioPresets().size();
    EXPECT_LT(tasks, 10);
    EXPECT_EQ(rig.widget->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^studio-row-"))).size(), tasks);
}

} // namespace
} // namespace venkal
