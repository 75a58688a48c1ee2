#include "voice-command-panel/editors/voice_command_request_editor.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/text/plain_label.h"
#include "voice-command-panel/cards/voice_command_panel_buttons.h"
#include "voice-command-panel/editors/voice_command_editor_look.h"
#include "voice-command-panel/preview/vozudi_ridi_create_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace venkal {

namespace {

// English, Spanish, German, French, Portuguese, Chinese, Japanese, Korean.
constexpr std::array<const char*, 8> kRequestEditorCancel { "Cancel", "Cancelar", "Abbrechen", "Annuler", "Cancelar", "取消",
    "キャンセル", "취소" };

} // namespace

VoiceCommandRequestEditor::VoiceCommandRequestEditor(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vozudi-ridi-request-editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_title = new PlainLabel(this);
    m_title->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 13));
    layout->addWidget(m_title);
    m_source = new QPlainTextEdit(this);
    m_source->setObjectName(QStringLiteral("vozudi-ridi-request-source"));
    m_source->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::regular, 13));
    m_source->setTabChangesFocus(true);
    m_source->installEventFilter(this);
    layout->addWidget(m_source, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new voice_command_panel_controls::PanelPushButton(this);
    m_cancel->setObjectName(QStringLiteral("vozudi-ridi-request-cancel"));
    m_cancel->setFlat(true);
    m_cancel->setAutoDefault(false);
    m_cancel->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
    m_cancel->setFixedHeight(36);
    m_submit = new VozudiRidiCreateButton(this);
    m_submit->setObjectName(QStringLiteral("vozudi-ridi-request-submit"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addSpacing(8);
    buttons->addWidget(m_submit);
    layout->addLayout(buttons);

    connect(m_source, &QPlainTextEdit::textChanged, this, [this] {
        apply();
        emit textEdited(m_source->toPlainText());
    });
    connect(m_cancel, &QPushButton::clicked, this, &VoiceCommandRequestEditor::cancelRequested);
    connect(m_submit, &QAbstractButton::clicked, this, [this] {
        if (canSubmit(m_source->toPlainText(), m_busy, m_enabled))
            emit submitRequested();
    });
    apply();
}

bool VoiceCommandRequestEditor::canSubmit(const QString& text, bool busy, bool enabled)
{
    return !busy && enabled && !text.trimmed().isEmpty();
}

VoiceCommandPreviewCopy::Key VoiceCommandRequestEditor::submitKey(bool hasError)
{
    return hasError ? VoiceCommandPreviewCopy::Key::retry : VoiceCommandPreviewCopy::Key::updatePreview;
}

void VoiceCommandRequestEditor::open(const QString& text)
{
    if (m_source->toPlainText() != text)
        m_source->setPlainText(text);
    // Once the editor is on screen: a focus set while it is still hidden would not hold.
    QPointer<QPlainTextEdit> source(m_source);
    QTimer::singleShot(0, this, [source] {
        if (source && source->isVisible())
            source->setFocus(Qt::OtherFocusReason);
    });
}

void VoiceCommandRequestEditor::setState(bool busy, bool enabled, bool hasError, InterfaceLanguage language)
{
    m_busy = busy;
    m_enabled = enabled;
    m_hasError = hasError;
    m_language = language;
    apply();
}

QString VoiceCommandRequestEditor::text() const { return m_source->toPlainText(); }

void VoiceCommandRequestEditor::apply()
{
    using Copy = VoiceCommandPreviewCopy;
    const QString title = Copy::text(Copy::Key::editRequest, m_language);
    if (m_title->text() != title)
        m_title->setText(title);
    m_source->setAccessibleName(title);
    m_source->setReadOnly(m_busy || !m_enabled);
    m_source->setEnabled(!m_busy && m_enabled);
    const QString cancel = interface_language::textInRow(m_language, kRequestEditorCancel);
    if (m_cancel->text() != cancel)
        m_cancel->setText(cancel);
    m_cancel->setEnabled(!m_busy);
    const QString submit = Copy::text(submitKey(m_hasError), m_language);
    if (m_submit->text() != submit) {
        m_submit->setText(submit);
        m_submit->setAccessibleName(submit);
    }
    m_submit->setBusy(m_busy);
    m_submit->setAttention(m_hasError);
    m_submit->setEnabled(canSubmit(m_source->toPlainText(), m_busy, m_enabled));
    voice_command_editor_look::styleField(*m_source);
    voice_command_editor_look::styleStepBack(*m_cancel);
}

bool VoiceCommandRequestEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_source && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        apply();
    return QWidget::eventFilter(watched, event);
}

} // namespace venkal

#include "moc_voice_command_request_editor.cpp"
