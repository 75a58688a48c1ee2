#pragma once

#include "smart-actions/reply/smart_reply_hud_presentation.h"

#include <QObject>

#include <memory>
#include <optional>

namespace venkal {

class ScreenEnvironment;
class SmartReplyHUDPanelHost;
class VenkalHUDPresentationArbiter;
class VenkalHUDScreenContext;

// Owns the floating smart-reply panel: a draft (the message to answer) or a result (the
// reply options, a Copy button each). The flow shows a complete presentation for every change
// and hides the panel when it ends; the panel's keys call the last presentation's callbacks
// and none once hidden. Placed like every HUD, one HUD at a time through the arbiter. A draft
// that wants typing takes the keyboard; everything else shows without focus. Without a panel
// host it keeps the presentation and shows nothing. GUI thread only.
class SmartReplyHUDController final : public QObject {
    Q_OBJECT
public:
    enum class Key { escape, returnKey, keypadEnter, other };

    explicit SmartReplyHUDController(ScreenEnvironment* screens = nullptr,
        VenkalHUDPresentationArbiter* arbiter = nullptr, QObject* parent = nullptr);
    ~SmartReplyHUDController() override;

    void show(const SmartReplyHUDPresentation& presentation);
    void hide();
    void reposition();
    bool isVisible() const;
    // Escape closes through onClose, Return (or a typed line break) submits through onSubmit;
    // without the callback the key passes on (false).
    bool handleKey(Key key);

    // The presentation shown now; none while hidden.
    const std::optional<SmartReplyHUDPresentation>& currentPresentation() const { return m_current; }

    void setPanelHost(std::unique_ptr<SmartReplyHUDPanelHost> host);
    SmartReplyHUDPanelHost* panelHost() const { return m_host.get(); }
    const std::shared_ptr<VenkalHUDScreenContext>& placementContext() const { return m_placementContext; }

signals:
    // A presentation shown or the panel hidden.
    void presentationChanged();

private:
    std::optional<QPoint> placedOrigin(const QSize& size);

    ScreenEnvironment* m_screens;
    VenkalHUDPresentationArbiter* m_arbiter;
    std::unique_ptr<SmartReplyHUDPanelHost> m_host;
    std::shared_ptr<VenkalHUDScreenContext> m_placementContext;
    std::optional<SmartReplyHUDPresentation> m_current;
};

} // namespace venkal
