#pragma once

#include <QString>

class QWidget;

namespace venkal::uicheck {

// The History list as the Home page shows it: every tab, a custom assistant, workflow
// activities with destinations and the internal timing lines.
void historyListView(QWidget* host, const QString& language);
// The full-history sheet as the main window shows it over the same history, read from a hub,
// with the internal test UI on.
void historyDetailSheetView(QWidget* host, const QString& language);

} // namespace venkal::uicheck
