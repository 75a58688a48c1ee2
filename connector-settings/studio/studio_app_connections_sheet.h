#pragma once

#include "app/shell/root/tarvo_sheet_factories.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace venkal {

class AppState;
class MCPSettingsConnectorOperations;
class MCPSettingsStudioOperations;
class MCPSettingsViewModel;
class StudioIntentPreferencesOperations;
class StarterPackSettingsSaveCoordinator;
class VenkalChoiceDialogWidget;
class VenkalModalHeaderWidget;

// The App Connections sheet's own rules around the studio it frames: never closed while a save
// or test runs, asked before closing over unsaved connector changes ("Save" closes only when the
// save succeeded, "Discard" drops the changes), and closed at once otherwise. Each presentation
// starts with a fresh save coordinator. GUI thread.
class StudioAppConnectionsSheetModel final : public QObject {
    Q_OBJECT
public:
    enum class CloseAnswer { ignored, confirm, close };

    explicit StudioAppConnectionsSheetModel(QObject* parent = nullptr);
    ~StudioAppConnectionsSheetModel() override;

    StarterPackSettingsSaveCoordinator& coordinator() const { return *m_coordinator; }
    bool isSaving() const { return m_isSaving; }
    bool confirmsClose() const { return m_confirmsClose; }
    // The close button, Escape and the window manager's close.
    CloseAnswer closeRequest();
    bool canDismiss() const;
    // "Save" of the question: true when the sheet may close.
    QCoro::Task<bool> save();
    // "Cancel" of the question.
    void keepOpen();

signals:
    void changed();

private:
    std::unique_ptr<StarterPackSettingsSaveCoordinator> m_coordinator;
    bool m_isSaving = false;
    bool m_confirmsClose = false;
};

// The sheet's content: the header ("App Connections", Close) over the studio. GUI thread.
class StudioAppConnectionsSheetWidget final : public QWidget {
    Q_OBJECT
public:
    StudioAppConnectionsSheetWidget(AppState& state, QWidget* parent = nullptr);
    ~StudioAppConnectionsSheetWidget() override;

    StudioAppConnectionsSheetModel& model() const { return *m_model; }
    MCPSettingsViewModel& settings() const { return *m_settings; }
    MCPSettingsStudioOperations& studio() const { return *m_studio; }
    // Runs the close request; true when the sheet is to close now.
    bool requestClose();
    void appeared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void askBeforeClosing();
    void closeNow();

    std::unique_ptr<MCPSettingsConnectorOperations> m_operations;
    std::unique_ptr<StudioIntentPreferencesOperations> m_preferenceOperations;
    StudioAppConnectionsSheetModel* m_model = nullptr;
    MCPSettingsViewModel* m_settings = nullptr;
    MCPSettingsStudioOperations* m_studio = nullptr;
    VenkalModalHeaderWidget* m_header = nullptr;
    QPointer<VenkalChoiceDialogWidget> m_dialog;
    bool m_closing = false;
};

namespace studio_app_connections_sheet {

// The root view's maker: the sheet over the main window; its end reports the dismissal.
TarvoSheetFactories::Maker maker();

} // namespace studio_app_connections_sheet

} // namespace venkal
