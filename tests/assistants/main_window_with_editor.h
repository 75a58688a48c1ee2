#pragma once

#include "app/design/feedback/venkal_toast_model.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/design/feedback/venkal_toast_widget.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "assistants/editor/agent_editor_sheet.h"
#include "tests/support/runner/test_wait.h"

#include <optional>

namespace venkal::testing {

// The main window over the hub, presenting the editor sheet as the program does; shown at once
// unless `shown` is false (a window the person opens later).
struct MainWindowWithEditor {
    explicit MainWindowWithEditor(AppState& state, bool shown = true) : root(state), view(root)
    {
        TarvoSheetFactories sheets;
        sheets.agentEditor = agent_editor_sheet::maker({});
        view.setSheetFactories(std::move(sheets));
        view.resize(1120, 760);
        if (shown)
            view.show();
    }
    // The toast over the window comes to say `message` (as `kind`, when one is given).
    bool toastSays(const QString& message, std::optional<VenkalToastModel::Kind> kind = std::nullopt) const
    {
        return waitUntil([&] {
            const VenkalToastWidget* toast = VenkalToastPresenter::shown(view);
            return toast && toast->isVisible() && toast->model().message == message && (!kind || toast->model().kind == *kind);
        });
    }

    TarvoRootViewModel root;
    TarvoRootViewWidget view;
};

} // namespace venkal::testing
