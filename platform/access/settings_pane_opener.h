#pragma once

namespace venkal {

// The desktop's own settings, opened at one page. Desktops name their settings programs
// differently; a desktop without any known one opens nothing and says so.
class SettingsPaneOpener {
public:
    enum class Pane {
        accessibility,
        sound,
    };

    virtual ~SettingsPaneOpener() = default;
    // Whether a settings program was started.
    virtual bool open(Pane pane) = 0;
};

} // namespace venkal
