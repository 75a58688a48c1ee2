#pragma once

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>

namespace venkal::workflow_harness {

// One event of the harness on a line of its own, flushed at once: a test reads the lines while
// the run goes on.
inline void printLine(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The name an effect has in the harness's lines.
inline QString effectName(VoiceWorkflowExecutionEffect::Kind kind)
{
    using Kind = VoiceWorkflowExecutionEffect::Kind;
    switch (kind) {
    case Kind::dispatch: return QStringLiteral("dispatch");
    case Kind::resolveOption: return QStringLiteral("resolve_option");
    case Kind::requestField: return QStringLiteral("request_field");
    case Kind::requestDestination: return QStringLiteral("request_destination");
    case Kind::requestClarification: return QStringLiteral("request_clarification");
    case Kind::requestConfirmation: return QStringLiteral("request_confirmation");
    case Kind::requestRecovery: return QStringLiteral("request_recovery");
    case Kind::finishWithUnknown: return QStringLiteral("finish_with_unknown");
    case Kind::finish: return QStringLiteral("finish");
    }
    return {};
}

} // namespace venkal::workflow_harness
