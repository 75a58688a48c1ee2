#pragma once

#include "voice-command-panel/cards/voice_command_section_box.h"
#include "voice-command-panel/preview/voice_command_preview_outcome_list.h"

#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QWidget;

namespace venkal {

class VoiceCommandContentCopyButton;

// The boxed row of a part of the request no outcome covers: its quoted words (selectable, with a
// copy button) and under them either why it is pending with "Edit request" and "Exclude", or
// "Not creating this time" with "Include again" while it is left out. Everything the user does
// leaves as a signal; the row shows what it is given. The quoted words are the user's: plain text only.
class VoiceCommandRequestRowView final : public VoiceCommandSectionBox {
    Q_OBJECT
public:
    using Writer = std::function<QCoro::Task<bool>(QString)>;
    using Row = VoiceCommandPreviewOutcomeList::RequestRow;

    VoiceCommandRequestRowView(Writer writer, QWidget* parent = nullptr);

    // `canEditRequest`: the request can be rewritten now.
    void apply(const Row& row, bool canEditRequest, InterfaceLanguage language);
    const std::optional<Row>& shown() const { return m_shown; }

signals:
    void editRequested();
    void excludeRequested();
    void restoreRequested();

private:
    std::optional<Row> m_shown;
    bool m_shownCanEdit = false;
    InterfaceLanguage m_language = InterfaceLanguage::english;
    QLabel* m_text = nullptr;
    VoiceCommandContentCopyButton* m_copy = nullptr;
    QWidget* m_pending = nullptr;
    QLabel* m_sign = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_skip = nullptr;
    QWidget* m_excluded = nullptr;
    QLabel* m_notCreating = nullptr;
    QPushButton* m_restore = nullptr;
};

} // namespace venkal
