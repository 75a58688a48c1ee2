#include "voice-lab/installer/install_preview_sheet_maker.h"

#include "app/hub/app_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/venkal_sheet_window.h"
#include "voice-lab/installer/install_preview_sheet_widget.h"

#include <QPointer>

#include <memory>

namespace venkal::install_preview_sheet {

std::function<QWidget*(TarvoRootViewModel&, QWidget*)> maker()
{
    return [](TarvoRootViewModel& root, QWidget* window) -> QWidget* {
        const AppSettings& settings = root.state().settingsModel().value();
        auto holder = std::make_shared<QPointer<VenkalSheetWindow>>();
        auto* content = new InstallPreviewSheetWidget(
            InstallPreviewSheetModel(settings.interfaceLanguage, settings.appearanceMode, InstallPreviewLayout::runningPrefix()),
            [holder] {
                if (*holder)
                    (*holder)->closeLater();
            });
        QPointer<TarvoRootViewModel> weakRoot(&root);
        const QSizeF size = InstallPreviewSheetModel::minimumSize;
        auto* sheet = new VenkalSheetWindow(window, content, size.width(), size.height(), size.height(),
            [weakRoot, holder] {
                // A sheet the root view closed to make a new one is no dismissal.
                if (weakRoot && weakRoot->installDMGPreviewSheet() == holder->data())
                    weakRoot->installDMGPreviewDismissed();
            },
            root.sheetWindowSize());
        sheet->setObjectName(QStringLiteral("install-preview-window"));
        sheet->setWindowTitle(content->model().title());
        *holder = sheet;
        sheet->open();
        return sheet;
    };
}

} // namespace venkal::install_preview_sheet
