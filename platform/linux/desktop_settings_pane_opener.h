#pragma once

#include "platform/access/settings_pane_opener.h"

#include <QString>
#include <QStringList>

namespace venkal {

// Starts the first installed settings program that shows the page, found by its desktop
// file in the XDG application folders (GNOME, Plasma, Xfce, MATE, Cinnamon and a sound mixer
// for the sound page). The program is started detached from the desktop file's Exec line,
// with no arguments of ours.
class DesktopSettingsPaneOpener final : public SettingsPaneOpener {
public:
    bool open(Pane pane) override;

    // The desktop file ids tried for a page, in order.
    static QStringList candidateDesktopFiles(Pane pane);
    // The program and its arguments of a desktop file's Exec value: quoting undone, field
    // codes (%f, %U, %k...) dropped, "%%" kept as "%". Empty when the value cannot be read.
    static QStringList commandOfExecLine(const QString& exec);
};

} // namespace venkal
