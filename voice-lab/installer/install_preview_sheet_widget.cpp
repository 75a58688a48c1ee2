#include "voice-lab/installer/install_preview_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/theme/venkal_theme_background_widget.h"
#include "app/design/venkal_typography.h"
#include "app/hub/venkal_resource_locator.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/surfaces/symbol_glyph.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QUrl>

namespace venkal {

namespace {

constexpr qreal installRowHeight = 20;
constexpr qreal installHeaderHeight = 56;

QColor installerBlack(qreal alpha)
{
    QColor colour(Qt::black);
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor installerWhite(qreal alpha)
{
    QColor colour(Qt::white);
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor installerAccent(qreal alpha)
{
    QColor colour(0x70, 0x84, 0xFF);
    colour.setAlphaF(float(alpha));
    return colour;
}

void paintInstallerPanel(QPainter& painter, const QRectF& frame, const QImage& icon, const QString& title, const QColor& fill)
{
    const QPainterPath card = continuousRoundedRect(frame, 12);
    painter.fillPath(card.translated(0, 4), installerBlack(0.05));
    painter.fillPath(card, fill);
    const QRectF iconFrame(frame.center().x() - 54, frame.top() + 40, 108, 108);
    if (!icon.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF drawn = icon.deviceIndependentSize();
        drawn.scale(iconFrame.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(iconFrame.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), icon);
        painter.restore();
    }
    painter.setPen(installerBlack(0.8));
    painter.setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
    painted_text::draw(painter, QRectF(frame.left() + 8, iconFrame.bottom() + 18, frame.width() - 16, 20),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title, Qt::ElideMiddle);
}

// The sheet's drawn layer, above the background.
class InstallPreviewPaintedLayer final : public QWidget {
public:
    InstallPreviewPaintedLayer(std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

} // namespace

InstallPreviewSheetWidget::InstallPreviewSheetWidget(InstallPreviewSheetModel model, std::function<void()> done, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("install-preview-sheet"));
    setMinimumSize(InstallPreviewSheetModel::minimumSize.toSize());
    m_background = new VenkalThemeBackgroundWidget(m_model.backgroundMode(), VenkalThemeBackgroundStyle::canvas, false, this);
    m_background->lower();
    m_layer = new InstallPreviewPaintedLayer([this](QPainter& painter) { paintSheet(painter); }, this);
    VenkalButtonModel button;
    button.title = m_model.doneTitle();
    button.kind = VenkalButtonKind::outline;
    button.size = VenkalButtonSize::medium;
    m_done = new VenkalButtonWidget(button, this);
    m_done->setObjectName(QStringLiteral("install-preview-done"));
    connect(m_done, &QAbstractButton::clicked, this, [done = std::move(done)] {
        if (done)
            done();
    });
    setAccessibleName(m_model.title());
}

QSize InstallPreviewSheetWidget::sizeHint() const
{
    const int rows = int((m_model.rows().size() + 1) / 2);
    const qreal height = 2 * InstallPreviewSheetModel::padding + installHeaderHeight + InstallPreviewSheetModel::spacing
        + InstallPreviewSheetModel::canvasSize.height() + InstallPreviewSheetModel::spacing + rows * installRowHeight;
    return QSize(int(InstallPreviewSheetModel::minimumSize.width()), int(std::max(height, InstallPreviewSheetModel::minimumSize.height())));
}

QRectF InstallPreviewSheetWidget::canvasFrame() const
{
    const QSizeF size = InstallPreviewSheetModel::canvasSize;
    const qreal top = InstallPreviewSheetModel::padding + installHeaderHeight + InstallPreviewSheetModel::spacing;
    return QRectF(QPointF((width() - size.width()) / 2.0, top), size);
}

void InstallPreviewSheetWidget::resizeEvent(QResizeEvent*)
{
    m_background->setGeometry(rect());
    m_layer->setGeometry(rect());
    m_done->raise();
    const QSize button = m_done->sizeHint();
    m_done->setGeometry(int(width() - InstallPreviewSheetModel::padding - button.width()), int(InstallPreviewSheetModel::padding),
        button.width(), button.height());
}

void InstallPreviewSheetWidget::paintSheet(QPainter& painter) const
{
    const qreal left = InstallPreviewSheetModel::padding;
    const qreal textWidth = width() - 2 * left - m_done->width() - 16;
    const VenkalTextFormat title = venkalFont(VenkalTextStyle::sectionTitle);
    painter.setFont(title.trackedFont());
    painter.setPen(VenkalControlLook::textPrimary());
    const qreal titleHeight = painter.fontMetrics().height();
    painted_text::draw(
        painter, QRectF(left, left, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, m_model.title());
    painter.setFont(venkalFont(VenkalTextStyle::body).trackedFont());
    painter.setPen(VenkalControlLook::textSecondary());
    painted_text::draw(painter, QRectF(left, left + titleHeight + 6, textWidth, installHeaderHeight - titleHeight - 6),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_model.subtitle());
    const QRectF canvas = canvasFrame();
    paintCanvas(painter, canvas);
    paintRows(painter, QRectF(left, canvas.bottom() + InstallPreviewSheetModel::spacing, width() - 2 * left,
                           height() - canvas.bottom() - InstallPreviewSheetModel::spacing - left));
}

void InstallPreviewSheetWidget::paintCanvas(QPainter& painter, const QRectF& frame) const
{
    painter.save();
    const QPainterPath window = continuousRoundedRect(frame, 12);
    painter.fillPath(window.translated(0, 12), installerBlack(0.06));
    painter.setClipPath(window);
    QLinearGradient body(frame.topLeft(), frame.bottomRight());
    body.setColorAt(0, QColor(0xF7, 0xF9, 0xFC));
    body.setColorAt(1, QColor(0xED, 0xF2, 0xF8));
    painter.fillPath(window, body);

    // Title bar as this desktop draws a file manager's window: the document symbol and the name
    // leading, the close mark trailing (another platform's three coloured lights are no window
    // of this one).
    const QRectF bar(frame.left(), frame.top(), frame.width(), 32);
    painter.fillRect(bar, installerWhite(0.44));
    qreal x = bar.left() + 14;
    qreal nameEnd = bar.right() - 14;
    const VenkalControlLook::Symbol close = VenkalControlLook::symbol(QStringLiteral("xmark"), 10);
    if (close.codepoint) {
        drawSymbolGlyph(painter, QRectF(bar.right() - 14 - 12, bar.center().y() - 6, 12, 12), close.font, close.codepoint, installerBlack(0.5));
        nameEnd -= 12 + 8;
    }
    const VenkalControlLook::Symbol doc = VenkalControlLook::symbol(QStringLiteral("doc"), 12);
    if (doc.codepoint) {
        drawSymbolGlyph(painter, QRectF(x, bar.center().y() - 6, 12, 12), doc.font, doc.codepoint, installerBlack(0.34));
        x += 20;
    }
    painter.setPen(installerBlack(0.72));
    painter.setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 15));
    painted_text::draw(painter, QRectF(x, bar.top(), nameEnd - x, bar.height()),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Venkal"));

    // Content: the two soft gradients, the program, the arrow and the prefix's folder.
    const QRectF content(frame.left(), bar.bottom(), frame.width(), frame.bottom() - bar.bottom());
    QLinearGradient wash(content.topLeft(), content.bottomLeft());
    wash.setColorAt(0, Qt::transparent);
    wash.setColorAt(1, installerWhite(0.08));
    painter.fillRect(content, wash);
    QRadialGradient glow(content.center(), 160);
    glow.setColorAt(10.0 / 160.0, installerAccent(0.12));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(content, glow);

    const QSizeF panel(188, 238);
    const qreal rowWidth = 2 * panel.width() + 58 + 2 * 24;
    const qreal panelTop = content.center().y() - panel.height() / 2;
    const qreal panelsLeft = content.center().x() - rowWidth / 2;
    QImage appIcon;
    if (const std::optional<QUrl> url = VenkalResourceLocator::url(QStringLiteral("AppIcon/venkal_256"), QStringLiteral("png")))
        appIcon = QImage(url->toLocalFile());
    paintInstallerPanel(painter, QRectF(QPointF(panelsLeft, panelTop), panel), appIcon, QStringLiteral("Venkal"), installerWhite(0.98));
    const QRectF arrow(panelsLeft + panel.width() + 24, content.center().y() - 10, 58, 20);
    painter.fillRect(QRectF(arrow.left(), arrow.center().y() - 1, arrow.width(), 2), installerAccent(0.54));
    QPainterPath head;
    head.moveTo(arrow.right() - 18, arrow.top());
    head.lineTo(arrow.right(), arrow.center().y());
    head.lineTo(arrow.right() - 18, arrow.bottom());
    head.closeSubpath();
    painter.fillPath(head, installerAccent(0.54));
    QImage folder = QIcon::fromTheme(QStringLiteral("folder")).pixmap(216, 216).toImage();
    if (folder.isNull()) {
        // No icon theme (the test desktop): a folder drawn plainly.
        folder = QImage(216, 216, QImage::Format_ARGB32_Premultiplied);
        folder.fill(Qt::transparent);
        QPainter shape(&folder);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.fillPath(continuousRoundedRect(QRectF(16, 40, 80, 40), 12), QColor(0x5A, 0x8D, 0xEE));
        shape.fillPath(continuousRoundedRect(QRectF(16, 60, 184, 124), 16), QColor(0x7A, 0xA7, 0xF5));
    }
    QColor folderFill(0xFC, 0xFD, 0xFF);
    folderFill.setAlphaF(0.98f);
    paintInstallerPanel(painter, QRectF(QPointF(arrow.right() + 24, panelTop), panel), folder, m_model.prefix(), folderFill);
    painter.restore();
    painter.setPen(QPen(installerBlack(0.08), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(window);
}

void InstallPreviewSheetWidget::paintRows(QPainter& painter, const QRectF& frame) const
{
    const QList<InstallPreviewSheetModel::Row>& rows = m_model.rows();
    const qsizetype perColumn = (rows.size() + 1) / 2;
    const qreal columnWidth = frame.width() / 2;
    painter.setFont(venkalFont(VenkalTextStyle::meta).trackedFont());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const InstallPreviewSheetModel::Row& row = rows.at(i);
        const QRectF line(frame.left() + (i / perColumn) * columnWidth, frame.top() + (i % perColumn) * installRowHeight,
            columnWidth - 12, installRowHeight);
        const QColor mark = row.present ? TarvoPalette::shared().success() : TarvoPalette::shared().current().danger;
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        painter.drawEllipse(QRectF(line.left(), line.center().y() - 3, 6, 6));
        const QString state = row.present ? m_model.presentText() : m_model.missingText();
        const qreal stateWidth = painter.fontMetrics().horizontalAdvance(state) + 4;
        painter.setPen(VenkalControlLook::textPrimary());
        painted_text::draw(painter, QRectF(line.left() + 12, line.top(), line.width() - 12 - stateWidth, line.height()),
            Qt::AlignLeft | Qt::AlignVCenter, row.entry.relativePath, Qt::ElideMiddle);
        painter.setPen(mark);
        painted_text::draw(painter, QRectF(line.right() - stateWidth, line.top(), stateWidth, line.height()),
            Qt::AlignRight | Qt::AlignVCenter, state);
    }
}

} // namespace venkal

#include "moc_install_preview_sheet_widget.cpp"
