#pragma once

#include "app/shortcuts/hotkey.h"
#include "catalog/studio_discover_view_model.h"
#include "studio/sheets/official_sheet_parts.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

// What a caller keeps of an item between two openings of its detail sheet.
struct OfficialItemDraft {
    QMap<QString, OfficialParameterValue> parameters;
    Hotkey shortcut = Hotkey::off();
    bool operator==(const OfficialItemDraft&) const = default;
};

// The detail sheet of one catalog item before or after it is added: its copy, the picker of
// its parameters, an official agent's shortcut while it is not added, and one primary button
// that saves a draft (with a draft callback), saves the parameters of an added item, or adds
// it. Everything it stores goes through the Discover host or back to the caller. GUI thread.
class OfficialItemDetailSheetModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        OfficialCatalogEntry entry;
        OfficialSheetServices services;
        std::optional<OfficialItemDraft> draft;
        std::function<void(const OfficialItemDraft&)> onSaveDraft;
        std::function<void(const QString& officialID)> onAdded;
        std::function<void()> dismiss;
    };
    enum class PrimaryForm { saveDraft, saveParameters, add };

    static constexpr int spacing = 16;
    static constexpr int padding = 24;
    static constexpr int minimumHeight = 420;
    static constexpr int maximumHeight = 640;
    static constexpr int contentSpacing = 18;

    explicit OfficialItemDetailSheetModel(Inputs inputs, QObject* parent = nullptr);

    const OfficialCatalogEntry& entry() const { return m_inputs.entry; }
    const OfficialSheetServices& services() const { return m_inputs.services; }
    InterfaceLanguage language() const;
    std::optional<OfficialCatalogCopy> localized() const;
    QString title() const;
    QString summary() const;
    bool showsBeta() const { return m_inputs.entry.beta; }
    DiscoverCardState cardState() const;
    std::optional<QUuid> existingAgentID() const;
    bool isOfficialAgent() const;

    bool showsPicker() const { return !m_inputs.entry.parameters.isEmpty(); }
    bool showsShortcutField() const { return isOfficialAgent() && cardState() != DiscoverCardState::added; }
    bool showsCancel() const { return bool(m_inputs.onSaveDraft); }
    QList<OfficialCatalogParameter> visibleParameters() const;

    const QMap<QString, OfficialParameterValue>& selection() const { return m_selection; }
    void setSelection(QMap<QString, OfficialParameterValue> selection);
    const Hotkey& shortcut() const { return m_shortcut; }
    void setShortcut(const Hotkey& shortcut);
    std::optional<HotkeyValidationFeedback> shortcutFeedback() const;
    std::optional<HotkeyValidationFeedback> validate(const Hotkey& candidate) const;

    bool isAdding() const { return m_isAdding; }
    std::optional<DiscoverAddFeedback> feedback() const { return m_feedback; }
    // The failure text of the last add; empty without one.
    QString failureText() const;

    // Whether choices made here would be lost by a close: a draft to keep or an added item's
    // parameters changed and not saved. An item not yet added holds no draft of the person's.
    bool hasChanges() const;

    PrimaryForm primaryForm() const;
    QString primaryTitle() const;
    QString primarySymbol() const;
    bool isPrimaryEnabled() const;
    void primary();

    // Texts.
    QString exampleInputTitle() const;
    QString exampleOutputTitle() const;
    QString notesLine() const;
    QString betaTitle() const;
    QString closeTitle() const;
    QString cancelTitle() const;

    // "extension_detail_viewed", as the sheet comes on screen.
    void logViewed() const;
    void dismiss();

signals:
    void changed();

private:
    void add();
    bool parameterTestPasses() const;

    Inputs m_inputs;
    QMap<QString, OfficialParameterValue> m_selection;
    Hotkey m_shortcut = Hotkey::off();
    QMap<QString, OfficialParameterValue> m_openedSelection;
    Hotkey m_openedShortcut = Hotkey::off();
    bool m_isAdding = false;
    std::optional<DiscoverAddFeedback> m_feedback;
    bool m_dismissed = false;
};

} // namespace venkal
