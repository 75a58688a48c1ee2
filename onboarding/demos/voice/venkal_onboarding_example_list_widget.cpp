#include "onboarding/demos/voice/venkal_onboarding_example_list_widget.h"

#include "app/design/images/venkal_system_app_icon.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "onboarding/screens/venkal_onboarding_apple_app_icon.h"
#include "ui-kit/animation/animated_value.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace venkal {

using ListModel = VenkalOnboardingExampleList;

namespace {

QIcon installedIcon(VoiceWorkflowConnectorKind kind)
{
    const QString id = onboarding_apple_app::desktopFileId(kind);
    return id.isEmpty() ? QIcon() : VenkalSystemAppIcon::image(id);
}

QColor nameColour(bool onMedia)
{
    if (onMedia)
        return onboardingFaded(VenkalColorTokens::creative().onMediaLabel, ListModel::onMediaNameOpacity);
    return TarvoPalette::shared().current().textSecondary;
}

QColor requestColour(bool onMedia)
{
    return onMedia ? VenkalColorTokens::creative().onMediaLabel : TarvoPalette::shared().current().textPrimary;
}

} // namespace

// One row: icon, name in the shared column, the request wrapping as far as it needs.
class VenkalOnboardingExampleRowWidget final : public QWidget {
public:
    VenkalOnboardingExampleRowWidget(VenkalOnboardingExampleListWidget& list, qsizetype row)
        : QWidget(&list)
        , m_list(list)
        , m_row(row)
        , m_installed(installedIcon(example().kind))
    {
        setObjectName(QStringLiteral("onboarding-example-row"));
        setAccessibleName(example().appName + QLatin1Char(' ') + example().utterance);
        if (m_installed.isNull()) {
            m_iconModel = new VoiceWorkflowAppIconViewModel(VoiceWorkflowAppIconAsset::resourceName(example().kind),
                QStringLiteral("A"), ListModel::iconCornerRadius, ListModel::iconFallbackFontSize, this);
            m_iconView = new VoiceWorkflowAppIconView(*m_iconModel, this);
        }
        m_tint.setImmediately(list.m_model.isHighlighted(row) ? ListModel::highlightOpacity : 0.0);
        m_frames.setInterval(16);
        connect(&m_frames, &QTimer::timeout, this, [this] {
            update();
            if (!m_tint.isAnimating())
                m_frames.stop();
        });
    }

    const ListModel::Example& example() const { return m_list.m_model.examples.at(m_row); }
    qreal tint() const { return m_tint.value(); }

    void highlightChanged()
    {
        const qreal target = m_list.m_model.isHighlighted(m_row) ? ListModel::highlightOpacity : 0.0;
        if (m_tint.target() == target)
            return;
        m_tint.animateTo(target, TimingCurve::easeInOut(ListModel::highlightSeconds));
        m_frames.start();
        update();
    }

    qreal requestLeft() const
    {
        return ListModel::rowPaddingX + ListModel::iconSize + ListModel::columnSpacing + nameColumn() + ListModel::columnSpacing;
    }

    int heightFor(int width) const
    {
        const qreal requestWidth = std::max(1.0, width - requestLeft() - ListModel::rowPaddingX);
        const qreal request = TrackedTextLayout(example().utterance, onboardingTextStyle(VenkalTextStyle::body)).sizeForWidth(requestWidth).height();
        const qreal name = QFontMetricsF(onboardingTextStyle(VenkalTextStyle::meta).font).height();
        return int(std::ceil(std::max({ request, name, ListModel::iconSize }) + 2 * ListModel::rowPaddingY));
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (m_iconView)
            m_iconView->setGeometry(QRect(int(ListModel::rowPaddingX), int((height() - ListModel::iconSize) / 2), int(ListModel::iconSize), int(ListModel::iconSize)));
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool onMedia = m_list.m_model.onMedia;
        if (tint() > 0) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), ListModel::rowRadius, ListModel::rowRadius);
            painter.fillPath(shape, onboardingFaded(TarvoPalette::shared().current().brand, tint()));
        }
        const QRectF icon(ListModel::rowPaddingX, (height() - ListModel::iconSize) / 2, ListModel::iconSize, ListModel::iconSize);
        if (!m_installed.isNull())
            m_installed.paint(&painter, icon.toRect(), Qt::AlignCenter);
        const TrackedTextStyle nameStyle = onboardingTextStyle(VenkalTextStyle::meta, 1, Qt::AlignLeft | Qt::AlignVCenter);
        const qreal nameLeft = icon.right() + ListModel::columnSpacing;
        const qreal nameHeight = QFontMetricsF(nameStyle.font).height();
        TrackedTextLayout(example().appName, nameStyle)
            .draw(painter, QRectF(nameLeft, (height() - nameHeight) / 2, nameColumn() + 1, nameHeight), nameColour(onMedia));
        const qreal left = requestLeft();
        const qreal requestWidth = std::max(1.0, width() - left - ListModel::rowPaddingX);
        const TrackedTextLayout request(example().utterance, onboardingTextStyle(VenkalTextStyle::body));
        const qreal requestHeight = request.sizeForWidth(requestWidth).height();
        request.draw(painter, QRectF(left, (height() - requestHeight) / 2, requestWidth, requestHeight), requestColour(onMedia));
    }

private:
    qreal nameColumn() const
    {
        const qreal own = std::ceil(QFontMetricsF(onboardingTextStyle(VenkalTextStyle::meta).font).horizontalAdvance(example().appName));
        return m_list.m_model.nameColumnWidth(own);
    }

    VenkalOnboardingExampleListWidget& m_list;
    qsizetype m_row;
    QIcon m_installed;
    VoiceWorkflowAppIconViewModel* m_iconModel = nullptr;
    VoiceWorkflowAppIconView* m_iconView = nullptr;
    AnimatedValue m_tint;
    QTimer m_frames;
};

VenkalOnboardingExampleListWidget::VenkalOnboardingExampleListWidget(VenkalOnboardingExampleList model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("onboarding-example-list"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    measure();
    for (qsizetype row = 0; row < m_model.examples.size(); ++row)
        m_rows.append(new VenkalOnboardingExampleRowWidget(*this, row));
}

void VenkalOnboardingExampleListWidget::setHighlightedIndex(std::optional<qsizetype> index)
{
    if (m_model.highlightedIndex == index)
        return;
    m_model.highlightedIndex = index;
    for (VenkalOnboardingExampleRowWidget* row : std::as_const(m_rows))
        row->highlightChanged();
}

qreal VenkalOnboardingExampleListWidget::rowTint(qsizetype row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row)->tint() : 0.0;
}

qreal VenkalOnboardingExampleListWidget::requestLeft() const
{
    return m_rows.isEmpty() ? 0.0 : m_rows.first()->requestLeft();
}

void VenkalOnboardingExampleListWidget::measure()
{
    const QFontMetricsF metrics(onboardingTextStyle(VenkalTextStyle::meta).font);
    qreal widest = 0;
    for (const ListModel::Example& example : m_model.examples)
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(example.appName)));
    m_model.reportNameWidth(widest);
}

int VenkalOnboardingExampleListWidget::heightForWidth(int width) const
{
    qreal height = 0;
    for (const VenkalOnboardingExampleRowWidget* row : m_rows)
        height += row->heightFor(width);
    if (m_rows.size() > 1)
        height += ListModel::rowSpacing * qreal(m_rows.size() - 1);
    return int(std::ceil(height));
}

QSize VenkalOnboardingExampleListWidget::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

void VenkalOnboardingExampleListWidget::resizeEvent(QResizeEvent*)
{
    place();
}

void VenkalOnboardingExampleListWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measure();
        updateGeometry();
        place();
    }
}

void VenkalOnboardingExampleListWidget::place()
{
    int y = 0;
    for (VenkalOnboardingExampleRowWidget* row : std::as_const(m_rows)) {
        const int h = row->heightFor(width());
        row->setGeometry(0, y, width(), h);
        y += h + int(ListModel::rowSpacing);
    }
}

} // namespace venkal

#include "moc_venkal_onboarding_example_list_widget.cpp"
