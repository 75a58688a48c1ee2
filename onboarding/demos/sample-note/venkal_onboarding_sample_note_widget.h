#pragma once

#include "onboarding/demos/sample-note/venkal_onboarding_sample_note_model.h"
#include "ui-kit/animation/animated_value.h"

#include <QWidget>

namespace venkal {

class VenkalOnboardingDemoTicker;
class VenkalSelectableTextWidget;

// The note on its card, 44 high (taller only where its sentence wraps to more lines), the
// pointer drawn over it while it sweeps. Its loop ticks 30 times a
// second while shown; a disappearance keeps the loop's phase. Tab reaches the text.
class VenkalOnboardingSampleNoteWidget : public QWidget {
    Q_OBJECT
public:
    VenkalOnboardingSampleNoteWidget(VenkalOnboardingSampleNote model, VenkalOnboardingSampleNoteBinding binding, QWidget* parent = nullptr);

    const VenkalOnboardingSampleNote& model() const { return m_model; }
    VenkalSelectableTextWidget* textWidget() const { return m_text; }
    // The pointer's opacity now (it fades out over 0.2 s on a take-over).
    qreal cursorOpacity() const { return m_cursor.value(); }
    bool isTicking() const;
    // What one tick does.
    void tick();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool interacted() const;
    void apply();
    void takeOver();
    void fitText();

    VenkalOnboardingSampleNote m_model;
    VenkalOnboardingSampleNoteBinding m_binding;
    VenkalSelectableTextWidget* m_text;
    QWidget* m_pointer;
    AnimatedValue m_cursor;
    VenkalOnboardingDemoTicker* m_ticker;
};

} // namespace venkal
