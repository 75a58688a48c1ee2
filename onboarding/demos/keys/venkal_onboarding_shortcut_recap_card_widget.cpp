#include "onboarding/demos/keys/venkal_onboarding_shortcut_recap_card_widget.h"

#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/text/painted_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace venkal {

namespace {

using RecapModel = VenkalOnboardingShortcutRecapCard;

QFont chipFont()
{
    return onboardingFigtree(QFont::Medium, RecapModel::chipTextSize);
}

} // namespace

VenkalOnboardingShortcutRecapCardWidget::VenkalOnboardingShortcutRecapCardWidget(VenkalOnboardingShortcutRecapCard model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("onboarding-recap-card"));
    setAccessibleName(m_model.accessibilityLabel());
    setFixedWidth(int(RecapModel::width));
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal VenkalOnboardingShortcutRecapCardWidget::chipOpacity() const
{
    if (m_breathing)
        return m_breathing->currentValue().toReal();
    return RecapModel::chipOpacity(m_isBreathing, m_model.dimmest);
}

void VenkalOnboardingShortcutRecapCardWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_isBreathing)
        return;
    // Breathing begins once, when the chips are first shown, and runs for the card's life:
    // dim to full over a period, back over the next.
    m_isBreathing = true;
    if (DesktopReduceMotion::isOn() || m_model.caps.isEmpty())
        return;
    m_breathing = new QVariantAnimation(this);
    m_breathing->setDuration(int(std::lround(2 * m_model.breathPeriod * 1000)));
    m_breathing->setKeyValueAt(0.0, m_model.dimmest);
    m_breathing->setKeyValueAt(0.5, 1.0);
    m_breathing->setKeyValueAt(1.0, m_model.dimmest);
    m_breathing->setEasingCurve(QEasingCurve::InOutSine);
    m_breathing->setLoopCount(-1);
    connect(m_breathing, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_breathing->start();
}

qreal VenkalOnboardingShortcutRecapCardWidget::textWidth() const
{
    return RecapModel::width - 2 * RecapModel::padding;
}

int VenkalOnboardingShortcutRecapCardWidget::heightForWidth(int) const
{
    const qreal inner = textWidth();
    const qreal title = TrackedTextLayout(m_model.title, onboardingTextStyle(VenkalTextStyle::cardTitle)).sizeForWidth(inner).height();
    const qreal detail = TrackedTextLayout(m_model.detail, onboardingTextStyle(VenkalTextStyle::meta)).sizeForWidth(inner).height();
    const qreal symbol = QFontMetricsF(onboardingFigtree(QFont::DemiBold, RecapModel::symbolSize)).height();
    const qreal height = 2 * RecapModel::padding + symbol + RecapModel::spacing + title + RecapModel::titleSpacing + detail + RecapModel::spacing + RecapModel::chipHeight;
    return int(std::ceil(height));
}

QSize VenkalOnboardingShortcutRecapCardWidget::sizeHint() const
{
    return QSize(int(RecapModel::width), heightForWidth(int(RecapModel::width)));
}

void VenkalOnboardingShortcutRecapCardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOnboardingDemoCard(painter, QRectF(rect()));
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    const qreal inner = textWidth();
    qreal y = RecapModel::padding;
    const qreal symbol = QFontMetricsF(onboardingFigtree(QFont::DemiBold, RecapModel::symbolSize)).height();
    VenkalSymbolCatalog::shared().paint(painter, QRectF(RecapModel::padding, y, symbol, symbol), m_model.systemImage,
        tokens.brandDefault, RecapModel::symbolSize);
    y += symbol + RecapModel::spacing;
    const TrackedTextLayout title(m_model.title, onboardingTextStyle(VenkalTextStyle::cardTitle));
    const qreal titleHeight = title.sizeForWidth(inner).height();
    title.draw(painter, QRectF(RecapModel::padding, y, inner, titleHeight), palette.textPrimary);
    y += titleHeight + RecapModel::titleSpacing;
    const TrackedTextLayout detail(m_model.detail, onboardingTextStyle(VenkalTextStyle::meta));
    const qreal detailHeight = detail.sizeForWidth(inner).height();
    detail.draw(painter, QRectF(RecapModel::padding, y, inner, detailHeight), palette.textSecondary);
    y += detailHeight + RecapModel::spacing;
    painter.setOpacity(chipOpacity());
    qreal x = RecapModel::padding;
    const QFontMetricsF metrics(chipFont());
    painter.setFont(chipFont());
    for (const VenkalOnboardingKeyCaps::Cap& cap : m_model.caps) {
        const QRectF chip(x, y, RecapModel::chipWidth(metrics.horizontalAdvance(cap.symbol)), RecapModel::chipHeight);
        painter.setPen(QPen(tokens.borderSubtle, 1.0));
        painter.setBrush(tokens.bgCanvasPanel);
        painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), RecapModel::chipRadius, RecapModel::chipRadius);
        painter.setPen(palette.textPrimary);
        painted_text::draw(painter, chip, Qt::AlignCenter, cap.symbol);
        x = chip.right() + RecapModel::chipSpacing;
    }
}

} // namespace venkal

#include "moc_venkal_onboarding_shortcut_recap_card_widget.cpp"
