#include "voice-workflows/clarification/voice_workflow_plan_step_presentation.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_field_clarification.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QLocale>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace venkal {
namespace {

constexpr InterfaceLanguage en = InterfaceLanguage::english;
constexpr InterfaceLanguage zh = InterfaceLanguage::chinese;

VoiceWorkflowPlanStep step(const QString& kind, QMap<QString, QString> fields = {})
{
    VoiceWorkflowPlanStep made;
    made.id = QStringLiteral("s1");
    made.kind = kind;
    made.status = VoiceWorkflowPlanStepStatus::ready;
    made.needsClarification = false;
    made.requiresConfirmation = false;
    made.fields = std::move(fields);
    made.arguments = made.fields;
    return made;
}

// Dates read in UTC with the United States' formats, whatever the machine's settings.
class VoiceWorkflowPlanStepTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        m_zone = zone ? std::optional<QByteArray>(zone) : std::nullopt;
        qputenv("TZ", "UTC");
        tzset();
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_locale);
        if (m_zone)
            qputenv("TZ", *m_zone);
        else
            qunsetenv("TZ");
        tzset();
    }
    // The en_US short time puts a narrow no-break space before AM/PM in newer locale data.
    static QString time(const char* clock, const char* meridiem)
    {
        const QString sample = QLocale(QStringLiteral("en-US")).toString(QTime(15, 4), QLocale::ShortFormat);
        const QChar gap = sample.size() > 4 ? sample.at(sample.size() - 3) : QLatin1Char(' ');
        return QString::fromLatin1(clock) + gap + QString::fromLatin1(meridiem);
    }

private:
    std::optional<QByteArray> m_zone;
    QLocale m_locale;
};

TEST_F(VoiceWorkflowPlanStepTextsTest, FieldsWinOverArgumentsUnderNormalizedKeysAndDatesFormatByWhatTheyCarry)
{
    VoiceWorkflowPlanStep event = step(QStringLiteral("create_calendar_event"));
    event.arguments = { { QStringLiteral("start_date"), QStringLiteral("2026-03-09T08:00:00Z") } };
    event.fields = { { QStringLiteral("Start-Date"), QStringLiteral("  2026-01-02T15:04:00.250Z ") },
        { QStringLiteral("Blank"), QStringLiteral("  ") } };
    const QMap<QString, QString> normalized = voiceWorkflowPlanNormalizedFields(event);
    EXPECT_EQ(normalized.value(QStringLiteral("startdate")), QStringLiteral("2026-01-02T15:04:00.250Z"));
    EXPECT_FALSE(normalized.contains(QStringLiteral("blank")));
    EXPECT_EQ(voiceWorkflowPlanStepTimeText(event, en), QStringLiteral("Time: Jan 2, 2026 ") + time("3:04", "PM"));
    EXPECT_EQ(voiceWorkflowPlanStepTimeText(event, zh).value_or(QString()).left(3), QStringLiteral("时间："));
    // The day in the chosen language, not the desktop's (English here).
    EXPECT_EQ(voiceWorkflowPlanFormattedDateValue(QStringLiteral("2026-01-02"), InterfaceLanguage::japanese), QStringLiteral("2026年1月2日"));
    EXPECT_EQ(voiceWorkflowPlanFormattedDateValue(QStringLiteral("2026-01-02"), InterfaceLanguage::german), QStringLiteral("2. Jan. 2026"));

    struct Case {
        const char* start;
        const char* end;
        QString expected;
    };
    const QList<Case> ranges {
        { "2026-01-02T15:04:00Z", "2026-01-02T16:30:00+00:00",
            QStringLiteral("Jan 2, 2026 ") + time("3:04", "PM") + QStringLiteral(" - ") + time("4:30", "PM") },
        { "2026-01-02", "2026-01-05", QStringLiteral("Jan 2, 2026 - Jan 5, 2026") },
        { "tomorrow", "2026-01-05", QStringLiteral("tomorrow - Jan 5, 2026") },
    };
    for (const Case& c : ranges) {
        EXPECT_EQ(voiceWorkflowPlanFormattedDateRange(QString::fromLatin1(c.start), QString::fromLatin1(c.end), en), c.expected)
            << c.start;
    }
    // Strict date-times only: no zone, or a day that does not exist is no date.
    for (const char* text : { "2026-01-02T15:04:00", "2026-02-30", "2026-1-2", "", "  " })
        EXPECT_EQ(voiceWorkflowPlanDate(QString::fromLatin1(text)), std::nullopt) << text;
    EXPECT_EQ(voiceWorkflowPlanFormattedDateValue(QStringLiteral("next week"), en), QStringLiteral("next week"));

    // A desktop whose own formats hold fields Qt does not write (zh_TW's flexible day period,
    // its zone in brackets) still reads whole in its own order and hour cycle.
    const struct {
        const char* desktop;
        InterfaceLanguage language;
        QString expected;
    } desktops[] = {
        { "zh_TW", zh, QStringLiteral("2026年1月2日 下午3:04") },
        { "zh_HK", zh, QStringLiteral("2026年1月2日 下午3:04") },
        { "zh_MO", zh, QStringLiteral("2026年1月2日 下午3:04") },
        { "zh_CN", zh, QStringLiteral("2026年1月2日 15:04") },
        { "de_DE", InterfaceLanguage::german, QStringLiteral("2. Jan. 2026 15:04") },
        { "ja_JP", InterfaceLanguage::japanese, QStringLiteral("2026年1月2日 15:04") },
    };
    for (const auto& d : desktops) {
        QLocale::setDefault(QLocale(QString::fromLatin1(d.desktop)));
        EXPECT_EQ(voiceWorkflowPlanFormattedDateValue(QStringLiteral("2026-01-02T15:04:00Z"), d.language), d.expected) << d.desktop;
    }
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));

    // Without a start: the clarification's resolved clock, then a due time.
    VoiceWorkflowPlanStep asking = step(QStringLiteral("create_calendar_event"));
    VoiceWorkflowFieldClarification question;
    question.field = QStringLiteral("start_date");
    question.resolvedStartTime = QStringLiteral(" 15:00 ");
    question.resolvedEndTime = QStringLiteral("16:00");
    asking.clarification = question;
    EXPECT_EQ(voiceWorkflowPlanStepTimeText(asking, en), QStringLiteral("Time: 15:00–16:00 (date needed)"));
    EXPECT_EQ(voiceWorkflowPlanStepTimeText(asking, zh), QStringLiteral("时间：15:00–16:00（日期待补充）"));
    const VoiceWorkflowPlanStep due = step(QStringLiteral("create_task"), { { QStringLiteral("due_date"), QStringLiteral("2026-01-05") } });
    EXPECT_EQ(voiceWorkflowPlanStepTimeText(due, en), QStringLiteral("Time: Jan 5, 2026"));
    EXPECT_EQ(voiceWorkflowPlanStepTimeText(step(QStringLiteral("create_task")), en), std::nullopt);
}

TEST_F(VoiceWorkflowPlanStepTextsTest, TitlesPreviewsAndBadgesFollowTheKindAndAreCutByCharactersAReaderCounts)
{
    // 100 characters, each a flag of two code points.
    QString subject;
    for (int i = 0; i < 100; ++i)
        subject += QStringLiteral("🇫🇷");
    const VoiceWorkflowPlanStep email = step(QStringLiteral("create_email_draft"),
        { { QStringLiteral("body"), QStringLiteral("ignored for the title") }, { QStringLiteral("subject"), subject },
            { QStringLiteral("to"), QStringLiteral("ana@example.com") } });
    const QString title = voiceWorkflowPlanStepTitle(email, en);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Draft email: 🇫🇷")));
    EXPECT_EQ(title.size(), QStringLiteral("Draft email: ").size() + 64 * 4) << "64 flags, none cut in half";
    EXPECT_EQ(voiceWorkflowPlanStepTitle(email, zh).left(6), QStringLiteral("写邮件草稿:"));
    EXPECT_EQ(voiceWorkflowPlanStepRecipientText(email, en), QStringLiteral("To: ana@example.com"));
    EXPECT_EQ(voiceWorkflowPlanStepRecipientText(email, zh), QStringLiteral("收件人：ana@example.com"));

    VoiceWorkflowPlanStep note = step(QStringLiteral("create_note"));
    note.contentPreview = QString(200, QLatin1Char('x'));
    EXPECT_EQ(voiceWorkflowPlanStepPreview(note), QString(96, QLatin1Char('x')));
    const VoiceWorkflowPlanStep multiline = step(QStringLiteral("custom"), { { QStringLiteral("notes"), QStringLiteral("one\r\ntwo\n") } });
    EXPECT_EQ(voiceWorkflowPlanStepPreview(multiline), QStringLiteral("one  two"));
    EXPECT_EQ(voiceWorkflowPlanStepTitle(multiline, en), QStringLiteral("Action to run: one  two"));
    EXPECT_EQ(voiceWorkflowPlanStepTitle(step(QStringLiteral("create_task")), en), QStringLiteral("Create task"));
    EXPECT_EQ(voiceWorkflowPlanStepActionTitle(step(QStringLiteral("create_memo")), InterfaceLanguage::german),
        QStringLiteral("Vermerk erstellen"));
    EXPECT_EQ(voiceWorkflowPlanStepActionTitle(step(QStringLiteral("other")), zh), QStringLiteral("准备执行动作"));

    struct Case {
        VoiceWorkflowPlanStepStatus status;
        bool needsClarification;
        bool requiresConfirmation;
        const char* kind;
        const char* badge;
        std::optional<QString> statusText;
    };
    using S = VoiceWorkflowPlanStepStatus;
    const QList<Case> cases {
        { S::blocked, true, true, "create_email_draft", "Needs setup", QStringLiteral("Setup required") },
        { S::needsClarification, true, true, "create_task", "Needs info", QStringLiteral("Needs more info") },
        { S::ready, false, true, "create_task", "Review", QStringLiteral("Review before running") },
        { S::ready, false, false, "create_calendar_event", "Event", std::nullopt },
        { S::ready, false, false, "create_reply_draft", "Reply draft", std::nullopt },
        { S::ready, false, false, "create_memo", "Memo", std::nullopt },
        { S::ready, false, false, "send_fax", "Action", std::nullopt },
    };
    for (const Case& c : cases) {
        VoiceWorkflowPlanStep made = step(QString::fromLatin1(c.kind));
        made.status = c.status;
        made.needsClarification = c.needsClarification;
        made.requiresConfirmation = c.requiresConfirmation;
        EXPECT_EQ(voiceWorkflowPlanStepBadge(made, en), QString::fromLatin1(c.badge)) << c.kind;
        EXPECT_EQ(voiceWorkflowPlanStepStatusText(made, en), c.statusText) << c.kind;
    }
    VoiceWorkflowPlanStep blocked = step(QStringLiteral("create_task"));
    blocked.status = S::blocked;
    blocked.missingCapability = QStringLiteral(" todo_list ");
    EXPECT_EQ(voiceWorkflowPlanStepStatusText(blocked, en), QStringLiteral("Enable Task app"));
    EXPECT_EQ(voiceWorkflowPlanStepStatusText(blocked, zh), QStringLiteral("需要启用 任务 App"));
    EXPECT_EQ(voiceWorkflowPlanStepBadge(blocked, zh), QStringLiteral("待配置"));
}

TEST_F(VoiceWorkflowPlanStepTextsTest, TheAppNameIsTheFirstCleanNameAndNeverEmpty)
{
    struct Case {
        const char* serverName;
        const char* displayName;
        std::optional<QString> missingCapability;
        QString expected;
    };
    const QList<Case> cases {
        { "Todoist · ana@example.com", "", std::nullopt, QStringLiteral("Todoist") },
        { "todoist_mcp", "Tasks", std::nullopt, QStringLiteral("Tasks") },
        { "mcp.example.com", "tool_name", QStringLiteral("Google CALENDAR"), QStringLiteral("Calendar") },
        { "", "", QStringLiteral("  my fax machine "), QStringLiteral("my fax machine") },
        { "", "", QStringLiteral("reminder list"), QStringLiteral("Reminders") },
        { "", "", QStringLiteral("Gmail"), QStringLiteral("Email") },
        { "", "", QStringLiteral("备忘录"), QStringLiteral("Notes app") },
        { "a_b", "· x", QStringLiteral("  "), QStringLiteral("Unconfigured app") },
    };
    for (const Case& c : cases) {
        VoiceWorkflowPlanStep made = step(QStringLiteral("create_task"));
        made.target.serverName = QString::fromUtf8(c.serverName);
        made.target.displayName = QString::fromUtf8(c.displayName);
        made.missingCapability = c.missingCapability;
        EXPECT_EQ(voiceWorkflowPlanStepAppName(made, {}, en), c.expected) << c.serverName;
    }
    VoiceWorkflowPlanStep unnamed = step(QStringLiteral("create_task"));
    EXPECT_EQ(voiceWorkflowPlanStepAppName(unnamed, {}, zh), QStringLiteral("未配置 App"));
    EXPECT_EQ(voiceWorkflowPlanStepSubtitleParts(unnamed, QString(), en), QStringList {});
    unnamed.requiresConfirmation = true;
    unnamed.fields = { { QStringLiteral("email"), QStringLiteral("bo@example.com") } };
    unnamed.arguments = unnamed.fields;
    EXPECT_EQ(voiceWorkflowPlanStepSubtitleParts(unnamed, QStringLiteral("Mail"), en),
        (QStringList { QStringLiteral("Mail"), QStringLiteral("To: bo@example.com"), QStringLiteral("Review before running") }));
}

TEST_F(VoiceWorkflowPlanStepTextsTest, ADestinationIsNamedByTheConnectorThatServesItElseByItsOwnNames)
{
    VoiceWorkflowConnectorConfig vault;
    vault.id = QUuid::createUuid();
    vault.displayName = QStringLiteral("  Work vault ");
    vault.kind = VoiceWorkflowConnectorKind::obsidianVault;
    VoiceWorkflowCandidate candidate;
    candidate.serverID = vault.id.toString(QUuid::WithoutBraces);
    candidate.serverName = QStringLiteral("obsidian");
    candidate.toolName = QStringLiteral("obsidian.create_note");
    candidate.displayName = QStringLiteral("Obsidian note");
    EXPECT_EQ(voiceWorkflowDestinationName(candidate, { vault }), QStringLiteral("Work vault"));
    EXPECT_EQ(voiceWorkflowDestinationName(candidate, {}), QStringLiteral("obsidian")) << "the server name, unchanged";
    candidate.serverName = QStringLiteral(" \n");
    EXPECT_EQ(voiceWorkflowDestinationName(candidate, {}), QStringLiteral("Obsidian note"));

    // The step's app name goes through the same naming before it is cleaned.
    VoiceWorkflowPlanStep write = step(QStringLiteral("create_note"));
    write.target.serverID = candidate.serverID;
    write.target.serverName = QStringLiteral("obsidian_local");
    write.target.toolName = candidate.toolName;
    write.target.displayName = QStringLiteral("Obsidian note");
    ASSERT_TRUE(write.legacyCandidate());
    EXPECT_EQ(voiceWorkflowPlanStepAppName(write, { vault }, en), QStringLiteral("Work vault"));
    EXPECT_EQ(voiceWorkflowPlanStepAppName(write, {}, en), QStringLiteral("Obsidian note"));
}

} // namespace
} // namespace venkal
