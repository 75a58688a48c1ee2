#include "assistants/editor/agent_editor_sheet.h"

#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/venkal_sheet_window.h"
#include "assistants/editor/agent_editor_sheet_widget.h"

#include <QPointer>

#include <memory>

namespace venkal::agent_editor_sheet {

TarvoSheetFactories::Maker maker(AgentEditorEmbeddedViews embedded, KeyboardMap* keyboard)
{
    return [embedded, keyboard](TarvoRootViewModel& root, QWidget* window) -> QWidget* {
        if (!root.editingAgent())
            return nullptr;
        auto holder = std::make_shared<QPointer<VenkalSheetWindow>>();
        auto model = std::make_unique<AgentEditorModel>(root.state(), *root.editingAgent(), [holder] {
            if (*holder)
                (*holder)->closeLater();
        });
        AgentEditorModel* shown = model.get();
        const qreal idealWidth = shown->idealWidth();
        const qreal minimumHeight = shown->minimumHeight();
        auto* content = new AgentEditorSheetWidget(std::move(model), embedded, keyboard);
        QPointer<TarvoRootViewModel> weakRoot(&root);
        auto* sheet = new VenkalSheetWindow(window, content, idealWidth, minimumHeight, std::nullopt,
            [shown, weakRoot, holder] {
                shown->disappeared();
                // A sheet the root view closed to make a new one is no dismissal.
                if (weakRoot && weakRoot->agentEditorSheet() == holder->data())
                    weakRoot->agentEditorDismissed();
            },
            root.sheetWindowSize());
        sheet->setObjectName(QStringLiteral("agent-editor-sheet"));
        sheet->setWindowTitle(shown->route() == AgentEditorModel::Route::builtIn
                ? shown->builtInDisplayName(shown->displayKind())
                : shown->customEditorHeaderTitle());
        *holder = sheet;
        sheet->open();
        shown->appeared();
        return sheet;
    };
}

} // namespace venkal::agent_editor_sheet
