#include "app/design/feedback/venkal_toast_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QAbstractButton>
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

    // Laid out by hand (resizeEvent): a box layout would answer the height for the width
    // offered, not for the width the toast keeps after its 470 cap.
    m_glyph = new ToastGlyph(m_model.glyphName(), M::glyphPixelSize, M::glyphFrame, this);
    m_glyph->setObjectName(QStringLiteral("toast-glyph"));

    m_message = new TrackedTextLabel(this);
    m_message->setObjectName(QStringLiteral("toast-message"));
    TrackedTextStyle style;
    style.font = VenkalControlLook::figtree(VenkalControlLook::Weight::medium, M::messagePixelSize);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    m_message->setTextStyle(style);
    m_message->setText(m_model.message);
    m_message->setColourSource(&VenkalToastModel::foreground);

    if (m_model.showsCloseButton()) {
        m_close = new ToastCloseButton(this);
        m_close->setObjectName(QStringLiteral("toast-dismiss"));
        m_close->setAccessibleName(*m_model.dismissLabel);
        setPlainToolTip(*m_close, *m_model.dismissLabel);
        connect(m_close, &QAbstractButton::clicked, this, [this] { m_model.dismiss(); });
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    VenkalControlLook::onAppearanceChange(this, [this] { update(); });
}

int VenkalToastWidget::messageRoom(int width) const
{
    using M = VenkalToastModel;
    const int used = qRound(2 * M::horizontalPadding + M::glyphFrame + M::innerSpacing + M::closeSpacingMinimum)
        + (m_close ? qRound(M::closeFrame) : 0);
    return std::max(1, std::min(width, qRound(M::maximumWidth)) - used);
}

int VenkalToastWidget::messageWidth(int width) const
{
    // The message keeps its one-line width when it fits; the flexible space takes the rest.
    const int ideal = static_cast<int>(std::ceil(m_message->sizeHint().width()));
    return std::min(ideal, messageRoom(width));
}

int VenkalToastWidget::heightForWidth(int width) const
{
    using M = VenkalToastModel;
    const int message = std::max(m_message->heightForWidth(messageRoom(width)), qRound(M::messageMinimumHeight));
    return std::max({message, qRound(M::glyphFrame), m_close ? qRound(M::closeFrame) : 0, qRound(M::minimumHeight)});
}

QSize VenkalToastWidget::sizeHint() const
{
    const int width = qRound(VenkalToastModel::maximumWidth);
    return QSize(width, heightForWidth(width));
}

QSize VenkalToastWidget::minimumSizeHint() const
{
    using M = VenkalToastModel;
    const int width = qRound(2 * M::horizontalPadding + M::glyphFrame + M::innerSpacing + M::closeSpacingMinimum)
        + (m_close ? qRound(M::closeFrame) : 0);
    return QSize(width, qRound(M::minimumHeight));
}

void VenkalToastWidget::resizeEvent(QResizeEvent*)
{
    using M = VenkalToastModel;
    const int h = height();
    const int pad = qRound(M::horizontalPadding);
    const int glyph = qRound(M::glyphFrame);
    m_glyph->move(pad, (h - glyph) / 2);
    const int textWidth = messageWidth(width());
    const int textHeight = std::max(m_message->heightForWidth(textWidth), qRound(M::messageMinimumHeight));
    m_message->setGeometry(pad + glyph + qRound(M::innerSpacing), (h - textHeight) / 2, textWidth, textHeight);
    if (m_close) {
        const int close = qRound(M::closeFrame);
        m_close->move(width() - pad - close, (h - close) / 2);
    }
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

#include "moc_venkal_toast_widget.cpp"
