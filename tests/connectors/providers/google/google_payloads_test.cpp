// The Gmail draft message and its encoding, the Google Calendar event object and the preview
// of a Google answer.

#include "connectors/executor/mcp_client_manager.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace venkal {
namespace {

using M = MCPClientManager;

TEST(GmailDraftMessage, HeadersBodyAndOneEncodedWord)
{
    EXPECT_EQ(M::gmailRawMessage({}, QStringLiteral("  "), {}, QStringLiteral("Plan"), QStringLiteral("line 1\nline 2\n")),
        QStringLiteral("Subject: Plan\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                       "Content-Transfer-Encoding: 8bit\r\n\r\nline 1\nline 2\n"));

    const QString message = M::gmailRawMessage(QStringLiteral(" a@x.org\nb@x.org "), QStringLiteral("c@x.org\r\nd@x.org"),
        QStringLiteral("e@x.org"), QStringLiteral("   "), QStringLiteral(" body "));
    EXPECT_TRUE(message.startsWith(QStringLiteral(
        "To: a@x.org b@x.org\r\nCc: c@x.org  d@x.org\r\nBcc: e@x.org\r\nSubject: \r\nMIME-Version: 1.0\r\n")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n\r\n body ")));
    EXPECT_FALSE(message.contains(QStringLiteral("Date:")));

    struct Case {
        QString value;
        QString header;
    };
    const Case cases[] = {
        { QStringLiteral("Plain ASCII ~"), QStringLiteral("Plain ASCII ~") },
        { QStringLiteral("two\nlines"), QStringLiteral("two lines") },
        { QStringLiteral("Café"), QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(QByteArray("Café").toBase64()) + QStringLiteral("?=") },
        { QStringLiteral("tab\there"), QStringLiteral("=?UTF-8?B?dGFiCWhlcmU=?=") },
        { QStringLiteral("  "), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::encodedMailHeader(c.value), c.header) << c.value.toStdString();
    // A long subject stays one word, never folded.
    const QString longSubject = M::encodedMailHeader(QString(200, QChar(0x4E2D)));
    EXPECT_EQ(longSubject.count(QStringLiteral("=?UTF-8?B?")), 1);
    EXPECT_FALSE(longSubject.contains(QLatin1Char('\n')));
}

TEST(GmailDraftMessage, Base64UrlWithoutPadding)
{
    // Two question marks and ">" are "Pz8+" in standard Base64, three question marks "Pz8/",
    // one "Pw==".
    EXPECT_EQ(M::base64URLEncoded(QStringLiteral("?" "?>")), QStringLiteral("Pz8-"));
    EXPECT_EQ(M::base64URLEncoded(QStringLiteral("?" "?" "?")), QStringLiteral("Pz8_"));
    EXPECT_EQ(M::base64URLEncoded(QStringLiteral("?")), QStringLiteral("Pw"));
    EXPECT_EQ(M::base64URLEncoded(QString()), QString());
    EXPECT_EQ(QByteArray::fromBase64(M::base64URLEncoded(QStringLiteral("中文 ü")).toLatin1(), QByteArray::Base64UrlEncoding),
        QByteArray("中文 ü"));
}

class GoogleCalendarEventPayload : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = qgetenv("TZ");
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", m_saved);
        tzset();
    }

    static QJsonObject payload(const QMap<QString, QString>& arguments, std::optional<QString> notes = std::nullopt)
    {
        VoiceWorkflowCandidate candidate;
        candidate.arguments = arguments;
        const auto built = M::googleCalendarEventPayload(VoiceWorkflowEventPayload { QStringLiteral("Review"), notes }, candidate);
        EXPECT_TRUE(built.hasValue());
        return built ? built.value() : QJsonObject {};
    }
    static QString endOf(const QJsonObject& event)
    {
        return event.value(QStringLiteral("end")).toObject().value(QStringLiteral("dateTime")).toString();
    }

    QByteArray m_saved;
};

TEST_F(GoogleCalendarEventPayload, EndRulesDefaultsFloorAndRepair)
{
    const QString start = QStringLiteral("2025-03-01T09:00:00+08:00");
    struct Case {
        QMap<QString, QString> extra;
        const char* end;
    };
    const Case cases[] = {
        { {}, "2025-03-01T01:30:00Z" },
        { { { QStringLiteral("duration"), QStringLiteral("10") } }, "2025-03-01T01:15:00Z" },
        { { { QStringLiteral("duration_minutes"), QStringLiteral("45 min") } }, "2025-03-01T01:45:00Z" },
        { { { QStringLiteral("duration"), QStringLiteral("-5") } }, "2025-03-01T01:15:00Z" },
        { { { QStringLiteral("end"), QStringLiteral("2025-03-01T09:05:00+08:00") } }, "2025-03-01T01:15:00Z" },
        { { { QStringLiteral("end"), QStringLiteral("2025-03-01T08:00:00+08:00") } }, "2025-03-01T01:15:00Z" },
        { { { QStringLiteral("end_date"), QStringLiteral("2025-03-01T11:00:00+08:00") }, { QStringLiteral("duration"), QStringLiteral("10") } },
            "2025-03-01T03:00:00Z" },
    };
    for (const Case& c : cases) {
        QMap<QString, QString> arguments = c.extra;
        arguments.insert(QStringLiteral("start_date"), start);
        const QJsonObject event = payload(arguments);
        EXPECT_EQ(endOf(event), QLatin1String(c.end)) << QJsonDocument(event).toJson().toStdString();
        EXPECT_EQ(event.value(QStringLiteral("start")).toObject(),
            (QJsonObject { { QStringLiteral("dateTime"), QStringLiteral("2025-03-01T01:00:00Z") },
                { QStringLiteral("timeZone"), QStringLiteral("Asia/Shanghai") } }));
    }
}

TEST_F(GoogleCalendarEventPayload, RemindersDescriptionAndLocation)
{
    const QString start = QStringLiteral("2025-03-01T09:00:00+08:00");
    const QJsonObject plain = payload({ { QStringLiteral("start"), start }, { QStringLiteral("location"), QStringLiteral("  ") } },
        QStringLiteral(" \n "));
    EXPECT_EQ(plain.value(QStringLiteral("reminders")).toObject(),
        QJsonDocument::fromJson(R"({"useDefault":false,"overrides":[{"method":"popup","minutes":15}]})").object());
    EXPECT_FALSE(plain.contains(QStringLiteral("description")));
    EXPECT_FALSE(plain.contains(QStringLiteral("location")));
    EXPECT_EQ(plain.value(QStringLiteral("summary")).toString(), QStringLiteral("Review"));

    const QJsonObject full = payload({ { QStringLiteral("start"), start }, { QStringLiteral("alert_minutes"), QStringLiteral("30") },
                                         { QStringLiteral("where"), QStringLiteral(" Room 4 ") } },
        QStringLiteral(" agenda "));
    EXPECT_EQ(full.value(QStringLiteral("reminders")).toObject().value(QStringLiteral("overrides")).toArray().at(0).toObject().value(
                  QStringLiteral("minutes")),
        30);
    EXPECT_EQ(full.value(QStringLiteral("description")).toString(), QStringLiteral(" agenda "));
    EXPECT_EQ(full.value(QStringLiteral("location")).toString(), QStringLiteral("Room 4"));

    for (const char* none : { "0", "-3" })
        EXPECT_FALSE(payload({ { QStringLiteral("start"), start }, { QStringLiteral("alarmMinutes"), QLatin1String(none) } })
                         .contains(QStringLiteral("reminders")));
}

TEST_F(GoogleCalendarEventPayload, NoReadableStartOrAnUnholdableDurationIsRefused)
{
    const auto refused = [](const QMap<QString, QString>& arguments) {
        VoiceWorkflowCandidate candidate;
        candidate.arguments = arguments;
        const auto built = M::googleCalendarEventPayload(VoiceWorkflowEventPayload { QStringLiteral("T"), std::nullopt }, candidate);
        if (built.hasValue())
            return false;
        const auto* error = built.error().as<MCPClientManagerError>();
        return error && error->errorCase() == MCPClientManagerError::Case::calendarTimeMissingOrAmbiguous;
    };
    EXPECT_TRUE(refused({}));
    EXPECT_TRUE(refused({ { QStringLiteral("start"), QStringLiteral("2025-03-01") } }));
    EXPECT_TRUE(refused({ { QStringLiteral("start"), QStringLiteral("tomorrow") } }));
    const QString start = QStringLiteral("2025-03-01T09:00:00+08:00");
    EXPECT_TRUE(refused({ { QStringLiteral("start"), start }, { QStringLiteral("duration"), QStringLiteral("99999999999999999999") } }));
    EXPECT_TRUE(refused({ { QStringLiteral("start"), start }, { QStringLiteral("duration"), QStringLiteral("9223372036854775807") } }));
    EXPECT_FALSE(refused({ { QStringLiteral("start"), start }, { QStringLiteral("duration"), QStringLiteral("600") } }));
}

TEST(GoogleResponsePreview, LinkThenDraftMessageThenIdentifierThenFallback)
{
    const auto json = [](const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); };
    EXPECT_EQ(M::googleResponsePreview(json(R"({"htmlLink":"https://cal/e","id":"e"})"), QStringLiteral("f")),
        QStringLiteral("https://cal/e"));
    EXPECT_EQ(M::googleResponsePreview(json(R"({"id":"d1","message":{"id":"m1"}})"), QStringLiteral("f")),
        QStringLiteral("Created Gmail draft m1"));
    EXPECT_EQ(M::googleResponsePreview(json(R"({"id":"d1","message":{"id":""}})"), QStringLiteral("f")), QStringLiteral("d1"));
    EXPECT_EQ(M::googleResponsePreview(QJsonObject {}, QStringLiteral("Created Gmail draft.")), QStringLiteral("Created Gmail draft."));
}

} // namespace
} // namespace venkal
