#pragma once

#include "platform/access/settings_pane_opener.h"

#include <QList>

namespace venkal {

// Records the settings pages it is asked to open instead of opening them.
class RecordingSettingsPaneOpener final : public SettingsPaneOpener {
public:
    bool open(Pane pane) override
    {
        opened.append(pane);
        return opens;
    }

    QList<Pane> opened;
    bool opens = true;
};

} // namespace venkal
