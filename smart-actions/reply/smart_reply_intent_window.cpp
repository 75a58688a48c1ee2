#include "smart-actions/reply/smart_reply_intent_window.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/design/controls/text/venkal_text_input_model.h"
#include "app/design/theme/venkal_theme_background_widget.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "smart-actions/reply/smart_reply_intent_panel_controller.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/plain_label.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace venkal {

namespace {

// Grows with its text between three and six lines.
class ExplanationField final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    void fitLines()
    {
        const qreal line = QFontMetricsF(font()).lineSpacing();
        const int lines = std::clamp(int(document()->size().height()), 3, 6);
        const int frame = 2 * (frameWidth() + int(document()->documentMargin()));
        setFixedHeight(int(std::ceil(lines * line)) + frame);
    }
};

VenkalButtonWidget* button(const QString& title, VenkalButtonKind kind, const char* name, QWidget* parent)
{
    VenkalButtonModel model;
    model.title = title;
    model.kind = kind;
    model.size = VenkalButtonSize::small;
    auto widget = new VenkalButtonWidget(model, parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A quick intent shows whether it is the chosen one by its kind: filled when chosen.
void showChosen(VenkalButtonWidget* button, bool chosen)
{
    button->setChecked(chosen);
    VenkalButtonStyleModel style = button->chrome()->style();
    style.kind = chosen ? VenkalButtonKind::filled : VenkalButtonKind::outline;
    button->chrome()->setStyle(style);
}

} // namespace

SmartReplyIntentWindow::SmartReplyIntentWindow(SmartReplyIntentModel model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("smart-reply-intent-panel"));
    setWindowTitle(m_model.title());
    setWindowRole(QString::fromLatin1(SmartReplyIntentPanelController::windowRole));
    setFixedWidth(440);

    auto column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    m_heading = new PlainLabel(m_model.title(), this);
    m_heading->setObjectName(QStringLiteral("smart-reply-intent-title"));
    m_heading->setWordWrap(true);
    m_heading->setFont(VenkalTypography::textViewFont(15, PlatformFontWeight::semibold));
    column->addWidget(m_heading);

    if (m_model.offersQuickIntents()) {
        auto row = new QHBoxLayout;
        row->setSpacing(8);
        m_accept = button(m_model.acceptTitle(), VenkalButtonKind::outline, "smart-reply-intent-accept", this);
        m_decline = button(m_model.declineTitle(), VenkalButtonKind::outline, "smart-reply-intent-decline", this);
        auto explain = button(m_model.explainTitle(), VenkalButtonKind::outline, "smart-reply-intent-explain", this);
        m_accept->setCheckable(true);
        m_decline->setCheckable(true);
        for (VenkalButtonWidget* quick : { m_accept, m_decline, explain })
            row->addWidget(quick);
        row->addStretch();
        column->addLayout(row);
        connect(m_accept, &QAbstractButton::clicked, this, [this] {
            m_model.chooseDirection(SmartReplyIntentDirection::accept);
            refresh();
        });
        connect(m_decline, &QAbstractButton::clicked, this, [this] {
            m_model.chooseDirection(SmartReplyIntentDirection::decline);
            refresh();
        });
        connect(explain, &QAbstractButton::clicked, this, [this] {
            m_model.explainStance();
            refresh();
            m_field->setFocus();
        });
    }

    auto field = new ExplanationField(this);
    m_field = field;
    m_field->setObjectName(QStringLiteral("smart-reply-intent-explanation"));
    // The window draws the input surface behind the field, as a design text field has it.
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->document()->setDocumentMargin(8);
    m_field->setFont(VenkalControlLook::textViewFont(14));
    applyVenkalEditableText(m_field);
    m_field->setPlaceholderText(m_model.prompt());
    m_field->setAccessibleName(m_model.prompt());
    m_field->setTabChangesFocus(true);
    field->fitLines();
    connect(m_field, &QPlainTextEdit::textChanged, this, [this, field] {
        m_model.setExplanation(m_field->toPlainText());
        field->fitLines();
        refresh();
    });
    column->addWidget(m_field);

    auto buttons = new QHBoxLayout;
    auto cancel = button(m_model.cancelTitle(), VenkalButtonKind::gray, "smart-reply-intent-cancel", this);
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_model.cancel(); });
    m_primary = button(m_model.primaryTitle(), VenkalButtonKind::filled, "smart-reply-intent-submit", this);
    connect(m_primary, &QAbstractButton::clicked, this, [this] { m_model.submit(); });
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(m_primary);
    column->addLayout(buttons);

    applyColours();
    VenkalControlLook::onAppearanceChange(this, [this] {
        applyColours();
        for (VenkalButtonWidget* each : findChildren<VenkalButtonWidget*>())
            each->chrome()->rebuild();
        update();
    });
    refresh();
    m_field->setFocus();
}

void SmartReplyIntentWindow::applyColours()
{
    QPalette colours = m_heading->palette();
    colours.setColor(QPalette::WindowText, VenkalControlLook::textPrimary());
    m_heading->setPalette(colours);
}

void SmartReplyIntentWindow::refresh()
{
    const std::optional<SmartReplyIntentDirection>& direction = m_model.direction();
    if (m_accept) {
        showChosen(m_accept, direction == SmartReplyIntentDirection::accept);
        showChosen(m_decline, direction == SmartReplyIntentDirection::decline);
    }
    m_primary->setEnabled(m_model.isValid());
}

void SmartReplyIntentWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A window of its own: the card lies on the ground a sheet of the appearance has (the
    // creative card is see-through, and the platform's grey under it drowned its white words).
    VenkalThemeBackgroundWidget::paintGround(painter, QRectF(rect()),
        VenkalThemeBackgroundFill::resolve(TarvoPalette::shared().mode(), VenkalThemeBackgroundStyle::contentFill, false));
    painter.fillRect(rect(), VenkalControlLook::card());
    paintRoundedSurface(painter, QRectF(m_field->geometry()), VenkalTextFieldChromeModel { VenkalControlLook::isCreative() }.cornerRadius(),
        VenkalControlLook::inputSurface(), VenkalControlLook::inputOutline(), VenkalTextFieldChromeModel::outlineWidth);
}

void SmartReplyIntentWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_model.cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SmartReplyIntentWindow::closeEvent(QCloseEvent* event)
{
    if (std::function<void()> willClose = std::move(onWillClose)) {
        onWillClose = nullptr;
        willClose();
    }
    QWidget::closeEvent(event);
}

} // namespace venkal

#include "moc_smart_reply_intent_window.cpp"
