#include "assistants/common-texts/common_text_palette_widget.h"

#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/parts_in_view.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/plain_text.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace venkal {

namespace {

const QColor paletteDividerColour(235, 237, 242);
constexpr int paletteChipHorizontal = 10;
constexpr int paletteChipVertical = 6;
constexpr int paletteCopyHorizontal = 10;
constexpr int paletteCopyVertical = 8;
constexpr int paletteCopyIcon = 11;
constexpr int paletteCopySpacing = 6;

int ceilInt(qreal value)
{
    return static_cast<int>(std::ceil(value));
}

qreal lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

// A plain button that paints itself: the palette's rows, copy buttons and close button.
class CommonTextPalettePaintedButton final : public QAbstractButton {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;

    CommonTextPalettePaintedButton(QWidget* parent, const QString& name, const QString& accessibleName, Painter paint)
        : QAbstractButton(parent)
        , m_paint(std::move(paint))
    {
        setObjectName(name);
        setAccessibleName(accessibleName);
        // The palette never takes the keyboard from the field it was opened over.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()));
    }

private:
    Painter m_paint;
};

QFont paletteFont(VenkalTextStyle style)
{
    return VenkalTypography::font(style);
}

// The words on a brand-tinted chip (the shortcut's pill, a row's Copy): the deep brand, lifted
// where it is too like the chip's fill to read (the dark appearance's blue on light blue) towards
// black just until it meets the floor of small text.
QColor onBrandSoft(const TarvoPaletteValues& values)
{
    return colour_contrast::legibleOn(values.brandDeep, values.brandSoft, colour_contrast::textFloor);
}

// The copy button's size for a label.
QSize copyButtonSize(const QString& label)
{
    const QFont caption = paletteFont(VenkalTextStyle::caption);
    const qreal textWidth = QFontMetricsF(caption).horizontalAdvance(label);
    const qreal content = std::max<qreal>(lineHeight(caption), paletteCopyIcon + 2);
    return { ceilInt(paletteCopyHorizontal * 2 + paletteCopyIcon + paletteCopySpacing + textWidth),
        ceilInt(paletteCopyVertical * 2 + content) };
}

// The main area's height for an entry at a width: the whole title, then at most two lines of
// preview.
int mainAreaHeight(const CommonTextPaletteController::Entry& entry, qreal width)
{
    const qreal title = HUDPaint::textHeight(entry.title, paletteFont(VenkalTextStyle::bodyStrong), width, 0);
    const qreal preview = HUDPaint::textHeight(entry.preview, paletteFont(VenkalTextStyle::body), width, 2);
    return ceilInt(title + 4 + preview);
}

} // namespace

CommonTextPaletteWidget::CommonTextPaletteWidget(CommonTextPaletteModel model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("CommonTextPaletteView"));
    setAttribute(Qt::WA_TranslucentBackground);
    build();
    resize(m_model.panelSize());
    layoutChildren();
}

QAbstractButton* CommonTextPaletteWidget::selectButton(qsizetype index) const
{
    return findChild<QAbstractButton*>(QStringLiteral("select-%1").arg(index));
}

QAbstractButton* CommonTextPaletteWidget::copyButton(qsizetype index) const
{
    return findChild<QAbstractButton*>(QStringLiteral("copy-%1").arg(index));
}

QPainterPath CommonTextPaletteWidget::paintedShape() const
{
    return continuousRoundedRect(QRectF(rect()), CommonTextPaletteModel::cornerRadius);
}

int CommonTextPaletteWidget::headerHeight() const
{
    const QFont title = paletteFont(VenkalTextStyle::overlayTitle);
    const QFont caption = paletteFont(VenkalTextStyle::caption);
    const qreal titleHeight = lineHeight(title);
    const qreal chip = lineHeight(caption) + paletteChipVertical * 2;
    return std::max(ceilInt(titleHeight + 4 + chip), CommonTextPaletteModel::closeButtonSide);
}

void CommonTextPaletteWidget::build()
{
    const CommonTextPaletteController::Presentation& presentation = m_model.presentation();
    // The model is reached a turn later: the choice may close the panel and delete this view.
    const QPointer<CommonTextPaletteWidget> self(this);
    const auto later = [self](std::function<void(const CommonTextPaletteModel&)> action) {
        QTimer::singleShot(0, self, [self, action] {
            if (self) {
                // The model goes with the view while the action runs: the action uses a copy.
                const CommonTextPaletteModel model = self->m_model;
                action(model);
            }
        });
    };
    if (m_model.showsCloseButton()) {
        m_close = new CommonTextPalettePaintedButton(this, QStringLiteral("close"), presentation.closeLabel,
            [](QPainter& painter, const QRectF& frame) {
                TarvoPalette& palette = TarvoPalette::shared();
                paintRoundedSurface(painter, frame.adjusted(0.5, 0.5, -0.5, -0.5), CommonTextPaletteModel::controlRadius,
                    palette.hudIconButtonBackground(), palette.hudIconButtonOutline());
                HUDPaint::symbol(painter, frame, QStringLiteral("xmark"), 11, QFont::Bold, palette.current().textPrimary);
            });
        connect(m_close, &QAbstractButton::clicked, this, [later] { later([](const CommonTextPaletteModel& m) { m.close(); }); });
    }
    if (m_model.showsEmptyState()) {
        m_empty = new QWidget(this);
        m_empty->setObjectName(QStringLiteral("empty"));
        m_empty->setAccessibleName(presentation.emptyTitle);
        setPlainDescription(*m_empty, presentation.emptyBody);
        return;
    }
    m_entries = new QScrollArea(this);
    m_entries->setObjectName(QStringLiteral("entries"));
    m_entries->setFrameShape(QFrame::NoFrame);
    m_entries->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_entries->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_entries->setFocusPolicy(Qt::NoFocus);
    m_entries->setWidgetResizable(false);
    // The panel's card shows through the list.
    m_entries->setAttribute(Qt::WA_TranslucentBackground);
    m_entries->setAutoFillBackground(false);
    m_entries->viewport()->setAutoFillBackground(false);
    auto* stack = new QWidget();
    stack->setObjectName(QStringLiteral("rows"));
    stack->setAutoFillBackground(false);
    const int width = CommonTextPaletteModel::panelWidth - 2 * CommonTextPaletteModel::horizontalPadding;
    const QSize copySize = copyButtonSize(presentation.copyLabel);
    const qreal mainWidth = width - 2 * CommonTextPaletteModel::rowHorizontalPadding - CommonTextPaletteModel::rowContentSpacing
        - copySize.width();
    const bool creative = m_model.isCreative();
    // A thousand snippets made at once, three widgets each, held the panel and a listening screen
    // reader for most of a second: each row is placed now and made as it comes near the view.
    int y = 0;
    for (qsizetype index = 0; index < presentation.entries.size(); ++index) {
        const int mainHeight = mainAreaHeight(presentation.entries.at(index), mainWidth);
        const int rowHeight = std::max(mainHeight, copySize.height()) + 2 * CommonTextPaletteModel::rowVerticalPadding;
        m_rowFrames.append(QRect(0, y, width, rowHeight));
        y += rowHeight;
        if (index + 1 < presentation.entries.size())
            y += creative ? 1 : m_model.rowSpacing();
    }
    m_rows = QList<QWidget*>(presentation.entries.size(), nullptr);
    m_makeRow = [this, stack, later, copySize, mainWidth](qsizetype index) {
        const CommonTextPaletteController::Presentation& shown = m_model.presentation();
        const CommonTextPaletteController::Entry& entry = shown.entries.at(index);
        const QRect frame = m_rowFrames.at(index);
        const int rowHeight = frame.height();
        const int mainHeight = mainAreaHeight(entry, mainWidth);
        auto* row = new QWidget(stack);
        row->setObjectName(QStringLiteral("row-%1").arg(index));
        row->setGeometry(frame);
        auto* main = new CommonTextPalettePaintedButton(row, QStringLiteral("select-%1").arg(index), entry.title,
            [entry](QPainter& painter, const QRectF& frame) {
                const QFont titleFont = paletteFont(VenkalTextStyle::bodyStrong);
                const qreal titleHeight = HUDPaint::textHeight(entry.title, titleFont, frame.width(), 0);
                HUDPaint::text(painter, QRectF(frame.left(), frame.top(), frame.width(), titleHeight), entry.title,
                    titleFont, CommonTextPaletteWidget::cardTitleColour(), 0, 1.0, Qt::AlignLeft | Qt::AlignTop);
                const QFont previewFont = paletteFont(VenkalTextStyle::body);
                const qreal previewHeight = HUDPaint::textHeight(entry.preview, previewFont, frame.width(), 2);
                HUDPaint::text(painter, QRectF(frame.left(), frame.top() + titleHeight + 4, frame.width(), previewHeight),
                    entry.preview, previewFont, CommonTextPaletteWidget::cardDetailColour(), 2, 1.0, Qt::AlignLeft | Qt::AlignTop);
            });
        setPlainDescription(*main, entry.preview);
        main->setGeometry(CommonTextPaletteModel::rowHorizontalPadding, (rowHeight - mainHeight) / 2, ceilInt(mainWidth),
            mainHeight);
        const QString copyLabel = shown.copyLabel;
        auto* copy = new CommonTextPalettePaintedButton(row, QStringLiteral("copy-%1").arg(index),
            shown.copyName ? shown.copyName(entry) : copyLabel,
            [copyLabel](QPainter& painter, const QRectF& frame) {
                const TarvoPaletteValues& values = TarvoPalette::shared().current();
                paintRoundedSurface(painter, frame.adjusted(0.5, 0.5, -0.5, -0.5), CommonTextPaletteModel::controlRadius,
                    values.brandSoft, values.brandStroke);
                const QRectF icon(frame.left() + paletteCopyHorizontal, frame.center().y() - paletteCopyIcon / 2.0 - 1,
                    paletteCopyIcon + 2, paletteCopyIcon + 2);
                HUDPaint::symbol(painter, icon, QStringLiteral("doc.on.doc"), paletteCopyIcon, QFont::DemiBold, onBrandSoft(values));
                const qreal textLeft = icon.right() + paletteCopySpacing - 2;
                HUDPaint::text(painter, QRectF(textLeft, frame.top(), frame.right() - paletteCopyHorizontal - textLeft + 1, frame.height()),
                    copyLabel, paletteFont(VenkalTextStyle::caption), onBrandSoft(values));
            });
        copy->setGeometry(width - CommonTextPaletteModel::rowHorizontalPadding - copySize.width(),
            (rowHeight - copySize.height()) / 2, copySize.width(), copySize.height());
        connect(main, &QAbstractButton::clicked, this,
            [later, index] { later([index](const CommonTextPaletteModel& m) { m.select(index); }); });
        connect(copy, &QAbstractButton::clicked, this,
            [later, index] { later([index](const CommonTextPaletteModel& m) { m.copy(index); }); });
        return row;
    };
    stack->resize(width, y);
    m_entries->setWidget(stack);
    // The scroll area gives its widget a background of its own: the card shows through instead.
    stack->setAutoFillBackground(false);
    // Row cards and dividers are painted under the rows by the stack's own painter.
    stack->installEventFilter(this);
    // Rows made below the panel's edge read as showing, each with its buttons, and a screen
    // reader offered and paid for every one; only the rows in the panel read as shown.
    m_rowsInView = new PartsInView(*stack, [this] {
        QList<QWidget*> made;
        for (QWidget* row : std::as_const(m_rows)) {
            if (row)
                made.append(row);
        }
        return made;
    });
    connect(m_entries->verticalScrollBar(), &QScrollBar::valueChanged, this, &CommonTextPaletteWidget::makeRowsNearTheView);
}

void CommonTextPaletteWidget::makeRowsNearTheView()
{
    if (!m_entries || !m_makeRow)
        return;
    // The area's own height: its viewport is sized only once the panel is shown.
    const int seen = m_entries->height();
    const int top = m_entries->verticalScrollBar()->value();
    const QRect near(0, top - seen, m_entries->widget()->width(), 3 * seen);
    bool made = false;
    for (qsizetype index = 0; index < m_rowFrames.size(); ++index) {
        if (m_rows.at(index) || !m_rowFrames.at(index).intersects(near))
            continue;
        QWidget* row = m_makeRow(index);
        m_rows[index] = row;
        // The stack was shown before this row was made.
        if (m_entries->widget()->isVisible())
            row->show();
        made = true;
    }
    if (made && m_rowsInView)
        m_rowsInView->schedule();
}

void CommonTextPaletteWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void CommonTextPaletteWidget::layoutChildren()
{
    const int left = CommonTextPaletteModel::horizontalPadding;
    const int width = this->width() - 2 * left;
    const int top = CommonTextPaletteModel::verticalPadding;
    if (m_close) {
        const int side = CommonTextPaletteModel::closeButtonSide;
        m_close->setGeometry(left + width - side, top, side, side);
    }
    const int contentTop = top + headerHeight() + CommonTextPaletteModel::headerSpacing;
    const int contentHeight = std::max(0, height() - CommonTextPaletteModel::verticalPadding - contentTop);
    if (m_entries) {
        m_entries->setGeometry(left, contentTop, width, contentHeight);
        makeRowsNearTheView();
    }
    if (m_empty) {
        const QString& body = m_model.presentation().emptyBody;
        const int inner = width - 2 * CommonTextPaletteModel::emptyCardPadding;
        const int cardHeight = ceilInt(lineHeight(paletteFont(VenkalTextStyle::bodyStrong)) + 6
            + HUDPaint::textHeight(body, paletteFont(VenkalTextStyle::body), inner, 0) + 2 * CommonTextPaletteModel::emptyCardPadding);
        m_empty->setGeometry(left, contentTop, width, std::min(cardHeight, std::max(contentHeight, cardHeight)));
    }
}

void CommonTextPaletteWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& values = palette.current();
    const bool dark = palette.usesDarkHUDSurface();
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedSurface(painter, card, CommonTextPaletteModel::cornerRadius, palette.hudBackground(),
        dark ? palette.outline() : palette.hudLightOutline());
    if (dark) {
        painter.setPen(QPen(palette.highlightStroke(), 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(card.adjusted(1, 1, -1, -1), CommonTextPaletteModel::cornerRadius - 1));
    }

    const CommonTextPaletteController::Presentation& presentation = m_model.presentation();
    const qreal left = CommonTextPaletteModel::horizontalPadding;
    const qreal top = CommonTextPaletteModel::verticalPadding;
    const qreal headerRight = width() - left - (m_close ? CommonTextPaletteModel::closeButtonSide + 8 : 0);
    const QFont titleFont = paletteFont(VenkalTextStyle::overlayTitle);
    const qreal titleHeight = lineHeight(titleFont);
    HUDPaint::text(painter, QRectF(left, top, headerRight - left, titleHeight), presentation.title, titleFont,
        values.textPrimary);
    // The chip is drawn even for an empty label.
    const QFont caption = paletteFont(VenkalTextStyle::caption);
    const qreal chipWidth = QFontMetricsF(caption).horizontalAdvance(presentation.shortcutLabel) + 2 * paletteChipHorizontal;
    const QRectF chip(left, top + titleHeight + 4, chipWidth, lineHeight(caption) + 2 * paletteChipVertical);
    paintRoundedSurface(painter, chip.adjusted(0.5, 0.5, -0.5, -0.5), CommonTextPaletteModel::controlRadius, values.brandSoft,
        values.brandStroke);
    HUDPaint::text(painter, chip.adjusted(paletteChipHorizontal, 0, -paletteChipHorizontal + 1, 0), presentation.shortcutLabel,
        caption, onBrandSoft(values));

    if (m_empty) {
        const QRectF empty = QRectF(m_empty->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        paintRoundedSurface(painter, empty, CommonTextPaletteModel::controlRadius, palette.hudResultCardBackground(),
            palette.hudResultCardOutline());
        const qreal pad = CommonTextPaletteModel::emptyCardPadding;
        const QFont strong = paletteFont(VenkalTextStyle::bodyStrong);
        const QRectF inner = empty.adjusted(pad, pad, -pad, -pad);
        HUDPaint::text(painter, QRectF(inner.left(), inner.top(), inner.width(), lineHeight(strong)), presentation.emptyTitle,
            strong, cardTitleColour());
        const QFont body = paletteFont(VenkalTextStyle::body);
        const qreal bodyTop = inner.top() + lineHeight(strong) + 6;
        HUDPaint::text(painter,
            QRectF(inner.left(), bodyTop, inner.width(), HUDPaint::textHeight(presentation.emptyBody, body, inner.width(), 0)),
            presentation.emptyBody, body, cardDetailColour(), 0, 1.0, Qt::AlignLeft | Qt::AlignTop);
    }
}

QColor CommonTextPaletteWidget::cardSurface()
{
    return TarvoPalette::shared().hudSurfaceShown(TarvoPalette::shared().hudResultCardBackground());
}

QColor CommonTextPaletteWidget::cardTitleColour()
{
    return TarvoPalette::shared().hudWordsOn(cardSurface());
}

QColor CommonTextPaletteWidget::cardDetailColour()
{
    return TarvoPalette::shared().hudDetailOn(cardSurface());
}

bool CommonTextPaletteWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || !m_entries || watched != m_entries->widget())
        return QWidget::eventFilter(watched, event);
    auto* stack = static_cast<QWidget*>(watched);
    QPainter painter(stack);
    painter.setRenderHint(QPainter::Antialiasing);
    TarvoPalette& palette = TarvoPalette::shared();
    if (m_model.fillsRowStack())
        painter.fillRect(stack->rect(), palette.hudResultCardBackground());
    const qsizetype rows = m_rows.size();
    for (qsizetype index = 0; index < rows; ++index) {
        const QWidget* row = m_rows.at(index);
        if (!row)
            continue;
        const QRectF frame = QRectF(row->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        paintRoundedSurface(painter, frame, CommonTextPaletteModel::controlRadius, palette.hudResultCardBackground(),
            palette.hudResultCardOutline());
        if (m_model.isCreative() && index + 1 < rows) {
            const QRectF divider(row->geometry().left() + CommonTextPaletteModel::dividerInset, row->geometry().bottom() + 1,
                row->width() - 2 * CommonTextPaletteModel::dividerInset, 1);
            painter.fillRect(divider, paletteDividerColour);
        }
    }
    return false;
}

} // namespace venkal

#include "moc_common_text_palette_widget.cpp"
