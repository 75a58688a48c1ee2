#pragma once

#include <QWidget>

#include <functional>

namespace venkal {

// A floating HUD panel: frameless tool window above other windows, shown without activation,
// see-through outside its card, refusing the keyboard focus unless asked to take it. The
// window role names it for tests and the window manager. GUI thread.
class HUDPanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit HUDPanelWindow(const QString& role, QWidget* parent = nullptr);

    // Replaces the content (the old one is deleted) and sizes panel and content.
    void setContent(QWidget* content, const QSize& size);
    QWidget* content() const { return m_content; }
    void dropContent();
    // Clicks pass through to the window below; set on the native window, which is not re-made.
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return m_ignoresMouse; }
    // Whether the panel may take the keyboard focus (a presentation that wants typing).
    void setAcceptsFocus(bool accepts);
    // In front, without activating anything.
    void orderFront();
    // In front and focused: it takes the keys.
    void makeKeyAndOrderFront();

    std::function<bool()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Before the native window is mapped: on every virtual desktop.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_content = nullptr;
    bool m_ignoresMouse = false;
};

} // namespace venkal
