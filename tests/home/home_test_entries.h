#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/text/expression_json_values.h"

#include <QTimeZone>

#include <optional>

namespace venkal::home_test {

inline const QUuid kDictationAgent { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };
inline const QUuid kTranslationAgent { QStringLiteral("A1E00002-4D2B-4A00-9000-000000000002") };
inline const QUuid kActionsAgent { QStringLiteral("A1E00004-4D2B-4A00-9000-000000000004") };

// A zone with summer time, and one whose clocks skipped midnight itself (2018-11-04 in São
// Paulo starts at 01:00).
inline const QTimeZone kBerlin("Europe/Berlin");
inline const QTimeZone kMidnightGap("America/Sao_Paulo");

// A history entry as the hub stores it.
inline ExpressionHistoryEntry historyEntry(const QDateTime& createdAt, qint64 units, double seconds,
    const std::optional<QUuid>& agentID = kDictationAgent, const QString& flowKind = QStringLiteral("input"),
    const QString& output = QStringLiteral("text"))
{
    ExpressionHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = createdAt;
    entry.characterCount = units;
    entry.recordingDurationSeconds = seconds;
    entry.outputText = output;
    entry.flowKind = fromRawValue<AgentFlowKind>(flowKind);
    entry.agentID = agentID;
    return entry;
}

inline QDateTime at(const QString& iso, const QTimeZone& zone)
{
    QDateTime moment = QDateTime::fromString(iso, Qt::ISODate);
    moment.setTimeZone(zone);
    return moment;
}

} // namespace venkal::home_test
