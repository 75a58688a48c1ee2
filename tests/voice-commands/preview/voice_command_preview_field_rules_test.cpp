#include "voice-commands/preview/voice_command_preview_field_rules.h"

#include "tests/voice-commands/preview/voice_command_field_value_makers.h"
#include "voice-commands/models/voice_command_coding.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace voice_command_test;

using Kind = VoiceCommandOutcomeKind;
using VoiceCommandPreviewReducer::valid;
namespace rules = VoiceCommandPreviewReducer::field_rules;


// U+1F600: one scalar, two UTF-16 units, four UTF-8 bytes.
const QString astralScalar = QString::fromUcs4(U"\U0001F600");

TEST(VoiceCommandPreviewFieldRules, ValidityFollowsTheKindsNamesCasesAndLimits)
{
    const struct {
        const char* what;
        VoiceCommandFieldValue value;
        const char* name;
        Kind kind;
        bool valid;
    } cases[] = {
        { "empty subject", textValue(""), "subject", Kind::calendarEvent, true },
        { "text for an instant field", textValue(""), "start", Kind::calendarEvent, false },
        { "empty tags on a note", listValue({}), "tags", Kind::note, true },
        { "tags on a draft", listValue({}), "tags", Kind::draft, false },
        { "64 items of 512", listValue(QStringList(64, QString(512, 'r'))), "recipients", Kind::draft, true },
        { "65 items", listValue(QStringList(65, "r")), "recipients", Kind::draft, false },
        { "one item of 513", listValue({ QString(513, 'r') }), "cc", Kind::draft, false },
        { "512 astralScalar scalars in an item", listValue({ astralScalar.repeated(512) }), "bcc", Kind::draft, true },
        { "list for a text field", listValue({ "a" }), "body", Kind::note, false },
        { "8000 scalars", textValue(QString(8000, 'b')), "body", Kind::note, true },
        { "8001 scalars", textValue(QString(8001, 'b')), "body", Kind::note, false },
        { "8000 astralScalar scalars", textValue(astralScalar.repeated(8000)), "body", Kind::note, true },
        { "8001 astralScalar scalars", textValue(astralScalar.repeated(8001)), "body", Kind::note, false },
        { "text for priority", textValue("high"), "priority", Kind::reminder, false },
        { "text for tags", textValue("a"), "tags", Kind::note, false },
        { "high priority", priorityValue("high"), "priority", Kind::reminder, true },
        { "medium on a task", priorityValue("medium"), "priority", Kind::task, true },
        { "capital High", priorityValue("High"), "priority", Kind::reminder, false },
        { "leading blank", priorityValue(" low"), "priority", Kind::task, false },
        { "priority on an event", priorityValue("low"), "priority", Kind::calendarEvent, false },
        { "priority value for a text field", priorityValue("low"), "notes", Kind::task, false },
        { "zulu instant", instantValue("2026-03-14T09:00:00Z"), "start", Kind::calendarEvent, true },
        { "fraction and offset", instantValue("2026-03-14T09:00:00.250+08:00"), "end", Kind::calendarEvent, true },
        { "date alone", instantValue("2026-03-14"), "start", Kind::calendarEvent, false },
        { "zone-less time", instantValue("2026-03-14T09:00:00"), "start", Kind::calendarEvent, false },
        { "offset without colon", instantValue("2026-03-14T09:00:00+0800"), "start", Kind::calendarEvent, false },
        { "no seconds", instantValue("2026-03-14T09:00Z"), "due", Kind::task, false },
        { "blank around", instantValue(" 2026-03-14T09:00:00Z"), "due", Kind::task, false },
        { "due on an event", instantValue("2026-03-14T09:00:00Z"), "due", Kind::calendarEvent, false },
        { "due on a reminder", instantValue("2026-03-14T09:00:00Z"), "due", Kind::reminder, true },
        { "instant for a text field", instantValue("2026-03-14T09:00:00Z"), "notes", Kind::reminder, false },
        { "duration", durationValue(60), "notes", Kind::reminder, false },
        { "duration for an instant", durationValue(60), "start", Kind::calendarEvent, false },
        { "name of no kind", textValue("x"), "color", Kind::note, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(valid(c.value, c.name, c.kind), c.valid) << c.what;
}

TEST(VoiceCommandPreviewFieldRules, InstantsLongerThan64CharactersNeverParse)
{
    const QString base = "2026-03-14T09:00:00.";
    EXPECT_FALSE(rules::date(instantValue(base + QString(65 - base.size() - 1, '1') + "Z")));
    // The limit counts user-perceived characters, not UTF-16 units nor scalars.
    EXPECT_EQ(voice_command_coding::characterCount(astralScalar.repeated(64)), 64);
    EXPECT_EQ(voice_command_coding::characterCount(QString::fromUtf8("e\xCC\x81")), 1);
    EXPECT_EQ(voice_command_coding::unicodeScalarCount(QString::fromUtf8("e\xCC\x81")), 2);
    EXPECT_EQ(voice_command_coding::unicodeScalarCount(astralScalar), 1);
}

TEST(VoiceCommandPreviewFieldRules, DateReadsOnlyPresentInstants)
{
    const auto read = rules::date(instantValue("2026-03-14T09:00:00+08:00"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, QDateTime(QDate(2026, 3, 14), QTime(1, 0), QTimeZone::utc()));
    EXPECT_EQ(rules::date(instantValue("2026-03-14T09:00:00.5Z"))->time().msec(), 500);
    EXPECT_FALSE(rules::date(std::nullopt));
    EXPECT_FALSE(rules::date(textValue("2026-03-14T09:00:00Z")));
    EXPECT_FALSE(rules::date(instantValue("2026-02-30T09:00:00Z")));
    EXPECT_FALSE(rules::date(instantValue("")));
}

TEST(VoiceCommandPreviewFieldRules, EmptinessIsBlankTextOrAnEmptyList)
{
    EXPECT_TRUE(rules::isEmpty(textValue(" \t\n\r ")));
    EXPECT_TRUE(rules::isEmpty(textValue("")));
    EXPECT_FALSE(rules::isEmpty(textValue(" a ")));
    EXPECT_TRUE(rules::isEmpty(listValue({})));
    EXPECT_FALSE(rules::isEmpty(listValue({ "" })));
    EXPECT_FALSE(rules::isEmpty(instantValue("")));
    EXPECT_FALSE(rules::isEmpty(priorityValue("")));
    EXPECT_FALSE(rules::isEmpty(durationValue(0)));
}

TEST(VoiceCommandPreviewFieldRules, TablesKeepTheirOrderAndEveryRequiredNameIsAllowed)
{
    EXPECT_EQ(rules::requiredFields(Kind::calendarEvent), (QStringList { "subject", "start", "end", "timezone" }));
    EXPECT_EQ(rules::allowedFields(Kind::reminder), rules::allowedFields(Kind::task));
    EXPECT_EQ(rules::requiredFields(Kind::draft), QStringList { "body" });
    for (Kind kind : { Kind::calendarEvent, Kind::note, Kind::reminder, Kind::task, Kind::draft }) {
        for (const QString& name : rules::requiredFields(kind))
            EXPECT_TRUE(rules::allowedFields(kind).contains(name)) << name.toStdString();
    }
}

} // namespace
} // namespace venkal
