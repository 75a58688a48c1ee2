#pragma once

#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <memory>

namespace venkal {

// Gives the keyboard back when a panel that the user brought forward closes: what was in front
// when the panel appeared is noted, and asked to the front again when it goes.
class HUDFocusReturn {
public:
    virtual ~HUDFocusReturn();
    // The panel appears: note the application in front now (not this one).
    virtual void remember() = 0;
    // The panel that had the keyboard goes: bring the noted application to the front.
    virtual void giveBack() = 0;
};

// What a panel's content paints, in the content's coordinates: outside it the panel is
// see-through. A panel cuts its window to this shape where no compositor runs.
class HUDPanelShape {
public:
    virtual ~HUDPanelShape() = default;
    virtual QPainterPath paintedShape() const = 0;
};

// A floating HUD panel: frameless tool window above other windows, shown without activation,
// see-through outside its card, refusing the keyboard focus unless asked to take it. The
// window role names it for tests and the window manager; its title, which a screen reader
// reads, is what it shows (the application's name until its owner gives one). Without a
// compositor see-through pixels show black, so the window is then cut to what its content
// paints (HUDPanelShape), and follows the compositor as it starts or stops. GUI thread.
class HUDPanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit HUDPanelWindow(const QString& role, QWidget* parent = nullptr);

    // Replaces the content (the old one is deleted) and sizes panel and content.
    void setContent(QWidget* content, const QSize& size);
    // The user-facing title, in the user's language; empty gives the application's name.
    void setTitle(const QString& title);
    QWidget* content() const { return m_content; }
    void dropContent();
    // Cuts the window to the content's painted shape while no compositor runs, else shows it
    // whole. Called again whenever the content changes what it paints.
    void updateSurfaceShape();
    // Clicks pass through to the window below; set on the native window, which is not re-made.
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return m_ignoresMouse; }
    // Whether the panel may take the keyboard focus (a presentation that wants typing).
    void setAcceptsFocus(bool accepts);
    // Shown without taking the focus, but taking it when the user brings the panel forward (the
    // window manager's activation: Alt+Tab, a pager, a click): its controls then work from the
    // keyboard, the first of them showing the focus ring, and when the panel goes while it has
    // the keyboard, `focusReturn` (if any) gives it back to the application that had it.
    void setFocusWhenBroughtForward(bool takes, std::shared_ptr<HUDFocusReturn> focusReturn);
    // A panel that asks a question the person must answer is a window of the program's own: the
    // window manager lists it where it lists windows (Alt+Tab, a taskbar), so the keyboard can
    // always come back to it. Other panels are utility windows, which a window manager passes
    // over as helpers of the program's main window. Set on the native window, which is not
    // re-made (making it again loses what is set on it and moves its content under the pointer);
    // a shown panel whose type changes is hidden, for the window manager to take the new type
    // as the caller shows it again (orderFront, makeKeyAndOrderFront), with its new content.
    void setListedAsWindow(bool listed);
    // In front, without activating anything.
    void orderFront();
    // In front and focused: it takes the keys. Until the window manager gives it the keyboard
    // (late on a busy desktop), an Escape pressed in another of the program's windows is the
    // panel's: the person sees the panel and means it, and the window beneath (the first run's
    // sheet, which Escape skips) must not take it.
    void makeKeyAndOrderFront();

    std::function<bool()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Before the native window is mapped: on every virtual desktop.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusFirstControl();
    void awaitKeyboard(bool awaiting);

    QWidget* m_content = nullptr;
    bool m_ignoresMouse = false;
    bool m_focusWhenBroughtForward = false;
    // Asked for the keyboard and not given it yet: the application's Escape comes here.
    bool m_awaitingKeyboard = false;
    std::shared_ptr<HUDFocusReturn> m_focusReturn;
};

} // namespace venkal
