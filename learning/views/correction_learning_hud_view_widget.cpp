#include "learning/views/correction_learning_hud_view_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "insertion/hud/hud_panel_surface.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QtMath>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace venkal {

namespace {

TrackedTextLabel* cardText(QWidget* parent, const char* name, const QString& text, VenkalTextStyle style,
    bool secondary, int maxLines = 0)
{
    auto* label = new TrackedTextLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    TrackedTextStyle textStyle;
    textStyle.font = VenkalTypography::font(style);
    textStyle.maxLines = maxLines;
    textStyle.alignment = Qt::AlignLeft | Qt::AlignTop;
    label->setTextStyle(textStyle);
    label->setText(text);
    label->setAccessibleName(text);
    label->setColourSource([secondary] {
        const TarvoPaletteValues& values = TarvoPalette::shared().current();
        return secondary ? values.textSecondary : values.textPrimary;
    });
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

// A symbol of the catalog in a fixed frame, hidden from assistive technology.
class CardSymbolWidget final : public QWidget {
public:
    CardSymbolWidget(const QString& name, qreal pixelSize, std::function<QColor()> colour, QWidget* parent)
        : QWidget(parent), m_name(name), m_pixelSize(pixelSize), m_colour(std::move(colour))
    {
        setFixedSize(qRound(pixelSize + 4), qRound(pixelSize + 4));
        setAccessibleName(QString());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        HUDPaint::symbol(painter, rect(), m_name, m_pixelSize, QFont::DemiBold, m_colour());
    }

private:
    QString m_name;
    qreal m_pixelSize;
    std::function<QColor()> m_colour;
};

// phrase(text): the title look on a small rounded field that fills the width.
class CardPhraseWidget final : public QWidget {
public:
    CardPhraseWidget(const char* name, const QString& text, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QString::fromLatin1(name));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 8, 10, 8);
        m_label = cardText(this, "text", text, VenkalTextStyle::bodyStrong, false);
        layout->addWidget(m_label);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRoundedSurface(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4,
            TarvoPalette::shared().current().neutralStrongFill, TarvoPalette::shared().outline());
    }

private:
    TrackedTextLabel* m_label;
};

// A plain, borderless text button: the caption in the secondary colour.
class CardPlainButton final : public QAbstractButton {
public:
    CardPlainButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // Beside the card's buttons a longer caption (French, Portuguese) wraps onto a second
        // line in the row's height rather than being cut.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(VenkalTypography::font(VenkalTextStyle::caption));
        return QSize(qCeil(metrics.horizontalAdvance(text())) + 2, qCeil(metrics.height()) + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(VenkalTypography::font(VenkalTextStyle::caption));
        QColor colour = TarvoPalette::shared().current().textSecondary;
        if (isDown())
            colour.setAlphaF(colour.alphaF() * 0.72);
        painter.setPen(colour);
        painted_text::draw(painter, rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
    }
};

} // namespace

CorrectionLearningHUDViewWidget::CorrectionLearningHUDViewWidget(CorrectionLearningHUDViewModel model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("CorrectionLearningHUDView"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(m_model.panelSize());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(CorrectionLearningHUDViewModel::contentInset, CorrectionLearningHUDViewModel::contentInset,
        CorrectionLearningHUDViewModel::contentInset, CorrectionLearningHUDViewModel::contentInset);
    // One element for assistive technology, labelled with the state's title.
    auto* content = new dictionary_view::Group(m_model.title(), this);
    content->setObjectName(QStringLiteral("content"));
    outer->addStretch(1);
    outer->addWidget(content);
    outer->addStretch(1);
    switch (m_model.state()) {
    case CorrectionLearningHUDViewModel::State::consent: buildConsent(content); break;
    case CorrectionLearningHUDViewModel::State::candidate: buildCandidate(content); break;
    case CorrectionLearningHUDViewModel::State::updated: buildNotice(content, false); break;
    case CorrectionLearningHUDViewModel::State::promoted: buildNotice(content, true); break;
    }
}

namespace {

VenkalButtonWidget* cardButton(QWidget* parent, const char* name, const QString& title, VenkalButtonKind kind,
    std::function<void(const CorrectionLearningHUDViewModel&)> action, const CorrectionLearningHUDViewModel& model)
{
    VenkalButtonModel buttonModel;
    buttonModel.title = title;
    buttonModel.kind = kind;
    buttonModel.size = VenkalButtonSize::medium;
    auto* button = new VenkalButtonWidget(buttonModel, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(title);
    button->setFocusPolicy(Qt::NoFocus);
    // The action may hide or replace this card: it runs once the click has returned.
    QObject::connect(button, &QAbstractButton::clicked, button, [model, action = std::move(action)] {
        QTimer::singleShot(0, [model, action] { action(model); });
    });
    return button;
}

} // namespace

void CorrectionLearningHUDViewWidget::buildConsent(QWidget* content)
{
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(cardText(content, "title", m_model.title(), VenkalTextStyle::bodyStrong, false));
    stack->addWidget(cardText(content, "detail", m_model.consentDetail(), VenkalTextStyle::body, true));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(cardButton(content, "not-now", m_model.notNowTitle(), VenkalButtonKind::outline,
        [](const CorrectionLearningHUDViewModel& shown) { shown.notNow(); }, m_model));
    row->addWidget(cardButton(content, "turn-on", m_model.turnOnTitle(), VenkalButtonKind::filled,
        [](const CorrectionLearningHUDViewModel& shown) { shown.enable(); }, m_model));
    stack->addLayout(row);
}

void CorrectionLearningHUDViewWidget::buildCandidate(QWidget* content)
{
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(11);
    stack->addWidget(cardText(content, "title", m_model.title(), VenkalTextStyle::bodyStrong, false));

    auto* stageRow = new QHBoxLayout;
    stageRow->setSpacing(8);
    stageRow->addWidget(cardText(content, "stage", m_model.stageText(), VenkalTextStyle::caption, true, 1));
    if (const std::optional<QString> destination = m_model.destinationText()) {
        stageRow->addWidget(cardText(content, "separator", QStringLiteral("\u00B7"), VenkalTextStyle::caption, true, 1));
        stageRow->addWidget(cardText(content, "destination", *destination, VenkalTextStyle::caption, true, 1));
    }
    stageRow->addStretch(1);
    stack->addLayout(stageRow);

    QScrollArea* scroll = dictionary_view::scrollArea(content, QStringLiteral("phrases"));
    scroll->setAccessibleName(m_model.phraseAccessibilityLabel());
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* phrases = new QWidget;
    phrases->setAutoFillBackground(false);
    auto* phraseStack = new QVBoxLayout(phrases);
    phraseStack->setContentsMargins(0, 0, 0, 0);
    phraseStack->setSpacing(8);
    phraseStack->addWidget(new CardPhraseWidget("observed", m_model.observed(), phrases));
    phraseStack->addWidget(new CardSymbolWidget(QStringLiteral("arrow.down"), 12,
        [] { return TarvoPalette::shared().current().textSecondary; }, phrases));
    phraseStack->addWidget(new CardPhraseWidget("preferred", m_model.preferred(), phrases));
    phraseStack->addStretch(1);
    scroll->setWidget(phrases);
    scroll->setMaximumHeight(CorrectionLearningHUDViewModel::phraseBlockMaximumHeight);
    scroll->setMinimumHeight(std::min(CorrectionLearningHUDViewModel::phraseBlockMaximumHeight,
        phrases->sizeHint().height()));
    stack->addWidget(scroll);

    stack->addWidget(cardText(content, "candidate-detail", m_model.candidateDetail(), VenkalTextStyle::caption, true));
    if (const std::optional<QString> pending = m_model.additionalPendingText())
        stack->addWidget(cardText(content, "additional-pending", *pending, VenkalTextStyle::caption, true));

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* turnOff = new CardPlainButton(m_model.turnOffTitle(), content);
    turnOff->setObjectName(QStringLiteral("turn-off"));
    QObject::connect(turnOff, &QAbstractButton::clicked, turnOff, [model = m_model] {
        QTimer::singleShot(0, [model] { model.disable(); });
    });
    row->addWidget(turnOff);
    row->addStretch(1);
    row->addWidget(cardButton(content, "dont-suggest", m_model.dontSuggestTitle(), VenkalButtonKind::outline,
        [](const CorrectionLearningHUDViewModel& shown) { shown.reject(); }, m_model));
    row->addWidget(cardButton(content, "remember", m_model.rememberTitle(), VenkalButtonKind::filled,
        [](const CorrectionLearningHUDViewModel& shown) { shown.remember(); }, m_model));
    stack->addLayout(row);
}

void CorrectionLearningHUDViewWidget::buildNotice(QWidget* content, bool promoted)
{
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new CardSymbolWidget(QStringLiteral("checkmark.circle.fill"), 22,
        [] { return TarvoPalette::shared().success(); }, content));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(cardText(content, "title", m_model.title(), VenkalTextStyle::bodyStrong, false, promoted ? 2 : 0));
    if (!promoted)
        texts->addWidget(cardText(content, "line", m_model.updatedLine(), VenkalTextStyle::caption, true, 1));
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(cardButton(content, "undo", m_model.undoTitle(), VenkalButtonKind::outline,
        [](const CorrectionLearningHUDViewModel& shown) { shown.undo(); }, m_model));
}

QPainterPath CorrectionLearningHUDViewWidget::paintedShape() const
{
    return continuousRoundedRect(QRectF(rect()), CorrectionLearningHUDViewModel::cornerRadius);
}

void CorrectionLearningHUDViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TarvoPalette& palette = TarvoPalette::shared();
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedSurface(painter, card, CorrectionLearningHUDViewModel::cornerRadius, palette.hudBackground(),
        HUDPaint::isLightPalette() ? palette.hudLightOutline() : palette.outline());
}

} // namespace venkal

#include "moc_correction_learning_hud_view_widget.cpp"
