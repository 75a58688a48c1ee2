// The outcome card computed from its inputs: the fields it shows and their labels, its status
// area, its selection box and connection button, and its destination (the app shown, the targets
// of that app, their labels, the Mail account summary and the apps' names in the picker).

#include "voice-command-panel/cards/voice_command_outcome_card.h"

#include "tests/support/runner/test_wait.h"
#include "ui-kit/layout/menu_rows.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "tests/voice-commands/preview/voice_command_field_value_makers.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace VoiceCommandOutcomeCard;
using voice_command_test::appCandidate;
using voice_command_test::readyOutcome;
using voice_command_test::textValue;

Inputs cardOf(const VoiceCommandPreviewOutcome& outcome)
{
    Inputs inputs;
    inputs.outcome = outcome;
    return inputs;
}

QStringList namesOf(const QList<VisibleField>& fields)
{
    QStringList names;
    for (const VisibleField& field : fields)
        names.append(field.name + QLatin1Char('=') + field.label);
    return names;
}

TEST(VoiceCommandOutcomeCard, ItShowsTheCatalogsFieldsItHasAndTheMissingOrInvalidOnesLabelledSo)
{
    VoiceCommandPreviewOutcome event = readyOutcome("e", VoiceCommandOutcomeKind::calendarEvent);
    event.canonicalFields.remove("end");
    event.canonicalFields.remove("timezone");
    // Not in the catalog of an event: never shown.
    event.canonicalFields.insert("priority", { textValue("high"), VoiceCommandFieldOrigin::explicitSource, {} });

    VoiceCommandPreviewOutcome draft = readyOutcome("d", VoiceCommandOutcomeKind::draft);
    draft.canonicalFields.clear();

    VoiceCommandPreviewOutcome reminder = readyOutcome("r", VoiceCommandOutcomeKind::reminder);
    reminder.validation = { VoiceCommandValidationState::needsInput, { "due", "priority" }, { "priority", "item" }, std::nullopt };

    struct Case {
        const char* name;
        VoiceCommandPreviewOutcome outcome;
        QStringList fields;
    };
    const Case cases[] = {
        { "an event with a subject and a start", event, { "subject=Subject", "start=Start" } },
        { "a draft always shows its subject and body", draft, { "subject=Subject", "body=Content" } },
        { "Required wins over Needs correction", reminder,
            { "item=Item · Needs correction", "due=Due · Required", "priority=Priority · Required" } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(namesOf(visibleFields(cardOf(each.outcome))), each.fields);
    }

    // A missing field starts as an empty value of its type; only a draft's body is several lines.
    const QList<VisibleField> reminderFields = visibleFields(cardOf(reminder));
    EXPECT_TRUE(std::holds_alternative<VoiceCommandFieldValue::Instant>(reminderFields[1].field.value.value));
    EXPECT_TRUE(std::holds_alternative<VoiceCommandFieldValue::Priority>(reminderFields[2].field.value.value));
    EXPECT_EQ(reminderFields[1].field.origin, VoiceCommandFieldOrigin::userEdit);
    EXPECT_EQ(reminderFields[1].editActionLabel, QStringLiteral("Edit Due"));
    const QList<VisibleField> draftFields = visibleFields(cardOf(draft));
    EXPECT_FALSE(draftFields[0].isMultiline);
    EXPECT_TRUE(draftFields[1].isMultiline);
    EXPECT_TRUE(std::holds_alternative<VoiceCommandFieldValue::TextList>(placeholderField("cc").value.value));
    EXPECT_EQ(orderedNames(VoiceCommandOutcomeKind::draft), QStringList({ "subject", "body", "recipients", "cc", "bcc" }));

    Inputs german = cardOf(reminder);
    german.language = InterfaceLanguage::german;
    EXPECT_EQ(visibleFields(german)[1].label, QStringLiteral("Fällig · Erforderlich"));
}

TEST(VoiceCommandOutcomeCard, TheTimeZoneIsTheOutcomesOwnTextElseTheHosts)
{
    Inputs inputs = cardOf(readyOutcome("e", VoiceCommandOutcomeKind::calendarEvent));
    inputs.fallbackTimeZoneIdentifier = QStringLiteral("Asia/Tokyo");
    EXPECT_EQ(timeZoneIdentifier(inputs), QStringLiteral("Europe/Berlin"));
    inputs.outcome.canonicalFields.insert("timezone", { VoiceCommandFieldValue { VoiceCommandFieldValue::TextList { { "x" } } },
        VoiceCommandFieldOrigin::explicitSource, {} });
    EXPECT_EQ(timeZoneIdentifier(inputs), QStringLiteral("Asia/Tokyo")) << "a zone that is not a text is not read";
}

VoiceCommandPreviewOutcome withAvailability(VoiceCommandCapabilityAvailability state, std::optional<QString> action,
    std::optional<QString> reason = std::nullopt)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome("o");
    outcome.availability.state = state;
    outcome.availability.action = action;
    outcome.availability.reason = reason;
    return outcome;
}

VoiceCommandPreviewOutcome withInvalid(const QStringList& invalid)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome("o", VoiceCommandOutcomeKind::draft);
    outcome.validation = { VoiceCommandValidationState::needsInput, {}, invalid, std::nullopt };
    return outcome;
}

TEST(VoiceCommandOutcomeCard, TheStatusAreaSaysWhatTheOutcomeNeedsWithItsOneAction)
{
    using Area = StatusArea;
    struct Case {
        const char* name;
        VoiceCommandPreviewOutcome outcome;
        bool reserves;
        Area area;
        bool reserveLine;
        QList<StatusLine> lines;
    };
    const Case cases[] = {
        { "ready, reserved", readyOutcome("o"), true, Area::lines, true, {} },
        { "ready, not reserved", readyOutcome("o"), false, Area::lines, false, {} },
        { "only address fields are wrong: no edit request", withInvalid({ "recipients", "cc" }), true, Area::lines, false,
            { { Key::reviewEmailAddresses, false, std::nullopt } } },
        { "an address and the subject are wrong", withInvalid({ "recipients", "subject" }), true, Area::lines, false,
            { { Key::needsReview, true, std::nullopt } } },
        { "the app is to be chosen",
            withAvailability(VoiceCommandCapabilityAvailability::chooseTarget, std::nullopt, QStringLiteral("app_choice_required")), true,
            Area::lines, false, { { Key::selectApp, false, std::nullopt } } },
        { "the header offers the connection: no availability line",
            withAvailability(VoiceCommandCapabilityAvailability::connectRequired, QStringLiteral("connect_app")), true, Area::lines, true, {} },
        { "not supported: the request can be edited",
            withAvailability(VoiceCommandCapabilityAvailability::notSupported, std::nullopt), true, Area::lines, false,
            { { Key::noAppForKind, true, std::nullopt } } },
        { "a check to run again",
            withAvailability(VoiceCommandCapabilityAvailability::temporarilyUnavailable, QStringLiteral("retry_check")), true,
            Area::lines, false, { { Key::retry, false, VoiceCommandRecoveryAction::retryCheck } } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Inputs inputs = cardOf(each.outcome);
        inputs.reservesStatus = each.reserves;
        const Status shown = status(inputs);
        EXPECT_EQ(shown.area, each.area);
        EXPECT_EQ(shown.reserveLine, each.reserveLine);
        EXPECT_EQ(shown.lines, each.lines);
    }

    // The execution's status hides the failed edit, which hides the saving line.
    Inputs busy = cardOf(withInvalid({ "subject" }));
    busy.isMutating = true;
    EXPECT_EQ(status(busy).area, Area::saving);
    busy.hasMutationError = true;
    EXPECT_EQ(status(busy).area, Area::mutationError);
    busy.hasExecutionStatus = true;
    EXPECT_EQ(status(busy).area, Area::execution);
    EXPECT_TRUE(status(busy).lines.isEmpty());
}

TEST(VoiceCommandOutcomeCard, TheSelectionBoxClearsAlwaysAndSelectsOnlyWhatCanBeCreated)
{
    VoiceCommandPreviewOutcome blocked = withAvailability(VoiceCommandCapabilityAvailability::connectRequired, std::nullopt);
    struct Case {
        const char* name;
        VoiceCommandPreviewOutcome outcome;
        bool selected;
        bool selectionEnabled;
        bool mutating;
        bool readOnly;
        Checkbox expected;
    };
    const QString label = QStringLiteral("Select for creation: Note, Body");
    const Case cases[] = {
        { "selected, ready", readyOutcome("o"), true, true, false, false, { true, true, true, label } },
        { "selected, blocked: can be cleared", blocked, true, true, false, false, { true, true, true, label } },
        { "left out, blocked: cannot be selected", blocked, false, true, false, false, { true, false, false, label } },
        { "left out, ready", readyOutcome("o"), false, true, false, false, { true, false, true, label } },
        { "selection off", readyOutcome("o"), true, false, false, false, { true, true, false, label } },
        { "saving an edit", readyOutcome("o"), true, true, true, false, { true, true, false, label } },
        { "read-only: no box", readyOutcome("o"), true, true, false, true, { false, true, true, label } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Inputs inputs = cardOf(each.outcome);
        inputs.isSelected = each.selected;
        inputs.selectionEnabled = each.selectionEnabled;
        inputs.isMutating = each.mutating;
        inputs.isReadOnly = each.readOnly;
        EXPECT_EQ(checkbox(inputs), each.expected);
    }
}

TEST(VoiceCommandOutcomeCard, TheConnectionButtonNamesTheActionOrClosesTheOpenConnectView)
{
    Inputs inputs = cardOf(withAvailability(VoiceCommandCapabilityAvailability::permissionRequired, QStringLiteral("allow_access")));
    EXPECT_EQ(connectionButton(inputs), (ConnectionButton { true, false, QStringLiteral("Allow access"), QStringLiteral("link"), true }));
    EXPECT_FALSE(showsAppPicker(inputs)) << "the connection takes the picker's place";
    inputs.hasConnectionContent = true;
    inputs.isMutating = true;
    EXPECT_EQ(connectionButton(inputs), (ConnectionButton { true, true, QStringLiteral("Choose app"), QStringLiteral("chevron.up"), false }));
    inputs.isReadOnly = true;
    EXPECT_FALSE(connectionButton(inputs).shown);
    EXPECT_FALSE(connectionButton(cardOf(readyOutcome("o"))).shown);
    // "choose_target" reads as choosing the place.
    EXPECT_EQ(recoveryActionKey(VoiceCommandRecoveryAction::chooseTarget), Key::selectTarget);
}

VoiceCommandAppCandidate placeOf(VoiceCommandAppCandidate app, std::optional<QString> token)
{
    app.targetToken = std::move(token);
    return app;
}

VoiceCommandAppCandidate instanceOf(const QString& connectorID, const QString& instance, const QString& token)
{
    VoiceCommandAppCandidate app = appCandidate(connectorID, token);
    app.connectorInstanceID = instance;
    return app;
}

TEST(VoiceCommandOutcomeCard, TheDisplayedAppAndItsTargetsComeFromTheChoiceTheRequestAndTheAlternatives)
{
    VoiceCommandPreviewOutcome twoApps = readyOutcome("o");
    twoApps.selectedApp.reset();
    twoApps.appAlternatives = { appCandidate("notes"), appCandidate("obsidian") };
    EXPECT_FALSE(displayedApp(twoApps)) << "two apps: none shown";
    EXPECT_TRUE(targetCandidates(twoApps).isEmpty());
    EXPECT_FALSE(showsTargetPicker(twoApps));
    EXPECT_TRUE(showsAppPicker(cardOf(twoApps))) << "the picker offers both";

    VoiceCommandPreviewOutcome oneApp = twoApps;
    oneApp.appAlternatives = { appCandidate("notes", "a"), appCandidate("notes", "b"), appCandidate("notes", "a") };
    ASSERT_TRUE(displayedApp(oneApp));
    EXPECT_EQ(displayedApp(oneApp)->connectorID, QStringLiteral("notes"));
    // A token said twice is one target, the first one kept.
    EXPECT_EQ(targetCandidates(oneApp).size(), 2);
    EXPECT_TRUE(showsTargetPicker(oneApp));
    VoiceCommandPreviewOutcome placeless = oneApp;
    placeless.appAlternatives = { appCandidate("notes", std::nullopt) };
    EXPECT_TRUE(displayedApp(placeless));
    EXPECT_FALSE(showsTargetPicker(placeless)) << "no target without a token";

    VoiceCommandPreviewOutcome asked = twoApps;
    asked.requestedAppID = QStringLiteral("obsidian");
    EXPECT_EQ(displayedApp(asked)->connectorID, QStringLiteral("obsidian"));
    VoiceCommandRequestedSelection selection;
    selection.profileID = QStringLiteral("notes.default");
    selection.connectorID = QStringLiteral("notes");
    asked.requestedSelection = selection;
    EXPECT_EQ(displayedApp(asked)->connectorID, QStringLiteral("notes")) << "the requested selection comes first";

    // One chosen target with no other: nothing to choose.
    EXPECT_FALSE(showsTargetPicker(readyOutcome("o")));
}

TEST(VoiceCommandOutcomeCard, TargetsAreLabelledByTheHostOrByTheirPlaceAndAMailDraftWithOneAccountShowsItsSummary)
{
    VoiceCommandPreviewOutcome note = readyOutcome("o");
    note.appAlternatives = { placeOf(*note.selectedApp, QStringLiteral("t2")) };
    Inputs inputs = cardOf(note);
    inputs.targetLabels = { { QStringLiteral("t1"), QStringLiteral("Inbox") }, { QStringLiteral("t2"), QStringLiteral("  \n") } };
    const QList<VoiceCommandAppCandidate> targets = targetCandidates(note);
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targetLabel(inputs, targets[0], 0), QStringLiteral("Inbox"));
    EXPECT_EQ(targetLabel(inputs, targets[1], 1), QStringLiteral("Choose location 2")) << "a blank label is no label";
    EXPECT_EQ(selectedTargetLabel(inputs), QStringLiteral("Inbox"));

    VoiceCommandPreviewOutcome event = readyOutcome("e", VoiceCommandOutcomeKind::calendarEvent);
    EXPECT_EQ(targetFieldLabel(event, InterfaceLanguage::english), QStringLiteral("Calendar"));

    VoiceCommandPreviewOutcome mail = readyOutcome("m", VoiceCommandOutcomeKind::draft);
    mail.selectedApp = appCandidate("apple_mail", QStringLiteral("acct-1"));
    EXPECT_TRUE(isMailAccount(mail));
    EXPECT_TRUE(showsMailAccountSummary(mail));
    EXPECT_FALSE(showsTargetPicker(mail));
    EXPECT_EQ(targetFieldLabel(mail, InterfaceLanguage::english), QStringLiteral("Mail account"));
    mail.appAlternatives = { placeOf(*mail.selectedApp, QStringLiteral("acct-2")) };
    EXPECT_FALSE(showsMailAccountSummary(mail));
    EXPECT_TRUE(showsTargetPicker(mail));
    mail.selectedApp.reset();
    EXPECT_EQ(selectedTargetLabel(cardOf(mail)), QStringLiteral("Choose mail account"));
}

TEST(VoiceCommandOutcomeCard, AnAppWithTwoConnectionsIsNamedWithTheConnection)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome("o");
    outcome.selectedApp.reset();
    outcome.appAlternatives = { instanceOf("notion", "work", "t1"), instanceOf("notion", "home", "t1"), appCandidate("obsidian") };
    Inputs inputs = cardOf(outcome);
    EXPECT_EQ(appName(inputs, outcome.appAlternatives[0]), QStringLiteral("Notion · 1"));
    EXPECT_EQ(appName(inputs, outcome.appAlternatives[1]), QStringLiteral("Notion · 2"));
    EXPECT_EQ(appName(inputs, outcome.appAlternatives[2]), QStringLiteral("Obsidian"));
    inputs.localDisplayName = [](const std::optional<QString>& instance) -> std::optional<QString> {
        if (instance == QStringLiteral("home"))
            return QStringLiteral("Family space");
        return std::nullopt;
    };
    EXPECT_EQ(appName(inputs, outcome.appAlternatives[1]), QStringLiteral("Notion · Family space"));
    EXPECT_EQ(appName(inputs, outcome.appAlternatives[0]), QStringLiteral("Notion · 1"));
    EXPECT_EQ(appChoices(std::nullopt, outcome.appAlternatives).size(), 3);
    EXPECT_EQ(appChoices(outcome.appAlternatives[0], outcome.appAlternatives).size(), 2);

    // The header's name: the chosen app, else what is to be done about it.
    VoiceCommandPreviewOutcome chosen = readyOutcome("o");
    chosen.selectedApp = appCandidate("obsidian");
    EXPECT_EQ(selectedAppName(cardOf(chosen)), QStringLiteral("Obsidian"));
    VoiceCommandPreviewOutcome choosing = withAvailability(
        VoiceCommandCapabilityAvailability::chooseTarget, std::nullopt, QStringLiteral("app_choice_required"));
    choosing.selectedApp.reset();
    EXPECT_EQ(selectedAppName(cardOf(choosing)), QStringLiteral("Choose app"));
    EXPECT_EQ(accessibleName(cardOf(choosing)), QStringLiteral("Note, Choose app"));
    EXPECT_FALSE(showsTargetDefaultMenu(cardOf(choosing)));
    EXPECT_TRUE(showsTargetDefaultMenu(cardOf(readyOutcome("o"))));
}

// The card in the panel: its box leaves the outcome out and takes it back through the store,
// its status line's action rewrites the request, and its target-default menu names each
// context with its two choices.
// Hundreds of cards read alike but for their item: each card's selection box, copy button and
// Edit request name the item they act on, by its first field with words, cut with an ellipsis.
TEST(VoiceCommandOutcomeCardView, EachCardsControlsAreNamedByTheirItem)
{
    using namespace voice_command_panel_test;
    const QString longTitle = QStringLiteral("Plan the whole quarterly review with every team lead and their deputies");
    struct Card {
        const char* id;
        VoiceCommandOutcomeKind kind;
        const char* field;
        QString text;
        QString heard;
    };
    const Card cards[] = {
        { "o1", VoiceCommandOutcomeKind::note, "title", QStringLiteral("Buy oat milk"), QStringLiteral("Buy oat milk") },
        { "o2", VoiceCommandOutcomeKind::note, "title", longTitle, longTitle.left(60) + QString::fromUtf8("…") },
        { "o3", VoiceCommandOutcomeKind::task, "item", QStringLiteral("Call\n  the dentist"), QStringLiteral("Call the dentist") },
        { "o4", VoiceCommandOutcomeKind::note, "title", QString(), QStringLiteral("Body") },
    };
    QList<VoiceCommandPreviewOutcome> outcomes;
    for (const Card& card : cards) {
        VoiceCommandPreviewOutcome outcome = readyOutcome(QString::fromLatin1(card.id), card.kind);
        if (!card.text.isEmpty())
            outcome.canonicalFields.insert(QString::fromLatin1(card.field), { textValue(card.text), VoiceCommandFieldOrigin::explicitSource, {} });
        outcomes.append(outcome);
    }
    VoiceCommandPreviewOutcome unsure = withInvalid({ "subject" });
    unsure.outcomeID = QStringLiteral("o5");
    unsure.canonicalFields.insert("subject", { textValue(QStringLiteral("Quarterly figures")), VoiceCommandFieldOrigin::explicitSource, {} });
    outcomes.append(unsure);
    PanelRig rig;
    rig.load(voice_command_test::planOf(outcomes));
    VoiceCommandPreviewPanelModel model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.resize(640, 2400);
    panel.show();
    QStringList names;
    for (const Card& card : cards) {
        const QString id = QString::fromLatin1(card.id);
        SCOPED_TRACE(card.id);
        QWidget* line = panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.") + id);
        ASSERT_TRUE(line);
        auto* box = line->findChild<QCheckBox*>(QStringLiteral("vozudi-ridi-select-") + id);
        ASSERT_TRUE(box);
        const QString kind = card.kind == VoiceCommandOutcomeKind::task ? QStringLiteral("Task") : QStringLiteral("Note");
        EXPECT_EQ(box->accessibleName(), QStringLiteral("Select for creation: ") + kind + QStringLiteral(", ") + card.heard);
        auto* copy = line->findChild<QAbstractButton*>(QStringLiteral("vozudi-ridi-copy-") + id);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->accessibleName(), copy->text() + QStringLiteral(": ") + card.heard);
        names << box->accessibleName() << copy->accessibleName();
    }
    QWidget* line = panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.o5"));
    ASSERT_TRUE(line);
    QAbstractButton* edit = nullptr;
    for (QAbstractButton* button : line->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&panel) && button->text() == QStringLiteral("Edit request"))
            edit = button;
    }
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->accessibleName(), QStringLiteral("Edit request: Quarterly figures"));
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 2 * int(std::size(cards))) << "no two controls read alike";
}

TEST(VoiceCommandOutcomeCardView, TheCardsControlsGoThroughTheModel)
{
    using namespace voice_command_panel_test;
    PanelRig rig;
    VoiceCommandPreviewOutcome unsure = withInvalid({ "subject" });
    unsure.outcomeID = QStringLiteral("o2");
    unsure.sourceRefs = { { { QStringLiteral("seg-1") }, QStringLiteral("mail ann"), QStringLiteral("content") } };
    rig.load(voice_command_test::planOf({ readyOutcome("o1"), unsure }));
    VoiceCommandPreviewPanelModel model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();

    QWidget* first = panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.o1"));
    ASSERT_TRUE(first);
    auto* box = first->findChild<QCheckBox*>(QStringLiteral("vozudi-ridi-select-o1"));
    ASSERT_TRUE(box && box->isChecked() && box->isEnabled());
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Select for creation: Note, Body"));
    box->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !box->isChecked(); }, "o1 to be left out"));
    EXPECT_EQ(rig.store->excludedOutcomes().value(0).outcomeID, QStringLiteral("o1"));
    box->click();
    ASSERT_TRUE(testing::waitUntil([&] { return box->isChecked(); }, "o1 to be taken back"));

    // The draft that needs review: its status line, its Edit request.
    QWidget* second = panel.findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.o2"));
    ASSERT_TRUE(second);
    auto* secondBox = second->findChild<QCheckBox*>(QStringLiteral("vozudi-ridi-select-o2"));
    ASSERT_TRUE(secondBox);
    EXPECT_FALSE(secondBox->isChecked()) << "the store left it out";
    EXPECT_FALSE(secondBox->isEnabled()) << "it cannot be created as it stands";
    QLabel* status = nullptr;
    for (QLabel* label : second->findChildren<QLabel*>(QStringLiteral("voiceCommandPreview.outcomeStatus"))) {
        if (label->isVisible())
            status = label;
    }
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), QStringLiteral("One item needs review"));

    // Target defaults: the kit's menu, one row per context, each opening "Use this target by
    // default" and "Clear this default".
    auto* defaults = first->findChild<QToolButton*>(QStringLiteral("voiceCommandPreview.targetDefaults"));
    ASSERT_TRUE(defaults && defaults->isVisible());
    EXPECT_FALSE(defaults->menu()) << "no stock menu";
    EXPECT_EQ(defaults->toolTip(), QStringLiteral("Target defaults"));
    defaults->click();
    QPointer<MenuRowPopup> contexts = defaults->findChild<MenuRowPopup*>();
    ASSERT_TRUE(contexts);
    ASSERT_EQ(contexts->rows().size(), 3);
    EXPECT_EQ(contexts->rows()[1]->text(), QStringLiteral("Work"));
    EXPECT_TRUE(contexts->rows()[1]->opensSubmenu());
    contexts->rows()[1]->click();
    QPointer<MenuRowPopup> choices = contexts->openSubmenu();
    ASSERT_TRUE(choices);
    ASSERT_EQ(choices->rows().size(), 2);
    EXPECT_EQ(choices->rows()[0]->text(), QStringLiteral("Use this target by default"));
    EXPECT_EQ(choices->rows()[1]->text(), QStringLiteral("Clear this default"));
    choices->rows()[1]->click();
    EXPECT_EQ(rig.calls, QStringList({ "forget:o1:other" }));
}

// The target row: the chosen place opens the app's places under it as the panel's one open
// chooser; a place chosen closes the list first, goes to the store, and the keyboard returns to
// the row's button; Escape closes an open list before anything else.
TEST(VoiceCommandOutcomeCardView, TheTargetRowOpensThePlacesAndSendsTheChoice)
{
    using namespace voice_command_panel_test;
    PanelRig rig;
    VoiceCommandPreviewOutcome note = readyOutcome("o1");
    note.appAlternatives = { placeOf(*note.selectedApp, QStringLiteral("t2")) };
    VoiceCommandPreviewOutcome other = readyOutcome("o2");
    other.appAlternatives = { placeOf(*other.selectedApp, QStringLiteral("t2")) };
    rig.load(voice_command_test::planOf({ note, other }));
    VoiceCommandPreviewPanelModel model(rig.store, InterfaceLanguage::english,
        { { QStringLiteral("t1"), QStringLiteral("Inbox") }, { QStringLiteral("t2"), QStringLiteral("Archive") } }, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.show();

    auto* button = panel.findChild<QPushButton*>(QStringLiteral("vozudi-ridi-target-o1"));
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_TRUE(button->text().startsWith(QStringLiteral("Inbox")));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Choose location"));
    button->click();
    EXPECT_EQ(model.expandedPickerID(), QStringLiteral("o1:target"));
    EXPECT_EQ(model.expandedChoiceCount(), 2);
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Inbox, Expanded"));

    // Another card's list takes the open one's place; toggling it again closes it.
    auto* second = panel.findChild<QPushButton*>(QStringLiteral("vozudi-ridi-target-o2"));
    ASSERT_TRUE(second);
    second->click();
    EXPECT_EQ(model.expandedPickerID(), QStringLiteral("o2:target"));
    second->click();
    EXPECT_FALSE(model.expandedPickerID());
    EXPECT_EQ(model.expandedChoiceCount(), 0);

    button->click();
    QWidget* options = button->parentWidget()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.targetOptions"));
    ASSERT_TRUE(options && options->isVisible());
    const QList<QPushButton*> places = options->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[1]->text(), QStringLiteral("Archive"));
    EXPECT_EQ(panel.focusWidget(), places[0]) << "the keyboard on the chosen place";
    places[1]->click();
    EXPECT_FALSE(model.expandedPickerID()) << "closed before the choice is sent";
    ASSERT_TRUE(testing::waitUntil([&] {
        const QList<VoiceCommandPreviewOutcome> outcomes = rig.store->scopeOutcomes();
        return !outcomes.isEmpty() && outcomes.first().selectedApp->targetToken == QStringLiteral("t2");
    }, "the place chosen"));
    ASSERT_TRUE(testing::waitUntil([&] { return button->text().startsWith(QStringLiteral("Archive")); }, "the row showing it"));
    EXPECT_EQ(panel.focusWidget(), button) << "the keyboard back on the row's button";

    button->click();
    ASSERT_TRUE(model.expandedPickerID());
    EXPECT_TRUE(panel.escape());
    EXPECT_FALSE(model.expandedPickerID());
    EXPECT_TRUE(rig.calls.isEmpty()) << "Escape closed the list, not the preview";
}

} // namespace
} // namespace venkal
