#include "onboarding/setup/chrome/expression_onboarding_sheet_chrome_widget.h"

#include "app/design/venkal_brand_icon_asset.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/setup/expression_onboarding_sheet_text.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace venkal {

namespace {

const TarvoPaletteValues& sheetPalette()
{
    return expressionOnboardingPalette();
}

QColor withOpacity(QColor colour, qreal opacity)
{
    return expressionOnboardingFaded(colour, opacity);
}

QFont figtree(qreal size, QFont::Weight weight)
{
    return expressionOnboardingFigtree(size, weight);
}

ExpressionOnboardingPaletteFamily currentFamily()
{
    return expressionOnboardingCurrentFamily();
}

} // namespace

const TarvoPaletteValues& expressionOnboardingPalette()
{
    return TarvoPalette::shared().current();
}

QColor expressionOnboardingFaded(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QFont expressionOnboardingFigtree(qreal pixelSize, QFont::Weight weight)
{
    return VenkalTypography::faceFont(VenkalTypography::figtreeFaceName(weight), pixelSize);
}

ExpressionOnboardingPaletteFamily expressionOnboardingCurrentFamily()
{
    return expressionOnboardingPaletteFamily(TarvoPalette::shared().mode());
}

ExpressionOnboardingProgressPillWidget::ExpressionOnboardingProgressPillWidget(ExpressionOnboardingProgressPill pill, QWidget* parent)
    : QWidget(parent)
    , m_pill(pill)
{
    setFixedSize(sizeHint());
}

QSize ExpressionOnboardingProgressPillWidget::sizeHint() const
{
    using Pill = ExpressionOnboardingProgressPill;
    const QFontMetricsF metrics(figtree(Pill::counterPixelSize, QFont::Bold));
    qreal segments = 0;
    for (int offset = 0; offset < m_pill.total; ++offset)
        segments += m_pill.segmentWidth(offset) + (offset > 0 ? Pill::segmentSpacing : 0);
    const qreal width = 2 * Pill::horizontalPadding + metrics.horizontalAdvance(m_pill.counter()) + Pill::counterSpacing + segments;
    const qreal height = 2 * Pill::verticalPadding + std::max(metrics.height(), Pill::segmentHeight);
    return { int(std::ceil(width)), int(std::ceil(height)) };
}

void ExpressionOnboardingProgressPillWidget::paintEvent(QPaintEvent*)
{
    using Pill = ExpressionOnboardingProgressPill;
    const TarvoPaletteValues& palette = sheetPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(palette.textTertiary, 0.24), 1.0));
    painter.setBrush(withOpacity(palette.card, 0.88));
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);

    const QFont font = figtree(Pill::counterPixelSize, QFont::Bold);
    const QFontMetricsF metrics(font);
    const qreal counterWidth = metrics.horizontalAdvance(m_pill.counter());
    painter.setFont(font);
    painter.setPen(palette.textSecondary);
    painted_text::draw(painter, QRectF(Pill::horizontalPadding, 0, counterWidth, height()),
        Qt::AlignVCenter | Qt::AlignLeft, m_pill.counter());

    qreal x = Pill::horizontalPadding + counterWidth + Pill::counterSpacing;
    const qreal y = (height() - Pill::segmentHeight) / 2;
    for (int offset = 0; offset < m_pill.total; ++offset) {
        const QRectF capsule(x, y, m_pill.segmentWidth(offset), Pill::segmentHeight);
        switch (m_pill.segment(offset)) {
        case Pill::Segment::current:
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.textPrimary);
            break;
        case Pill::Segment::done:
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(palette.textPrimary, 0.58));
            break;
        case Pill::Segment::ahead:
            painter.setPen(QPen(withOpacity(palette.textTertiary, 0.24), 1.0));
            painter.setBrush(withOpacity(palette.card, 0.92));
            break;
        }
        painter.drawRoundedRect(capsule, Pill::segmentHeight / 2, Pill::segmentHeight / 2);
        x += capsule.width() + Pill::segmentSpacing;
    }
}

ExpressionOnboardingTopBarWidget::ExpressionOnboardingTopBarWidget(
    ExpressionOnboardingSheetModel::Step step, InterfaceLanguage language, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("expression-onboarding-top-bar"));
    setFixedHeight(ExpressionOnboardingSheetLayout::topBarHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    if (ExpressionOnboardingProgressPill::isShown(step)) {
        m_pill = new ExpressionOnboardingProgressPillWidget(ExpressionOnboardingProgressPill::of(step), this);
        m_pill->setObjectName(QStringLiteral("expression-onboarding-progress"));
        m_pill->setAccessibleName(
            expression_onboarding_text::text(language, QStringLiteral("当前步骤进度"), QStringLiteral("Current onboarding progress")));
        setPlainDescription(*m_pill, m_pill->pill().counter());
        row->addWidget(m_pill);
    }
}

ExpressionOnboardingStepDotsWidget::ExpressionOnboardingStepDotsWidget(ExpressionOnboardingStepDots dots, QWidget* parent)
    : QWidget(parent)
    , m_dots(dots)
{
    setObjectName(QStringLiteral("expression-onboarding-step-dots"));
    setFixedSize(sizeHint());
}

QSize ExpressionOnboardingStepDotsWidget::sizeHint() const
{
    qreal width = 0;
    for (int offset = 0; offset < m_dots.count; ++offset)
        width += m_dots.width(offset) + (offset > 0 ? ExpressionOnboardingStepDots::spacing : 0);
    return { int(std::ceil(width)), int(ExpressionOnboardingStepDots::height) };
}

void ExpressionOnboardingStepDotsWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    qreal x = 0;
    for (int offset = 0; offset < m_dots.count; ++offset) {
        const qreal width = m_dots.width(offset);
        painter.setBrush(offset == m_dots.activeOffset ? sheetPalette().textPrimary : VenkalColorTokens::current().fillDefault);
        painter.drawRoundedRect(QRectF(x, 0, width, ExpressionOnboardingStepDots::height), 4, 4);
        x += width + ExpressionOnboardingStepDots::spacing;
    }
}

ExpressionOnboardingBannerWidget::ExpressionOnboardingBannerWidget(ExpressionOnboardingSheetModel::Banner banner, QWidget* parent)
    : QWidget(parent)
    , m_banner(std::move(banner))
{
    setObjectName(QStringLiteral("expression-onboarding-banner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16 + 8 + 10, 12, 16, 12);
    m_label = makeExpressionOnboardingLabel(m_banner.text, figtree(13, QFont::Medium), [] { return sheetPalette().textPrimary; }, 0,
        1.0, Qt::AlignLeft | Qt::AlignVCenter, this);
    m_label->setObjectName(QStringLiteral("expression-onboarding-banner-text"));
    row->addWidget(m_label, 1);
}

QColor ExpressionOnboardingBannerWidget::tint() const
{
    return m_banner.tint == ExpressionOnboardingSheetModel::BannerTint::primary ? sheetPalette().textPrimary : sheetPalette().textSecondary;
}

void ExpressionOnboardingBannerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(frame, 12);
    painter.fillPath(shape, sheetPalette().subtleSurface);
    painter.setPen(QPen(withOpacity(tint(), 0.5), 1.0));
    painter.drawPath(shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint());
    painter.drawEllipse(QRectF(16, height() / 2.0 - 4, 8, 8));
}

ExpressionOnboardingWidePrimaryButton::ExpressionOnboardingWidePrimaryButton(QString title, QString systemName, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemName(std::move(systemName))
{
    setText(std::move(title));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    KeyboardFocus::enable(*this);
    setMaximumWidth(int(ExpressionOnboardingWideButtonLook::maximumWidth));
    setFixedHeight(int(ExpressionOnboardingWideButtonLook::height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ExpressionOnboardingWideButtonLook ExpressionOnboardingWidePrimaryButton::look() const
{
    const TarvoPalette& palette = TarvoPalette::shared();
    return ExpressionOnboardingWideButtonLook::of(isEnabled(),
        { palette.primaryActionForeground(), palette.primaryActionBackground(), palette.current().textTertiary,
            VenkalColorTokens::current().fillDefault, palette.outline() });
}

QSize ExpressionOnboardingWidePrimaryButton::sizeHint() const
{
    return { int(ExpressionOnboardingWideButtonLook::maximumWidth), int(ExpressionOnboardingWideButtonLook::height) };
}

void ExpressionOnboardingWidePrimaryButton::paintEvent(QPaintEvent*)
{
    using Look = ExpressionOnboardingWideButtonLook;
    const Look colours = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(colours.ring.alpha() == 0 ? QPen(Qt::NoPen) : QPen(colours.ring, 1.0));
    painter.setBrush(isDown() ? withOpacity(colours.fill, 0.85) : colours.fill);
    painter.drawRoundedRect(frame, Look::cornerRadius, Look::cornerRadius);
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(sheetPalette().textPrimary, 0.5), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(-0.0, -0.0, 0, 0), Look::cornerRadius, Look::cornerRadius);
    }

    const qreal symbolWidth = m_systemName.isEmpty() ? 0 : Look::symbolPixelSize + 12;
    TrackedTextStyle style;
    style.font = figtree(Look::titlePixelSize, QFont::DemiBold);
    style.maxLines = 1;
    style.minimumScale = Look::minimumTitleScale;
    const TrackedTextLayout title(text(), style);
    const qreal available = std::max(0.0, width() - 24 - symbolWidth);
    const TrackedTextLayout::Result laid = title.layout(available);
    const qreal contentWidth = laid.size.width() + symbolWidth;
    const qreal left = (width() - contentWidth) / 2;
    title.draw(painter, QRectF(left, (height() - laid.size.height()) / 2, laid.size.width(), laid.size.height()), colours.foreground);
    if (!m_systemName.isEmpty()) {
        const QRectF symbol(left + laid.size.width() + 12, (height() - Look::symbolPixelSize) / 2, Look::symbolPixelSize, Look::symbolPixelSize);
        VenkalSymbolCatalog::shared().paint(painter, symbol, m_systemName, colours.foreground, Look::symbolPixelSize);
    }
}

ExpressionOnboardingSecondaryTextButton::ExpressionOnboardingSecondaryTextButton(QString title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(std::move(title));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(32);
    // Reached by Tab and pressed by Return as well as Space, as the kit's buttons are.
    KeyboardFocus::enable(*this);
}

QSize ExpressionOnboardingSecondaryTextButton::sizeHint() const
{
    const QFontMetricsF metrics(figtree(m_pixelSize, QFont::Medium));
    return { int(std::ceil(metrics.horizontalAdvance(text()))) + 28, 32 };
}

void ExpressionOnboardingSecondaryTextButton::setLook(QColor label, qreal opacity)
{
    m_label = label;
    m_opacity = opacity;
    update();
}

void ExpressionOnboardingSecondaryTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    TrackedTextStyle style;
    style.font = figtree(m_pixelSize, QFont::Medium);
    style.maxLines = 1;
    style.minimumScale = 0.78;
    style.alignment = Qt::AlignCenter;
    const TrackedTextLayout title(text(), style);
    const TrackedTextLayout::Result laid = title.layout(width());
    title.draw(painter, QRectF((width() - laid.size.width()) / 2, (height() - laid.size.height()) / 2, laid.size.width(), laid.size.height()),
        m_label.value_or(sheetPalette().textSecondary));
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(sheetPalette().textPrimary, 0.4), 1.0));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

QSize ExpressionOnboardingSecondaryActionButton::sizeHint() const
{
    const QFontMetricsF metrics(figtree(13.5, QFont::DemiBold));
    return { int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * 18, 32 };
}

void ExpressionOnboardingSecondaryActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    painter.fillPath(shape, isDown() ? withOpacity(sheetPalette().subtleSurface, 0.7) : sheetPalette().subtleSurface);
    const QColor outline = TarvoPalette::shared().outline();
    if (outline.alpha() > 0) {
        painter.setPen(QPen(outline, 1.0));
        painter.drawPath(shape);
    }
    TrackedTextStyle style;
    style.font = figtree(13.5, QFont::DemiBold);
    style.maxLines = 1;
    style.minimumScale = 0.78;
    style.alignment = Qt::AlignCenter;
    const TrackedTextLayout title(text(), style);
    const TrackedTextLayout::Result laid = title.layout(std::max(0.0, width() - 2.0 * 18));
    title.draw(painter, QRectF((width() - laid.size.width()) / 2, (height() - laid.size.height()) / 2, laid.size.width(), laid.size.height()),
        sheetPalette().textPrimary);
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(sheetPalette().textPrimary, 0.4), 1.0));
        painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 11));
    }
}

ExpressionOnboardingCardSurface::ExpressionOnboardingCardSurface(
    std::function<QColor()> fill, std::function<QColor()> outline, qreal radius, QWidget* parent, qreal rimWidth)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_outline(std::move(outline))
    , m_radius(radius)
    , m_rimWidth(rimWidth)
{
}

void ExpressionOnboardingCardSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = m_rimWidth / 2;
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_radius);
    painter.fillPath(shape, m_fill());
    const QColor outline = m_outline();
    if (outline.alpha() > 0) {
        painter.setPen(QPen(outline, m_rimWidth));
        painter.drawPath(shape);
    }
}

ExpressionOnboardingBrandMarkWidget::ExpressionOnboardingBrandMarkWidget(qreal side, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(int(side), int(side));
    setAccessibleName(QStringLiteral("Venkal"));
}

bool ExpressionOnboardingBrandMarkWidget::foundBrandImage() const
{
    for (const QStringList& names : expressionOnboardingBrandCandidates(currentFamily()))
        if (VenkalBrandIconAsset::image(names, ExpressionOnboardingSheetLayout::pageLogoSide, false))
            return true;
    return false;
}

void ExpressionOnboardingBrandMarkWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    std::optional<VenkalBrandImage> picture;
    for (const QStringList& names : expressionOnboardingBrandCandidates(currentFamily())) {
        picture = VenkalBrandIconAsset::image(names, ExpressionOnboardingSheetLayout::pageLogoSide, false);
        if (picture)
            break;
    }
    if (!picture)
        picture = VenkalBrandIconAsset::fallbackImage(ExpressionOnboardingSheetLayout::pageLogoSide, false);
    if (picture)
        picture->draw(painter, QRectF(rect()), sheetPalette().textPrimary);
}

TrackedTextLabel* makeExpressionOnboardingLabel(const QString& text, const QFont& font, std::function<QColor()> colour, int maxLines,
    qreal minimumScale, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new TrackedTextLabel(parent);
    TrackedTextStyle style;
    style.font = font;
    style.maxLines = maxLines;
    style.minimumScale = minimumScale;
    style.alignment = alignment;
    label->setTextStyle(style);
    label->setText(text);
    label->setColourSource(std::move(colour));
    label->setAccessibleName(text);
    return label;
}

QWidget* makeExpressionOnboardingPageHeading(const QString& title, qreal titlePixelSize, qreal titleMinimumScale,
    const std::optional<QString>& subtitle, QWidget* parent)
{
    auto* heading = new QWidget(parent);
    auto* column = new QVBoxLayout(heading);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto* logo = new ExpressionOnboardingBrandMarkWidget(ExpressionOnboardingSheetLayout::pageLogoSide, heading);
    logo->setObjectName(QStringLiteral("expression-onboarding-logo"));
    column->addSpacing(2);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* titleLabel = makeExpressionOnboardingLabel(title,
        VenkalTypography::faceFont(VenkalTypography::sourceSerifFaceName(QFont::DemiBold), titlePixelSize),
        [] { return sheetPalette().textPrimary; }, 2, titleMinimumScale, Qt::AlignHCenter | Qt::AlignTop, heading);
    titleLabel->setObjectName(QStringLiteral("expression-onboarding-title"));
    titleLabel->setMaximumWidth(760);
    texts->addWidget(titleLabel, 0, Qt::AlignHCenter);
    if (subtitle) {
        auto* subtitleLabel = makeExpressionOnboardingLabel(*subtitle, figtree(13, QFont::Medium),
            [] { return sheetPalette().textSecondary; }, 2, 0.78, Qt::AlignHCenter | Qt::AlignTop, heading);
        subtitleLabel->setObjectName(QStringLiteral("expression-onboarding-subtitle"));
        subtitleLabel->setMaximumWidth(760);
        texts->addWidget(subtitleLabel, 0, Qt::AlignHCenter);
    }
    column->addLayout(texts);
    return heading;
}

} // namespace venkal

#include "moc_expression_onboarding_sheet_chrome_widget.cpp"
