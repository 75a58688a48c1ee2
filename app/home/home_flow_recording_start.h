#pragma once

#include "app/assistants/agents/agent_flow_kind.h"

#include <QUuid>

namespace venkal {

// A recording started from one of the home dashboard's cards, so the dashboard can count it.
struct HomeFlowRecordingStart {
    QUuid id;
    AgentFlowKind flowKind = AgentFlowKind::input;

    bool operator==(const HomeFlowRecordingStart&) const = default;
};

} // namespace venkal
