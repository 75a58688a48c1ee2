#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace venkal::uicheck {

// The destination icons ("voice-workflow-app-icons": every icon and the lettered placeholders)
// the progress stages' texts ("voice-workflow-hud-stages"), the recovery panel of a stopped
// run ("voice-workflow-recovery-panel") and the clarification panel's states
// ("voice-workflow-clarification-options", "-text", "-bundle") and the destination chooser's list
// ("voice-workflow-candidate-list").
QStringList voiceWorkflowViewNames();
void voiceWorkflowView(QWidget* host, const QString& name, const QString& language);

} // namespace venkal::uicheck
