#include "onboarding/demos/voice/venkal_onboarding_vozudi_ridi_loop_widget.h"

#include "app/design/images/venkal_system_app_icon.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "onboarding/demos/voice/venkal_onboarding_example_list_widget.h"
#include "onboarding/demos/voice/venkal_onboarding_waveform_widget.h"
#include "onboarding/screens/venkal_onboarding_apple_app_icon.h"
#include "platform/session/desktop_reduce_motion.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

namespace venkal {

using LoopModel = VenkalOnboardingVozudiRidiLoop;
using LoopBeatKind = LoopModel::Beat::Kind;

// The stage card: leading mark, header and second line, the preview chip. One accessible
// element read as the preview label and the whole request.
class VenkalOnboardingLoopStageWidget final : public QWidget {
public:
    explicit VenkalOnboardingLoopStageWidget(VenkalOnboardingVozudiRidiLoopWidget& loop)
        : QWidget(&loop)
        , m_loop(loop)
    {
        setObjectName(QStringLiteral("onboarding-loop-stage"));
        setFixedHeight(int(LoopModel::stageHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Where the waveform, spinner or app mark is drawn.
    QRectF leadingBox() const
    {
        return QRectF(LoopModel::stagePadding, (height() - LoopModel::leadingHeight) / 2, LoopModel::leadingWidth, LoopModel::leadingHeight);
    }
    // The second line as last painted whole: where the typed request grows.
    QRectF secondLineBox() const { return m_secondLine; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const LoopModel& model = m_loop.m_model;
        const LoopModel::Frame frame = m_loop.currentFrame();
        if (frame.index < 0 || frame.index >= model.examples.size())
            return;
        const VenkalOnboardingExampleList::Example& example = model.examples.at(frame.index);
        setAccessibleName(model.stageAccessibilityLabel(frame.index));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        const qreal created = m_loop.createdAmount();
        paintCachedCard(painter, QRectF(rect()),
            CachedCardLook { 12, tokens.surfaceSubtle, frame.beat.kind == LoopBeatKind::listening ? palette.brand : tokens.borderSubtle });

        const QRectF leading = leadingBox();
        paintLeading(painter, leading, frame, example.kind, created);
        // A frame that moved only the leading mark repaints that box alone.
        if (leading.adjusted(-2, -2, 2, 2).contains(QRectF(event->rect())))
            return;

        // The chip keeps its ideal size; the lines take what is left.
        const QRegion& dirty = event->region();
        const TrackedTextStyle chipStyle = onboardingTextStyle(VenkalTextStyle::meta, 1, Qt::AlignCenter);
        const QSizeF chipText = TrackedTextLayout(model.previewLabel, chipStyle).idealSize();
        const QRectF chip(width() - LoopModel::stagePadding - chipText.width() - 2 * LoopModel::chipPaddingX,
            (height() - chipText.height() - 2 * LoopModel::chipPaddingY) / 2, chipText.width() + 2 * LoopModel::chipPaddingX,
            chipText.height() + 2 * LoopModel::chipPaddingY);
        if (dirty.intersects(chip.toAlignedRect())) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(tokens.borderSubtle, 1.0));
            painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), chip.height() / 2, chip.height() / 2);
            TrackedTextLayout(model.previewLabel, chipStyle).draw(painter, chip, palette.textSecondary);
        }

        const qreal left = leading.right() + LoopModel::stageSpacing;
        const qreal lineWidth = std::max(1.0, chip.left() - LoopModel::stageSpacing - left);
        const TrackedTextStyle headerStyle = onboardingTextStyle(VenkalTextStyle::meta, 1, Qt::AlignLeft | Qt::AlignVCenter);
        const TrackedTextStyle bodyStyle = onboardingTextStyle(VenkalTextStyle::body, 1, Qt::AlignLeft | Qt::AlignVCenter);
        const qreal headerHeight = QFontMetricsF(headerStyle.font).height();
        const qreal bodyHeight = QFontMetricsF(bodyStyle.font).height();
        const qreal top = (height() - headerHeight - LoopModel::lineSpacing - bodyHeight) / 2;
        const QColor headerColour = onboardingMix(palette.textSecondary, TarvoPalette::shared().success(), created);
        const QRectF header(left, top, lineWidth, headerHeight);
        if (dirty.intersects(header.toAlignedRect()))
            TrackedTextLayout(model.header(frame), headerStyle).draw(painter, header, headerColour);
        const QRectF second(left, top + headerHeight + LoopModel::lineSpacing, lineWidth, bodyHeight);
        m_secondLine = second;
        if (frame.beat.kind == LoopBeatKind::created && !example.result.isEmpty())
            paintFields(painter, second, example.result, created);
        else
            TrackedTextLayout(model.secondLine(frame), bodyStyle).draw(painter, second, palette.textPrimary);
    }

private:
    void paintLeading(QPainter& painter, const QRectF& box, const LoopModel::Frame& frame, VoiceWorkflowConnectorKind kind, qreal created)
    {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        switch (frame.beat.kind) {
        case LoopBeatKind::listening:
            paintOnboardingWaveform(painter, box, VenkalOnboardingWaveform { LoopModel::waveBars, LoopModel::waveSpacing, LoopModel::waveBarWidth, LoopModel::waveHeight },
                onboardingWaveformSeconds(), palette.brand);
            return;
        case LoopBeatKind::working: {
            painter.save();
            painter.translate(box.center());
            painter.rotate(LoopModel::spinnerAngle(m_loop.elapsed(), DesktopReduceMotion::isOn()));
            QPen pen(palette.brand, LoopModel::spinnerWidth);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const qreal r = LoopModel::spinnerSize / 2 - LoopModel::spinnerWidth / 2;
            painter.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 90 * 16, -int(360 * 16 * LoopModel::spinnerLength));
            painter.restore();
            return;
        }
        case LoopBeatKind::created:
            break;
        }
        painter.save();
        painter.setOpacity(created);
        const QColor success = TarvoPalette::shared().success();
        const QString desktopId = onboarding_apple_app::desktopFileId(kind);
        const QIcon icon = desktopId.isEmpty() ? QIcon() : VenkalSystemAppIcon::image(desktopId);
        if (icon.isNull()) {
            VenkalSymbolCatalog::shared().paint(painter, box, QStringLiteral("checkmark.circle.fill"), success, LoopModel::plainCheckSize);
        } else {
            const QRectF frameRect(box.center().x() - LoopModel::appIconSize / 2, box.center().y() - LoopModel::appIconSize / 2, LoopModel::appIconSize, LoopModel::appIconSize);
            icon.paint(&painter, frameRect.toRect(), Qt::AlignCenter);
            const QPointF corner = frameRect.bottomRight() + QPointF(LoopModel::badgeOffset, LoopModel::badgeOffset) - QPointF(LoopModel::badgeSize / 2, LoopModel::badgeSize / 2);
            painter.setPen(Qt::NoPen);
            painter.setBrush(VenkalColorTokens::current().bgCanvas);
            painter.drawEllipse(corner, LoopModel::badgeDisc / 2, LoopModel::badgeDisc / 2);
            VenkalSymbolCatalog::shared().paint(painter, QRectF(corner.x() - LoopModel::badgeSize / 2, corner.y() - LoopModel::badgeSize / 2, LoopModel::badgeSize, LoopModel::badgeSize),
                QStringLiteral("checkmark.circle.fill"), success, LoopModel::badgeSize);
        }
        painter.restore();
    }

    void paintFields(QPainter& painter, const QRectF& line, const QList<VenkalOnboardingExampleList::Field>& fields, qreal opacity)
    {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        const TrackedTextStyle labelStyle = onboardingTextStyle(VenkalTextStyle::meta, 1, Qt::AlignLeft | Qt::AlignVCenter);
        const TrackedTextStyle valueStyle = onboardingTextStyle(VenkalTextStyle::body, 1, Qt::AlignLeft | Qt::AlignVCenter);
        painter.save();
        painter.setOpacity(opacity);
        painter.setClipRect(line);
        qreal x = line.left();
        for (const VenkalOnboardingExampleList::Field& field : fields) {
            if (x >= line.right())
                break;
            const TrackedTextLayout label(field.label, labelStyle);
            const qreal labelWidth = std::min(label.idealSize().width(), line.right() - x);
            label.draw(painter, QRectF(x, line.top(), labelWidth, line.height()), palette.textSecondary);
            x += labelWidth + LoopModel::fieldLabelSpacing;
            const TrackedTextLayout value(field.value, valueStyle);
            const qreal valueWidth = std::max(0.0, std::min(value.idealSize().width(), line.right() - x));
            value.draw(painter, QRectF(x, line.top(), valueWidth, line.height()), palette.textPrimary);
            x += valueWidth + LoopModel::fieldSpacing;
        }
        painter.restore();
    }

    VenkalOnboardingVozudiRidiLoopWidget& m_loop;
    QRectF m_secondLine;
};

namespace {

// The example list on its own card.
class LoopListCard final : public QWidget {
public:
    explicit LoopListCard(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("onboarding-loop-list"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintOnboardingDemoCard(painter, QRectF(rect()));
    }
};

} // namespace

VenkalOnboardingVozudiRidiLoopWidget::VenkalOnboardingVozudiRidiLoopWidget(VenkalOnboardingVozudiRidiLoop model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_start(onboardingDemoNow())
{
    setObjectName(QStringLiteral("onboarding-voice-loop"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(LoopModel::spacing));
    const LoopModel::Frame first = currentFrame();
    if (!m_model.examples.isEmpty()) {
        m_stage = new VenkalOnboardingLoopStageWidget(*this);
        column->addWidget(m_stage);
    }
    auto* card = new LoopListCard(this);
    auto* inside = new QVBoxLayout(card);
    const int pad = int(LoopModel::listPadding);
    inside->setContentsMargins(pad, pad, pad, pad);
    m_list = new VenkalOnboardingExampleListWidget(VenkalOnboardingExampleList { m_model.examples, false, first.index }, card);
    m_list->setObjectName(QStringLiteral("onboarding-loop-example-list"));
    inside->addWidget(m_list);
    column->addWidget(card);
    m_created.setImmediately(first.beat.kind == LoopBeatKind::created ? 1.0 : 0.0);
    // Only the stage moves, and most frames only its leading mark; the list's highlight
    // animates on its own.
    m_ticker = new VenkalOnboardingDemoTicker(*this, 16, [this] { return frameKey(); }, [this] {
        if (!m_stage)
            return;
        const LoopModel::Frame frame = currentFrame();
        const std::size_t content = contentKey(frame);
        const std::size_t typed = typedKey(frame);
        const QRect leading = m_stage->leadingBox().toAlignedRect().adjusted(-1, -1, 1, 1);
        const QRectF second = m_stage->secondLineBox();
        if (m_stageContent != content || second.isEmpty()) {
            m_stageContent = content;
            m_stageTyped = typed;
            m_stage->update();
        } else if (m_stageTyped != typed) {
            // The request typed on: the waveform and the second line only.
            m_stageTyped = typed;
            m_stage->update(QRegion(leading) + QRegion(second.toAlignedRect().adjusted(-1, -1, 1, 1)));
        } else {
            m_stage->update(leading);
        }
    });
    m_ticker->setEnabled(!m_model.frozenElapsed && !m_model.examples.isEmpty());
}

int VenkalOnboardingVozudiRidiLoopWidget::heightForWidth(int width) const
{
    const qreal stage = m_stage ? LoopModel::stageHeight + LoopModel::spacing : 0;
    return int(stage + 2 * LoopModel::listPadding) + m_list->heightForWidth(width - int(2 * LoopModel::listPadding));
}

QSize VenkalOnboardingVozudiRidiLoopWidget::sizeHint() const
{
    return QSize(512, heightForWidth(512));
}

bool VenkalOnboardingVozudiRidiLoopWidget::isAnimating() const
{
    return m_ticker->isRunning();
}

double VenkalOnboardingVozudiRidiLoopWidget::elapsed() const
{
    return m_model.frozenElapsed.value_or(onboardingDemoNow() - m_start);
}

LoopModel::Frame VenkalOnboardingVozudiRidiLoopWidget::currentFrame() const
{
    return LoopModel::frame(elapsed(), m_model.examples.size(), DesktopReduceMotion::isOn());
}

std::size_t VenkalOnboardingVozudiRidiLoopWidget::contentKey(const LoopModel::Frame& frame) const
{
    // The example and beat and the created fade. The frame's colours and sizes are not in
    // it: a look or size change repaints the whole widget anyway.
    std::size_t key = std::hash<qsizetype> {}(frame.index) * 31 + std::size_t(frame.beat.kind);
    if (m_created.isAnimating() || frame.beat.kind == LoopBeatKind::created)
        key = key * 31 + std::hash<double> {}(m_created.value());
    return key;
}

std::size_t VenkalOnboardingVozudiRidiLoopWidget::typedKey(const LoopModel::Frame& frame) const
{
    if (frame.index >= m_model.examples.size() || frame.beat.kind != LoopBeatKind::listening)
        return 0;
    return qHash(LoopModel::typedUtterance(m_model.examples.at(frame.index).utterance, frame.beat.progress));
}

std::size_t VenkalOnboardingVozudiRidiLoopWidget::frameKey()
{
    const LoopModel::Frame frame = currentFrame();
    const double target = frame.beat.kind == LoopBeatKind::created ? 1.0 : 0.0;
    if (m_created.target() != target)
        m_created.animateTo(target, TimingCurve::easeInOut(LoopModel::createdFadeSeconds));
    m_list->setHighlightedIndex(frame.index);
    // What changes the picture: the content, the typed request, and while it moves the
    // waveform or the spinner.
    std::size_t key = contentKey(frame) * 31 + typedKey(frame);
    if (frame.index < m_model.examples.size() && frame.beat.kind == LoopBeatKind::listening)
        key = key * 31 + std::hash<double> {}(onboardingWaveformSeconds());
    if (frame.beat.kind == LoopBeatKind::working)
        key = key * 31 + std::hash<double> {}(LoopModel::spinnerAngle(elapsed(), DesktopReduceMotion::isOn()));
    return key;
}

} // namespace venkal

#include "moc_venkal_onboarding_vozudi_ridi_loop_widget.cpp"
