#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace venkal::uicheck {

// The snippet palette ("common-text-palette-0", "-1", "-2", "-6"), the snippet manager sheet
// ("common-text-manager-empty", "-list", "-composer", "-editing") and the custom action creator
// ("content-action-creator-text", "-create", "-no-destination") and the content-action settings
// card ("content-action-settings"), by view name.
QStringList commonTextViewNames();
void commonTextView(QWidget* host, const QString& name, const QString& language);

} // namespace venkal::uicheck
