#pragma once

#include "app/localization/interface_language.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

struct VoiceWorkflowConnectorConfig;
struct VoiceWorkflowPlanStep;

// How one plan step reads in the status panel's rows: its title, subtitle, preview, badge and
// the application it writes to. The clarification panels own these texts; this is their plain
// form, from the step's own fields.
namespace voice_workflow_plan_step_presentation {

// The step's action title; ": " and its primary text when it has one.
QString title(const VoiceWorkflowPlanStep& step);
// The app name, then (each when present) the step's time, recipient and status texts.
QStringList subtitleParts(const VoiceWorkflowPlanStep& step, const QString& appName);
QString preview(const VoiceWorkflowPlanStep& step);
QString badge(const VoiceWorkflowPlanStep& step);
// The destination's name: the legacy candidate's server name, else the target's server name,
// else its display name, else the missing capability; "Unconfigured app" when none is known.
QString appName(const VoiceWorkflowPlanStep& step, const QList<VoiceWorkflowConnectorConfig>& connectors,
    InterfaceLanguage language);

} // namespace voice_workflow_plan_step_presentation

} // namespace venkal
