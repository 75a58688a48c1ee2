#include "app/design/controls/buttons/venkal_switch_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace venkal {

namespace {

const TimingCurve switchKnobCurve = TimingCurve::easeOut(0.15);

// Read as a toggle with its checked state and the two actions a toggle has. The role is the
// one Qt gives its own checkable buttons: screen readers announce "checked" only for it, not
// for a push button.
class VenkalSwitchAccessible : public QAccessibleWidget {
public:
    explicit VenkalSwitchAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::CheckBox)
    {
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override
    {
        return { toggleAction(), pressAction() };
    }

    void doAction(const QString& actionName) override
    {
        if (!widget()->isEnabled())
            return;
        if (actionName == toggleAction() || actionName == pressAction())
            button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* venkalSwitchAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("venkal::VenkalSwitchWidget") && object && object->isWidgetType())
        return new VenkalSwitchAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

VenkalSwitchWidget::VenkalSwitchWidget(QWidget* parent)
    : QAbstractButton(parent)
    , m_knob(0.0)
    , m_ticker(new QTimer(this))
{
    static const bool registered = [] {
        QAccessible::installFactory(venkalSwitchAccessibleFactory);
        return true;
    }();
    Q_UNUSED(registered);
    setCheckable(true);
    KeyboardFocus::enable(*this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ticker->setInterval(16);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        update();
        if (!m_knob.isAnimating())
            m_ticker->stop();
    });
}

QSize VenkalSwitchWidget::sizeHint() const
{
    // Room around the track for the focus ring.
    return QSize(trackWidth + 6, trackHeight + 6);
}

QRectF VenkalSwitchWidget::trackRect() const
{
    return QRectF((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
}

bool VenkalSwitchWidget::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void VenkalSwitchWidget::checkStateSet()
{
    // A value set by the program is shown as it is, without a slide.
    m_knob.setImmediately(isChecked() ? 1.0 : 0.0);
    update();
}

void VenkalSwitchWidget::nextCheckState()
{
    QAbstractButton::nextCheckState();
    animateKnob();
}

void VenkalSwitchWidget::animateKnob()
{
    m_knob.animateTo(isChecked() ? 1.0 : 0.0, switchKnobCurve);
    m_ticker->start();
    update();
}

QColor VenkalSwitchWidget::offTrackOutline()
{
    const QColor card = VenkalControlLook::card();
    return colour_contrast::legibleOn(VenkalControlLook::outline(), colour_contrast::composedOver(card, VenkalControlLook::content()),
        colour_contrast::shapeFloor);
}

void VenkalSwitchWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const qreal travel = std::clamp(m_knob.value(), 0.0, 1.0);
    if (!isEnabled())
        painter.setOpacity(0.4);

    // The off track is the neutral fill; the on track blends into the brand as the knob moves.
    const QColor off = VenkalControlLook::neutralFill();
    const QColor on = VenkalControlLook::brandDefault();
    const QColor fill = QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * travel,
        off.greenF() + (on.greenF() - off.greenF()) * travel, off.blueF() + (on.blueF() - off.blueF()) * travel,
        off.alphaF() + (on.alphaF() - off.alphaF()) * travel);
    QPainterPath capsule;
    capsule.addRoundedRect(track, track.height() / 2.0, track.height() / 2.0);
    painter.fillPath(capsule, fill);
    if (travel < 1.0) {
        // The off track's edge is what shows the switch at all (its fill and knob are both near
        // the card's colour in the light look): it stands out from the card as a control's
        // boundary must.
        QColor hairline = offTrackOutline();
        hairline.setAlphaF(hairline.alphaF() * (1.0 - travel));
        painter.setPen(QPen(hairline, 1.0));
        painter.drawPath(capsule);
    }

    const qreal knobDiameter = track.height() - 2 * knobInset;
    const qreal knobX = track.left() + knobInset + travel * (track.width() - knobDiameter - 2 * knobInset);
    const QRectF knob(knobX, track.top() + knobInset, knobDiameter, knobDiameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knob.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);

    if (KeyboardFocus::showsRing(*this)) {
        const QRectF around = track.adjusted(-3, -3, 3, 3);
        QPainterPath ring;
        ring.addRoundedRect(around, around.height() / 2.0, around.height() / 2.0);
        painter.setOpacity(1.0);
        KeyboardFocus::paintRing(painter, ring, VenkalControlLook::focusRing());
    }
}

}  // namespace venkal

#include "moc_venkal_switch_widget.cpp"
