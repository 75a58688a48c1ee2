#pragma once

#include "assistants/editor/agent_editor_embedded_views.h"
#include "assistants/editor/agent_editor_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace venkal {

class AgentMultilineEditor;
class HotkeyRecorderWidget;
class KeyboardMap;
class TarvoRootViewModel;
class VenkalButtonWidget;
class VenkalChoiceDialogWidget;
class VenkalSheetWindow;

// The assistant editor sheet's content: the header, the body routed by the kind of assistant
// (built-in panels, the official assistant's identity form, or the pinned custom builder with
// its mode tabs) and the footer. It is rebuilt when the draft changes what it is made of (its
// kind, its mode, the Apps or debug card); any other change updates the parts in place, so a
// field being typed in keeps its caret.
class AgentEditorSheetWidget : public QWidget {
    Q_OBJECT

public:
    AgentEditorSheetWidget(std::unique_ptr<AgentEditorModel> model, AgentEditorEmbeddedViews embedded,
        KeyboardMap* keyboard = nullptr, QWidget* parent = nullptr);
    ~AgentEditorSheetWidget() override;

    AgentEditorModel& model() const { return *m_model; }
    // The instructions field; null while the body shows none.
    AgentMultilineEditor* instructionsField() const { return m_instructions; }
    HotkeyRecorderWidget* recorder() const { return m_recorder; }
    // The question a close of a changed draft asks ("Save changes?"); null while none is shown.
    VenkalChoiceDialogWidget* unsavedChangesQuestion() const;
    // Whether a close now would drop what the person changed (a save under way keeps it).
    bool holdsChangedDraft() const;
    // Shows the question in the editor's words, or the one already up; null while the delete
    // confirmation holds the close back.
    VenkalChoiceDialogWidget* askBeforeClosing();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The header's close and Escape: at once for an unchanged draft, else after the question.
    void requestClose();
    void rebuild();
    void refresh();
    void syncDeleteConfirmation();
    QWidget* makeHeader();
    QWidget* makeBody();
    QWidget* makeFooter();

    QWidget* builtInHeader();
    QWidget* customHeader();
    void addBuiltInContent(QVBoxLayout* column);
    void addOfficialContent(QVBoxLayout* column);
    QWidget* pinnedBuilder();
    QWidget* modeTabs();
    QWidget* section(const QString& title, QWidget* content, QWidget* trailing = nullptr);
    QWidget* card(const QString& title, QWidget* content, QWidget* trailing = nullptr);
    QWidget* workflowPanel();
    QWidget* messagePolishPanel();
    QWidget* languageRowPanel(bool crossLanguage);
    QWidget* selectionField(const QString& name, std::function<AgentEditorModel::SelectionField()> field);
    QWidget* nameField();
    QWidget* outputPanel();
    QWidget* instructionsPanel();
    QWidget* makeInstructionsField();
    QWidget* appsPanel();
    QWidget* debugPanel();
    QWidget* shortcutControls(std::function<QColor()> accent);
    QWidget* builtInShortcutPanel();
    QWidget* customShortcutPanel();
    QWidget* identityPanel();
    QColor heroAccent() const;

    std::unique_ptr<AgentEditorModel> m_model;
    AgentEditorEmbeddedViews m_embedded;
    KeyboardMap* m_keyboard;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_footer = nullptr;
    AgentMultilineEditor* m_instructions = nullptr;
    HotkeyRecorderWidget* m_recorder = nullptr;
    QPointer<VenkalChoiceDialogWidget> m_deleteConfirmation;
    QPointer<VenkalChoiceDialogWidget> m_unsavedQuestion;
    QPointer<VenkalSheetWindow> m_askingSheet;
    std::vector<std::function<void()>> m_refreshers;
    std::vector<std::function<void()>> m_footerRefreshers;
};

} // namespace venkal
