#include "voice-command-panel/cards/voice_command_original_input_view.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/text/plain_label.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-panel/cards/voice_command_content_copy_button.h"
#include "voice-command-panel/cards/voice_command_panel_buttons.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace venkal {

VoiceCommandOriginalInputView::VoiceCommandOriginalInputView(Writer writer, bool expanded, QWidget* parent)
    : QWidget(parent)
    , m_writer(std::move(writer))
    , m_expanded(expanded)
{
    setObjectName(QStringLiteral("vozudi-ridi-original-input"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toggle = new voice_command_panel_controls::PanelToolButton(this);
    toggle->setObjectName(QStringLiteral("vozudi-ridi-original-input.toggle"));
    toggle->setAutoRaise(true);
    toggle->setCheckable(true);
    toggle->setChecked(m_expanded);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(m_expanded ? Qt::DownArrow : Qt::RightArrow);
    toggle->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    toggle->setFocusPolicy(Qt::StrongFocus);
    m_toggle = toggle;
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    m_content = new QWidget(this);
    m_entries = new QVBoxLayout(m_content);
    m_entries->setContentsMargins(0, 8, 0, 0);
    m_entries->setSpacing(12);
    layout->addWidget(m_content);
    m_content->setVisible(m_expanded);
    connect(toggle, &QToolButton::toggled, this, &VoiceCommandOriginalInputView::setExpanded);
    hide();
}

void VoiceCommandOriginalInputView::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_toggle->setChecked(expanded);
    static_cast<QToolButton*>(m_toggle)->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(expanded);
}

void VoiceCommandOriginalInputView::setInputs(const QList<VoiceCommandSourceInput>& inputs, InterfaceLanguage language)
{
    if (m_built && inputs == m_inputs && language == m_language)
        return;
    m_inputs = inputs;
    m_language = language;
    m_built = true;
    rebuild();
}

void VoiceCommandOriginalInputView::rebuild()
{
    using Key = VoiceCommandPreviewCopy::Key;
    while (QLayoutItem* item = m_entries->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_toggle->setText(VoiceCommandPreviewCopy::text(Key::originalInput, m_language));
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, VenkalControlLook::textSecondary());
    secondary.setColor(QPalette::ButtonText, VenkalControlLook::textSecondary());
    m_toggle->setPalette(secondary);
    for (const VoiceCommandSourceInput& input : m_inputs) {
        auto* entry = new QWidget(m_content);
        auto* column = new QVBoxLayout(entry);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        if (m_inputs.size() >= 2) {
            auto* label = new PlainLabel(entry);
            label->setText(VoiceCommandPreviewCopy::text(
                input.origin == VoiceCommandSourceInputOrigin::correction ? Key::correctionInput : Key::originalInput, m_language));
            label->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 12));
            label->setPalette(secondary);
            column->addWidget(label);
        }
        auto* words = new PlainLabel(entry);
        words->setObjectName(QStringLiteral("vozudi-ridi-original-input.text"));
        words->setText(input.text);
        words->setWordWrap(true);
        words->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        words->setFont(VenkalControlLook::textViewFont(13));
        QPalette primary = words->palette();
        primary.setColor(QPalette::WindowText, VenkalControlLook::textPrimary());
        words->setPalette(primary);
        column->addWidget(words);
        auto* copy = new VoiceCommandContentCopyButton(m_writer, entry);
        copy->setContent({}, {}, { input }, false, m_language);
        column->addWidget(copy, 0, Qt::AlignLeft);
        m_entries->addWidget(entry);
    }
    setVisible(!m_inputs.isEmpty());
}

} // namespace venkal

#include "moc_voice_command_original_input_view.cpp"
