#pragma once

#include "app/actions/smart_translate_hud_presentation_phase.h"
#include "smart-actions/panel/smart_translate_hud_key_routing.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class ScreenEnvironment;
class SmartTranslateHUDPanelHost;
class VenkalHUDPresentationArbiter;
class VenkalHUDScreenContext;

// Owns one floating Smart Actions panel (AppState keeps two: the Smart Actions panel and the
// professional assistant's). Every change of content is a new show() with a complete
// presentation; the controller fits the presentation's height limits to the screen, sizes and
// places the panel 80 px above the bottom of the visible frame, routes its keys and reports
// its phase. It takes part in the one-HUD-at-a-time rule of the arbiter.
//
// On X no panel takes keys while another application stays active, so the panel takes the
// keyboard only for a typeable draft (shouldFocusInput); captured selections, drafts still
// being read and results show without focus and the source application keeps its selection.
// Without a panel host it keeps the presentation and shows nothing. GUI thread only.
class SmartTranslateHUDController final : public QObject {
    Q_OBJECT
public:
    // `screens` and `arbiter` must outlive the controller; null takes the desktop's screens
    // and the application's arbiter.
    explicit SmartTranslateHUDController(ScreenEnvironment* screens = nullptr,
        VenkalHUDPresentationArbiter* arbiter = nullptr, QObject* parent = nullptr);
    ~SmartTranslateHUDController() override;

    void show(const SmartTranslateHUDPresentation& presentation);
    // Harmless when nothing is shown; reports hidden every time.
    void hide();
    // Places the panel again, refitting a draft's height limit to the screen; nothing without
    // a panel or a screen.
    void reposition();
    bool isVisible() const;
    // A key that reached the panel; answers whether it was handled.
    bool handleKey(SmartTranslateHUDKey key);

    // The presentation as last shown, after the controller's adjustments; none while hidden.
    const std::optional<SmartTranslateHUDPresentation>& displayedPresentation() const { return m_displayed; }
    // floor(fraction × the visible height) of the current screen, else the main, else the
    // first screen; of 900 without any screen.
    int resultPanelHeightLimit(double fraction);

    std::function<void(SmartTranslateHUDPresentationPhase)> onPresentationPhaseChange;

    void setPanelHost(std::unique_ptr<SmartTranslateHUDPanelHost> host);
    SmartTranslateHUDPanelHost* panelHost() const { return m_host.get(); }
    const std::shared_ptr<VenkalHUDScreenContext>& placementContext() const { return m_placementContext; }
    void setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context);

signals:
    // A presentation shown or the panel hidden.
    void presentationChanged();

private:
    std::optional<int> draftHeightLimit();
    std::optional<QPoint> placedOrigin(const QSize& size);
    void resizeForResultExpansion(const SmartTranslateHUDPresentation& shown, bool expanded);
    void reportPhase(SmartTranslateHUDPresentationPhase phase);

    ScreenEnvironment* m_screens;
    VenkalHUDPresentationArbiter* m_arbiter;
    std::unique_ptr<SmartTranslateHUDPanelHost> m_host;
    std::shared_ptr<VenkalHUDScreenContext> m_placementContext;
    // What the key handler reads as the shown presentation; the displayed one may since have
    // had its draft limit refitted.
    std::optional<SmartTranslateHUDPresentation> m_keyPresentation;
    std::optional<SmartTranslateHUDPresentation> m_displayed;
};

} // namespace venkal
