#include "voice-command-panel/editors/voice_command_cast_source_editor.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/text/plain_label.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-panel/cards/voice_command_panel_buttons.h"
#include "voice-command-panel/editors/voice_command_editor_look.h"
#include "voice-command-panel/preview/vozudi_ridi_create_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace venkal {

namespace {

qsizetype castScalarCount(const QString& text) { return text.toUcs4().size(); }

} // namespace

VoiceCommandCastSourceEditor::VoiceCommandCastSourceEditor(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vozudi-ridi-cast-source-editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const auto title = [&](const QString& name) {
        auto* label = new PlainLabel(this);
        label->setObjectName(name);
        label->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 13));
        layout->addWidget(label);
        return label;
    };
    const auto editor = [&](const QString& name) {
        auto* text = new QPlainTextEdit(this);
        text->setObjectName(name);
        text->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::regular, 13));
        text->setTabChangesFocus(true);
        text->installEventFilter(this);
        layout->addWidget(text);
        connect(text, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_filling)
                emit textsEdited(m_source->toPlainText(), m_instruction->toPlainText());
        });
        return text;
    };
    m_sourceTitle = title(QStringLiteral("vozudi-ridi-cast-source-title"));
    m_source = editor(QStringLiteral("vozudi-ridi-cast-source"));
    m_source->setMinimumHeight(100);
    m_source->setMaximumHeight(170);
    m_instructionTitle = title(QStringLiteral("vozudi-ridi-cast-instruction-title"));
    m_instruction = editor(QStringLiteral("vozudi-ridi-cast-instruction"));
    m_instruction->setFixedHeight(70);
    m_failure = new PlainLabel(this);
    m_failure->setObjectName(QStringLiteral("vozudi-ridi-cast-failure"));
    m_failure->setWordWrap(true);
    m_failure->hide();
    layout->addWidget(m_failure);
    auto* buttons = new QHBoxLayout;
    m_cancel = new voice_command_panel_controls::PanelPushButton(this);
    m_cancel->setObjectName(QStringLiteral("vozudi-ridi-cast-cancel"));
    m_cancel->setFlat(true);
    m_cancel->setAutoDefault(false);
    m_cancel->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
    m_cancel->setFixedHeight(36);
    m_replan = new VozudiRidiCreateButton(this);
    m_replan->setObjectName(QStringLiteral("vozudi-ridi-cast-replan"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_replan);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(m_cancel, &QPushButton::clicked, this, &VoiceCommandCastSourceEditor::cancelRequested);
    connect(m_replan, &QAbstractButton::clicked, this, [this] {
        if (m_canReplan)
            emit replanRequested();
    });
    applyLook();
}

void VoiceCommandCastSourceEditor::applyLook()
{
    voice_command_editor_look::styleField(*m_source);
    voice_command_editor_look::styleField(*m_instruction);
    voice_command_editor_look::styleStepBack(*m_cancel);
}

bool VoiceCommandCastSourceEditor::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_source || watched == m_instruction) && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        applyLook();
    return QWidget::eventFilter(watched, event);
}

bool VoiceCommandCastSourceEditor::canReplan(const QString& source, const QString& instruction, bool submitting)
{
    return !submitting && !source.trimmed().isEmpty() && castScalarCount(source) <= 20000 && castScalarCount(instruction) <= 1500;
}

void VoiceCommandCastSourceEditor::open(const QString& source, const QString& instruction)
{
    m_filling = true;
    m_source->setPlainText(source);
    m_instruction->setPlainText(instruction);
    m_filling = false;
    m_source->setFocus(Qt::OtherFocusReason);
}

QString VoiceCommandCastSourceEditor::source() const { return m_source->toPlainText(); }
QString VoiceCommandCastSourceEditor::instruction() const { return m_instruction->toPlainText(); }

void VoiceCommandCastSourceEditor::setState(bool submitting, bool canReplan, std::optional<CastCopy::Key> failure, InterfaceLanguage language)
{
    m_canReplan = canReplan;
    m_sourceTitle->setText(CastCopy::text(CastCopy::Key::source, language));
    m_source->setAccessibleName(m_sourceTitle->text());
    m_instructionTitle->setText(CastCopy::text(CastCopy::Key::instruction, language));
    m_instruction->setAccessibleName(m_instructionTitle->text());
    m_cancel->setText(VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::cancel, language));
    const QString replan = CastCopy::text(submitting ? CastCopy::Key::findingActions : CastCopy::Key::replan, language);
    if (m_replan->text() != replan) {
        m_replan->setText(replan);
        m_replan->setAccessibleName(replan);
    }
    m_replan->setBusy(submitting);
    m_replan->setEnabled(canReplan);
    applyLook();
    m_failure->setVisible(failure.has_value());
    if (failure) {
        m_failure->setText(CastCopy::text(*failure, language));
        QPalette warning = m_failure->palette();
        warning.setColor(QPalette::WindowText, TarvoPalette::shared().current().warning);
        m_failure->setPalette(warning);
    }
}

} // namespace venkal

#include "moc_voice_command_cast_source_editor.cpp"
