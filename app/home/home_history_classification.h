#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/shortcuts/hotkey.h"

#include <QList>

#include <optional>

namespace venkal {

// How the Home page splits the history into input activity and workflow runs. An entry is
// classified by its own flow kind; an entry written before flow kinds existed by its
// assistant: an official agent's runs are input, a smart-processing, writing or workflow
// assistant's are workflow runs, the rest input. An entry whose assistant is gone (or that
// names none) and has no flow kind is in neither list. Both lists keep the history's order.
namespace home_history_classification {

QList<ExpressionHistoryEntry> inputEntries(
    const QList<ExpressionHistoryEntry>& entries, const ExpressionWorkspace& workspace);
QList<ExpressionHistoryEntry> workflowEntries(
    const QList<ExpressionHistoryEntry>& entries, const ExpressionWorkspace& workspace);

// The shortcut of the built-in voice-command assistant, as stored (switched off included);
// none when the workspace has no such assistant marked built-in.
std::optional<Hotkey> workflowShortcut(const ExpressionWorkspace& workspace);

} // namespace home_history_classification

} // namespace venkal
