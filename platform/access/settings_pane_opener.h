#pragma once

namespace venkal {

// The desktop's own settings, opened at one page. Desktops name their settings programs
// differently; a desktop without any known one opens nothing and says so.
class SettingsPaneOpener {
public:
    enum class Pane {
        accessibility,
        sound,
        // The desktop's calendar program, where its calendars and task lists are set up.
        calendar,
    };

    virtual ~SettingsPaneOpener() = default;
    // Whether a settings program was started.
    virtual bool open(Pane pane) = 0;
};

} // namespace venkal
