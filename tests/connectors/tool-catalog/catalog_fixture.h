#pragma once

// One connector of each kind the catalog looks up on this computer, the scripted mail and notes
// automations, an in-memory calendar store and remote MCP servers on the loopback server.

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_client_manager.h"
#include "platform/fake/in_memory_calendar_store.h"
#include "tests/connectors/providers/web/web_provider_fixture.h"
#include "tests/connectors/support/scripted_desktop_automations.h"
#include "tests/support/services/fake_mcp_server.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>

namespace venkal::testing {

class ConnectorCatalogTest : public WebProviderTest {
protected:
    InMemoryCalendarStore calendars;
    std::shared_ptr<RecordingMail> mail = std::make_shared<RecordingMail>();
    std::shared_ptr<ScriptedNotesAutomation> notes = std::make_shared<ScriptedNotesAutomation>();
    QTemporaryDir vault;

    void SetUp() override
    {
        calendars.addCalendar(CalendarEntityType::reminder, { QStringLiteral("inbox"), QStringLiteral("Inbox"), true, std::nullopt });
        calendars.setDefaultCalendar(CalendarEntityType::reminder, QStringLiteral("inbox"));
        calendars.addCalendar(CalendarEntityType::event, { QStringLiteral("personal"), QStringLiteral("Personal"), true, QStringLiteral("Home") });
        calendars.addCalendar(CalendarEntityType::event, { QStringLiteral("work"), QStringLiteral("Work"), true, QStringLiteral("Office") });
        calendars.addCalendar(CalendarEntityType::event, { QStringLiteral("holidays"), QStringLiteral("Holidays"), false, QStringLiteral("Web") });
        calendars.setDefaultCalendar(CalendarEntityType::event, QStringLiteral("personal"));
        manager.setCalendarStoreFactory(calendars.factory());
        manager.setAppleMailAutomation(mail);
        manager.setAppleNotesAutomation(notes);
        mail->accounts = { AppleMailAccount { QStringLiteral("acct-1"), QStringLiteral("Home"), { QStringLiteral("me@home.test") }, true } };
    }
    void TearDown() override { calendars.releaseAccessAnswers(); }

    static VoiceWorkflowConnectorConfig saved(VoiceWorkflowConnectorKind kind, const QString& endpoint = {})
    {
        VoiceWorkflowConnectorConfig config = connector(kind, endpoint);
        config.updatedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
        config.createdAt = config.updatedAt;
        return config;
    }

    // A create-only tool whose schema the system can fill, with an output schema.
    static QJsonObject creatableTool(const QString& name)
    {
        return QJsonObject { { "name", name }, { "description", name + " desc" },
            { "inputSchema",
                QJsonObject { { "type", "object" },
                    { "properties", QJsonObject { { "title", QJsonObject { { "type", "string" } } } } },
                    { "required", QJsonArray { "title" } } } },
            { "outputSchema", QJsonObject { { "type", "object" } } } };
    }
    static QJsonObject noResult(const QJsonObject&) { return {}; }

    QList<VoiceWorkflowToolDescriptor> catalog(const QList<VoiceWorkflowConnectorConfig>& connectors, bool voiceCommand = true)
    {
        return run(manager.toolCatalog(connectors, voiceCommand));
    }
};

} // namespace venkal::testing

namespace venkal {
// Readable failures of the catalog's records.
inline void PrintTo(const VoiceWorkflowToolTargetDescriptor& target, std::ostream* out)
{
    *out << "{" << target.targetToken.toStdString() << ", " << target.displayLabel.toStdString() << ", "
         << target.detailLabel.value_or(QStringLiteral("-")).toStdString() << ", " << target.isOfficialDefault << "}";
}
inline void PrintTo(const VoiceWorkflowLocalTargetBinding& binding, std::ostream* out)
{
    *out << "{" << binding.targetToken.toStdString() << " -> " << binding.targetContainerID.toStdString() << "}";
}
} // namespace venkal
