#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/text/expression_json_values.h"
#include "app/assistants/text/expression_text_metrics.h"

#include <QDateTime>
#include <QUuid>

#include <optional>

namespace venkal::testing {

// An entry of the hub's History, `minute` minutes before noon of 16 December 2026, counted as
// the program counts it, so that a load gives it back unchanged.
inline ExpressionHistoryEntry historyTestEntry(
    const std::optional<QUuid>& agentID, const QString& flowKind, const QString& output, int minute)
{
    ExpressionHistoryEntry made;
    made.id = QUuid::createUuid();
    made.createdAt = QDateTime(QDate(2026, 12, 16), QTime(11, 59 - minute), Qt::UTC);
    made.outputText = output;
    const ExpressionTextMetrics::Breakdown counted = ExpressionTextMetrics::breakdown(output);
    made.characterCount = counted.cjkUnitCount + counted.wordCount;
    made.agentID = agentID;
    made.flowKind = fromRawValue<AgentFlowKind>(flowKind);
    return made;
}

} // namespace venkal::testing
