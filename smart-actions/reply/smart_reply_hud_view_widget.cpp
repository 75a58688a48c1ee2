#include "smart-actions/reply/smart_reply_hud_view_widget.h"

#include "app/design/hud/hud_input_field_widget.h"
#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/tarvo_palette.h"
#include "smart-actions/panel/hud_view_pieces.h"
#include "smart-actions/panel/presentation_callback.h"
#include "smart-actions/panel/smart_translate_hud_controls.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/tracked_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace venkal {

using ReplyPresentation = SmartReplyHUDPresentation;

namespace {

bool isLightMode()
{
    return TarvoPalette::shared().mode() == TarvoAppearanceMode::light;
}

} // namespace

SmartReplyHUDViewWidget::SmartReplyHUDViewWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("smart-reply-panel"));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, [this] { rebuild(); });
}

void SmartReplyHUDViewWidget::setPresentation(const ReplyPresentation& presentation)
{
    m_presentation = presentation;
    setFixedSize(m_presentation.panelWidth(), m_presentation.panelHeight());
    rebuild();
}

QRectF SmartReplyHUDViewWidget::surfaceRect() const
{
    if (!m_content)
        return {};
    const qreal height = m_content->sizeHint().height();
    return QRectF(ReplyPresentation::surfaceInset, (this->height() - height) / 2.0, m_presentation.contentWidth(), height);
}

QPainterPath SmartReplyHUDViewWidget::paintedShape() const
{
    return continuousRoundedRect(surfaceRect(), 12);
}

void SmartReplyHUDViewWidget::paintEvent(QPaintEvent*)
{
    TarvoPalette& palette = TarvoPalette::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF surface = surfaceRect();
    painter.fillPath(continuousRoundedRect(surface, 12), palette.hudBackground());
    paintRoundedSurface(painter, surface.adjusted(0.5, 0.5, -0.5, -0.5), 12, QColor(),
        isLightMode() ? palette.hudLightOutline() : palette.outline());
    if (!isLightMode())
        paintRoundedSurface(painter, surface.adjusted(1.4, 1.4, -1.4, -1.4), 11, QColor(), palette.highlightStroke(), 0.8);
}

void SmartReplyHUDViewWidget::rebuild()
{
    // The field outlives the content it sits in, so an edit in progress survives a new show.
    HUDViewPieces::retireContent(this, m_content, m_field);
    auto content = new QWidget(this);
    m_content = content;
    auto column = new QVBoxLayout(content);
    column->setContentsMargins(13, 9, 13, 9);
    const bool draft = m_presentation.mode == ReplyPresentation::Mode::draft;
    column->setSpacing(draft ? 10 : 12);
    column->addWidget(draft ? buildDraft(content) : buildResult(content));
    content->setFixedWidth(m_presentation.contentWidth());
    const int height = content->sizeHint().height();
    content->setGeometry(ReplyPresentation::surfaceInset, (this->height() - height) / 2, m_presentation.contentWidth(), height);
    content->show();
    if (m_field && m_field->parentWidget() == this)
        m_field->hide();
    update();
}

QWidget* SmartReplyHUDViewWidget::closeButton(QWidget* parent)
{
    TarvoPalette& palette = TarvoPalette::shared();
    HUDTileButton::Look look;
    look.size = QSize(20, 20);
    look.fill = palette.hudIconButtonBackground();
    look.stroke = palette.hudIconButtonOutline();
    look.symbol = "xmark"_symbol;
    look.symbolSize = 12;
    look.weight = QFont::Bold;
    look.glyphColour = palette.current().textPrimary;
    auto close = HUDTileButton::make(look, parent, QStringLiteral("smart-reply-close"),
        interface_language::localized(m_presentation.interfaceLanguage, QStringLiteral("关闭"), QStringLiteral("Close")),
        true, [this] {
            runPresentationCallback(m_presentation.onClose);
        });
    return close;
}

QWidget* SmartReplyHUDViewWidget::buildDraft(QWidget* parent)
{
    TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& values = palette.current();
    auto body = new QWidget(parent);
    auto column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto row = new QHBoxLayout;
    row->setSpacing(8);

    const QColor outline = m_presentation.isWarning ? HUDPaint::withOpacity(values.danger, 0.8) : palette.hudFieldOutline();
    auto field = new HUDViewPieces::RoundedBox(body, palette.hudFieldBackground(), outline);
    field->setObjectName(QStringLiteral("smart-reply-message-field"));
    field->setFixedHeight(34);
    auto fieldRow = new QHBoxLayout(field);
    fieldRow->setSpacing(8);
    // The field is near white in the creative appearance, whose words are otherwise white.
    const QColor fieldSurface = palette.hudSurfaceShown(palette.hudFieldBackground());
    if (m_presentation.isMessagePreviewReadOnly) {
        fieldRow->setContentsMargins(14, 0, 14, 0);
        HUDTileButton::Look quote;
        quote.size = QSize(14, 20);
        quote.stroke = Qt::transparent;
        quote.symbol = "text.quote"_symbol;
        quote.symbolSize = 12;
        quote.glyphColour = palette.hudDetailOn(fieldSurface);
        auto mark = new HUDTileButton(quote, field);
        mark->setEnabled(false);
        fieldRow->addWidget(mark);
        TrackedTextLabel* text = HUDViewPieces::textLabel(field, m_presentation.shownMessage(),
            HUDPaint::figtree(HUDPaint::Face::medium, 14), palette.hudWordsOn(fieldSurface));
        text->setObjectName(QStringLiteral("smart-reply-message-preview"));
        fieldRow->addWidget(text, 1);
    } else {
        fieldRow->setContentsMargins(18, 0, 18, 0);
        HUDInputFieldConfiguration configuration;
        configuration.text = m_presentation.shownMessage();
        configuration.placeholder = m_presentation.placeholder;
        configuration.isWarning = m_presentation.isWarning;
        configuration.autoFocus = m_presentation.shouldFocusInput;
        configuration.fontSize = 14;
        configuration.readOn(fieldSurface, palette.hudWordsOn(fieldSurface), palette.hudSurfacePlaceholder(), values.danger);
        configuration.onTextChange = [this](const QString& text) {
            runPresentationCallback(m_presentation.onTextChange, text);
        };
        configuration.onSubmit = [this] {
            runPresentationCallback(m_presentation.onSubmit);
        };
        configuration.usesHorizontalSelectionNavigation = true;
        if (m_field) {
            m_field->setParent(field);
            m_field->apply(std::move(configuration));
        } else {
            m_field = new HUDInputFieldWidget(std::move(configuration), field);
            m_field->setObjectName(QStringLiteral("smart-reply-message-input"));
        }
        m_field->setAccessibleName(m_presentation.placeholder);
        fieldRow->addWidget(m_field, 1);
        m_field->show();
    }
    row->addWidget(field, 1);
    if (m_presentation.onClose)
        row->addWidget(closeButton(body));
    column->addLayout(row);
    if (m_presentation.hint) {
        TrackedTextLabel* hint = HUDViewPieces::textLabel(body, *m_presentation.hint,
            HUDPaint::figtree(HUDPaint::Face::medium, 11),
            colour_contrast::legibleOn(m_presentation.isWarning ? values.danger : values.textSecondary,
                palette.hudSurfaceShown(Qt::transparent)));
        hint->setObjectName(QStringLiteral("smart-reply-hint"));
        column->addWidget(hint);
    }
    return body;
}

QWidget* SmartReplyHUDViewWidget::buildResult(QWidget* parent)
{
    TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& values = palette.current();
    auto body = new QWidget(parent);
    auto column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto header = new QHBoxLayout;
    header->setSpacing(10);
    auto badge = new HUDViewPieces::RoundedBox(body, values.brandSoft, HUDPaint::withOpacity(values.brandStroke, 0.78));
    badge->setObjectName(QStringLiteral("smart-reply-badge"));
    auto badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(12, 7, 12, 7);
    badgeRow->addWidget(HUDViewPieces::textLabel(badge, m_presentation.badgeText(),
        HUDPaint::figtree(HUDPaint::Face::semibold, 12), palette.hudBadgeForeground()));
    header->addWidget(badge);
    TrackedTextLabel* subtitle = HUDViewPieces::textLabel(
        body, m_presentation.resultSubtitle(), HUDPaint::figtree(HUDPaint::Face::medium, 11), values.textSecondary);
    subtitle->setObjectName(QStringLiteral("smart-reply-subtitle"));
    header->addWidget(subtitle, 1);
    if (m_presentation.onClose)
        header->addWidget(closeButton(body));
    column->addLayout(header);

    auto cards = new QVBoxLayout;
    cards->setSpacing(10);
    const bool darkMode = palette.mode() == TarvoAppearanceMode::dark;
    const QColor cardSurface = palette.hudSurfaceShown(palette.hudResultCardBackground());
    for (int index = 0; index < m_presentation.replyCandidates.size(); ++index) {
        const QString& candidate = m_presentation.replyCandidates[index];
        auto card = new HUDViewPieces::RoundedBox(body, palette.hudResultCardBackground(), palette.hudResultCardOutline());
        card->setObjectName(QStringLiteral("smart-reply-card-") + QString::number(index));
        card->setMinimumHeight(m_presentation.cardHeight(candidate));
        auto row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        auto text = new QVBoxLayout;
        text->setSpacing(6);
        if (const std::optional<QString> title = m_presentation.optionTitle(index))
            text->addWidget(HUDViewPieces::textLabel(
                card, *title, HUDPaint::figtree(HUDPaint::Face::semibold, 11), palette.hudDetailOn(cardSurface)));
        TrackedTextLabel* reply = HUDViewPieces::textLabel(
            card, candidate, HUDPaint::figtree(HUDPaint::Face::medium, 12), palette.hudWordsOn(cardSurface), 0);
        reply->setObjectName(QStringLiteral("smart-reply-text-") + QString::number(index));
        text->addWidget(reply);
        row->addLayout(text, 1);
        if (m_presentation.onCopy) {
            HUDChipButton::Look copy;
            copy.title = m_presentation.copyTitle();
            copy.font = HUDPaint::figtree(HUDPaint::Face::medium, 12);
            copy.height = 34;
            copy.width = 62;
            copy.horizontalPadding = 4;
            copy.alignment = Qt::AlignCenter;
            copy.textColour = darkMode ? values.textPrimary : values.textOnAccent;
            // The brand's fill deepened where its white words would not read on it (the creative
            // look's lighter blue).
            copy.fill = darkMode ? values.neutralStrongFill : colour_contrast::legibleOn(values.brand, values.textOnAccent);
            copy.stroke = darkMode ? palette.outline() : QColor(Qt::transparent);
            auto button = new HUDChipButton(copy, card);
            button->setObjectName(QStringLiteral("smart-reply-copy-") + QString::number(index));
            button->setAccessibleName(copy.title);
            connect(button, &QAbstractButton::clicked, this, [this, index] {
                runPresentationCallback(m_presentation.onCopy, index);
            });
            row->addWidget(button);
        }
        cards->addWidget(card);
    }
    column->addLayout(cards);
    return body;
}

} // namespace venkal

#include "moc_smart_reply_hud_view_widget.cpp"
