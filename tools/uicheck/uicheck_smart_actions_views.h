#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace venkal::uicheck {

// The states of the Smart Actions, smart-reply and reply-intent panels and a content action's
// review with its status-panel questions, by view name
// ("smart-actions-draft", "smart-reply-result", "reply-intent-email", ...).
QStringList smartActionsViewNames();
void smartActionsView(QWidget* host, const QString& name, const QString& language);

} // namespace venkal::uicheck
