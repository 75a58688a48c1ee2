#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace venkal::uicheck {

// The voice lab's pictures: the installer preview over a prefix where everything is installed
// ("installer-preview") and over one where nothing is ("installer-preview-missing").
QStringList voiceLabViewNames();
void voiceLabView(QWidget* host, const QString& name, const QString& language);

} // namespace venkal::uicheck
