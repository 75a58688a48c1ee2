#include "app/assistants/text/common_text_snippet.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/official/professional_assistant_availability.h"
#include "app/hub/app_state.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Case = VoiceInputPipelineError::Case;

ExpressionAgent availabilityAgent(ExpressionAgentOrigin origin, ExpressionAgentMode mode,
    ExpressionAgentRemoteSyncState state, std::optional<QString> officialID = QStringLiteral("official.counsel"))
{
    ExpressionAgent agent;
    agent.id = QUuid(QStringLiteral("{0A4F1C2E-9B5D-4E61-8C7A-3D2B1A0F9E8D}"));
    agent.name = QStringLiteral(" Counsel ");
    agent.origin = origin;
    agent.mode = mode;
    agent.remoteSyncState = state;
    agent.officialAgentID = std::move(officialID);
    return agent;
}

TEST(ProfessionalAssistantAvailability, ReadinessFollowsOriginModeOfficialIdentityAndSyncState)
{
    using Origin = ExpressionAgentOrigin;
    using Mode = ExpressionAgentMode;
    using Sync = ExpressionAgentRemoteSyncState;
    struct Row {
        const char* name;
        ExpressionAgent agent;
        std::optional<Case> expected;
    };
    const std::vector<Row> rows {
        { "write, synced", availabilityAgent(Origin::custom, Mode::write, Sync::synced), std::nullopt },
        { "write, pending create", availabilityAgent(Origin::custom, Mode::write, Sync::pendingCreate),
            Case::professionalAssistantPreparing },
        { "write, local only", availabilityAgent(Origin::custom, Mode::write, Sync::localOnly),
            Case::professionalAssistantPreparing },
        { "write, failed create", availabilityAgent(Origin::custom, Mode::write, Sync::failedCreate),
            Case::professionalAssistantSetupFailed },
        { "write, pending update", availabilityAgent(Origin::custom, Mode::write, Sync::pendingUpdate), std::nullopt },
        { "write, failed update", availabilityAgent(Origin::custom, Mode::write, Sync::failedUpdate), std::nullopt },
        { "official, blank id", availabilityAgent(Origin::officialAgent, Mode::polish, Sync::synced, QStringLiteral("   ")),
            Case::professionalAssistantSetupFailed },
        { "official, no id, pending", availabilityAgent(Origin::officialAgent, Mode::polish, Sync::pendingCreate, std::nullopt),
            Case::professionalAssistantSetupFailed },
        { "polish built-in", availabilityAgent(Origin::coreBuiltin, Mode::polish, Sync::pendingCreate), std::nullopt },
        { "official market, write", availabilityAgent(Origin::officialMarket, Mode::write, Sync::failedCreate),
            Case::professionalAssistantSetupFailed },
    };
    for (const Row& row : rows) {
        const std::optional<VoiceInputPipelineError> error = ProfessionalAssistantAvailability::error(row.agent);
        ASSERT_EQ(error.has_value(), row.expected.has_value()) << row.name;
        if (error) {
            EXPECT_EQ(error->errorCase(), *row.expected) << row.name;
            EXPECT_EQ(error->agentName(), QStringLiteral("Counsel")) << row.name;
        }
    }
    // A name of blanks alone is kept as it is.
    ExpressionAgent blank = availabilityAgent(Origin::custom, Mode::write, Sync::failedCreate);
    blank.name = QStringLiteral("  ");
    EXPECT_EQ(ProfessionalAssistantAvailability::error(blank)->agentName(), QStringLiteral("  "));
}

TEST(ProfessionalAssistantAvailability, SyncErrorContextHasFourKeysWithTheNameTrimmed)
{
    const ExpressionAgent agent = availabilityAgent(
        ExpressionAgentOrigin::custom, ExpressionAgentMode::smartProcessing, ExpressionAgentRemoteSyncState::failedCreate);
    const QHash<QString, QString> expected { { QStringLiteral("agent_id"), QStringLiteral("0a4f1c2e-9b5d-4e61-8c7a-3d2b1a0f9e8d") },
        { QStringLiteral("agent_name"), QStringLiteral("Counsel") }, { QStringLiteral("agent_mode"), QStringLiteral("smart_processing") },
        { QStringLiteral("remote_sync_state"), QStringLiteral("failedCreate") } };
    EXPECT_EQ(ProfessionalAssistantAvailability::syncErrorContext(agent), expected);
}

TEST(CommonTextSortOrder, NextIsOnePastTheLargestWithGapsAndNegativesKept)
{
    const auto withOrders = [](std::initializer_list<qint64> orders) {
        QList<CommonTextSnippet> snippets;
        for (const qint64 order : orders) {
            CommonTextSnippet snippet;
            snippet.sortOrder = order;
            snippets.append(snippet);
        }
        return snippets;
    };
    EXPECT_EQ(AppState::nextCommonTextSortOrder({}), 0);
    EXPECT_EQ(AppState::nextCommonTextSortOrder(withOrders({ -5 })), -4);
    EXPECT_EQ(AppState::nextCommonTextSortOrder(withOrders({ 3, 9, 0 })), 10);
}

} // namespace
} // namespace venkal
