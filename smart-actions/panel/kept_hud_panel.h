#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <optional>

class QObject;
class QWidget;

namespace venkal {

class HUDPanelWindow;

// The window part the Smart Actions and smart-reply panels share: one HUD panel with a role,
// made on the first present and kept; its content is kept too between presents and dropped on
// hide, so the next show starts from a fresh view. Key presses on the window go to
// `keyFilter` first. GUI thread.
class KeptHUDPanel {
public:
    KeptHUDPanel(QString role, QObject* keyFilter);
    ~KeptHUDPanel();
    KeptHUDPanel(const KeptHUDPanel&) = delete;
    KeptHUDPanel& operator=(const KeptHUDPanel&) = delete;

    // The content shown now; null before the first present and after a hide.
    QWidget* content() const;
    // Shows `content` (kept when it is the one shown) at `size` and `origin` (none: where it
    // was), in front: focused when `takesFocus`, otherwise without activating anything.
    void present(QWidget* content, const QSize& size, std::optional<QPoint> origin, bool takesFocus);
    void resize(const QSize& size, std::optional<QPoint> origin);
    void setOrigin(const QPoint& origin);
    void hide();
    bool exists() const { return !m_panel.isNull(); }
    bool isVisible() const;
    QSize size() const;
    HUDPanelWindow* window() const;
    // Whether `object` is the panel's window; safe while the window is being destroyed.
    bool isWindow(const QObject* object) const { return object && object == m_windowObject.data(); }

private:
    QString m_role;
    QObject* m_keyFilter;
    QPointer<HUDPanelWindow> m_panel;
    QPointer<QObject> m_windowObject;
};

} // namespace venkal
