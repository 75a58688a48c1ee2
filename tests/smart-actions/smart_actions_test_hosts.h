#pragma once

#include "smart-actions/panel/smart_translate_hud_panel_host.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"
#include "smart-actions/reply/smart_reply_hud_panel_host.h"
#include "smart-actions/reply/smart_reply_hud_presentation.h"

#include <optional>
#include <vector>

namespace venkal {

// Records what a controller asks of its panel, in place of a window.
template <class Controller, class Presentation, class Host> class RecordingPanelHost : public Host {
public:
    struct Shown {
        Presentation presentation;
        QSize size;
        std::optional<QPoint> origin;
        bool takesFocus = false;
    };

    void show(Controller&, const Presentation& presentation, const QSize& size, std::optional<QPoint> origin,
        bool takesFocus) override
    {
        shows.push_back({ presentation, size, origin, takesFocus });
        m_size = size;
        if (origin)
            this->origin = origin;
        m_exists = true;
        m_visible = true;
    }
    void setOrigin(const QPoint& point) override { origin = point; }
    void hide() override
    {
        ++hides;
        m_visible = false;
    }
    bool hasPanel() const override { return m_exists; }
    bool isPanelVisible() const override { return m_visible; }
    QSize panelSize() const override { return m_size; }

    std::vector<Shown> shows;
    std::optional<QPoint> origin;
    int hides = 0;

protected:
    QSize m_size;
    bool m_exists = false;
    bool m_visible = false;
};

class RecordingSmartTranslateHost final
    : public RecordingPanelHost<SmartTranslateHUDController, SmartTranslateHUDPresentation, SmartTranslateHUDPanelHost> {
public:
    void resize(const QSize& size, std::optional<QPoint> point) override
    {
        resizes.push_back(size);
        m_size = size;
        if (point)
            origin = point;
    }
    std::vector<QSize> resizes;
};

using RecordingSmartReplyHost
    = RecordingPanelHost<SmartReplyHUDController, SmartReplyHUDPresentation, SmartReplyHUDPanelHost>;

} // namespace venkal
