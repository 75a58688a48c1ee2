#include "smart-actions/reply/smart_reply_intent_window.h"

#include "app/design/venkal_typography.h"
#include "smart-actions/reply/smart_reply_intent_panel_controller.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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

    auto heading = new QLabel(m_model.title(), this);
    heading->setObjectName(QStringLiteral("smart-reply-intent-title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(VenkalTypography::textViewFont(15, PlatformFontWeight::semibold));
    column->addWidget(heading);

    if (m_model.offersQuickIntents()) {
        auto row = new QHBoxLayout;
        m_accept = new QPushButton(m_model.acceptTitle(), this);
        m_accept->setObjectName(QStringLiteral("smart-reply-intent-accept"));
        m_decline = new QPushButton(m_model.declineTitle(), this);
        m_decline->setObjectName(QStringLiteral("smart-reply-intent-decline"));
        auto explain = new QPushButton(m_model.explainTitle(), this);
        explain->setObjectName(QStringLiteral("smart-reply-intent-explain"));
        for (QPushButton* button : { m_accept, m_decline, explain }) {
            button->setAutoDefault(false);
            row->addWidget(button);
        }
        row->addStretch();
        column->addLayout(row);
        connect(m_accept, &QPushButton::clicked, this, [this] {
            m_model.chooseDirection(SmartReplyIntentDirection::accept);
            refresh();
        });
        connect(m_decline, &QPushButton::clicked, this, [this] {
            m_model.chooseDirection(SmartReplyIntentDirection::decline);
            refresh();
        });
        connect(explain, &QPushButton::clicked, this, [this] {
            m_model.explainStance();
            refresh();
            m_field->setFocus();
        });
    }

    auto field = new ExplanationField(this);
    m_field = field;
    m_field->setObjectName(QStringLiteral("smart-reply-intent-explanation"));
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
    auto cancel = new QPushButton(m_model.cancelTitle(), this);
    cancel->setObjectName(QStringLiteral("smart-reply-intent-cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { m_model.cancel(); });
    m_primary = new QPushButton(m_model.primaryTitle(), this);
    m_primary->setObjectName(QStringLiteral("smart-reply-intent-submit"));
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, [this] { m_model.submit(); });
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(m_primary);
    column->addLayout(buttons);

    refresh();
    m_field->setFocus();
}

void SmartReplyIntentWindow::refresh()
{
    const std::optional<SmartReplyIntentDirection>& direction = m_model.direction();
    if (m_accept) {
        m_accept->setCheckable(true);
        m_accept->setChecked(direction == SmartReplyIntentDirection::accept);
        m_decline->setCheckable(true);
        m_decline->setChecked(direction == SmartReplyIntentDirection::decline);
    }
    m_primary->setEnabled(m_model.isValid());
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
