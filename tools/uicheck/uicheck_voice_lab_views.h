#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace venkal::uicheck {

// The voice lab's pictures: the installer preview over a prefix where everything is installed
// ("installer-preview") and over one where nothing is ("installer-preview-missing"); the voice
// testing workspace's corpus section (a take saved, one recording, one pending, no script pack)
// and its single-run section (three runs, none, a recording); the Diagnostics page with a
// session's figures ("diagnostics-page").
QStringList voiceLabViewNames();
void voiceLabView(QWidget* host, const QString& name, const QString& language);

} // namespace venkal::uicheck
