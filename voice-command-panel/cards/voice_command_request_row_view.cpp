#include "voice-command-panel/cards/voice_command_request_row_view.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/text/plain_label.h"
#include "voice-command-panel/cards/voice_command_content_copy_button.h"
#include "voice-command-panel/cards/voice_command_outcome_card.h"
#include "voice-command-panel/cards/voice_command_panel_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace venkal {

namespace {

QPushButton* requestRowButton(const QString& objectName, QWidget* parent)
{
    auto* button = new voice_command_panel_controls::PanelPushButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    return button;
}

void setRequestRowText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setRequestRowText(QPushButton* button, const QString& text)
{
    if (button->text() != text) {
        button->setText(text);
        button->setAccessibleName(text);
    }
}

void setRequestRowColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    if (palette.color(role) == colour)
        return;
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

VoiceCommandRequestRowView::VoiceCommandRequestRowView(Writer writer, QWidget* parent)
    : VoiceCommandSectionBox(parent)
{
    setObjectName(QStringLiteral("voiceCommandPreview.request"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    // The quoted words and their copy button: nothing when it quotes none.
    m_text = new PlainLabel(this);
    m_text->setObjectName(QStringLiteral("voiceCommandPreview.requestText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::regular, 13));
    layout->addWidget(m_text);
    m_copy = new VoiceCommandContentCopyButton(std::move(writer), this);
    layout->addWidget(m_copy, 0, Qt::AlignLeft);

    m_pending = new QWidget(this);
    auto* pending = new QHBoxLayout(m_pending);
    pending->setContentsMargins(0, 0, 0, 0);
    pending->setSpacing(8);
    m_sign = new PlainLabel(m_pending);
    const VenkalControlLook::Symbol sign = VenkalControlLook::symbol(QStringLiteral("exclamationmark.circle"), 13);
    if (!sign.font.family().isEmpty()) {
        m_sign->setFont(sign.font);
        m_sign->setText(QString::fromUcs4(&sign.codepoint, 1));
    }
    m_status = new PlainLabel(m_pending);
    m_status->setObjectName(QStringLiteral("voiceCommandPreview.requestStatus"));
    m_status->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 13));
    // Wrapped, never widening the list: the longest texts run to two lines in a narrow panel.
    m_status->setWordWrap(true);
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_edit = requestRowButton(QStringLiteral("voiceCommandPreview.requestEdit"), m_pending);
    m_skip = requestRowButton(QStringLiteral("voiceCommandPreview.requestSkip"), m_pending);
    pending->addWidget(m_sign);
    pending->addWidget(m_status, 1);
    pending->addSpacing(8);
    pending->addWidget(m_edit);
    pending->addWidget(m_skip);
    layout->addWidget(m_pending);

    m_excluded = new QWidget(this);
    m_excluded->setMinimumHeight(36);
    auto* excluded = new QHBoxLayout(m_excluded);
    excluded->setContentsMargins(0, 0, 0, 0);
    m_notCreating = new PlainLabel(m_excluded);
    m_notCreating->setObjectName(QStringLiteral("voiceCommandPreview.requestNotCreating"));
    m_notCreating->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    m_restore = requestRowButton(QStringLiteral("voiceCommandPreview.requestRestore"), m_excluded);
    excluded->addWidget(m_notCreating);
    excluded->addStretch(1);
    excluded->addWidget(m_restore);
    layout->addWidget(m_excluded);

    connect(m_edit, &QPushButton::clicked, this, &VoiceCommandRequestRowView::editRequested);
    connect(m_skip, &QPushButton::clicked, this, &VoiceCommandRequestRowView::excludeRequested);
    connect(m_restore, &QPushButton::clicked, this, &VoiceCommandRequestRowView::restoreRequested);
}

void VoiceCommandRequestRowView::apply(const Row& row, bool canEditRequest, InterfaceLanguage language)
{
    using Copy = VoiceCommandPreviewCopy;
    using Key = Copy::Key;
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    // Read on the row's own box, lighter than the panel in the dark appearance.
    const QColor box = voice_command_panel_controls::rowSurface();
    using voice_command_panel_controls::legibleOn;
    setRequestRowColour(m_sign, QPalette::WindowText, legibleOn(palette.warning, box));
    setRequestRowColour(m_status, QPalette::WindowText, palette.textPrimary);
    setRequestRowColour(m_text, QPalette::WindowText, palette.textPrimary);
    for (QPushButton* button : { m_edit, m_restore })
        setRequestRowColour(button, QPalette::ButtonText, legibleOn(palette.brand, box));
    setRequestRowColour(m_skip, QPalette::ButtonText, legibleOn(palette.danger, box));
    if (m_shown == row && m_shownCanEdit == canEditRequest && m_language == language)
        return;
    setObjectName(QStringLiteral("voiceCommandPreview.request.") + row.attentionID);
    m_text->setObjectName(QStringLiteral("vozudi-ridi-request-content-") + row.attentionID);
    setRequestRowText(m_text, row.sourceText);
    m_text->setVisible(!row.sourceText.isEmpty());
    m_copy->setContent({}, { row.item }, {}, false, language);
    m_copy->setItemName(VoiceCommandOutcomeCard::shortItemText(row.sourceText));
    m_copy->setVisible(!row.sourceText.isEmpty());

    m_pending->setVisible(!row.excluded);
    m_pending->setEnabled(row.actionsEnabled);
    setRequestRowText(m_status, Copy::text(row.statusKey, language));
    setRequestRowText(m_edit, Copy::text(Key::editRequest, language));
    m_edit->setAccessibleName(VoiceCommandOutcomeCard::namedForItem(m_edit->text(), VoiceCommandOutcomeCard::shortItemText(row.sourceText)));
    m_edit->setEnabled(canEditRequest);
    setRequestRowText(m_skip, Copy::text(Key::skipItem, language));

    m_excluded->setVisible(row.excluded);
    setRequestRowText(m_notCreating, Copy::text(Key::notCreating, language));
    setRequestRowText(m_restore, Copy::text(Key::restoreItem, language));
    m_restore->setVisible(row.offersRestore);
    m_restore->setEnabled(row.restoreEnabled);
    m_shown = row;
    m_shownCanEdit = canEditRequest;
    m_language = language;
}

} // namespace venkal

#include "moc_voice_command_request_row_view.cpp"
