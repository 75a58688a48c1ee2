#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/executor/mcp_client_manager.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(AppleNotesTitles, FallbackTitleOnlyWithoutAnyTitleKey)
{
    VoiceWorkflowCandidate candidate;
    candidate.arguments = { { QStringLiteral("title"), QStringLiteral("  ") }, { QStringLiteral("subject"), QStringLiteral("S") } };
    EXPECT_FALSE(MCPClientManager::needsAppleNotesFallbackTitle(candidate));
    candidate.arguments = { { QStringLiteral("body"), QStringLiteral("text") }, { QStringLiteral("name"), QStringLiteral("\n") } };
    EXPECT_TRUE(MCPClientManager::needsAppleNotesFallbackTitle(candidate));
}

TEST(AppleNotesTitles, LongDateWithoutWeekdayInTheGivenZone)
{
    const QDateTime lateUTC = QDateTime::fromString(QStringLiteral("2026-03-14T23:30:00Z"), Qt::ISODate);
    const QTimeZone shanghai("Asia/Shanghai");
    EXPECT_EQ(MCPClientManager::localizedDateNoteTitle(InterfaceLanguage::english, lateUTC, QTimeZone::utc()),
        QStringLiteral("March 14, 2026"));
    EXPECT_EQ(MCPClientManager::localizedDateNoteTitle(InterfaceLanguage::english, lateUTC, shanghai),
        QStringLiteral("March 15, 2026"));
    EXPECT_EQ(MCPClientManager::localizedDateNoteTitle(InterfaceLanguage::chinese, lateUTC, shanghai),
        QStringLiteral("2026\u5e743\u670815\u65e5"));
    EXPECT_EQ(MCPClientManager::localizedDateNoteTitle(InterfaceLanguage::german, lateUTC, shanghai),
        QStringLiteral("15. M\u00e4rz 2026"));
}

TEST(AppleNotesTitles, ConfirmedDateParsesInternetDateTimesOnly)
{
    EXPECT_TRUE(MCPClientManager::confirmedPlanDate(QStringLiteral("2026-03-14T23:30:00Z")).hasValue());
    const auto fractional = MCPClientManager::confirmedPlanDate(QStringLiteral("2026-03-14T23:30:00.125Z"));
    ASSERT_TRUE(fractional.hasValue());
    EXPECT_EQ(fractional->toMSecsSinceEpoch() % 1000, 125);
    EXPECT_TRUE(MCPClientManager::confirmedPlanDate(QStringLiteral("2026-03-14T23:30:00+08:00")).hasValue());
    // Qt's reader takes 24:00 as the next midnight and cuts any number of fraction digits.
    for (const char* invalid : { "2026-03-14", "2026-03-14T23:30:00", "yesterday", "", "2026-03-14T24:00:00Z",
             "2026-03-14T23:30:00.1234567891Z", " 2026-03-14T23:30:00Z", "2026-03-14T23:30:00Z\n", "2026-03-14 23:30:00Z",
             "2026-03-14T23:30Z", "2026-03-14T23:30:00+0800", "2026-03-14T23:30:00+24:00", "2026-02-30T10:00:00Z" }) {
        const auto parsed = MCPClientManager::confirmedPlanDate(QString::fromLatin1(invalid));
        ASSERT_FALSE(parsed.hasValue()) << invalid;
        EXPECT_EQ(parsed.error().as<MCPClientManagerError>()->text(), QStringLiteral("The confirmed plan date is invalid."));
    }
    const auto title = MCPClientManager::localizedConfirmedDateNoteTitle(
        InterfaceLanguage::chinese, QStringLiteral("Asia/Shanghai"), QStringLiteral("2026-03-14T23:30:00Z"));
    ASSERT_TRUE(title.hasValue());
    EXPECT_EQ(*title, QStringLiteral("2026\u5e743\u670815\u65e5"));
    const auto unknownZone = MCPClientManager::localizedConfirmedDateNoteTitle(
        InterfaceLanguage::english, QStringLiteral("Mars/Olympus"), QStringLiteral("2026-03-14T23:30:00Z"));
    ASSERT_FALSE(unknownZone.hasValue());
    EXPECT_EQ(unknownZone.error().as<MCPClientManagerError>()->errorCase(), MCPClientManagerError::Case::unsupportedWorkflowCapability);
}

TEST(AppleNotesTitles, TargetTokenAndRevision)
{
    const QUuid connector = QUuid::fromString(QStringLiteral("{0A0B0C0D-1111-4222-8333-944455556666}"));
    const AppleNotesDestination unfiled { QStringLiteral("gnote"), QString(), QStringLiteral("gnote-unfiled"), QString() };
    const AppleNotesDestination notebook { QStringLiteral("gnote"), QString(), QStringLiteral("gnote-notebook:Work"), QString() };
    const QString token = MCPClientManager::appleNotesTargetToken(connector, unfiled);
    EXPECT_EQ(token.size(), 45);
    EXPECT_TRUE(token.startsWith(QStringLiteral("notes-target-")));
    EXPECT_NE(token, MCPClientManager::appleNotesTargetToken(connector, notebook));
    // The identifier enters in lower case, however it was written.
    EXPECT_EQ(token, MCPClientManager::appleNotesTargetToken(QUuid::fromString(connector.toString().toLower()), unfiled));

    VoiceWorkflowConnectorConfig config;
    config.id = connector;
    config.kind = VoiceWorkflowConnectorKind::appleNotes;
    config.updatedAt = QDateTime::fromMSecsSinceEpoch(1'773'000'000'123, QTimeZone::utc());
    const QString revision = MCPClientManager::destinationRevision(config);
    EXPECT_EQ(revision.size(), 64);
    VoiceWorkflowConnectorConfig renamed = config;
    renamed.displayName = QStringLiteral("Other");
    renamed.endpointURLString = QStringLiteral("/elsewhere");
    EXPECT_EQ(MCPClientManager::destinationRevision(renamed), revision);
    VoiceWorkflowConnectorConfig saved = config;
    saved.updatedAt = config.updatedAt.addMSecs(1);
    EXPECT_NE(MCPClientManager::destinationRevision(saved), revision);
    VoiceWorkflowConnectorConfig other = config;
    other.id = QUuid::createUuid();
    EXPECT_NE(MCPClientManager::destinationRevision(other), revision);
    // The same instant read back in another zone is the same revision.
    VoiceWorkflowConnectorConfig reread = config;
    reread.updatedAt = config.updatedAt.toTimeZone(QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(MCPClientManager::destinationRevision(reread), revision);

    EXPECT_EQ(MCPClientManager::canonicalProviderID(VoiceWorkflowConnectorKind::appleNotes), QStringLiteral("apple_notes"));
    EXPECT_EQ(MCPClientManager::canonicalProviderID(VoiceWorkflowConnectorKind::googleCalendarAPI), QStringLiteral("google_calendar"));
    EXPECT_FALSE(MCPClientManager::canonicalProviderID(VoiceWorkflowConnectorKind::remoteMCP).has_value());
}

} // namespace
} // namespace venkal
