#pragma once

#include "app/assistants/agent_flow_kind.h"
#include "app/assistants/expression_history_entry.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The stored fields of a history entry that History reads, as the hub wrote them. A field
// that is missing or of another JSON type reads as absent (or empty, or 0).
namespace history_entry {

QString outputText(const ExpressionHistoryEntry& entry);
QString transcript(const ExpressionHistoryEntry& entry);
QString agentName(const ExpressionHistoryEntry& entry);
// The assistant that produced the entry.
std::optional<QUuid> agentID(const ExpressionHistoryEntry& entry);
// Absent in entries written before the field existed, and for a word this build does not know.
std::optional<AgentFlowKind> flowKind(const ExpressionHistoryEntry& entry);
// The size of the delivered text (words plus CJK characters).
qint64 characterCount(const ExpressionHistoryEntry& entry);

} // namespace history_entry

} // namespace venkal
