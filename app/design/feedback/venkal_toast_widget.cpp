#include "app/design/feedback/venkal_toast_widget.h"

#include "app/design/controls/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "ui-kit/continuous_rounded_rect.h"
#include "ui-kit/symbol_glyph.h"
#include "ui-kit/tracked_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace venkal {
namespace {

// A symbol centred in a fixed frame, in the toast's foreground colour.
class ToastGlyph : public QWidget {
public:
    ToastGlyph(QString symbol, qreal pixelSize, qreal frame, QWidget* parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_pixelSize(pixelSize)
    {
        setFixedSize(qRound(frame), qRound(frame));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto glyph = VenkalControlLook::symbol(m_symbol, m_pixelSize);
        if (glyph.codepoint)
            drawSymbolGlyph(painter, QRectF(rect()), glyph.font, glyph.codepoint, VenkalToastModel::foreground());
    }

private:
    QString m_symbol;
    qreal m_pixelSize;
};

// The borderless close button: the cross centred in a 32 × 32 frame that takes the click.
class ToastCloseButton : public QAbstractButton {
public:
    explicit ToastCloseButton(QWidget* parent) : QAbstractButton(parent)
    {
        const int edge = qRound(VenkalToastModel::closeFrame);
        setFixedSize(edge, edge);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto glyph = VenkalControlLook::symbol("xmark"_symbol, VenkalToastModel::closeGlyphPixelSize);
        if (glyph.codepoint)
            drawSymbolGlyph(painter, QRectF(rect()), glyph.font, glyph.codepoint, VenkalToastModel::foreground());
    }
};

}  // namespace

VenkalToastWidget::VenkalToastWidget(VenkalToastModel model, QWidget* parent)
    : QWidget(parent), m_model(std::move(model))
{
    using M = VenkalToastModel;
    setObjectName(QStringLiteral("toast"));
    setMaximumWidth(qRound(M::maximumWidth));
    setMinimumHeight(qRound(M::minimumHeight));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(qRound(M::horizontalPadding), 0, qRound(M::horizontalPadding), 0);
    outer->setSpacing(0);

    auto* glyph = new ToastGlyph(m_model.glyphName(), M::glyphPixelSize, M::glyphFrame, this);
    glyph->setObjectName(QStringLiteral("toast-glyph"));
    outer->addWidget(glyph, 0, Qt::AlignVCenter);
    outer->addSpacing(qRound(M::innerSpacing));

    m_message = new TrackedTextLabel(this);
    m_message->setObjectName(QStringLiteral("toast-message"));
    TrackedTextStyle style;
    style.font = VenkalControlLook::figtree(VenkalControlLook::Weight::medium, M::messagePixelSize);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    m_message->setTextStyle(style);
    m_message->setText(m_model.message);
    m_message->setColourSource(&VenkalToastModel::foreground);
    m_message->setMinimumHeight(qRound(M::messageMinimumHeight));
    QSizePolicy messagePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    messagePolicy.setHeightForWidth(true);
    m_message->setSizePolicy(messagePolicy);
    outer->addWidget(m_message, 0, Qt::AlignVCenter);

    // The flexible space: at least 12, taking whatever width is left, so the close button
    // sits at the trailing edge.
    outer->addSpacing(qRound(M::closeSpacingMinimum));
    outer->addStretch(1);
    if (m_model.showsCloseButton()) {
        m_close = new ToastCloseButton(this);
        m_close->setObjectName(QStringLiteral("toast-dismiss"));
        m_close->setAccessibleName(*m_model.dismissLabel);
        m_close->setToolTip(*m_model.dismissLabel);
        connect(m_close, &QAbstractButton::clicked, this, [this] { m_model.dismiss(); });
        outer->addWidget(m_close, 0, Qt::AlignVCenter);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    VenkalControlLook::onAppearanceChange(this, [this] { update(); });
}

int VenkalToastWidget::heightForWidth(int width) const
{
    using M = VenkalToastModel;
    const int used = qRound(2 * M::horizontalPadding + M::glyphFrame + M::innerSpacing + M::closeSpacingMinimum)
        + (m_close ? qRound(M::closeFrame) : 0);
    const int messageWidth = std::max(1, std::min(width, qRound(M::maximumWidth)) - used);
    const int message = std::max(m_message->heightForWidth(messageWidth), qRound(M::messageMinimumHeight));
    return std::max({message, qRound(M::glyphFrame), m_close ? qRound(M::closeFrame) : 0, qRound(M::minimumHeight)});
}

QSize VenkalToastWidget::sizeHint() const
{
    const int width = qRound(VenkalToastModel::maximumWidth);
    return QSize(width, heightForWidth(width));
}

QSize VenkalToastWidget::minimumSizeHint() const
{
    return QSize(QWidget::minimumSizeHint().width(), qRound(VenkalToastModel::minimumHeight));
}

void VenkalToastWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    const QPainterPath shape = continuousRoundedRect(frame, VenkalToastModel::cornerRadius);
    painter.fillPath(shape, m_model.fill());
    // The border is centred on the outline.
    painter.setPen(QPen(VenkalToastModel::borderColour(), VenkalToastModel::borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

}  // namespace venkal
