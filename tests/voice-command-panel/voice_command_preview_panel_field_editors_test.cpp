// The panel's editors beyond plain text, on its model: the field each kind offers and with which
// editor, the value each editor sends to the store (lists, priorities, dates and times in the
// right zone), the inputs refused with a reason and never sent, the day picked for an open time,
// and the app and place pickers.

#include "voice-command-panel/voice_command_preview_panel_model.h"

#include "voice-command-panel/editors/voice_command_field_editing.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_panel_test;
using voice_command_test::appCandidate;
using voice_command_test::instantValue;
using voice_command_test::listValue;
using voice_command_test::planOf;
using voice_command_test::priorityValue;
using voice_command_test::readyOutcome;
using voice_command_test::textValue;
using Model = VoiceCommandPreviewPanelModel;
using Kind = Model::EditorKind;
using Operation = VoiceCommandPreviewOperation;

// The rig's store, loaded with the zone the request was spoken in.
void loadIn(PanelRig& rig, const VoiceCommandPreviewPlan& plan, const QString& zone)
{
    rig.load(plan);
    VoiceCommandPreviewFormattingContext formatting;
    formatting.timeZoneIdentifier = zone;
    rig.store->load(plan, QStringLiteral("account-a"), QStringLiteral("live"), std::nullopt, formatting,
        QDateTime::currentDateTimeUtc().addSecs(-30));
}

std::optional<Model::FieldEditor> editorOf(const Model& model, const QString& id, const QString& name)
{
    for (const Model::FieldEditor& editor : model.fieldEditors(id)) {
        if (editor.name == name)
            return editor;
    }
    return std::nullopt;
}

VoiceCommandPreviewPlan everyKind()
{
    VoiceCommandPreviewOutcome event = readyOutcome("event", VoiceCommandOutcomeKind::calendarEvent);
    event.canonicalFields.insert("timezone", { textValue("America/New_York"), VoiceCommandFieldOrigin::explicitSource, {} });
    VoiceCommandPreviewOutcome task = readyOutcome("task", VoiceCommandOutcomeKind::task);
    task.canonicalFields.insert("priority", { priorityValue("low"), VoiceCommandFieldOrigin::explicitSource, {} });
    VoiceCommandPreviewOutcome draft = readyOutcome("draft", VoiceCommandOutcomeKind::draft);
    draft.canonicalFields.insert("recipients", { listValue({ "ann@example.org" }), VoiceCommandFieldOrigin::explicitSource, {} });
    return planOf({ readyOutcome("note"), event, task, readyOutcome("reminder", VoiceCommandOutcomeKind::reminder), draft });
}

TEST(VoiceCommandPreviewPanelFieldEditors, EachKindOffersItsFieldsWithTheEditorOfTheirValue)
{
    PanelRig rig;
    loadIn(rig, everyKind(), "Europe/Berlin");
    Model model(rig.store, InterfaceLanguage::german, {}, rig.callbacks());

    const auto shape = [&](const QString& id) {
        QStringList names;
        for (const Model::FieldEditor& editor : model.fieldEditors(id))
            names << editor.name + QLatin1Char('=') + QString::number(int(editor.kind));
        return names.join(' ');
    };
    EXPECT_EQ(shape("note"), QStringLiteral("title=0 body=0 tags=1"));
    EXPECT_EQ(shape("event"), QStringLiteral("subject=0 start=2 end=2 location=0 notes=0"));
    EXPECT_EQ(shape("task"), QStringLiteral("item=0 due=2 priority=3 notes=0"));
    EXPECT_EQ(shape("reminder"), shape("task"));
    EXPECT_EQ(shape("draft"), QStringLiteral("recipients=1 cc=1 bcc=1 subject=0 body=0"));

    // Labels in the user's language; what each holds now, an event's times on its own clock.
    EXPECT_EQ(editorOf(model, "note", "tags")->label, QStringLiteral("Tags"));
    EXPECT_EQ(editorOf(model, "task", "due")->label, QStringLiteral("Fällig"));
    EXPECT_EQ(editorOf(model, "task", "priority")->text, QStringLiteral("low"));
    EXPECT_EQ(editorOf(model, "draft", "recipients")->text, QStringLiteral("ann@example.org"));
    const Model::FieldEditor start = *editorOf(model, "event", "start");
    EXPECT_EQ(start.timeZone, QStringLiteral("America/New_York"));
    EXPECT_EQ(start.date, QDate(2026, 3, 14));
    EXPECT_EQ(start.time, QTime(5, 0)) << "09:00Z is 05:00 in New York in March (daylight time)";
    // A task has no zone of its own: the request's zone; no time set yet.
    const Model::FieldEditor due = *editorOf(model, "task", "due");
    EXPECT_EQ(due.timeZone, QStringLiteral("Europe/Berlin"));
    EXPECT_FALSE(due.date.isValid());
}

TEST(VoiceCommandPreviewPanelFieldEditors, EachEditorSendsTheValueOfItsFieldToTheStore)
{
    PanelRig rig;
    loadIn(rig, everyKind(), "Europe/Berlin");
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());

    struct Case {
        const char* outcome;
        const char* field;
        std::function<bool()> edit;
        VoiceCommandFieldValue sent;
    };
    const QList<Case> cases {
        { "note", "tags", [&] { return model.editList("note", "tags", " garden, party;\n ideas ,, "); },
            listValue({ "garden", "party", "ideas" }) },
        { "draft", "cc", [&] { return model.editList("draft", "cc", "bob@example.org; eve@example.org"); },
            listValue({ "bob@example.org", "eve@example.org" }) },
        { "task", "priority", [&] { return model.editPriority("task", "high"); }, priorityValue("high") },
        // Winter and summer in the request's zone: the offset of that very day.
        { "task", "due", [&] { return model.editInstant("task", "due", QDate(2026, 1, 20), QTime(9, 30)); },
            instantValue("2026-01-20T09:30:00+01:00") },
        { "reminder", "due", [&] { return model.editInstant("reminder", "due", QDate(2026, 7, 1), QTime(18, 5, 42)); },
            instantValue("2026-07-01T18:05:00+02:00") },
        // An event's own zone wins over the request's.
        { "event", "end", [&] { return model.editInstant("event", "end", QDate(2026, 3, 14), QTime(6, 0)); },
            instantValue("2026-03-14T06:00:00-04:00") },
        { "note", "body", [&] { return model.editField("note", "body", "Lanterns"); }, textValue("Lanterns") },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.outcome) + "." + each.field);
        const qsizetype before = rig.store->localMutations().size();
        ASSERT_TRUE(each.edit());
        ASSERT_EQ(rig.store->localMutations().size(), before + 1);
        const VoiceCommandPreviewMutation& sent = rig.store->localMutations().last();
        EXPECT_EQ(sent.operation, Operation::setField);
        EXPECT_EQ(sent.outcomeID, QString::fromLatin1(each.outcome));
        EXPECT_EQ(sent.fieldName, QString::fromLatin1(each.field));
        EXPECT_EQ(sent.value, each.sent);
        EXPECT_TRUE(model.refusal(each.outcome, each.field).isEmpty());
        // The same value again sends nothing.
        ASSERT_TRUE(each.edit());
        EXPECT_EQ(rig.store->localMutations().size(), before + 1);
    }
    // The store's plan is what the editors show again.
    EXPECT_EQ(editorOf(model, "note", "tags")->text, QStringLiteral("garden, party, ideas"));
    EXPECT_EQ(editorOf(model, "task", "priority")->text, QStringLiteral("high"));
    const Model::FieldEditor due = *editorOf(model, "task", "due");
    EXPECT_EQ(due.date, QDate(2026, 1, 20));
    EXPECT_EQ(due.time, QTime(9, 30));
    EXPECT_EQ(rowOf(model, "note")->title, QStringLiteral("Lanterns"));
}

TEST(VoiceCommandPreviewPanelFieldEditors, InvalidInputIsRefusedWithItsReasonAndNeverSent)
{
    PanelRig rig;
    loadIn(rig, everyKind(), "Europe/Berlin");
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());

    QStringList tooMany;
    for (int index = 0; index < 65; ++index)
        tooMany << QStringLiteral("tag%1").arg(index);
    struct Case {
        const char* outcome;
        const char* field;
        std::function<bool()> edit;
        const char* reason;
    };
    const QList<Case> cases {
        { "note", "tags", [&] { return model.editList("note", "tags", tooMany.join(',')); },
            "Up to 64 entries of up to 512 characters each" },
        { "draft", "recipients", [&] { return model.editList("draft", "recipients", "ann@example.org, " + QString(513, 'a')); },
            "Enter email addresses (up to 64 recipients total)" },
        { "task", "priority", [&] { return model.editPriority("task", "High"); }, "Choose low, medium or high" },
        // 02:30 on the last Sunday of March does not exist in Berlin.
        { "task", "due", [&] { return model.editInstant("task", "due", QDate(2026, 3, 29), QTime(2, 30)); },
            "Choose a date and time that exists on the clock" },
        { "task", "due", [&] { return model.editInstant("task", "due", QDate(), QTime(9, 0)); },
            "Choose a date and time that exists on the clock" },
        { "note", "body", [&] { return model.editField("note", "body", QString(8001, 'x')); }, "Up to 8,000 characters" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.outcome) + "." + each.field);
        EXPECT_FALSE(each.edit());
        EXPECT_TRUE(rig.store->localMutations().isEmpty());
        EXPECT_EQ(model.refusal(each.outcome, each.field), QString::fromUtf8(each.reason));
    }
    EXPECT_FALSE(rig.store->error()) << "a refused input is the editor's to say, not the status line's";

    // A taken input clears its field's reason, and only its own.
    ASSERT_TRUE(model.editPriority("task", "medium"));
    EXPECT_TRUE(model.refusal("task", "priority").isEmpty());
    EXPECT_FALSE(model.refusal("task", "due").isEmpty());
    // Fields the kind has no such editor for are not edited at all.
    EXPECT_FALSE(model.editPriority("note", "high"));
    EXPECT_FALSE(model.editList("task", "tags", "a"));
    EXPECT_FALSE(model.editInstant("note", "start", QDate(2026, 1, 1), QTime(9, 0)));
    EXPECT_EQ(rig.store->localMutations().size(), 1);
}

// An event whose day is still open: its clock times are known, its day is not.
VoiceCommandPreviewOutcome openDay(const QString& id)
{
    VoiceCommandPreviewOutcome event = readyOutcome(id, VoiceCommandOutcomeKind::calendarEvent);
    event.canonicalFields.remove("start");
    event.canonicalFields.remove("end");
    event.validation = { VoiceCommandValidationState::needsInput, { "start", "end" }, {}, QList<VoiceCommandValidationIssue> {} };
    VoiceCommandTemporalClarification open;
    open.start = VoiceCommandTemporalClarification::Clock { 9, 0, "Europe/Berlin", {} };
    open.durationSeconds = 1800;
    open.referenceNow = "2026-03-18T12:00:00Z";
    open.dateChoices = { "2026-03-20", "2026-02-30", "2026-03-21" };
    event.temporalClarification = open;
    return event;
}

TEST(VoiceCommandPreviewPanelFieldEditors, APickedDayPlacesTheOpenTimeAndTheEventCanBeTakenBackIn)
{
    PanelRig rig;
    rig.load(planOf({ openDay("e1"), readyOutcome("n1") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    ASSERT_TRUE(rig.store->automaticallyExcludedOutcomeIDs().contains("e1")) << "not creatable without its day";
    ASSERT_TRUE(rowOf(model, "e1")->editable);
    EXPECT_FALSE(rowOf(model, "e1")->togglable);

    // Only the days its time can be placed on, in the user's words.
    ASSERT_TRUE(model.isTimeOpen("e1"));
    const QList<Model::DayChoice> days = model.dayChoices("e1");
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].day, QStringLiteral("2026-03-20"));
    EXPECT_EQ(days[0].label, QStringLiteral("Friday, March 20, 2026"));
    EXPECT_EQ(days[1].day, QStringLiteral("2026-03-21"));
    EXPECT_FALSE(model.isTimeOpen("n1"));
    EXPECT_TRUE(model.dayChoices("n1").isEmpty());

    // A day the time cannot be placed on is refused here, before the store sees it.
    const qsizetype before = rig.store->localMutations().size();
    EXPECT_FALSE(model.pickDay("e1", "2026-02-30"));
    EXPECT_FALSE(model.pickDay("e1", "tomorrow"));
    EXPECT_EQ(rig.store->localMutations().size(), before);
    EXPECT_EQ(model.refusal("e1", "date"), QStringLiteral("This date does not fit the time of this item"));

    // Another day than those offered goes too.
    ASSERT_TRUE(model.pickDay("e1", "2026-03-25"));
    const VoiceCommandPreviewMutation sent = rig.store->localMutations().last();
    EXPECT_EQ(sent.operation, Operation::setDate);
    EXPECT_EQ(sent.value, textValue("2026-03-25"));
    EXPECT_FALSE(sent.fieldName);
    EXPECT_TRUE(model.refusal("e1", "date").isEmpty());
    EXPECT_FALSE(model.isTimeOpen("e1"));
    const Model::FieldEditor start = *editorOf(model, "e1", "start");
    EXPECT_EQ(start.date, QDate(2026, 3, 25));
    EXPECT_EQ(start.time, QTime(9, 0));
    EXPECT_EQ(editorOf(model, "e1", "end")->time, QTime(9, 30));

    // Creatable now, but left out by the store: the user takes it back in.
    const Model::Row placed = *rowOf(model, "e1");
    EXPECT_TRUE(placed.excluded);
    EXPECT_TRUE(placed.togglable);
    EXPECT_TRUE(placed.editable);
    model.toggleOutcome("e1");
    ASSERT_TRUE(testing::waitUntil([&] { return !rowOf(model, "e1")->excluded; }, "the event taken back in"));
    EXPECT_FALSE(rig.store->automaticallyExcludedOutcomeIDs().contains("e1"));
    EXPECT_EQ(model.confirmTitle(), QStringLiteral("Create 2 items"));
}

TEST(VoiceCommandPreviewPanelFieldEditors, TheAppAndPlacePickersOfferWhatThePlanListsAndGoThroughTheStore)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome moving = readyOutcome("o1");
    moving.appAlternatives = { appCandidate("notes", "t2"), appCandidate("bear", "b1", "bear.default") };
    VoiceCommandPreviewOutcome fixed = readyOutcome("fixed");
    rig.load(planOf({ moving, fixed }));
    Model model(rig.store, InterfaceLanguage::english, { { "t1", "Inbox" }, { "t2", " " } }, rig.callbacks());

    using Choice = Model::DestinationChoice;
    const QList<Choice> apps = model.appChoices("o1");
    // By name, whichever is chosen.
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].label, QStringLiteral("bear"));
    EXPECT_FALSE(apps[0].selected);
    EXPECT_EQ(apps[1].label, QStringLiteral("notes"));
    EXPECT_TRUE(apps[1].selected);
    // The places of the chosen app; a blank label shows the place's own name.
    EXPECT_EQ(model.targetChoices("o1"), (QList<Choice> { { "t1", "Inbox", true }, { "t2", "t2", false } }));
    // One destination and nowhere else: nothing to pick.
    EXPECT_TRUE(model.appChoices("fixed").isEmpty());
    EXPECT_TRUE(model.targetChoices("fixed").isEmpty());

    // The chosen one again sends nothing; an unknown one is refused.
    EXPECT_TRUE(model.chooseTarget("o1", "t1"));
    EXPECT_FALSE(model.chooseTarget("o1", "b1")) << "a place of another app";
    EXPECT_FALSE(model.chooseApp("o1", "elsewhere"));
    EXPECT_EQ(model.refusal("o1", "app"), QStringLiteral("This destination cannot be chosen"));
    EXPECT_TRUE(rig.store->localMutations().isEmpty());

    ASSERT_TRUE(model.chooseTarget("o1", "t2"));
    ASSERT_EQ(rig.store->localMutations().size(), 1);
    EXPECT_EQ(rig.store->localMutations().last().operation, Operation::selectTarget);
    EXPECT_EQ(rig.store->localMutations().last().targetToken, QStringLiteral("t2"));
    EXPECT_EQ(rowOf(model, "o1")->destinationText, QStringLiteral("notes"));
    EXPECT_EQ(model.targetChoices("o1"), (QList<Choice> { { "t1", "Inbox", false }, { "t2", "t2", true } }));

    ASSERT_TRUE(model.chooseApp("o1", apps[0].id));
    ASSERT_TRUE(testing::waitUntil([&] { return model.refusal("o1", "app").isEmpty(); }, "the app choice taken"));
    ASSERT_EQ(rig.store->localMutations().size(), 1) << "an app choice replaces the place choice";
    const VoiceCommandPreviewMutation sent = rig.store->localMutations().last();
    EXPECT_EQ(sent.operation, Operation::selectApp);
    EXPECT_EQ(sent.connectorID, QStringLiteral("bear"));
    EXPECT_EQ(sent.targetToken, QStringLiteral("b1"));
    EXPECT_EQ(rowOf(model, "o1")->destinationText, QStringLiteral("bear"));
    EXPECT_TRUE(model.appChoices("o1")[0].selected);
    EXPECT_TRUE(model.targetChoices("o1").isEmpty()) << "bear has one place";
}

TEST(VoiceCommandPreviewPanelFieldEditors, TwoConnectionsOfOneAppAreToldApartByTheUsersOwnNameOfEach)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome outcome = readyOutcome("o1");
    VoiceCommandAppCandidate home = appCandidate("notion", "h1");
    home.connectorInstanceID = QStringLiteral("bbbb-home");
    VoiceCommandAppCandidate work = appCandidate("notion", "w1");
    work.connectorInstanceID = QStringLiteral("aaaa-work");
    outcome.appAlternatives = { home, work };
    rig.load(planOf({ outcome }));
    // Only one connection has a name of its own; the other keeps its id.
    rig.store->setLocalAppDisplayName([](const std::optional<QString>& instance) -> std::optional<QString> {
        if (instance == QStringLiteral("aaaa-work"))
            return QStringLiteral(" Archive ");
        return std::nullopt;
    });
    EXPECT_EQ(rig.store->localAppDisplayName(std::nullopt), std::nullopt) << "no connection, no name";
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());

    QStringList labels;
    for (const Model::DestinationChoice& choice : model.appChoices("o1"))
        labels << choice.label;
    // Both of the two that share a name are told apart, not only the first.
    EXPECT_EQ(labels, (QStringList { "notes", "notion · Archive", "notion · bbbb-home" }));
}

TEST(VoiceCommandPreviewPanelFieldEditors, AnOutcomeWithoutAnAppAsksForOneAndNothingIsEditedOnceTheEditingEnds)
{
    PanelRig rig;
    VoiceCommandPreviewOutcome homeless = readyOutcome("o1");
    homeless.selectedApp.reset();
    homeless.appAlternatives = { appCandidate("notes", "t1") };
    homeless.availability.state = VoiceCommandCapabilityAvailability::chooseTarget;
    rig.load(planOf({ homeless, readyOutcome("o2") }));
    Model model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    EXPECT_EQ(rowOf(model, "o1")->stateText, QStringLiteral("Choose app"));
    const QList<Model::DestinationChoice> apps = model.appChoices("o1");
    ASSERT_EQ(apps.size(), 1) << "one app, but none chosen yet";
    EXPECT_FALSE(apps[0].selected);

    ASSERT_TRUE(model.chooseApp("o1", apps[0].id));
    EXPECT_EQ(rowOf(model, "o1")->destinationText, QStringLiteral("notes"));
    EXPECT_TRUE(rowOf(model, "o1")->togglable) << "ready now: it can be taken back in";

    // Once the preview is cancelled, no editor sends anything.
    model.cancel();
    EXPECT_TRUE(model.fieldEditors("o2").isEmpty());
    EXPECT_FALSE(model.editPriority("o2", "high"));
    EXPECT_FALSE(model.chooseApp("o1", apps[0].id));
    EXPECT_FALSE(model.pickDay("o1", "2026-03-20"));
}

// A held instant opens its date and time editors only when the field rules read it: an internet
// date-time with its zone, nothing Qt's lenient reader would also take.
TEST(VoiceCommandPreviewPanelFieldEditors, OnlyAnInternetDateTimeOpensAsAWallTime)
{
    const QTimeZone berlin("Europe/Berlin");
    const struct {
        const char* instant;
        std::optional<QDateTime> wall;
    } cases[] = {
        { "2026-03-14T23:30:00Z", QDateTime(QDate(2026, 3, 15), QTime(0, 30), berlin) },
        { "2026-03-14T23:30:00.250+08:00", QDateTime(QDate(2026, 3, 14), QTime(16, 30, 0, 250), berlin) },
        // Qt reads each of these, some as another instant.
        { "2026-03-14T24:00:00Z", std::nullopt },
        { "2026-03-14 23:30:00Z", std::nullopt },
        { "2026-03-14t23:30:00Z", std::nullopt },
        { "2026-03-14T23:30Z", std::nullopt },
        { "2026-03-14T23:30:00,5Z", std::nullopt },
        { "2026-03-14T23:30:00.1234567891Z", std::nullopt },
        { "2026-03-14T23:30:00+0800", std::nullopt },
        { "2026-03-14T23:30:00z", std::nullopt },
        // And these never were instants.
        { " 2026-03-14T23:30:00Z", std::nullopt },
        { "2026-03-14T23:30:00", std::nullopt },
        { "2026-03-14T23:30:00+24:00", std::nullopt },
        { "2026-02-30T10:00:00Z", std::nullopt },
    };
    for (const auto& c : cases) {
        const std::optional<QDateTime> wall = voice_command_field_editing::wallTime(QString::fromLatin1(c.instant), berlin);
        EXPECT_EQ(wall.has_value(), c.wall.has_value()) << c.instant;
        if (wall && c.wall) {
            EXPECT_EQ(*wall, *c.wall) << c.instant;
            EXPECT_EQ(wall->date(), c.wall->date()) << c.instant;
            EXPECT_EQ(wall->time(), c.wall->time()) << c.instant;
        }
    }
    EXPECT_FALSE(voice_command_field_editing::wallTime(QStringLiteral("2026-03-14T23:30:00Z"), QTimeZone()));
}

} // namespace
} // namespace venkal
