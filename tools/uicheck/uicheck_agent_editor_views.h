#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace venkal::uicheck {

// The assistant editor sheet: the four built-in assistants, each custom mode, the advanced
// instructions open, apps none and several, instructions at and over the limit, an official
// assistant and the debug log.
QStringList agentEditorViewNames();
void agentEditorView(QWidget* host, const QString& name, const QString& language);

} // namespace venkal::uicheck
