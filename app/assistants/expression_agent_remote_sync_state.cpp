#include "app/assistants/expression_agent_remote_sync_state.h"

#include "app/assistants/expression_agent.h"

namespace venkal::expression_agent_fields {

namespace {

const QString remoteSyncStateKey = QStringLiteral("remoteSyncState");
const QString instructionsKey = QStringLiteral("instructions");

} // namespace

ExpressionAgentRemoteSyncState remoteSyncState(const ExpressionAgent& agent)
{
    return fromRawValue<ExpressionAgentRemoteSyncState>(agent.otherFields.value(remoteSyncStateKey).toString())
        .value_or(ExpressionAgentRemoteSyncState::localOnly);
}

void setRemoteSyncState(ExpressionAgent& agent, ExpressionAgentRemoteSyncState state)
{
    agent.otherFields.insert(remoteSyncStateKey, rawValue(state));
}

QString instructions(const ExpressionAgent& agent)
{
    return agent.otherFields.value(instructionsKey).toString();
}

} // namespace venkal::expression_agent_fields
