#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace venkal::uicheck {

// The destination icons ("voice-workflow-app-icons": every icon and the lettered placeholders)
// the progress stages' texts ("voice-workflow-hud-stages") and the recovery panel of a stopped
// run ("voice-workflow-recovery-panel").
QStringList voiceWorkflowViewNames();
void voiceWorkflowView(QWidget* host, const QString& name, const QString& language);

} // namespace venkal::uicheck
