#include "voice-commands/panel/voice_command_preview_panel_widget.h"

#include "app/shell/tarvo_palette.h"
#include "voice-commands/panel/voice_command_preview_panel_model.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace venkal {

namespace {

QLabel* plainLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton* button(const QString& objectName, QWidget* parent)
{
    auto* pushButton = new QPushButton(parent);
    pushButton->setObjectName(objectName);
    pushButton->setFocusPolicy(Qt::StrongFocus);
    pushButton->setAutoDefault(false);
    return pushButton;
}

} // namespace

VoiceCommandPreviewPanelWidget::VoiceCommandPreviewPanelWidget(VoiceCommandPreviewPanelModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("voiceCommandPreview"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);

    auto* counts = new QHBoxLayout;
    m_ready = plainLabel(QStringLiteral("voiceCommandPreview.readyCount"), this);
    m_attention = plainLabel(QStringLiteral("voiceCommandPreview.attentionCount"), this);
    counts->addWidget(m_ready);
    counts->addStretch(1);
    counts->addWidget(m_attention);
    layout->addLayout(counts);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    layout->addLayout(m_rows);

    m_status = plainLabel(QStringLiteral("voiceCommandPreview.status"), this);
    layout->addWidget(m_status);

    auto* actions = new QHBoxLayout;
    m_retrySave = button(QStringLiteral("voiceCommandPreview.retrySave"), this);
    m_cancel = button(QStringLiteral("voiceCommandPreview.cancel"), this);
    m_confirm = button(QStringLiteral("voiceCommandPreview.confirm"), this);
    actions->addWidget(m_retrySave);
    actions->addStretch(1);
    actions->addWidget(m_cancel);
    actions->addWidget(m_confirm);
    layout->addLayout(actions);

    connect(m_retrySave, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->retrySave();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->cancel();
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->confirm();
    });
    if (m_model)
        connect(m_model, &VoiceCommandPreviewPanelModel::changed, this, &VoiceCommandPreviewPanelWidget::rebuild);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &VoiceCommandPreviewPanelWidget::rebuild);
    rebuild();
}

VoiceCommandPreviewPanelWidget::~VoiceCommandPreviewPanelWidget() = default;

int VoiceCommandPreviewPanelWidget::contentHeight() const
{
    return layout()->heightForWidth(panelWidth) > 0 ? layout()->heightForWidth(panelWidth) : layout()->sizeHint().height();
}

void VoiceCommandPreviewPanelWidget::rebuild()
{
    if (!m_model)
        return;
    const int before = contentHeight();
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* row = item->widget())
            row->deleteLater();
        delete item;
    }
    const QList<VoiceCommandPreviewPanelModel::Row> rows = m_model->rows();
    for (const VoiceCommandPreviewPanelModel::Row& row : rows) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("voiceCommandPreview.outcome.") + row.outcomeID);
        auto* rowLayout = new QHBoxLayout(line);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        QLabel* title = plainLabel(QStringLiteral("voiceCommandPreview.outcomeTitle"), line);
        title->setText(row.title);
        QFont strong = title->font();
        strong.setBold(true);
        title->setFont(strong);
        if (row.excluded) {
            QFont struck = strong;
            struck.setStrikeOut(true);
            title->setFont(struck);
        }
        auto* details = new QHBoxLayout;
        QLabel* kind = plainLabel(QStringLiteral("voiceCommandPreview.outcomeKind"), line);
        kind->setText(row.kindText);
        details->addWidget(kind);
        if (!row.destinationText.isEmpty()) {
            QLabel* destination = plainLabel(QStringLiteral("voiceCommandPreview.outcomeDestination"), line);
            destination->setText(row.destinationText);
            details->addWidget(destination);
        }
        details->addStretch(1);
        texts->addWidget(title);
        texts->addLayout(details);
        rowLayout->addLayout(texts, 1);
        if (!row.stateText.isEmpty()) {
            QLabel* state = plainLabel(QStringLiteral("voiceCommandPreview.outcomeState"), line);
            state->setWordWrap(false);
            state->setText(row.stateText);
            rowLayout->addWidget(state);
        }
        const QString id = row.outcomeID;
        const InterfaceLanguage language = m_model->language();
        if (m_model->phase() == VoiceCommandPreviewPanelModel::Phase::preview) {
            if (row.recoveryAction) {
                QPushButton* recover = button(QStringLiteral("voiceCommandPreview.outcomeRecovery"), line);
                recover->setText(VoiceCommandPreviewCopy::text(*row.recoveryAction, language));
                connect(recover, &QPushButton::clicked, this, [this, id] {
                    if (m_model)
                        m_model->recover(id);
                });
                rowLayout->addWidget(recover);
            }
            if (row.preferenceAction) {
                QPushButton* remember = button(QStringLiteral("voiceCommandPreview.outcomePreference"), line);
                remember->setText(VoiceCommandPreviewCopy::text(*row.preferenceAction, language));
                connect(remember, &QPushButton::clicked, this, [this, id] {
                    if (m_model)
                        m_model->togglePreference(id);
                });
                rowLayout->addWidget(remember);
            }
            if (row.togglable) {
                QPushButton* toggle = button(QStringLiteral("voiceCommandPreview.outcomeToggle"), line);
                toggle->setText(VoiceCommandPreviewCopy::text(
                    row.excluded ? VoiceCommandPreviewCopy::Key::restoreItem : VoiceCommandPreviewCopy::Key::remove, language));
                connect(toggle, &QPushButton::clicked, this, [this, id] {
                    if (m_model)
                        m_model->toggleOutcome(id);
                });
                rowLayout->addWidget(toggle);
            }
        } else if (row.resultAction) {
            QPushButton* action = button(QStringLiteral("voiceCommandPreview.outcomeResultAction"), line);
            action->setText(VoiceCommandPreviewCopy::text(*row.resultAction, language));
            const bool check = *row.resultAction == VoiceCommandPreviewCopy::Key::verifyInApp;
            connect(action, &QPushButton::clicked, this, [this, id, check] {
                if (!m_model)
                    return;
                if (check)
                    m_model->checkOutcome(id);
                else
                    m_model->retryOutcome(id);
            });
            rowLayout->addWidget(action);
        }
        m_rows->addWidget(line);
        // A child added to a panel on screen is shown only by a queued call, after the height
        // below was measured without it: the window would keep that height and squeeze the rows.
        line->show();
    }
    m_ready->setText(m_model->readyText());
    m_attention->setText(m_model->attentionText());
    m_attention->setVisible(!m_model->attentionText().isEmpty());
    const QString status = m_model->statusText();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_retrySave->setText(m_model->retrySaveTitle());
    m_retrySave->setVisible(m_model->offersRetrySave());
    const bool preview = m_model->phase() == VoiceCommandPreviewPanelModel::Phase::preview;
    m_cancel->setText(m_model->cancelTitle());
    m_cancel->setVisible(preview);
    m_confirm->setText(m_model->confirmTitle());
    m_confirm->setEnabled(m_model->canConfirm());
    // Rows made again take the focus chain after the buttons; the confirm button keeps it.
    setTabOrder(m_cancel, m_confirm);
    if (QWidget* focused = focusWidget(); !focused || !focused->isVisible() || !focused->isEnabled())
        focusPrimaryAction();
    QPalette text = palette();
    text.setColor(QPalette::WindowText, TarvoPalette::shared().hudStatusTitle());
    setPalette(text);
    if (contentHeight() != before)
        emit contentResized();
    update();
}

void VoiceCommandPreviewPanelWidget::focusPrimaryAction()
{
    if (m_confirm->isEnabled() && m_confirm->isVisible())
        m_confirm->setFocus(Qt::ActiveWindowFocusReason);
    else
        setFocus(Qt::ActiveWindowFocusReason);
}

void VoiceCommandPreviewPanelWidget::keyPressEvent(QKeyEvent* event)
{
    if (!m_model) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        m_model->confirm();
        return;
    case Qt::Key_Escape:
        event->accept();
        m_model->cancel();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void VoiceCommandPreviewPanelWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);
    // The colours of the current appearance, read as the panel paints.
    const TarvoPalette& colours = TarvoPalette::shared();
    painter.fillPath(shape, colours.hudBackground());
    painter.setPen(QPen(colours.mode() == TarvoAppearanceMode::light ? colours.hudLightOutline() : colours.outline(), 1));
    painter.drawPath(shape);
}

} // namespace venkal
