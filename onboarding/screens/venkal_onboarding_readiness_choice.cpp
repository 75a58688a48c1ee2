#include "onboarding/screens/venkal_onboarding_readiness_choice.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "onboarding/screens/venkal_onboarding_permission_card.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/plain_text.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace venkal {

namespace {

constexpr int choiceInset = 16;
constexpr int choiceSpacing = 8;
constexpr int choiceTile = 32;

QLabel* choiceLabel(VenkalTextStyle style, const char* name, QWidget* parent)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setFont(VenkalTypography::font(style));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would take the button's text role, which the appearance never
    // sets: the colour given to it is read only through the window-text role.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

void setColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

VenkalOnboardingReadinessChoiceWidget::VenkalOnboardingReadinessChoiceWidget(Choice choice, QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    KeyboardFocus::enable(*this);
    m_icon = new VenkalOnboardingSymbolWidget(choice.systemImage, 16, QSize(choiceTile, choiceTile),
        [this] { return m_selected ? VenkalColorTokens::current().brandDefault : VenkalControlLook::textSecondary(); },
        this,
        [this] {
            QColor tile = m_selected ? VenkalColorTokens::current().brandDefault : VenkalControlLook::textSecondary();
            tile.setAlphaF(0.08);
            return tile;
        });
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title = choiceLabel(VenkalTextStyle::cardTitle, "onboarding-choice-title", this);
    m_line = choiceLabel(VenkalTextStyle::meta, "onboarding-choice-line", this);
    update(std::move(choice), false);
}

void VenkalOnboardingReadinessChoiceWidget::update(Choice choice, bool selected)
{
    m_choice = std::move(choice);
    m_selected = selected;
    m_title->setText(m_choice.title);
    setColour(m_title, VenkalControlLook::textPrimary());
    m_line->setText(m_choice.unavailableReason.value_or(m_choice.detail));
    // The warning is judged on the card's fill as it shows over the window: the bare amber is too
    // faint on the light one.
    setColour(m_line, m_choice.unavailableReason
            ? colour_contrast::legibleOn(VenkalControlLook::warning(),
                  colour_contrast::composedOver(VenkalColorTokens::current().surfaceSubtle, VenkalControlLook::content()))
            : VenkalControlLook::textSecondary());
    setAccessibleName(m_choice.title);
    setPlainDescription(*this, m_line->text());
    // Checked is how assistive tools read the selected card.
    setCheckable(true);
    setChecked(m_selected);
    setCheckable(false);
    if (isAvailable()) {
        setGraphicsEffect(nullptr);
    } else if (!graphicsEffect()) {
        auto* dimmed = new QGraphicsOpacityEffect(this);
        dimmed->setOpacity(0.6);
        setGraphicsEffect(dimmed);
    }
    // The labels are placed by hand: the row around the card learns of new heights here.
    updateGeometry();
    place();
    QWidget::update();
    m_icon->update();
}

int VenkalOnboardingReadinessChoiceWidget::heightForWidth(int width) const
{
    const int inner = std::max(1, width - 2 * choiceInset);
    return 2 * choiceInset + choiceTile + choiceSpacing + m_title->heightForWidth(inner) + choiceSpacing
        + m_line->heightForWidth(inner);
}

QSize VenkalOnboardingReadinessChoiceWidget::sizeHint() const
{
    return QSize(240, heightForWidth(240));
}

QSize VenkalOnboardingReadinessChoiceWidget::minimumSizeHint() const
{
    return QSize(120, heightForWidth(120));
}

void VenkalOnboardingReadinessChoiceWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    place();
}

void VenkalOnboardingReadinessChoiceWidget::place()
{
    const int inner = std::max(1, width() - 2 * choiceInset);
    int y = choiceInset;
    m_icon->move(choiceInset, y);
    y += choiceTile + choiceSpacing;
    const int titleHeight = m_title->heightForWidth(inner);
    m_title->setGeometry(choiceInset, y, inner, titleHeight);
    y += titleHeight + choiceSpacing;
    m_line->setGeometry(choiceInset, y, inner, m_line->heightForWidth(inner));
}

void VenkalOnboardingReadinessChoiceWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const qreal line = m_selected ? 2.0 : 1.0;
    const QRectF frame = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(m_selected ? tokens.brandDefault : tokens.borderSubtle, line));
    painter.setBrush(tokens.surfaceSubtle);
    painter.drawRoundedRect(frame, 12, 12);
    if (KeyboardFocus::showsRing(*this))
        KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), 12), VenkalControlLook::focusRing());
}

} // namespace venkal

#include "moc_venkal_onboarding_readiness_choice.cpp"
