#pragma once

#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "onboarding/demos/workflow/venkal_onboarding_workflow_showcase_model.h"
#include "ui-kit/animation/animated_value.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace venkal {

class VenkalOnboardingDemoTicker;
class VoiceWorkflowAppIconView;
class VoiceWorkflowAppIconViewModel;

// The showcase scene, at most 1020 wide. Its waveforms move 30 times a second while it is
// shown (whatever the desktop's motion setting: the scene is the step's picture); the highlight
// moves when the caller sets a new index. Each card is an accessible element named by its app.
class VenkalOnboardingWorkflowShowcaseWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingWorkflowShowcaseWidget(VenkalOnboardingWorkflowShowcase model, QWidget* parent = nullptr);

    const VenkalOnboardingWorkflowShowcase& model() const { return m_model; }
    void setActiveIndex(qsizetype index);
    // How highlighted card `card` is drawn now: 0 inactive, 1 active.
    qreal cardActivity(qsizetype card) const;
    QList<QWidget*> cards() const { return m_cards; }
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Layout;
    Layout layout() const;
    void placeChildren();
    void paintStill(QPainter& painter, const Layout& laid) const;
    void paintFallbackIcon(QPainter& painter, const QPointF& centre, qsizetype card) const;

    VenkalOnboardingWorkflowShowcase m_model;
    QList<VenkalOnboardingWorkflowShowcase::App> m_apps;
    QList<AnimatedValue> m_activity;
    QList<QWidget*> m_cards;
    QList<VoiceWorkflowAppIconViewModel*> m_iconModels;
    QList<VoiceWorkflowAppIconView*> m_icons;
    QWidget* m_microphone;
    VenkalOnboardingDemoTicker* m_ticker;
    // A card moved at the last repaint: the next one draws the whole scene once more.
    bool m_cardsMoved = false;
    // The scene's still parts, and what they were drawn for.
    QPixmap m_still;
    QString m_stillKey;
    VenkalOnboardingCapsules m_capsules;
};

} // namespace venkal
