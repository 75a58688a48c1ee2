#include "voice-command-panel/editors/voice_command_field_editor.h"
#include "voice-command-panel/editors/voice_command_instant_text.h"

#include "tests/support/runner/test_wait.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace venkal {
namespace {

using Value = VoiceCommandFieldValue;
namespace Instant = VoiceCommandInstantText;
namespace FieldText = VoiceCommandFieldEditorText;

TEST(VoiceCommandInstantText, TheSourceZoneIsTheOffsetTheTextEndsWithWhenItIsOne)
{
    struct Case {
        const char* text;
        std::optional<int> offset;
    };
    const Case cases[] = {
        { "2026-03-01T09:00:00Z", 0 },
        { "2026-03-01T09:00:00+05:30", 19800 },
        { "2026-03-01T09:00:00-08:00", -28800 },
        { "2026-03-01T09:00:00+24:00", std::nullopt },
        { "2026-03-01T09:00:00+05:60", std::nullopt },
        { "2026-03-01T09:00:00+0530", std::nullopt },
        { "2026-03-01T09:00:00", std::nullopt },
        { "+1:00", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        const std::optional<QTimeZone> zone = Instant::sourceTimeZone(QString::fromLatin1(c.text));
        ASSERT_EQ(zone.has_value(), c.offset.has_value()) << c.text;
        if (zone) {
            EXPECT_EQ(zone->offsetFromUtc(QDateTime::currentDateTimeUtc()), *c.offset) << c.text;
        }
    }
    // A known name wins; an unknown one falls back to the text's offset, then to this computer's.
    EXPECT_EQ(Instant::resolvedTimeZone(QStringLiteral("Asia/Tokyo"), "2026-03-01T09:00:00Z").id(), QByteArray("Asia/Tokyo"));
    EXPECT_EQ(Instant::resolvedTimeZone(QStringLiteral("Nowhere/Else"), "2026-03-01T09:00:00+05:30")
                  .offsetFromUtc(QDateTime::currentDateTimeUtc()),
        19800);
    EXPECT_EQ(Instant::resolvedTimeZone(std::nullopt, "2026-03-01T09:00:00"), QTimeZone::systemTimeZone());
}

TEST(VoiceCommandInstantText, ATypedDateIsReadWithOrWithoutItsOffsetAndWrittenInTheFieldsZone)
{
    const QString source = QStringLiteral("2026-03-01T09:00:00+01:00");
    const LocalizedDateFormat withOffset = Instant::localizedFormatter(InterfaceLanguage::english, QTimeZone("Europe/Berlin"), true);
    const LocalizedDateFormat plain = Instant::localizedFormatter(InterfaceLanguage::english, QTimeZone("Europe/Berlin"), false);
    ASSERT_TRUE(withOffset.isValid());
    const QDateTime at = *Instant::readISO8601(source);
    EXPECT_EQ(plain.format(at), QStringLiteral("Mar 1, 2026, 9:00\u202FAM"));
    EXPECT_EQ(withOffset.format(at), QStringLiteral("Mar 1, 2026, 9:00\u202FAM GMT+01:00"));

    struct Case {
        const char* name;
        QString text;
        InterfaceLanguage language;
        std::optional<QString> zone;
        std::optional<QString> source;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { "without an offset, in the named zone", plain.format(at), InterfaceLanguage::english, QStringLiteral("Europe/Berlin"), source,
            QStringLiteral("2026-03-01T09:00:00+01:00") },
        { "the typed offset wins, written in the field's zone", QStringLiteral("Mar 1, 2026, 9:00\u202FAM GMT+03:00"),
            InterfaceLanguage::english, QStringLiteral("Europe/Berlin"), source, QStringLiteral("2026-03-01T07:00:00+01:00") },
        { "an unknown zone takes the source's offset", plain.format(at), InterfaceLanguage::english, QStringLiteral("Nowhere/Else"),
            QStringLiteral("2026-03-01T09:00:00Z"), QStringLiteral("2026-03-01T09:00:00Z") },
        { "no zone and no source: nothing", plain.format(at), InterfaceLanguage::english, std::nullopt, std::nullopt, std::nullopt },
        { "an empty field's source gives no zone", plain.format(at), InterfaceLanguage::english, std::nullopt, QString(), std::nullopt },
        { "words no format reads", QStringLiteral("next Tuesday"), InterfaceLanguage::english, QStringLiteral("UTC"), source,
            std::nullopt },
        { "read in part only", plain.format(at) + QStringLiteral(" or so"), InterfaceLanguage::english, QStringLiteral("UTC"), source,
            std::nullopt },
        { "a half-hour zone", Instant::localizedFormatter(InterfaceLanguage::japanese, QTimeZone(19800), false).format(at),
            InterfaceLanguage::japanese, std::nullopt, QStringLiteral("2026-03-01T13:30:00+05:30"),
            QStringLiteral("2026-03-01T13:30:00+05:30") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Instant::canonicalISO8601(c.text, c.language, c.zone, c.source), c.expected) << c.name;
}

// A date is typed as people write it in each language, not only as the hint spells it: the
// hint's narrow no-break space as an ordinary one, without the comma, in the short form, with
// the other clock, with the month in full, as an internet date-time. Each reads as 9:00 (or
// 21:00) on 4 January 2027 in Berlin.
TEST(VoiceCommandInstantText, EachLanguageReadsTheDatesPeopleTypeWhateverTheirSpaces)
{
    using L = InterfaceLanguage;
    const QString nine = QStringLiteral("2027-01-04T09:00:00+01:00");
    const QString evening = QStringLiteral("2027-01-04T21:00:00+01:00");
    struct Case {
        L language;
        const char* typed;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { L::english, "Jan 4, 2027, 9:00 AM", nine },
        { L::english, "Jan 4, 2027 9:00 AM", nine },
        { L::english, "Jan 4, 2027, 9:00\u00A0AM", nine },
        { L::english, "  Jan 4,  2027,   9:00 PM ", evening },
        { L::english, "1/4/2027 9:00 AM", nine },
        { L::english, "1/4/2027, 9:00 PM", evening },
        { L::english, "Jan 4, 2027, 09:00", nine },
        { L::english, "Jan 4, 2027, 21:00", evening },
        { L::english, "January 4, 2027 9:00 AM", nine },
        { L::english, "2027-01-04T09:00", nine },
        { L::english, "2027-01-04 21:00", evening },
        { L::english, "2027-01-04T08:00:00Z", nine },
        { L::english, "Jan 4, 2027, 9:00 AM GMT+01:00", nine },
        { L::spanish, "4 ene 2027, 9:00", nine },
        { L::spanish, "4/1/2027 21:00", evening },
        { L::spanish, "4 ene 2027 9:00 p. m.", evening },
        { L::spanish, "2027-01-04 09:00", nine },
        { L::german, "4. Jan. 2027, 09:00", nine },
        { L::german, "4.1.2027 9:00", nine },
        { L::german, "4.1.2027, 21:00", evening },
        { L::german, "4. Januar 2027 09:00", nine },
        { L::french, "4 janv. 2027, 09:00", nine },
        { L::french, "04/01/2027 21:00", evening },
        { L::french, "4 janvier 2027 09:00", nine },
        { L::portuguese, "4/01/2027, 09:00", nine },
        { L::portuguese, "04/01/2027 21:00", evening },
        { L::chinese, "2027年1月4日 09:00", nine },
        { L::chinese, "2027/1/4 21:00", evening },
        { L::chinese, "2027/1/4 下午9:00", evening },
        { L::japanese, "2027年1月4日 9:00", nine },
        { L::japanese, "2027/1/4 21:00", evening },
        { L::japanese, "2027/01/04 09:00", nine },
        { L::korean, "2027년 1월 4일 오전 9:00", nine },
        { L::korean, "2027. 1. 4. 오후 9:00", evening },
        { L::korean, "2027년 1월 4일 09:00", nine },
        // What people type first, beside each language's own forms.
        { L::english, "Jan 4, 2027, 9:00AM", nine },
        { L::english, "Jan 4, 2027, 9 AM", nine },
        { L::english, "Jan 4, 2027, 9pm", evening },
        { L::english, "Jan 4, 2027, 9:00 a.m.", nine },
        { L::english, "Jan 4, 2027, 9:00 p.m.", evening },
        { L::english, "Jan. 4, 2027, 9:00 AM", nine },
        { L::english, "Jan 4, 2027, 9:00:00 AM", nine },
        { L::english, "Jan 4, 2027, 12:00AM", QStringLiteral("2027-01-04T00:00:00+01:00") },
        { L::english, "Jan 4, 2027, 12 PM", QStringLiteral("2027-01-04T12:00:00+01:00") },
        { L::english, "Jan 4, 2027, 9:00:30 PM", QStringLiteral("2027-01-04T21:00:30+01:00") },
        { L::english, "1/4/27 9am", nine },
        { L::english, "2027-01-04T9:00", nine },
        { L::english, "2027-01-04t09:00", nine },
        { L::spanish, "4 ene. 2027 9:00", nine },
        { L::spanish, "4 de enero de 2027 a las 21:00", evening },
        { L::spanish, "4/1/2027 9:00 a.m.", nine },
        { L::german, "4. Jan 2027 21 Uhr", evening },
        { L::german, "4.1.2027 9:00 Uhr", nine },
        { L::german, "04.01.2027 um 9:00", nine },
        { L::french, "4 janv. 2027 9h00", nine },
        { L::french, "04/01/2027 09h00", nine },
        { L::french, "4/1/2027 09:00", nine },
        { L::french, "4 janvier 2027 à 21h", evening },
        { L::portuguese, "4 jan 2027 09:00", nine },
        { L::portuguese, "4 jan. 2027 09:00", nine },
        { L::portuguese, "4 janeiro 2027 21:00", evening },
        { L::portuguese, "4 de janeiro de 2027, 09:00", nine },
        { L::chinese, "2027年1月4日 09：00", nine },
        { L::chinese, "2027-1-4 9:00", nine },
        { L::chinese, "2027年1月4日 下午9点", evening },
        { L::japanese, "2027年1月4日 9：00", nine },
        { L::japanese, "2027年1月4日 9時00分", nine },
        { L::japanese, "2027年1月4日午後9時", evening },
        { L::korean, "2027년 1월 4일 오전 9시", nine },
        { L::korean, "2027년 1월 4일 오후 9시 00분", evening },
        // Written with the weekday, each language's long and short forms; an ordinal day, a
        // full stop in the time, the time first, an hour's unit after it.
        { L::english, "Monday, January 4, 2027, 9:00 AM", nine },
        { L::english, "Monday, January 4, 2027 at 9:00 AM", nine },
        { L::english, "Mon, Jan 4, 2027, 9:00 AM", nine },
        { L::english, "Mon. Jan 4 2027 9pm", evening },
        { L::english, "Jan 4th, 2027, 9:00 AM", nine },
        { L::english, "Jan 4, 2027, 9.00 AM", nine },
        { L::english, "9:00 AM, Jan 4, 2027", nine },
        { L::english, "9 pm, Monday, January 4, 2027", evening },
        { L::spanish, "lunes, 4 de enero de 2027, 9:00", nine },
        { L::spanish, "lun, 4 ene 2027 21:00", evening },
        { L::spanish, "4 ene 2027, 9:00 h", nine },
        { L::german, "Montag, 4. Januar 2027 um 09:00", nine },
        { L::german, "Mo., 4. Jan. 2027, 09:00", nine },
        { L::german, "Mo, 4.1.2027 21.00", evening },
        { L::french, "lundi 4 janvier 2027 à 09:00", nine },
        { L::french, "lun. 4 janv. 2027 21h", evening },
        { L::portuguese, "segunda-feira, 4 de janeiro de 2027 às 09:00", nine },
        { L::portuguese, "seg., 4 jan. 2027 21:00", evening },
        { L::chinese, "2027年1月4日 星期一 09:00", nine },
        { L::chinese, "2027年1月4日 周一 下午9:00", evening },
        { L::japanese, "2027年1月4日(月) 9:00", nine },
        { L::japanese, "2027年1月4日（月）9:00", nine },
        { L::japanese, "2027年1月4日 月曜日 21:00", evening },
        { L::korean, "2027년 1월 4일 월요일 오전 9:00", nine },
        { L::korean, "2027년 1월 4일 (월) 오전 9:00", nine },
    };
    const QString berlin = QStringLiteral("Europe/Berlin");
    for (const Case& c : cases) {
        EXPECT_EQ(Instant::canonicalISO8601(QString::fromUtf8(c.typed), c.language, berlin, std::nullopt), c.expected)
            << int(c.language) << " " << c.typed;
    }
    // The hint each language shows reads back, as shown and with ordinary spaces.
    const QDateTime at = *Instant::readISO8601(nine);
    for (int language = 0; language < 8; ++language) {
        const QString hint = Instant::localizedFormatter(L(language), QTimeZone(berlin.toLatin1()), false).format(at);
        QString plain = hint;
        plain.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
        EXPECT_EQ(Instant::canonicalISO8601(hint, L(language), berlin, std::nullopt), nine) << language << " " << qPrintable(hint);
        EXPECT_EQ(Instant::canonicalISO8601(plain, L(language), berlin, std::nullopt), nine) << language << " " << qPrintable(plain);
    }
    // Still refused: a day or a time that does not exist, a date without its time, words.
    for (const char* typed : { "Feb 30, 2027, 9:00 AM", "2027-02-30T09:00", "2027-03-28T02:30", "Jan 4, 2027", "9:00 AM",
             "Jan 4, 2027, 9:00 AM, or so", "13/13/2027 9:00 AM", "Jan 4, 2027, 9", "Jan 4, 2027, 13 PM", "Jan 4, 2027, 9:",
             "Jan 4, 2027, 9:00 AM PM", "Foo 4, 2027, 9:00 AM", "Jan 4 5, 2027, 9:00 AM",
             "Jan 4, 2027, 9:61" }) {
        EXPECT_EQ(Instant::canonicalISO8601(QString::fromUtf8(typed), L::english, berlin, std::nullopt), std::nullopt) << typed;
    }
    // A weekday the date does not fall on, two weekdays, words in the brackets: never read as
    // the date alone would be.
    const Case refusedWithWeekday[] = {
        { L::english, "Tuesday, January 4, 2027, 9:00 AM", std::nullopt },
        { L::english, "Mon, Tue, Jan 4, 2027, 9:00 AM", std::nullopt },
        { L::english, "Jan 4, 2027 (soon), 9:00 AM", std::nullopt },
        { L::english, "9:00 AM, Tue, Jan 4, 2027", std::nullopt },
        { L::spanish, "martes, 4 de enero de 2027, 9:00", std::nullopt },
        { L::german, "Di., 4. Jan. 2027, 09:00", std::nullopt },
        { L::french, "mardi 4 janvier 2027 à 09:00", std::nullopt },
        { L::portuguese, "terça-feira, 4 de janeiro de 2027 às 09:00", std::nullopt },
        { L::chinese, "2027年1月4日 星期二 09:00", std::nullopt },
        { L::japanese, "2027年1月4日(火) 9:00", std::nullopt },
        { L::korean, "2027년 1월 4일 화요일 오전 9:00", std::nullopt },
    };
    for (const Case& c : refusedWithWeekday) {
        EXPECT_EQ(Instant::canonicalISO8601(QString::fromUtf8(c.typed), c.language, berlin, std::nullopt), std::nullopt)
            << int(c.language) << " " << c.typed;
    }
}

TEST(VoiceCommandFieldEditorText, EachValueCaseIsTypedAndReadBackByItsOwnRule)
{
    const auto lang = InterfaceLanguage::english;
    const std::optional<QString> recipients = QStringLiteral("recipients");
    const std::optional<QString> tags = QStringLiteral("tags");
    // Typed text of each case.
    EXPECT_EQ(FieldText::editableText(Value { Value::TextList { { "a@x.org", "b@x.org" } } }, lang, {}, recipients),
        QStringLiteral("a@x.org\nb@x.org"));
    EXPECT_EQ(FieldText::editableText(Value { Value::TextList { { "home", "milk" } } }, lang, {}, tags), QStringLiteral("home, milk"));
    EXPECT_EQ(FieldText::editableText(Value { Value::DurationSeconds { 90 } }, lang, {}, {}), QStringLiteral("90"));
    EXPECT_EQ(FieldText::editableText(Value { Value::Instant { "soon" } }, lang, {}, {}), QStringLiteral("soon"));
    EXPECT_EQ(FieldText::editableText(Value { Value::Instant { "2026-03-01T09:00:00Z" } }, lang, QStringLiteral("UTC"), {}),
        QStringLiteral("Mar 1, 2026, 9:00\u202FAM"));

    struct Case {
        const char* name;
        Value current;
        QString typed;
        std::optional<QString> field;
        std::optional<Value> expected;
    };
    const Case cases[] = {
        { "text unchanged, blanks kept", Value { Value::Text {} }, QStringLiteral("  Buy oat milk "), QStringLiteral("item"),
            Value { Value::Text { "  Buy oat milk " } } },
        { "one of the three priorities", Value { Value::Priority { "low" } }, QStringLiteral("high"), {},
            Value { Value::Priority { "high" } } },
        { "a priority is exact", Value { Value::Priority { "low" } }, QStringLiteral("High"), {}, std::nullopt },
        { "a duration", Value { Value::DurationSeconds {} }, QStringLiteral("-15"), {}, Value { Value::DurationSeconds { -15 } } },
        { "a duration with a letter is 0", Value { Value::DurationSeconds { 5 } }, QStringLiteral("1h"), {},
            Value { Value::DurationSeconds { 0 } } },
        { "a duration past 64 bits is 0", Value { Value::DurationSeconds { 5 } }, QStringLiteral("99999999999999999999"), {},
            Value { Value::DurationSeconds { 0 } } },
        { "each line one address, blanks kept", Value { Value::TextList {} }, QStringLiteral("a@x.org\n\n b@x.org"), recipients,
            Value { Value::TextList { { "a@x.org", "", " b@x.org" } } } },
        { "no address", Value { Value::TextList { { "a" } } }, QString(), QStringLiteral("cc"), Value { Value::TextList {} } },
        { "tags trimmed, blank ones and a trailing comma dropped", Value { Value::TextList {} }, QStringLiteral(" home ,\t, milk,"),
            tags, Value { Value::TextList { { "home", "milk" } } } },
        { "an unreadable date is not sent", Value { Value::Instant { "2026-03-01T09:00:00Z" } }, QStringLiteral("tomorrow"), {},
            std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldText::updatedValue(c.current, c.typed, lang, QStringLiteral("UTC"), c.field), c.expected) << c.name;

    // At rest.
    EXPECT_EQ(FieldText::displayText(Value { Value::Text {} }, QString(), lang, {}), QStringLiteral("\u2014"));
    EXPECT_EQ(FieldText::displayText(Value { Value::Instant {} }, QString(), lang, {}), QStringLiteral("\u2014"));
    EXPECT_EQ(FieldText::displayText(Value { Value::Priority { "medium" } }, QStringLiteral("medium"), InterfaceLanguage::korean, {}),
        QStringLiteral("보통"));
    EXPECT_EQ(FieldText::displayText(Value { Value::Priority { "" } }, QStringLiteral("urgent"), lang, {}), QStringLiteral("urgent"));
    EXPECT_EQ(FieldText::displayText(Value { Value::Instant { "2026-03-01T09:00:00Z" } }, QStringLiteral("typed"), lang, std::nullopt),
        QStringLiteral("Mar 1, 2026, 9:00\u202FAM GMT")) << "from the value, in its own zone";
    EXPECT_EQ(FieldText::doneLabel(InterfaceLanguage::french), QStringLiteral("Terminé"));
}

// A commit callback whose answers the test gives, one per commit, in order.
struct ScriptedCommit {
    QList<Value> sent;
    std::deque<std::shared_ptr<QTimer>> pending;
    std::deque<bool> answers;
    VoiceCommandFieldEditor::Commit callback()
    {
        return [this](Value value) -> QCoro::Task<bool> {
            sent.append(value);
            auto gate = std::make_shared<QTimer>();
            gate->setSingleShot(true);
            // Held open until the test answers (a timer that is not running would not wait).
            gate->start(std::chrono::hours(24));
            pending.push_back(gate);
            auto gateTimer = qCoro(gate.get());
            auto gateOpened = gateTimer.waitForTimeout();
            co_await gateOpened;
            const bool answer = answers.empty() ? false : answers.front();
            if (!answers.empty())
                answers.pop_front();
            co_return answer;
        };
    }
    // Answers the oldest commit still waiting.
    void answer(bool accepted)
    {
        answers.push_back(accepted);
        std::shared_ptr<QTimer> gate = pending.front();
        pending.pop_front();
        gate->start(0);
    }
};

VoiceCommandFieldEditor::Inputs textInputs(bool multiline = false)
{
    VoiceCommandFieldEditor::Inputs inputs;
    inputs.name = QStringLiteral("Item");
    inputs.value = Value { Value::Text { "Buy milk" } };
    inputs.editActionLabel = QStringLiteral("Edit Item");
    inputs.fieldName = multiline ? QStringLiteral("body") : QStringLiteral("item");
    inputs.isMultiline = multiline;
    return inputs;
}

TEST(VoiceCommandFieldEditor, OnlyTheNewestAnswerChangesTheLineAndEscapeBringsBackWhatWasTaken)
{
    ScriptedCommit script;
    VoiceCommandFieldEditor editor(textInputs(), script.callback());
    EXPECT_EQ(editor.displayText(), QStringLiteral("Buy milk"));
    EXPECT_EQ(VoiceCommandFieldEditor::rowHeight(false), 34);
    editor.beginEditing();
    EXPECT_TRUE(editor.isEditing());

    // A commit of the text as it stands is sent all the same; taken, the row is at rest.
    editor.commit();
    ASSERT_TRUE(testing::waitUntil([&] { return !script.pending.empty(); }, "the commit"));
    script.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !editor.isEditing(); }, "at rest"));
    EXPECT_EQ(script.sent.size(), 1);

    // A refused edit keeps the text and the editing.
    editor.beginEditing();
    editor.setText(QStringLiteral("Buy oat milk"));
    editor.commit();
    ASSERT_TRUE(testing::waitUntil([&] { return script.pending.size() == 1; }, "the second commit"));
    script.answer(false);
    ASSERT_TRUE(testing::waitUntil([&] { return script.pending.empty(); }, "the refusal"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor.isEditing());
    EXPECT_EQ(editor.text(), QStringLiteral("Buy oat milk"));
    EXPECT_EQ(editor.lastCommittedText(), QStringLiteral("Buy milk"));
    editor.cancelEditing();
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(editor.text(), QStringLiteral("Buy milk"));

    // An answer overtaken by a newer commit changes nothing; the newer one decides.
    editor.beginEditing();
    editor.setText(QStringLiteral("Buy oat milk"));
    editor.commit();
    editor.setText(QStringLiteral("Buy soy milk"));
    editor.commit();
    ASSERT_TRUE(testing::waitUntil([&] { return script.pending.size() == 2; }, "both commits"));
    script.answer(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.lastCommittedText(), QStringLiteral("Buy milk")) << "the first commit was cancelled by the second";
    script.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !editor.isEditing(); }, "the newest answer"));
    EXPECT_EQ(editor.lastCommittedText(), QStringLiteral("Buy soy milk"));
    EXPECT_EQ(script.sent.last(), (Value { Value::Text { "Buy soy milk" } }));

    // A change from outside while editing leaves the typed text; at rest it is taken.
    editor.beginEditing();
    editor.setText(QStringLiteral("typing"));
    VoiceCommandFieldEditor::Inputs changed = textInputs();
    changed.value = Value { Value::Text { "From the plan" } };
    editor.setInputs(changed);
    EXPECT_EQ(editor.text(), QStringLiteral("typing"));
    editor.cancelEditing();
    editor.setInputs(changed);
    EXPECT_EQ(editor.text(), QStringLiteral("From the plan"));
    EXPECT_EQ(editor.lastCommittedText(), QStringLiteral("From the plan"));
    EXPECT_EQ(editor.generation(), 0);
}

TEST(VoiceCommandFieldEditor, AnUnreadableDateIsNeverSentAndThePriorityMenuCommitsItsChoice)
{
    ScriptedCommit script;
    VoiceCommandFieldEditor::Inputs due;
    due.name = QStringLiteral("Due");
    due.value = Value { Value::Instant { "2026-03-01T09:00:00Z" } };
    due.timeZoneIdentifier = QStringLiteral("UTC");
    due.fieldName = QStringLiteral("due");
    VoiceCommandFieldEditor date(due, script.callback());
    date.beginEditing();
    EXPECT_EQ(date.text(), QStringLiteral("Mar 1, 2026, 9:00\u202FAM"));
    date.setText(QStringLiteral("the day after"));
    date.commit();
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.sent.isEmpty());
    EXPECT_TRUE(date.isEditing());
    date.setText(QStringLiteral("Mar 2, 2026, 10:30\u202FAM"));
    date.commit();
    ASSERT_TRUE(testing::waitUntil([&] { return script.pending.size() == 1; }, "the date commit"));
    EXPECT_EQ(script.sent.last(), (Value { Value::Instant { "2026-03-02T10:30:00Z" } }));
    script.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !date.isEditing(); }, "the date taken"));

    VoiceCommandFieldEditor::Inputs priority;
    priority.name = QStringLiteral("Priority");
    priority.value = Value { Value::Priority { "high" } };
    priority.language = InterfaceLanguage::german;
    VoiceCommandFieldEditor menu(priority, script.callback());
    EXPECT_EQ(menu.displayText(), QStringLiteral("Hoch"));
    menu.beginEditing();
    ASSERT_TRUE(qobject_cast<QToolButton*>(menu.editingControl()) && menu.priorityMenu());
    const QList<QAction*> options = menu.priorityMenu()->actions();
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[0]->text(), QStringLiteral("Niedrig"));
    // The one already set commits too.
    options[2]->trigger();
    ASSERT_TRUE(testing::waitUntil([&] { return script.pending.size() == 1; }, "the priority commit"));
    EXPECT_EQ(script.sent.last(), (Value { Value::Priority { "high" } }));
    script.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !menu.isEditing(); }, "the priority taken"));
}

// A date the server sent that is none (31 February) reads in words at rest, never as its raw
// text; a typed one the editor cannot read is said under the row, with the form it reads, and
// that form typed back is taken and the words go.
TEST(VoiceCommandFieldEditor, ADateThatIsNoneIsSaidInWordsAtRestAndWhenTyped)
{
    const struct {
        InterfaceLanguage language;
        const char* held;
        const char* shown;
    } atRest[] = {
        { InterfaceLanguage::english, "2026-02-31T09:00:00Z", "Not a valid date and time" },
        { InterfaceLanguage::german, "2026-02-31T09:00:00Z", "Kein gültiges Datum mit Uhrzeit" },
        { InterfaceLanguage::english, "2026-13-01T09:00:00+02:00", "Not a valid date and time" },
        { InterfaceLanguage::japanese, "soon", "無効な日時です" },
    };
    for (const auto& c : atRest) {
        EXPECT_EQ(FieldText::displayText(Value { Value::Instant { QString::fromLatin1(c.held) } }, QString(), c.language, QStringLiteral("UTC")),
            QString::fromUtf8(c.shown))
            << c.held;
    }

    ScriptedCommit script;
    VoiceCommandFieldEditor::Inputs due;
    due.name = QStringLiteral("Due · Needs correction");
    due.value = Value { Value::Instant { "2026-02-31T09:00:00Z" } };
    due.fieldName = QStringLiteral("due");
    VoiceCommandFieldEditor date(due, script.callback());
    date.resize(420, date.sizeHint().height());
    date.QWidget::show();
    const auto note = [&] { return date.findChild<QLabel*>(QStringLiteral("voiceCommandFieldEditor.note")); };
    ASSERT_TRUE(note());
    EXPECT_EQ(date.displayText(), QStringLiteral("Not a valid date and time"));
    EXPECT_FALSE(note()->isVisible()) << "nothing typed yet";
    const int restHeight = date.sizeHint().height();

    const QStringList unread { QStringLiteral("31 Feb 2027 09:00"), QStringLiteral("Feb 31, 2027, 9:00\u202FAM") };
    date.beginEditing();
    for (const QString& typed : unread) {
        SCOPED_TRACE(typed.toStdString());
        date.setText(typed);
        date.commit();
        QCoreApplication::processEvents();
        EXPECT_TRUE(script.sent.isEmpty());
        EXPECT_TRUE(date.isEditing());
        EXPECT_TRUE(date.noteText().startsWith(QStringLiteral("This date and time cannot be read. Type it like “"))) << date.noteText().toStdString();
        EXPECT_TRUE(note()->isVisible());
        EXPECT_EQ(note()->text(), date.noteText());
        EXPECT_EQ(date.editingControl()->accessibleDescription(), date.noteText()) << "a screen reader hears it with the line";
        EXPECT_GT(date.sizeHint().height(), restHeight) << "the row makes room for the words";
    }
    // The example is a form the editor reads: typed back, it is sent, in the zone of the held text.
    const qsizetype open = date.noteText().indexOf(QStringLiteral("“"));
    const QString example = date.noteText().mid(open + 1, date.noteText().lastIndexOf(QStringLiteral("”")) - open - 1);
    date.setText(example);
    date.commit();
    ASSERT_TRUE(testing::waitUntil([&] { return script.pending.size() == 1; }, "the example's commit"));
    const auto* sent = std::get_if<Value::Instant>(&script.sent.last().value);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(Instant::readISO8601(sent->value)) << sent->value.toStdString();
    EXPECT_TRUE(sent->value.endsWith(QLatin1Char('Z'))) << sent->value.toStdString();
    EXPECT_TRUE(date.noteText().isEmpty());
    EXPECT_FALSE(note()->isVisible());
    // Whether the row stays open after the answer is the field's focus (a text control that
    // holds the keyboard keeps it), which the platform decides: the answer handled is the point.
    QSignalSpy answered(&date, &VoiceCommandFieldEditor::editingChanged);
    script.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !answered.isEmpty(); }, "the date taken"));
    EXPECT_TRUE(date.noteText().isEmpty());

    // Escape takes the words away with the typing.
    date.beginEditing();
    date.setText(unread.first());
    date.commit();
    QCoreApplication::processEvents();
    EXPECT_FALSE(date.noteText().isEmpty());
    date.cancelEditing();
    EXPECT_TRUE(date.noteText().isEmpty());
    EXPECT_FALSE(note()->isVisible());
}

TEST(VoiceCommandFieldEditor, TheBodyIsLockedWhileItsCommitRunsAndDoneWithNothingChangedOnlyLeaves)
{
    ScriptedCommit script;
    VoiceCommandFieldEditor body(textInputs(true), script.callback());
    EXPECT_EQ(VoiceCommandFieldEditor::rowHeight(true), 120);
    body.beginEditing();
    auto* done = body.findChild<QToolButton*>(QStringLiteral("voiceCommandFieldEditor.done.body"));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->accessibleName(), QStringLiteral("Done"));
    done->click();
    EXPECT_FALSE(body.isEditing());
    EXPECT_TRUE(script.sent.isEmpty());

    body.beginEditing();
    body.setText(QStringLiteral("Buy oat milk\nand bread"));
    done->click();
    EXPECT_TRUE(body.isCommitInFlight());
    EXPECT_FALSE(done->isEnabled());
    body.commit();
    ASSERT_TRUE(testing::waitUntil([&] { return script.pending.size() == 1; }, "one commit"));
    QCoreApplication::processEvents();
    EXPECT_EQ(script.sent.size(), 1) << "a second commit while one runs does nothing";
    script.answer(false);
    ASSERT_TRUE(testing::waitUntil([&] { return !body.isCommitInFlight(); }, "the refusal"));
    EXPECT_TRUE(body.isEditing());
    done->click();
    ASSERT_TRUE(testing::waitUntil([&] { return script.pending.size() == 1; }, "the commit again"));
    script.answer(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !body.isEditing(); }, "the body taken"));
    EXPECT_EQ(body.lastCommittedText(), QStringLiteral("Buy oat milk\nand bread"));
}

} // namespace
} // namespace venkal
