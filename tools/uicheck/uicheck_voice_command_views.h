#pragma once

#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace venkal::uicheck {

// The voice-command preview panel ("voice-command-preview"): a ready note, a task to a named
// list and a calendar event whose application must first be connected.
QStringList voiceCommandViewNames();
void voiceCommandView(QWidget* host, const QString& name, const QString& language);
// That panel's plan.
VoiceCommandPreviewPlan uicheckSamplePreviewPlan();

} // namespace venkal::uicheck
