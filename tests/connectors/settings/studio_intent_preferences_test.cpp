// The studio's intent preferences over a recorder of the application state: the local catalog
// first, the backend's options on the first picker opening only, a choice that shows when its
// catalog arrives, a clear that is local and at once, and an account or connector change that
// drops what was loaded; the rows and the picker popup drawn from it; and the studio's section
// picker that swaps the apps for them.

#include "connector-settings/studio/studio_intent_preferences_model.h"
#include "connector-settings/studio/studio_intent_preferences_widget.h"

#include "connector-settings/studio/mcp_settings_studio_operations.h"
#include "connector-settings/studio/mcp_settings_studio_widget.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "studio/page/studio_overview_widgets.h"
#include "tests/connectors/settings/mcp_settings_fake_operations.h"

#include "app/localization/interface_language.h"
#include "tests/support/runner/test_wait.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/layout/menu_rows.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using PreferenceKind = VoiceCommandOutcomeKind;
using testing::waitUntil;

const VoiceCommandCapabilityProfileScope preferencesScope { QStringLiteral("uid-a"), QStringLiteral("live") };

// The application state's part: a local catalog, a backend whose answers can be held, and the
// store's clears.
class StudioPreferencesRecorder final : public StudioIntentPreferencesOperations {
public:
    StudioPreferencesRecorder() { gate.setSingleShot(true); }

    QList<VoiceWorkflowConnectorConfig> saved;
    std::optional<VoiceCommandCapabilityProfileScope> scope = preferencesScope;
    QList<VoiceCommandStoredAppPreference> stored;
    QList<StudioPreferenceOption> offered;
    QHash<StudioPreferenceOption, QString> labels;
    bool backendFails = false;
    bool holds = false;
    QTimer gate;
    int loads = 0;
    QList<std::pair<StudioPreferenceOption, PreferenceKind>> choices;
    QList<VoiceCommandAppPreferenceKey> clears;
    std::function<void()> onChange;

    void release()
    {
        holds = false;
        gate.start(0);
    }
    QList<VoiceWorkflowConnectorConfig> connectors() const override { return saved; }
    InterfaceLanguage interfaceLanguage() const override { return InterfaceLanguage::english; }
    std::optional<VoiceCommandCapabilityProfileScope> currentScope() const override { return scope; }
    std::optional<StudioPreferenceCatalog> localCatalog() override
    {
        if (!scope)
            return std::nullopt;
        return StudioPreferenceCatalog { *scope, {}, {}, stored };
    }
    QCoro::Task<std::optional<StudioPreferenceCatalog>> loadCatalog(CancellationToken) override
    {
        ++loads;
        if (holds)
            co_await qCoro(&gate, &QTimer::timeout);
        if (backendFails || !scope)
            co_return std::nullopt;
        co_return StudioPreferenceCatalog { *scope, offered, labels, stored };
    }
    QCoro::Task<std::optional<StudioPreferenceCatalog>> setPreference(
        StudioPreferenceOption option, PreferenceKind kind, VoiceCommandCapabilityProfileScope, CancellationToken) override
    {
        choices.append({ option, kind });
        if (holds)
            co_await qCoro(&gate, &QTimer::timeout);
        if (backendFails)
            co_return std::nullopt;
        stored.removeIf([kind](const VoiceCommandStoredAppPreference& preference) { return preference.key.outcomeKind == kind; });
        stored.append(storedChoice(option));
        co_return StudioPreferenceCatalog { *scope, offered, labels, stored };
    }
    void clearStoredPreference(const VoiceCommandAppPreferenceKey& key) override
    {
        clears.append(key);
        stored.removeIf([&key](const VoiceCommandStoredAppPreference& preference) { return preference.key == key; });
    }
    void observe(QObject*, std::function<void()> react) override { onChange = std::move(react); }

    static VoiceCommandStoredAppPreference storedChoice(const StudioPreferenceOption& chosen)
    {
        VoiceCommandStoredAppPreference preference;
        preference.key = { preferencesScope.accountScope, preferencesScope.environment, chosen.outcomeKind,
            VoiceCommandPreferenceContext::default_ };
        preference.profileID = chosen.profileID;
        preference.connectorID = chosen.connectorID;
        preference.connectorInstanceID = chosen.connectorInstanceID;
        preference.capabilityRevision = chosen.capabilityRevision;
        preference.targetToken = chosen.targetToken;
        preference.selectionMode = VoiceCommandPreferenceSelectionMode::explicit_;
        return preference;
    }
};

struct StudioPreferencesRig {
    StudioPreferencesRecorder backend;
    QList<bool> busy;
    VoiceWorkflowConnectorConfig notes;
    StudioPreferenceOption inNotes;
    StudioPreferenceOption unlabelled;
    std::unique_ptr<StudioIntentPreferencesModel> model;

    StudioPreferencesRig()
    {
        notes.id = QUuid::createUuid();
        notes.kind = VoiceWorkflowConnectorKind::obsidianVault;
        notes.displayName = QStringLiteral("Vault");
        backend.saved = { notes };
        const QString instance = notes.id.toString(QUuid::WithoutBraces);
        inNotes = { PreferenceKind::note, QStringLiteral("obsidian.note"), QStringLiteral("obsidian"), instance, QStringLiteral("r1"),
            QStringLiteral("inbox") };
        unlabelled = inNotes;
        unlabelled.targetToken = QStringLiteral("other");
        backend.offered = { inNotes, unlabelled };
        backend.labels = { { inNotes, QStringLiteral("Vault · Inbox") } };
        model = std::make_unique<StudioIntentPreferencesModel>(backend, [this](bool saving) { busy.append(saving); });
    }
    void loaded()
    {
        model->openPicker(PreferenceKind::note);
        ASSERT_TRUE(waitUntil([this] { return model->loading().hasLoadedOptions(); }, "the options"));
    }
};

TEST(StudioIntentPreferences, WithoutACatalogEveryRowIsADashWithItsPickerOff)
{
    StudioPreferencesRig rig;
    rig.backend.scope.reset();
    rig.model->appeared();
    QStringList titles;
    for (const PreferenceKind kind : StudioIntentPreferencesModel::kinds()) {
        const StudioIntentPreferencesModel::Row row = rig.model->row(kind);
        titles << row.title;
        EXPECT_EQ(row.selectionTitle, QStringLiteral("—"));
        EXPECT_FALSE(row.isEnabled);
        EXPECT_EQ(row.accessibilityTitle, QStringLiteral("Choose destination"));
    }
    EXPECT_EQ(titles, (QStringList { "Calendar", "Note", "Reminder", "Task", "Draft" }));
    EXPECT_TRUE(rig.model->loading().hasError());
    EXPECT_EQ(rig.backend.loads, 0) << "showing never asks the backend";
}

TEST(StudioIntentPreferences, TheFirstPickerOpeningLoadsOnceAndNoDestinationsOnlyAfterASuccess)
{
    StudioPreferencesRig rig;
    rig.model->appeared();
    EXPECT_EQ(rig.model->row(PreferenceKind::note).selectionTitle, QStringLiteral("No preference"));
    EXPECT_TRUE(rig.model->row(PreferenceKind::note).isEnabled);

    rig.backend.holds = true;
    rig.model->openPicker(PreferenceKind::note);
    EXPECT_TRUE(rig.model->loading().isLoading());
    rig.model->openPicker(PreferenceKind::task);
    EXPECT_EQ(rig.model->pickerKind(), PreferenceKind::task) << "one picker at a time";
    rig.model->closePicker(PreferenceKind::note);
    EXPECT_EQ(rig.model->pickerKind(), PreferenceKind::task) << "closing another kind's leaves this one";
    EXPECT_EQ(rig.backend.loads, 1);
    EXPECT_FALSE(rig.model->showsNoDestinations(PreferenceKind::task)) << "not while loading";
    rig.backend.release();
    ASSERT_TRUE(waitUntil([&] { return rig.model->loading().hasLoadedOptions(); }, "the options"));
    EXPECT_TRUE(rig.model->showsNoDestinations(PreferenceKind::task));
    EXPECT_FALSE(rig.model->showsNoDestinations(PreferenceKind::note));
    const StudioIntentPreferencesModel::Row note = rig.model->row(PreferenceKind::note);
    ASSERT_EQ(note.options.size(), 2);
    EXPECT_EQ(rig.model->optionTitle(note.options[0]), QStringLiteral("Vault · Inbox"));
    EXPECT_EQ(rig.model->optionTitle(note.options[1]), QStringLiteral("Choose again"));
    rig.model->closePicker(PreferenceKind::task);
    rig.model->openPicker(PreferenceKind::note);
    EXPECT_EQ(rig.backend.loads, 1) << "later openings use what was loaded";

    // A failed load: an error, never "No available destinations".
    rig.backend.backendFails = true;
    rig.model->refresh();
    ASSERT_TRUE(waitUntil([&] { return !rig.model->loading().isLoading(); }, "the failed load"));
    EXPECT_TRUE(rig.model->loading().hasError());
    EXPECT_FALSE(rig.model->showsNoDestinations(PreferenceKind::task));
}

TEST(StudioIntentPreferences, AChoiceClosesThePickerAndShowsWhenItsCatalogArrivesWhileTheHostHearsBusy)
{
    StudioPreferencesRig rig;
    rig.model->appeared();
    ASSERT_NO_FATAL_FAILURE(rig.loaded());
    rig.busy.clear();
    rig.backend.holds = true;
    rig.model->set(rig.inNotes, PreferenceKind::note);
    EXPECT_FALSE(rig.model->pickerKind());
    EXPECT_EQ(rig.busy, QList<bool> { true });
    EXPECT_FALSE(rig.model->row(PreferenceKind::note).isEnabled) << "its own picker is off while it saves";
    EXPECT_TRUE(rig.model->row(PreferenceKind::task).isEnabled);
    EXPECT_EQ(rig.model->row(PreferenceKind::note).selectionTitle, QStringLiteral("No preference")) << "nothing before the result";
    rig.backend.release();
    ASSERT_TRUE(waitUntil([&] { return !rig.model->loading().savingKind(); }, "the save"));
    EXPECT_EQ(rig.busy, (QList<bool> { true, false }));
    const StudioIntentPreferencesModel::Row note = rig.model->row(PreferenceKind::note);
    EXPECT_EQ(note.selectionTitle, QStringLiteral("Vault · Inbox"));
    ASSERT_TRUE(note.connector);
    EXPECT_EQ(note.connector->id, rig.notes.id);
    EXPECT_TRUE(note.hasSavedPreference);

    // Leaving while a save runs cancels it and tells the host it is no longer busy.
    rig.backend.holds = true;
    rig.model->set(rig.unlabelled, PreferenceKind::note);
    rig.busy.clear();
    rig.model->disappeared();
    ASSERT_FALSE(rig.busy.isEmpty());
    EXPECT_FALSE(rig.busy.contains(true)) << "only told it is not busy";
    rig.backend.release();
    ASSERT_TRUE(waitUntil([&] { return !rig.backend.gate.isActive(); }, "the held answer to go"));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.model->row(PreferenceKind::note).selectionTitle, QStringLiteral("Vault · Inbox")) << "the cancelled save shows nothing";
}

TEST(StudioIntentPreferences, AClearIsLocalAndAtOnceAndAnotherAccountsCatalogClearsNothing)
{
    StudioPreferencesRig rig;
    rig.backend.stored = { StudioPreferencesRecorder::storedChoice(rig.inNotes) };
    rig.model->appeared();
    ASSERT_NO_FATAL_FAILURE(rig.loaded());
    EXPECT_EQ(rig.model->row(PreferenceKind::note).selectionTitle, QStringLiteral("Vault · Inbox"));

    rig.model->clear(PreferenceKind::note);
    ASSERT_EQ(rig.backend.clears.size(), 1);
    EXPECT_EQ(rig.backend.clears.first(),
        (VoiceCommandAppPreferenceKey { QStringLiteral("uid-a"), QStringLiteral("live"), PreferenceKind::note, VoiceCommandPreferenceContext::default_ }));
    EXPECT_FALSE(rig.model->pickerKind());
    EXPECT_EQ(rig.model->row(PreferenceKind::note).selectionTitle, QStringLiteral("No preference"));
    EXPECT_EQ(rig.backend.loads, 1) << "no backend request";
    EXPECT_EQ(rig.model->row(PreferenceKind::note).options.size(), 2) << "the loaded options stay";

    // Signed in as another account meanwhile: a fresh local catalog, the stored choices untouched.
    rig.backend.stored = { StudioPreferencesRecorder::storedChoice(rig.inNotes) };
    rig.model->showLocal();
    rig.backend.scope = VoiceCommandCapabilityProfileScope { QStringLiteral("uid-b"), QStringLiteral("live") };
    rig.model->clear(PreferenceKind::note);
    EXPECT_EQ(rig.backend.clears.size(), 1);
    EXPECT_EQ(rig.backend.stored.size(), 1);
}

TEST(StudioIntentPreferences, AnAccountOrConnectorChangeClosesThePickerAndDropsTheLoadedOptions)
{
    StudioPreferencesRig rig;
    rig.model->appeared();
    ASSERT_NO_FATAL_FAILURE(rig.loaded());
    ASSERT_TRUE(rig.backend.onChange);
    rig.backend.onChange();
    EXPECT_FALSE(rig.model->pickerKind());
    EXPECT_FALSE(rig.model->loading().hasLoadedOptions());
    rig.model->openPicker(PreferenceKind::note);
    EXPECT_EQ(rig.backend.loads, 2) << "the next opening loads again";
}

TEST(StudioIntentPreferencesWidget, RowsNameTheirChoiceAndThePickerOpensUnderItsButton)
{
    StudioPreferencesRig rig;
    rig.backend.stored = { StudioPreferencesRecorder::storedChoice(rig.inNotes) };
    StudioIntentPreferencesWidget widget(*rig.model);
    widget.resize(640, 520);
    widget.show();
    ASSERT_TRUE(waitUntil([&] { return rig.model->loading().catalog().has_value(); }, "the local catalog"));
    QCoreApplication::processEvents();
    QStringList selections;
    for (const QLabel* label : widget.findChildren<QLabel*>(QStringLiteral("studio-preference-selection"))) {
        if (!label->isHidden())
            selections << label->text();
    }
    EXPECT_EQ(selections, (QStringList { "No preference", "Vault", "No preference", "No preference", "No preference" }));
    auto* chevron = widget.findChild<QAbstractButton*>(StudioIntentPreferencesWidget::pickerButtonName(PreferenceKind::note));
    ASSERT_TRUE(chevron);
    EXPECT_EQ(chevron->accessibleName(), QStringLiteral("Choose destination, Note"));

    chevron->click();
    ASSERT_TRUE(waitUntil([&] { return widget.picker() && rig.model->loading().hasLoadedOptions(); }, "the picker and its options"));
    QCoreApplication::processEvents();
    const QList<QAbstractButton*> options = widget.picker()->findChildren<QAbstractButton*>(QStringLiteral("studio-picker-option"));
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0]->text(), QStringLiteral("Vault · Inbox"));
    EXPECT_TRUE(widget.picker()->findChild<QAbstractButton*>(QStringLiteral("studio-picker-clear")));
    options[1]->click();
    ASSERT_TRUE(waitUntil([&] { return !rig.model->loading().savingKind(); }, "the save"));
    EXPECT_EQ(rig.backend.choices.size(), 1);
    EXPECT_EQ(rig.backend.choices.first().first, rig.unlabelled);
    EXPECT_FALSE(rig.model->pickerKind());
}

// The picker is a popup window, which Qt leaves out of the program's accessible windows: a
// screen reader reaches it, and its "No available destinations", under the button that opened it.
TEST(StudioIntentPreferencesWidget, TheOpenPickerReadsAsAMenuUnderItsButton)
{
    StudioPreferencesRig rig;
    rig.backend.offered.clear();
    StudioIntentPreferencesWidget widget(*rig.model);
    widget.resize(640, 520);
    widget.show();
    ASSERT_TRUE(waitUntil([&] { return rig.model->loading().catalog().has_value(); }, "the local catalog"));
    QCoreApplication::processEvents();
    auto* chevron = widget.findChild<QAbstractButton*>(StudioIntentPreferencesWidget::pickerButtonName(PreferenceKind::note));
    ASSERT_TRUE(chevron);
    ASSERT_TRUE(chevron->isEnabled());
    QAccessibleInterface* anchor = QAccessible::queryAccessibleInterface(chevron);
    ASSERT_TRUE(anchor);
    const int closedChildren = anchor->childCount();

    chevron->click();
    ASSERT_TRUE(waitUntil([&] {
        return widget.picker() && widget.picker()->isVisible() && widget.picker()->findChild<QLabel*>(QStringLiteral("studio-picker-empty"));
    }, "the picker with no destinations"));
    // The rows are made again once the options are loaded: the button is the one shown now.
    chevron = widget.findChild<QAbstractButton*>(StudioIntentPreferencesWidget::pickerButtonName(PreferenceKind::note));
    ASSERT_TRUE(chevron);
    anchor = QAccessible::queryAccessibleInterface(chevron);
    ASSERT_EQ(anchor->childCount(), closedChildren + 1) << "the open picker is not its button's child";
    QAccessibleInterface* menu = anchor->child(closedChildren);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->object(), widget.picker());
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), chevron->accessibleName());
    EXPECT_TRUE(anchor->state().expanded);
    QStringList read;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface* child = node->child(i)) {
                read << child->text(QAccessible::Name);
                walk(child);
            }
        }
    };
    walk(menu);
    EXPECT_TRUE(read.contains(QStringLiteral("No available destinations"))) << read.join(u'|').toStdString();

    rig.model->closePicker(PreferenceKind::note);
    ASSERT_TRUE(waitUntil([&] { return !widget.picker() || !widget.picker()->isVisible(); }, "the picker closed"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(chevron)->childCount(), closedChildren);
}

TEST(MCPSettingsStudioWidget, TheSectionPickerSwapsTheAppsForThePreferencesAndStacksWhenNarrow)
{
    MCPSettingsFakeOperations operations;
    StarterPackSettingsSaveCoordinator coordinator;
    StudioPreferencesRig preferences;
    MCPSettingsViewModel::Inputs inputs;
    inputs.presentation = MCPSettingsPresentation::studio;
    inputs.saveCoordinator = &coordinator;
    MCPSettingsViewModel view(operations, std::move(inputs));
    MCPSettingsStudioOperations studio(view,
        [](VoiceWorkflowConnectorConfig, QString, CancellationToken) -> QCoro::Task<std::optional<StudioConnectionTestEvidence>> {
            co_return std::nullopt;
        });
    QWidget window;
    auto* widget = new MCPSettingsStudioWidget(view, studio, &preferences.backend, &window);
    window.resize(900, 600);
    widget->resize(900, 600);
    window.show();
    view.initializeSettingsView();
    ASSERT_TRUE(waitUntil([&] { return view.editorHoldsCurrentKey(); }, "the first draft in the editor"));
    const auto picker = [&] {
        for (auto* shown : widget->findChildren<StudioSectionPicker*>(QStringLiteral("studio-section-picker"))) {
            if (shown->isVisibleTo(widget))
                return shown;
        }
        return static_cast<StudioSectionPicker*>(nullptr);
    };
    QCoreApplication::processEvents();
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->selected(), 0);
    QStringList titles;
    for (const QAbstractButton* segment : picker()->findChildren<QAbstractButton*>())
        titles << segment->text();
    EXPECT_EQ(titles, (QStringList { "Apps", "Intent Preferences" }));
    EXPECT_FALSE(picker()->isStacked());

    // The apps card keeps its search while the preferences are up, and they are made anew each time.
    widget->findChild<QLineEdit*>(QStringLiteral("studio-search"))->setText(QStringLiteral("no"));
    picker()->findChildren<QAbstractButton*>().at(1)->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget->preferences());
    EXPECT_TRUE(widget->findChild<QWidget*>(QStringLiteral("studio-apps-card"))->isHidden());
    ASSERT_TRUE(waitUntil([&] { return preferences.backend.loads == 0 && widget->preferences()->model().loading().catalog(); },
        "the local catalog"));
    EXPECT_EQ(picker()->selected(), 1);

    // A preference being saved keeps the sheet busy.
    StudioIntentPreferencesModel& shown = widget->preferences()->model();
    shown.openPicker(PreferenceKind::note);
    ASSERT_TRUE(waitUntil([&] { return shown.loading().hasLoadedOptions(); }, "the options"));
    preferences.backend.holds = true;
    shown.set(preferences.inNotes, PreferenceKind::note);
    EXPECT_TRUE(coordinator.isBusy());
    preferences.backend.release();
    ASSERT_TRUE(waitUntil([&] { return !coordinator.isBusy(); }, "the save to end"));

    const QPointer<StudioIntentPreferencesWidget> left = widget->preferences();
    widget->showPreferences(false);
    ASSERT_TRUE(waitUntil([&] { return left.isNull(); }, "the preferences to go"));
    EXPECT_FALSE(widget->findChild<QWidget*>(QStringLiteral("studio-apps-card"))->isHidden());
    EXPECT_EQ(view.state().studioSearch, QStringLiteral("no"));

    // Too narrow for the row: a column. Disabled while a save runs.
    StudioSectionPicker* segments = picker();
    const int rowHeight = segments->heightForWidth(900);
    segments->resize(40, segments->heightForWidth(40));
    EXPECT_TRUE(segments->isStacked());
    EXPECT_GT(segments->heightForWidth(40), rowHeight);
    view.mutableState().isSaving = true;
    view.stateChanged();
    QCoreApplication::processEvents();
    ASSERT_TRUE(picker());
    EXPECT_FALSE(picker()->isEnabled());
}

// In the dark appearance the preferences lie on the sheet's own background (a scroll area fills
// with the toolkit's light window colour), so the rows and the outlined Refresh read; the picker
// opens as the kit's menu panel in the appearance's colours, its choices the kit's rows.
TEST(StudioIntentPreferencesWidget, InTheDarkTheSheetShowsBehindTheRowsAndThePickerIsTheKitsPanel)
{
    struct DarkBackdrop : QWidget {
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
    };
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    StudioPreferencesRig rig;
    DarkBackdrop window;
    auto* widget = new StudioIntentPreferencesWidget(*rig.model, &window);
    window.resize(640, 520);
    widget->resize(640, 520);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return rig.model->loading().catalog().has_value(); }, "the local catalog"));
    QCoreApplication::processEvents();
    auto* refresh = widget->findChild<QAbstractButton*>(QStringLiteral("studio-preferences-refresh"));
    ASSERT_TRUE(refresh && refresh->isVisible());
    const QImage shot = window.grab().toImage();
    const QPoint beside = refresh->mapTo(&window, QPoint(-6, refresh->height() / 2)) * shot.devicePixelRatio();
    EXPECT_LT(qGray(shot.pixel(beside)), 64) << "behind Refresh";

    auto* chevron = widget->findChild<QAbstractButton*>(StudioIntentPreferencesWidget::pickerButtonName(PreferenceKind::note));
    ASSERT_TRUE(chevron);
    chevron->click();
    ASSERT_TRUE(waitUntil([&] { return widget->picker() && rig.model->loading().hasLoadedOptions(); }, "the picker and its options"));
    QCoreApplication::processEvents();
    QWidget* picker = widget->picker();
    EXPECT_TRUE(picker->testAttribute(Qt::WA_TranslucentBackground));
    const QList<QAbstractButton*> options = picker->findChildren<QAbstractButton*>(QStringLiteral("studio-picker-option"));
    ASSERT_EQ(options.size(), 2);
    for (QAbstractButton* option : options)
        EXPECT_TRUE(qobject_cast<MenuRowButton*>(option)) << option->metaObject()->className();
    EXPECT_LE(picker->height(), 320 + 2);
    const QImage panel = picker->grab().toImage();
    EXPECT_LT(qGray(panel.pixel(QPoint(picker->width() / 2, picker->height() - 4) * panel.devicePixelRatio())), 96)
        << "the panel's own fill";
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
}

} // namespace
} // namespace venkal
