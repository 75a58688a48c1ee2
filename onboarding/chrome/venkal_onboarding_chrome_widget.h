#pragma once

#include "onboarding/chrome/venkal_onboarding_chrome_model.h"
#include "ui-kit/animation/animated_value.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QTimer;

namespace venkal {

// The step capsules of the top bar, one accessible element labelled with the step.
class VenkalOnboardingProgressBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingProgressBarWidget(VenkalOnboardingProgressBar model, QWidget* parent = nullptr);
    const VenkalOnboardingProgressBar& model() const { return m_model; }
    QSize sizeHint() const override;
    // The bar of the step before moves to this one (ease-out, 0.25 s; at once when the desktop
    // asks for reduced motion).
    void animateFrom(int previousIndex);
    // The index drawn now, between two steps while it moves.
    qreal shownIndex() const { return m_shown.value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VenkalOnboardingProgressBar m_model;
    AnimatedValue m_shown;
    QTimer* m_ticker = nullptr;
};

// The fixed-height bottom bar: the primary buttons in a centred row, the quiet secondary
// button under them, both at the top of the bar.
class VenkalOnboardingActionBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingActionBarWidget(const VenkalOnboardingActionBar& bar, QWidget* parent = nullptr);
    QList<QAbstractButton*> primaryButtons() const { return m_primary; }
    QAbstractButton* secondaryButton() const { return m_secondary; }

private:
    QList<QAbstractButton*> m_primary;
    QAbstractButton* m_secondary = nullptr;
};

// Where the keyboard focus is in a chrome, so that the chrome or bar replacing it can take it
// at the same place: the ring comes along only if it was shown.
struct VenkalOnboardingChromeFocus {
    enum class Place { none, close, content, primary, secondary };
    Place place = Place::none;
    qsizetype index = 0;
    bool showsRing = false;
};

// The whole onboarding page around a screen's content. Draws no background of its own and
// fills whatever size it is given.
class VenkalOnboardingChromeWidget : public QWidget {
    Q_OBJECT
public:
    // `onClose` absent: no close button. The chrome takes `content` as its child.
    VenkalOnboardingChromeWidget(const VenkalOnboardingChromeModel& model, std::function<void()> onClose,
        const VenkalOnboardingActionBar& actions, QWidget* content, QWidget* parent = nullptr);

    const VenkalOnboardingChromeModel& model() const { return m_model; }
    QAbstractButton* closeButton() const { return m_close; }
    VenkalOnboardingActionBarWidget* actionBar() const { return m_actions; }
    // Replaces the action bar (titles and enablement follow the flow); the content stays, and
    // a focused action hands the focus to the same action of the new bar.
    void setActions(const VenkalOnboardingActionBar& actions);
    VenkalOnboardingChromeFocus focus() const;
    // Gives the focus to the control at `focus`'s place (the same action, else the first
    // control of the content, else the first of the page); nothing when it was nowhere. An
    // action that cannot be pressed now (connecting, a demo under way) leaves the focus with
    // its bar, so that Return presses nothing and the action takes the focus back once it can;
    // the close button takes it only when it was there.
    void takeFocus(const VenkalOnboardingChromeFocus& focus);
    VenkalOnboardingProgressBarWidget* progressBar() const { return m_progress; }

private:
    QWidget* firstControl(const QWidget* within) const;

    VenkalOnboardingChromeModel m_model;
    QAbstractButton* m_close = nullptr;
    VenkalOnboardingActionBarWidget* m_actions = nullptr;
    VenkalOnboardingProgressBarWidget* m_progress = nullptr;
    QHBoxLayout* m_bottom = nullptr;
    QWidget* m_content = nullptr;
    // The action the bar holds the focus for while it cannot be pressed.
    qsizetype m_heldPrimary = 0;
    bool m_heldRing = false;
};

} // namespace venkal
