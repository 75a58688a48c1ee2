#pragma once

#include "onboarding/demos/keys/venkal_onboarding_shortcut_recap_card_model.h"

#include <QWidget>

class QVariantAnimation;

namespace venkal {

// The recap card, 240 wide and as tall as its texts; only its chip row breathes, for as long
// as the card is shown (still at full opacity under reduced motion). One accessible element.
class VenkalOnboardingShortcutRecapCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingShortcutRecapCardWidget(VenkalOnboardingShortcutRecapCard model, QWidget* parent = nullptr);

    const VenkalOnboardingShortcutRecapCard& model() const { return m_model; }
    bool isBreathing() const { return m_isBreathing; }
    qreal chipOpacity() const;
    const QVariantAnimation* breathing() const { return m_breathing; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    qreal textWidth() const;

    VenkalOnboardingShortcutRecapCard m_model;
    bool m_isBreathing = false;
    QVariantAnimation* m_breathing = nullptr;
};

} // namespace venkal
