#pragma once

#include "onboarding/demos/keys/venkal_onboarding_key_caps_model.h"
#include "ui-kit/animation/animated_value.h"

#include <QHash>
#include <QPair>
#include <QWidget>

#include <memory>

class QTimer;

namespace venkal {

// The key caps drawn side by side, a hairline between groups, each group's caption under its
// caps; one accessible element read as the keys. The caps press themselves on the model's
// timer while the widget is shown (the first tick one interval after it is shown).
class VenkalOnboardingKeyCapsWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingKeyCapsWidget(VenkalOnboardingKeyCaps model, QWidget* parent = nullptr);

    const VenkalOnboardingKeyCaps& model() const { return m_model; }
    bool isCycling() const;
    // How far down cap `cap` of group `group` is drawn now: 0 at rest, 1 pressed.
    double pressAmount(qsizetype group, qsizetype cap) const;
    // What one tick of the cycle timer does.
    void tick();
    // The frame of each cap, in widget coordinates, by group then position.
    QList<QList<QRectF>> capFrames() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layout;
    // Kept until the caps are measured again: a press animates at the display's rate.
    const Layout& layout() const;
    void measure();
    void animate(double seconds);

    VenkalOnboardingKeyCaps m_model;
    QHash<QPair<qsizetype, qsizetype>, AnimatedValue> m_down;
    QTimer* m_cycle;
    QTimer* m_frames;
    mutable std::shared_ptr<const Layout> m_layout;
};

} // namespace venkal
