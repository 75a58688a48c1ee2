#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace venkal::uicheck {

// The official item sheets and the structured result view on the test backend's "studio"
// catalog: a beta entry, a shortcut another assistant holds, a failed add, a local result
// with its three warnings.
QStringList officialSheetViewNames();
void officialSheetView(QWidget* host, const QString& name, const QString& language);

} // namespace venkal::uicheck
