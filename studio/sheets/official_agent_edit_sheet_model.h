#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "app/shortcuts/hotkey.h"
#include "studio/sheets/official_sheet_parts.h"

#include <QObject>

#include <functional>
#include <optional>

namespace venkal {

// The sheet of an added official agent: its shortcut and its parameters, with Remove, Cancel
// and Save. The shortcut is stored through the hub's assistant save, the parameters through
// the Discover host; both working copies are set once. GUI thread.
class OfficialAgentEditSheetModel : public QObject {
    Q_OBJECT
public:
    OfficialAgentEditSheetModel(OfficialCatalogEntry entry, OfficialSheetServices services, std::function<void()> dismiss,
        QObject* parent = nullptr);

    const OfficialCatalogEntry& entry() const { return m_entry; }
    const OfficialSheetServices& services() const { return m_services; }
    InterfaceLanguage language() const;
    QString title() const;
    QString notesLine() const;
    QString cancelTitle() const;
    QString saveTitle() const;
    QList<OfficialCatalogParameter> visibleParameters() const;

    // The first official assistant made for the entry, read afresh.
    std::optional<ExpressionAgent> agent() const;
    const QMap<QString, OfficialParameterValue>& selection() const { return m_selection; }
    void setSelection(QMap<QString, OfficialParameterValue> selection);
    const Hotkey& shortcut() const { return m_shortcut; }
    void setShortcut(const Hotkey& shortcut);
    std::optional<HotkeyValidationFeedback> shortcutFeedback() const;
    std::optional<HotkeyValidationFeedback> validate(const Hotkey& candidate) const;
    // Only while there is an assistant: why its shortcut did not register.
    std::optional<HotkeyValidationFeedback> registrationFeedback(const Hotkey& candidate) const;

    bool isSaving() const { return m_isSaving; }
    // Off while saving, without the assistant, or with feedback on the shortcut.
    bool canSave() const;
    // Starts the save on the next turn with the assistant as it is now; presses while one is
    // pending are ignored.
    void save();
    void dismiss() const;

signals:
    void changed();

private:
    void runSave(ExpressionAgent captured);

    OfficialCatalogEntry m_entry;
    OfficialSheetServices m_services;
    std::function<void()> m_dismiss;
    QMap<QString, OfficialParameterValue> m_selection;
    Hotkey m_shortcut = Hotkey::off();
    bool m_isSaving = false;
};

} // namespace venkal
