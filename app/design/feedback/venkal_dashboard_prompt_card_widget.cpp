#include "app/design/feedback/venkal_dashboard_prompt_card_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/tracked_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace venkal {
namespace {

using PromptCard = VenkalDashboardPromptCardModel;

class PromptCardIcon : public QWidget {
public:
    PromptCardIcon(QString symbol, QWidget* parent) : QWidget(parent), m_symbol(std::move(symbol))
    {
        setFixedSize(qRound(PromptCard::iconCircle), qRound(PromptCard::iconCircle));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PromptCard::iconCircleColour());
        painter.drawEllipse(QRectF(rect()));
        const auto glyph = VenkalControlLook::symbol(m_symbol, PromptCard::iconGlyphPixelSize);
        if (glyph.codepoint)
            drawSymbolGlyph(painter, QRectF(rect()), glyph.font, glyph.codepoint, PromptCard::iconColour());
    }

private:
    QString m_symbol;
};

// The close button: its colours come from the card's model, which holds the hover state.
class PromptCardCloseButton : public QAbstractButton {
public:
    PromptCardCloseButton(const PromptCard& model, QWidget* parent) : QAbstractButton(parent), m_model(model)
    {
        setFixedSize(qRound(PromptCard::closeFrame), qRound(PromptCard::closeFrame));
        KeyboardFocus::enable(*this, Qt::TabFocus);
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), PromptCard::closeCornerRadius), m_model.closeBackdropColour());
        const auto glyph = VenkalControlLook::symbol("xmark"_symbol, PromptCard::closeGlyphPixelSize);
        if (glyph.codepoint)
            drawSymbolGlyph(painter, QRectF(rect()), glyph.font, glyph.codepoint, m_model.closeGlyphColour());
        // Reached by Tab, the cross shows where the keyboard is, as every control does.
        if (KeyboardFocus::showsRing(*this))
            KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), PromptCard::closeCornerRadius), VenkalControlLook::focusRing());
    }

private:
    const PromptCard& m_model;
};

TrackedTextLabel* promptCardText(QWidget* parent, const QString& name, const QString& text, VenkalTextStyle style,
                                 QColor (*colour)())
{
    auto* label = new TrackedTextLabel(parent);
    label->setObjectName(name);
    const VenkalTextFormat format = venkalFont(style);
    TrackedTextStyle look;
    look.font = format.font;
    look.tracking = format.tracking;
    look.lineSpacing = format.lineSpacing;
    look.alignment = Qt::AlignLeft | Qt::AlignTop;
    label->setTextStyle(look);
    label->setText(text);
    label->setColourSource(colour);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

}  // namespace

VenkalDashboardPromptCardWidget::VenkalDashboardPromptCardWidget(VenkalDashboardPromptCardModel model, QWidget* parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("dashboard-prompt-card"));
    setMinimumHeight(qRound(PromptCard::minimumHeight));

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("dashboard-prompt-card-body"));
    auto* row = new QHBoxLayout(m_body);
    const int pad = qRound(PromptCard::bodyPadding);
    row->setContentsMargins(pad, pad, pad + qRound(PromptCard::trailingExtra), pad);
    row->setSpacing(qRound(PromptCard::rowSpacing));

    auto* icon = new PromptCardIcon(m_model.systemImage, m_body);
    icon->setObjectName(QStringLiteral("dashboard-prompt-card-icon"));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(qRound(PromptCard::textSpacing));
    texts->addWidget(promptCardText(m_body, QStringLiteral("dashboard-prompt-card-eyebrow"), m_model.eyebrow,
                                    VenkalTextStyle::meta, &PromptCard::eyebrowColour));
    m_title = promptCardText(m_body, QStringLiteral("dashboard-prompt-card-title"), m_model.title,
                             VenkalTextStyle::cardTitle, &PromptCard::titleColour);
    texts->addWidget(m_title);
    m_detail = promptCardText(m_body, QStringLiteral("dashboard-prompt-card-detail"), m_model.detail,
                              VenkalTextStyle::meta, &PromptCard::eyebrowColour);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);

    // The flexible space before the accept button: at least 12 (one row spacing is already
    // between the items).
    row->addSpacing(qRound(PromptCard::acceptSpacingMinimum - PromptCard::rowSpacing));
    VenkalButtonModel accept;
    accept.kind = VenkalButtonKind::filled;
    accept.size = VenkalButtonSize::medium;
    if (m_model.actionTitle)
        accept.title = *m_model.actionTitle;
    else
        accept.systemImage = "chevron.right"_symbol;
    auto* acceptButton = new VenkalButtonWidget(accept, m_body);
    acceptButton->setObjectName(QStringLiteral("dashboard-prompt-card-accept"));
    acceptButton->setAccessibleName(m_model.acceptAccessibleName());
    connect(acceptButton, &QAbstractButton::clicked, this, [this] { m_model.runAccept(); });
    m_accept = acceptButton;
    row->addWidget(acceptButton, 0, Qt::AlignVCenter);

    m_close = new PromptCardCloseButton(m_model, this);
    m_close->setObjectName(QStringLiteral("dashboard-prompt-card-dismiss"));
    m_close->setAccessibleName(m_model.dismissLabel);
    m_close->installEventFilter(this);
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_model.runDismiss(); });
    m_close->raise();

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    VenkalControlLook::onAppearanceChange(this, [this] { update(); });
}

bool VenkalDashboardPromptCardWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_close) {
        if (event->type() == QEvent::Enter) {
            m_model.pointerEnteredDismiss();
            m_close->update();
        } else if (event->type() == QEvent::Leave) {
            m_model.pointerLeftDismiss();
            m_close->update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

int VenkalDashboardPromptCardWidget::heightForWidth(int width) const
{
    return std::max(m_body->layout()->heightForWidth(width), qRound(PromptCard::minimumHeight));
}

QSize VenkalDashboardPromptCardWidget::sizeHint() const
{
    const int width = std::max(m_body->layout()->sizeHint().width(), 480);
    return QSize(width, heightForWidth(width));
}

void VenkalDashboardPromptCardWidget::resizeEvent(QResizeEvent*)
{
    m_body->setGeometry(rect());
    const int inset = qRound(PromptCard::closePadding);
    m_close->move(width() - inset - m_close->width(), inset);
}

void VenkalDashboardPromptCardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()), PromptCard::cornerRadius);
    painter.setClipPath(shape);
    const VenkalBackgroundStyle background = PromptCard::background();
    if (const auto* colour = std::get_if<QColor>(&background)) {
        painter.fillRect(rect(), *colour);
    } else {
        QLinearGradient gradient = std::get<QLinearGradient>(background);
        gradient.setCoordinateMode(QGradient::ObjectMode);
        painter.fillRect(rect(), gradient);
    }
}

}  // namespace venkal

#include "moc_venkal_dashboard_prompt_card_widget.cpp"
