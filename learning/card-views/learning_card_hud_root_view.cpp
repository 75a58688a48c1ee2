#include "learning/card-views/learning_card_hud_root_view.h"

#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "app/learning/cards/learning_card_format.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "learning/card-views/learning_card_hud_model.h"
#include "learning/card-views/learning_card_reading_model.h"
#include "learning/card-views/learning_card_selective_copy.h"
#include "learning/cards/learning_card_inbox.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace venkal {
namespace {

using HUDCopy = LearningCardSelectiveCopy;

// A borderless HUD control: a symbol in a square, or a text with a symbol after it.
class HUDControl final : public QAbstractButton {
public:
    HUDControl(const QString& name, const QString& symbol, int square, QWidget* parent)
        : QAbstractButton(parent), m_symbol(symbol), m_square(square)
    {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        KeyboardFocus::enable(*this, Qt::TabFocus);
        if (square > 0)
            setFixedSize(square, square);
    }
    void setLabel(const QString& text, QFont font, int minimumHeight)
    {
        setText(text);
        m_font = std::move(font);
        m_minimumHeight = minimumHeight;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        if (m_square > 0)
            return QSize(m_square, m_square);
        const QFontMetricsF metrics(m_font);
        const qreal symbol = m_symbol.isEmpty() ? 0 : 6 + 16;
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + symbol)) + 4,
            std::max(m_minimumHeight, int(std::ceil(metrics.height()))));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        QColor colour = m_square > 0 ? palette.textSecondary : palette.textPrimary;
        if (!isEnabled())
            colour.setAlphaF(colour.alphaF() * 0.35f);
        else if (isDown())
            colour.setAlphaF(colour.alphaF() * 0.72f);
        if (m_square > 0) {
            HUDPaint::symbol(painter, QRectF(rect()), m_symbol, m_symbol == QLatin1String("xmark") ? 11 : 14,
                QFont::DemiBold, colour);
        } else {
            painter.setFont(m_font);
            painter.setPen(colour);
            const qreal textWidth = QFontMetricsF(m_font).horizontalAdvance(text());
            painted_text::draw(
                painter, QRectF(0, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
            if (!m_symbol.isEmpty())
                HUDPaint::symbol(painter, QRectF(textWidth + 6, (height() - 16) / 2.0, 16, 16), m_symbol, 14, QFont::Normal, colour);
        }
        if (KeyboardFocus::showsRing(*this)) {
            QColor ring = palette.textSecondary;
            ring.setAlphaF(0.6f);
            painter.setPen(QPen(ring, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }

private:
    QString m_symbol;
    int m_square;
    QFont m_font;
    int m_minimumHeight = 0;
};

TrackedTextLabel* hudText(QWidget* parent, const QString& name, const QString& text, VenkalTextStyle style, bool secondary)
{
    auto* label = new TrackedTextLabel(parent);
    label->setObjectName(name);
    TrackedTextStyle textStyle;
    textStyle.font = VenkalTypography::font(style);
    label->setTextStyle(textStyle);
    label->setText(text);
    label->setAccessibleName(text);
    label->setColourSource([secondary] {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        return secondary ? palette.textSecondary : palette.textPrimary;
    });
    return label;
}

void runAction(const std::function<void()>& action)
{
    if (action)
        action();
}

class HUDDivider final : public QWidget {
public:
    explicit HUDDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor line = TarvoPalette::shared().current().textSecondary;
        line.setAlphaF(0.22f);
        painter.fillRect(rect(), line);
    }
};

// The card's scroll view: no background of its own and the thin overlay bar. See-through by
// its widgets' own attributes rather than a style sheet, which would restyle every widget of
// the card through the style-sheet engine each time a card is built.
QScrollArea* cardScrollArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("learning-card-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    dictionary_view::paintScrollBar(*scroll);
    return scroll;
}

} // namespace

LearningCardHUDRootView::LearningCardHUDRootView(
    LearningCardHUDModel& model, LearningCardHUDRootActions actions, QWidget* parent, LearningCardSpeech* speech)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
    , m_speech(speech)
{
    setObjectName(QStringLiteral("LearningCardHUDRootView"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&m_model, &LearningCardHUDModel::changed, this, &LearningCardHUDRootView::modelChanged);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, [this] { rebuild(); });
    rebuild();
}

bool LearningCardHUDRootView::usesReadingLayout() const
{
    return venkal::usesReadingLayout(m_model.card().format());
}

QString LearningCardHUDRootView::copyLanguageCode() const
{
    return learning_card_reading::copyLanguageCode(m_model.context(), m_model.language());
}

LearningCardHUDRootView::LayoutKey LearningCardHUDRootView::layoutKey() const
{
    return { m_model.isPendingEntry(), m_model.isExpanded(), m_model.pendingCount(), m_model.canGoPrevious(),
        m_model.canGoNext(), m_model.currentPosition(), m_model.cardCount() };
}

void LearningCardHUDRootView::modelChanged()
{
    if (layoutKey() != m_builtFor) {
        rebuild();
        return;
    }
    // The card's own states, changed from the other copy or the source footer.
    if (m_card)
        learning_card_views::hostStateChanged(m_card);
    if (m_footerSource)
        learning_card_views::hostStateChanged(m_footerSource);
    setFixedSize(int(std::ceil(m_model.panelWidth())), int(std::ceil(m_model.panelHeight().value_or(height()))));
}

void LearningCardHUDRootView::rebuild()
{
    const bool expandedChanged = m_expandedBuilt != m_model.isExpanded();
    m_builtFor = layoutKey();
    m_expandedBuilt = m_model.isExpanded();
    if (m_content) {
        // A control of the old content may be the one being clicked: it goes once the click is over.
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    const bool reading = usesReadingLayout();
    const QString copyCode = copyLanguageCode();
    const HUDCopy copy(copyCode);
    const VenkalCopy texts(m_model.language());
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("learning-card-hud-content"));
    auto* column = new QVBoxLayout(content);
    const int padding = reading ? 20 : 16;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(hudText(content, QStringLiteral("learning-card-title"),
                          reading ? copy.text(HUDCopy::Key::learningTip) : texts.text(QStringLiteral("学习提示"), QStringLiteral("Learning tip")),
                          VenkalTextStyle::bodyStrong, false),
        1);
    header->addSpacing(8);
    auto* close = new HUDControl(QStringLiteral("learning-card-close"), QStringLiteral("xmark"), reading ? 32 : 24, content);
    close->setAccessibleName(reading ? copy.text(HUDCopy::Key::closeLearningTip)
                                     : texts.text(QStringLiteral("关闭学习提示"), QStringLiteral("Close learning tip")));
    connect(close, &QAbstractButton::clicked, this, [this] { runAction(m_actions.onClose); });
    header->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_card = nullptr;
    m_scroll = nullptr;
    if (m_model.isPendingEntry()) {
        auto* open = new HUDControl(QStringLiteral("learning-card-open-inbox"), QStringLiteral("rectangle.stack"), 0, content);
        const QString title = reading ? copy.text(HUDCopy::Key::openLearningTips) : LearningCardInboxCopy(m_model.language()).open();
        open->setLabel(title, VenkalTypography::font(VenkalTextStyle::body), 28);
        open->setAccessibleName(title);
        connect(open, &QAbstractButton::clicked, this, [this] { runAction(m_actions.onOpen); });
        column->addWidget(open, 0, Qt::AlignLeft);
    } else {
        LearningCardViewInputs inputs { m_model.card(), m_model.language(), m_model.context(), m_model.isExpanded(), false };
        LearningCardViewHooks hooks;
        LearningCardHUDModel* model = &m_model;
        hooks.originalExpansion = [model] { return model->showsOriginal(); };
        hooks.setOriginalExpansion = [model](bool shows) { model->setShowsOriginal(shows); };
        hooks.selection = [model] { return model->selectedPoint(); };
        hooks.setSelection = [model](std::optional<int> point) { model->setSelectedPoint(point); };
        hooks.onResize = [this] { runAction(m_actions.onContentResize); };
        hooks.report = m_actions.onReading;
        m_scroll = cardScrollArea(content);
        m_card = learning_card_views::makeCardView(inputs, hooks, nullptr, m_speech);
        m_scroll->setWidget(m_card);
        // The scroll view makes what it holds fill its background: the card is see-through.
        m_card->setAutoFillBackground(false);
        column->addWidget(m_scroll, 1);
    }
    if (!m_model.isPendingEntry() || m_model.showsNavigation())
        column->addWidget(buildFooter(content));
    if (m_model.isPendingEntry())
        column->addStretch(1);

    layout()->addWidget(content);
    m_content = content;
    const int width = int(std::ceil(m_model.panelWidth()));
    setFixedSize(width, int(std::ceil(m_model.panelHeight().value_or(naturalHeight(width)))));
    content->show();
    if (expandedChanged) {
        if (auto* details = content->findChild<QWidget*>(QStringLiteral("learning-card-details")))
            details->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* LearningCardHUDRootView::buildFooter(QWidget* parent)
{
    const bool reading = usesReadingLayout();
    const HUDCopy copy(copyLanguageCode());
    const VenkalCopy texts(m_model.language());
    auto* footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("learning-card-footer"));
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!reading)
        column->addWidget(new HUDDivider(footer));
    m_footerSource = nullptr;
    if (!m_model.isPendingEntry()) {
        if (reading && m_model.context()) {
            QStringList highlights;
            if (const auto* contrastive = m_model.card().as<ContrastiveLearningCard>()) {
                for (const ContrastiveLearningItem& item : contrastive->items)
                    highlights.append(item.source);
            }
            LearningCardHUDModel* model = &m_model;
            LearningCardViewHooks hooks;
            hooks.originalExpansion = [model] { return model->showsOriginal(); };
            hooks.setOriginalExpansion = [model](bool shows) { model->setShowsOriginal(shows); };
            hooks.selection = [model] { return model->selectedPoint(); };
            hooks.setSelection = [model](std::optional<int> point) { model->setSelectedPoint(point); };
            hooks.onResize = [this] { runAction(m_actions.onContentResize); };
            m_footerSource = learning_card_views::makeSourceFooter(*m_model.context(), copyLanguageCode(), hooks, highlights,
                [this, model](int index) {
                    model->setSelectedPoint(index);
                    if (m_actions.onReading)
                        m_actions.onReading(DiscoverAnalytics::LearningCardAction::anchorSelected,
                            DiscoverAnalytics::LearningCardAnchorSource::original);
                },
                footer);
            column->addWidget(m_footerSource);
        } else {
            auto* details = new HUDControl(QStringLiteral("learning-card-details"),
                m_model.isExpanded() ? QStringLiteral("chevron.down") : QStringLiteral("arrow.up.right"), 0, footer);
            const QString word = m_model.isExpanded() ? texts.text(QStringLiteral("收起"), QStringLiteral("Less"))
                                                      : texts.text(QStringLiteral("查看详情"), QStringLiteral("Details"));
            details->setLabel(word, VenkalTypography::font(VenkalTextStyle::body), 28);
            details->setAccessibleName(word);
            setPlainDescription(*details, word);
            connect(details, &QAbstractButton::clicked, this, [this] { runAction(m_actions.onDetails); });
            column->addWidget(details, 0, Qt::AlignLeft);
        }
    }
    if (m_model.showsNavigation()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        if (m_model.pendingCount() >= 1) {
            const QString pending = reading
                ? copy.text(HUDCopy::Key::unread) + QStringLiteral(" · ") + QString::number(m_model.pendingCount())
                : LearningCardInboxCopy(m_model.language()).pending(m_model.pendingCount());
            row->addWidget(hudText(footer, QStringLiteral("learning-card-pending-count"), pending, VenkalTextStyle::caption, true));
        }
        row->addStretch(1);
        const int square = reading ? 32 : 28;
        auto* previous = new HUDControl(QStringLiteral("learning-card-previous"), QStringLiteral("chevron.left"), square, footer);
        previous->setEnabled(m_model.canGoPrevious());
        previous->setAccessibleName(reading ? copy.text(HUDCopy::Key::previousCard) : LearningCardInboxCopy(m_model.language()).previous());
        connect(previous, &QAbstractButton::clicked, this, [this] { runAction(m_actions.onPrevious); });
        row->addWidget(previous);
        if (const std::optional<qsizetype> position = m_model.currentPosition()) {
            const QString text = reading ? QString::number(*position) + QStringLiteral(" / ") + QString::number(m_model.cardCount())
                                         : LearningCardInboxCopy(m_model.language()).position(*position, m_model.cardCount());
            row->addWidget(hudText(footer, QStringLiteral("learning-card-position"), text, VenkalTextStyle::caption, true));
        }
        auto* next = new HUDControl(QStringLiteral("learning-card-next"), QStringLiteral("chevron.right"), square, footer);
        next->setEnabled(m_model.canGoNext());
        next->setAccessibleName(reading ? copy.text(HUDCopy::Key::nextCard) : LearningCardInboxCopy(m_model.language()).next());
        connect(next, &QAbstractButton::clicked, this, [this] { runAction(m_actions.onNext); });
        row->addWidget(next);
        column->addLayout(row);
    }
    return footer;
}

int LearningCardHUDRootView::naturalHeight(int width)
{
    if (!m_content)
        return 0;
    // What changed inside the card (a translation expanded) has told only the layout next to it;
    // the ones above it, and their items' remembered heights, learn of it when their posted
    // requests come, after this measure. Measured now, they all measure again.
    if (m_card) {
        for (QWidget* inside : m_card->findChildren<QWidget*>())
            inside->updateGeometry();
        m_card->updateGeometry();
    }
    QLayout* column = m_content->layout();
    column->activate();
    int height = column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    // The scrolling card counts at its own height for the width it gets, not at what the scroll
    // area asks for: measured in place, without a second copy of the card.
    if (m_scroll && m_card) {
        if (QLayoutItem* item = column->itemAt(column->indexOf(m_scroll))) {
            const QMargins margins = column->contentsMargins();
            const int inner = std::max(1, width - margins.left() - margins.right());
            const int card = m_card->hasHeightForWidth() ? m_card->heightForWidth(inner) : m_card->sizeHint().height();
            height += card - item->sizeHint().height();
        }
    }
    return height;
}

void LearningCardHUDRootView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    HUDPaint::surfaceCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8,
        VenkalColorTokens::forMode(TarvoPalette::shared().mode()).borderDefault);
}

} // namespace venkal
