#include "onboarding/demos/workflow/venkal_onboarding_workflow_showcase_widget.h"

#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "ui-kit/text/painted_text.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace venkal {

using ShowcaseModel = VenkalOnboardingWorkflowShowcase;

struct VenkalOnboardingWorkflowShowcaseWidget::Layout {
    QRectF scene;
    QRectF microphoneRow;
    QRectF leftWave;
    QRectF rightWave;
    QPointF microphone;
    QRectF bubble;
    QRectF arrow;
    QRectF deck;
    QList<QRectF> cards;
};

namespace {

QFont bubbleFont(qreal scale = 1.0)
{
    return onboardingFigtree(QFont::Medium, ShowcaseModel::bubbleTextSize * scale);
}

} // namespace

VenkalOnboardingWorkflowShowcaseWidget::VenkalOnboardingWorkflowShowcaseWidget(VenkalOnboardingWorkflowShowcase model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_apps(ShowcaseModel::apps(model.language))
{
    setObjectName(QStringLiteral("onboarding-workflow-showcase"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const qsizetype active = ShowcaseModel::activeCard(m_model.activeIndex, m_apps.size());
    for (qsizetype i = 0; i < m_apps.size(); ++i) {
        const ShowcaseModel::App& app = m_apps.at(i);
        AnimatedValue activity;
        activity.setImmediately(i == active ? 1.0 : 0.0);
        m_activity.append(activity);
        auto* card = new QWidget(this);
        card->setObjectName(QStringLiteral("onboarding-showcase-card"));
        card->setAccessibleName(app.title);
        card->setAttribute(Qt::WA_TransparentForMouseEvents);
        card->setFocusPolicy(Qt::NoFocus);
        m_cards.append(card);
        if (app.resourceName) {
            auto* icon = new VoiceWorkflowAppIconViewModel(app.resourceName, app.title, 4, 12, this);
            m_iconModels.append(icon);
            auto* view = new VoiceWorkflowAppIconView(*icon, card);
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_icons.append(view);
        } else {
            m_iconModels.append(nullptr);
            m_icons.append(nullptr);
        }
    }
    m_microphone = new QWidget(this);
    m_microphone->setObjectName(QStringLiteral("onboarding-showcase-microphone"));
    m_microphone->setAccessibleName(VenkalCopy(m_model.language).text(QStringLiteral("麦克风"), QStringLiteral("Microphone")));
    m_microphone->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ticker = new VenkalOnboardingDemoTicker(
        *this, 33,
        [this] {
            std::size_t key = std::hash<double> {}(OnboardingWaveClock::seconds());
            for (const AnimatedValue& activity : std::as_const(m_activity))
                key = key * 31 + std::hash<double> {}(activity.value());
            return key;
        },
        [this] {
            // While no card moves only the waveforms change: the cards and their icons are
            // not painted again 30 times a second.
            const bool cardsMove = std::any_of(m_activity.cbegin(), m_activity.cend(), [](const AnimatedValue& a) { return a.isAnimating(); });
            if (cardsMove || m_cardsMoved) {
                m_cardsMoved = cardsMove;
                update();
                return;
            }
            const Layout laid = layout();
            update(laid.leftWave.toAlignedRect());
            update(laid.rightWave.toAlignedRect());
        });
}

void VenkalOnboardingWorkflowShowcaseWidget::setActiveIndex(qsizetype index)
{
    m_model.activeIndex = index;
    const qsizetype active = ShowcaseModel::activeCard(index, m_apps.size());
    for (qsizetype i = 0; i < m_activity.size(); ++i) {
        const double target = i == active ? 1.0 : 0.0;
        if (m_activity[i].target() != target)
            m_activity[i].animateTo(target, TimingCurve::easeInOut(ShowcaseModel::cardSeconds));
    }
    update();
}

qreal VenkalOnboardingWorkflowShowcaseWidget::cardActivity(qsizetype card) const
{
    return card >= 0 && card < m_activity.size() ? m_activity.at(card).value() : 0.0;
}

bool VenkalOnboardingWorkflowShowcaseWidget::isAnimating() const
{
    return m_ticker->isRunning();
}

VenkalOnboardingWorkflowShowcaseWidget::Layout VenkalOnboardingWorkflowShowcaseWidget::layout() const
{
    Layout laid;
    const qreal width = std::min(qreal(this->width()), ShowcaseModel::maximumWidth);
    const qreal left = (this->width() - width) / 2;
    qreal y = 0;
    laid.microphoneRow = QRectF(left, y, width, ShowcaseModel::microphoneRowHeight);
    const qreal wave = std::max(0.0, (width - ShowcaseModel::microphoneGap) / 2);
    laid.leftWave = QRectF(left, y, wave, ShowcaseModel::microphoneRowHeight);
    laid.rightWave = QRectF(left + wave + ShowcaseModel::microphoneGap, y, wave, ShowcaseModel::microphoneRowHeight);
    laid.microphone = laid.microphoneRow.center();
    y += ShowcaseModel::microphoneRowHeight + ShowcaseModel::rowSpacing;
    const qreal bubbleHeight = std::max(ShowcaseModel::bubbleMinimumHeight, std::ceil(QFontMetricsF(bubbleFont()).height()));
    const qreal bubbleWidth = std::min({ ShowcaseModel::bubbleMaximumWidth, width,
        std::ceil(QFontMetricsF(bubbleFont()).horizontalAdvance(ShowcaseModel::speechPrompt(m_model.language))) + 2 * ShowcaseModel::bubblePaddingX });
    laid.bubble = QRectF(left + (width - bubbleWidth) / 2, y, bubbleWidth, bubbleHeight);
    y += bubbleHeight + ShowcaseModel::rowSpacing;
    laid.arrow = QRectF(left, y, width, ShowcaseModel::arrowHeight);
    y += ShowcaseModel::arrowHeight + ShowcaseModel::rowSpacing;
    laid.deck = QRectF(left, y, width, ShowcaseModel::deckMinimumHeight);
    const qsizetype count = m_apps.size();
    const qreal cardsWidth = count * ShowcaseModel::cardSize + std::max<qsizetype>(0, count - 1) * ShowcaseModel::deckSpacing;
    qreal x = left + (width - cardsWidth) / 2;
    for (qsizetype i = 0; i < count; ++i) {
        laid.cards.append(QRectF(x, laid.deck.center().y() - ShowcaseModel::cardSize / 2, ShowcaseModel::cardSize, ShowcaseModel::cardSize));
        x += ShowcaseModel::cardSize + ShowcaseModel::deckSpacing;
    }
    laid.scene = QRectF(left, 0, width, laid.deck.bottom());
    return laid;
}

QSize VenkalOnboardingWorkflowShowcaseWidget::sizeHint() const
{
    const qreal cards = m_apps.size() * ShowcaseModel::cardSize + (m_apps.size() - 1) * ShowcaseModel::deckSpacing + 2 * ShowcaseModel::deckPadding;
    const qreal height = ShowcaseModel::microphoneRowHeight + ShowcaseModel::bubbleMinimumHeight + ShowcaseModel::arrowHeight
        + ShowcaseModel::deckMinimumHeight + 3 * ShowcaseModel::rowSpacing;
    return QSize(int(std::max(cards, 640.0)), int(std::ceil(height)));
}

QSize VenkalOnboardingWorkflowShowcaseWidget::minimumSizeHint() const
{
    const qreal cards = m_apps.size() * ShowcaseModel::cardSize + (m_apps.size() - 1) * ShowcaseModel::deckSpacing + 2 * ShowcaseModel::deckPadding;
    return QSize(int(std::ceil(cards)), sizeHint().height());
}

void VenkalOnboardingWorkflowShowcaseWidget::resizeEvent(QResizeEvent*)
{
    placeChildren();
}

void VenkalOnboardingWorkflowShowcaseWidget::placeChildren()
{
    const Layout laid = layout();
    for (qsizetype i = 0; i < m_cards.size() && i < laid.cards.size(); ++i) {
        m_cards[i]->setGeometry(laid.cards.at(i).toRect());
        if (m_icons.at(i)) {
            const int inset = int((ShowcaseModel::cardSize - ShowcaseModel::iconSize) / 2);
            m_icons[i]->setGeometry(inset, inset, int(ShowcaseModel::iconSize), int(ShowcaseModel::iconSize));
        }
    }
    m_microphone->setGeometry(QRectF(laid.microphone.x() - ShowcaseModel::ringSize / 2, laid.microphone.y() - ShowcaseModel::ringSize / 2,
        ShowcaseModel::ringSize, ShowcaseModel::ringSize).toRect());
}

void VenkalOnboardingWorkflowShowcaseWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Layout laid = layout();
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    const QColor outline = TarvoPalette::shared().outline();
    const QColor fillDefault = VenkalColorTokens::current().fillDefault;
    const bool light = m_model.isLightMode;
    const QColor white = Qt::white;

    // What never moves (the microphone, the bubble with its prompt, the deck) is one picture,
    // drawn again only when the size, the look or the language changes: large anti-aliased
    // shapes are the dearest part of a frame.
    const qreal ratio = devicePixelRatioF();
    const QString stillKey = QStringLiteral("%1x%2:%3:%4:%5:%6:%7")
                                 .arg(width()).arg(height()).arg(ratio).arg(light).arg(int(m_model.language))
                                 .arg(palette.textPrimary.rgba(), 0, 16).arg(outline.rgba(), 0, 16);
    if (stillKey != m_stillKey) {
        m_still = QPixmap((QSizeF(size()) * ratio).toSize());
        m_still.setDevicePixelRatio(ratio);
        m_still.fill(Qt::transparent);
        QPainter still(&m_still);
        still.setRenderHint(QPainter::Antialiasing);
        paintStill(still, laid);
        m_stillKey = stillKey;
    }
    painter.drawPixmap(QPointF(0, 0), m_still);

    // Waveforms, the bars nearest the microphone weighing most; outside the light look they glow.
    // Each bar is a capsule picture kept by its size and colour, so no frame rasterizes one.
    const double seconds = OnboardingWaveClock::seconds();
    const auto wave = [&](const QRectF& canvas, bool leading, const QColor& colour) {
        for (const ShowcaseModel::Bar& bar : ShowcaseModel::waveformBars(seconds, canvas.size(), leading)) {
            const QRectF at = bar.rect.translated(canvas.topLeft());
            if (!light) {
                const QRectF glow = at.adjusted(-2, -2, 2, 2);
                m_capsules.paint(painter, glow, onboardingFaded(colour, 0.28 * 0.5));
            }
            m_capsules.paint(painter, at, onboardingFaded(colour, bar.opacity));
        }
    };
    wave(laid.leftWave, true, light ? palette.textPrimary : palette.textSecondary);
    wave(laid.rightWave, false, palette.textPrimary);

    for (qsizetype i = 0; i < laid.cards.size(); ++i) {
        const qreal on = cardActivity(i);
        const QColor activeFill = light ? palette.card : onboardingFaded(fillDefault, 0.44);
        const QColor restFill = light ? onboardingFaded(palette.card, 0.66) : onboardingFaded(palette.appBackgroundBottom, 0.32);
        const QColor activeBorder = onboardingFaded(palette.textPrimary, light ? 0.82 : 0.62);
        const QColor restBorder = light ? onboardingFaded(outline, 0.86) : onboardingFaded(white, 0.07);
        const qreal borderWidth = light ? 1.0 + 0.5 * on : 1.0;
        if (on <= 0.0) {
            // A card at rest is neither scaled nor blended: its picture is kept.
            paintCachedCard(painter, laid.cards.at(i), CachedCardLook { 12, restFill, restBorder });
            if (!m_apps.at(i).resourceName)
                paintFallbackIcon(painter, laid.cards.at(i).center(), i);
            continue;
        }
        painter.save();
        painter.translate(laid.cards.at(i).center());
        const qreal scaled = 1.0 + (ShowcaseModel::activeScale - 1.0) * on;
        painter.scale(scaled, scaled);
        QRectF card = laid.cards.at(i);
        card.moveCenter(QPointF(0, 0));
        painter.setBrush(onboardingMix(restFill, activeFill, on));
        painter.setPen(QPen(onboardingMix(restBorder, activeBorder, on), borderWidth));
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (!m_apps.at(i).resourceName)
            paintFallbackIcon(painter, QPointF(0, 0), i);
        painter.restore();
    }
}

void VenkalOnboardingWorkflowShowcaseWidget::paintStill(QPainter& painter, const Layout& laid) const
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    const QColor outline = TarvoPalette::shared().outline();
    const QColor fillDefault = VenkalColorTokens::current().fillDefault;
    const bool light = m_model.isLightMode;
    const QColor white = Qt::white;

    // The microphone: disc, ring, glyph.
    const QPointF centre = laid.microphone;
    painter.setBrush(onboardingFaded(palette.appBackgroundBottom, 0.92));
    painter.setPen(QPen(light ? palette.textPrimary : outline, 1.5));
    painter.drawEllipse(centre, ShowcaseModel::discSize / 2, ShowcaseModel::discSize / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outline, 1.0));
    painter.drawEllipse(centre, ShowcaseModel::ringSize / 2, ShowcaseModel::ringSize / 2);
    VenkalSymbolCatalog::shared().paint(painter, QRectF(centre.x() - 20, centre.y() - 20, 40, 40), QStringLiteral("mic.fill"),
        palette.textPrimary, ShowcaseModel::microphoneGlyph);

    // The speech bubble with its tail towards the microphone and its quote marks.
    const QColor bubbleFill = onboardingFaded(palette.subtleSurface, 0.76);
    QPainterPath tail;
    const QRectF tailBox(laid.bubble.center().x() - ShowcaseModel::tailWidth / 2, laid.bubble.top() - ShowcaseModel::tailRise, ShowcaseModel::tailWidth,
        ShowcaseModel::tailHeight);
    tail.moveTo(tailBox.center().x(), tailBox.top());
    tail.lineTo(tailBox.bottomRight());
    tail.lineTo(tailBox.bottomLeft());
    tail.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(bubbleFill);
    painter.drawPath(tail);
    painter.setPen(QPen(light ? outline : onboardingFaded(white, 0.14), 1.0));
    painter.drawRoundedRect(laid.bubble.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QString prompt = ShowcaseModel::speechPrompt(m_model.language);
    const QRectF textBox = laid.bubble.adjusted(ShowcaseModel::bubblePaddingX, 0, -ShowcaseModel::bubblePaddingX, 0);
    qreal scale = 1.0;
    while (scale > ShowcaseModel::bubbleMinimumScale && QFontMetricsF(bubbleFont(scale)).horizontalAdvance(prompt) > textBox.width())
        scale -= 0.02;
    painter.setFont(bubbleFont(std::max(scale, ShowcaseModel::bubbleMinimumScale)));
    painter.setPen(palette.textPrimary);
    painted_text::draw(painter, textBox, Qt::AlignCenter, prompt, Qt::ElideRight);
    painter.setFont(onboardingFigtree(QFont::Bold, ShowcaseModel::quoteSize));
    painted_text::draw(painter, laid.bubble.adjusted(ShowcaseModel::quoteInset, 0, 0, 0),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("“"));
    painted_text::draw(painter, laid.bubble.adjusted(0, 0, -ShowcaseModel::quoteInset, 0),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("”"));

    VenkalSymbolCatalog::shared().paint(painter, laid.arrow, QStringLiteral("arrow.down"), palette.textPrimary, ShowcaseModel::arrowSize);

    // The deck and its cards.
    painter.setBrush(light ? onboardingFaded(fillDefault, 0.72) : onboardingFaded(palette.subtleSurface, 0.68));
    painter.setPen(QPen(light ? outline : onboardingFaded(white, 0.10), 1.0));
    painter.drawRoundedRect(laid.deck.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void VenkalOnboardingWorkflowShowcaseWidget::paintFallbackIcon(QPainter& painter, const QPointF& centre, qsizetype card) const
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    const QRectF icon(centre.x() - ShowcaseModel::iconSize / 2, centre.y() - ShowcaseModel::iconSize / 2, ShowcaseModel::iconSize, ShowcaseModel::iconSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(onboardingFaded(palette.card, 0.9));
    painter.drawRoundedRect(icon, 4, 4);
    VenkalSymbolCatalog::shared().paint(painter, icon, m_apps.at(card).fallbackSystemName, palette.textPrimary, 20);
}

} // namespace venkal

#include "moc_venkal_onboarding_workflow_showcase_widget.cpp"
