#include "connector-settings/studio/studio_app_connections_sheet.h"

#include "connector-settings/studio/studio_intent_preferences_model.h"

#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/design/controls/chrome/venkal_modal_chrome_model.h"
#include "app/design/controls/chrome/venkal_modal_header_widget.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/hub/app_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/venkal_sheet_window.h"
#include "connector-settings/studio/mcp_settings_studio_operations.h"
#include "connector-settings/studio/mcp_settings_studio_widget.h"
#include "connector-settings/view/mcp_settings_connector_operations.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace venkal {

StudioAppConnectionsSheetModel::StudioAppConnectionsSheetModel(QObject* parent)
    : QObject(parent)
    , m_coordinator(std::make_unique<StarterPackSettingsSaveCoordinator>())
{
    connect(m_coordinator.get(), &StarterPackSettingsSaveCoordinator::isBusyChanged, this, &StudioAppConnectionsSheetModel::changed);
    connect(m_coordinator.get(), &StarterPackSettingsSaveCoordinator::hasConnectorChangesChanged, this,
        &StudioAppConnectionsSheetModel::changed);
}

StudioAppConnectionsSheetModel::~StudioAppConnectionsSheetModel() = default;

StudioAppConnectionsSheetModel::CloseAnswer StudioAppConnectionsSheetModel::closeRequest()
{
    if (m_isSaving || m_coordinator->isBusy())
        return CloseAnswer::ignored;
    if (m_coordinator->hasConnectorChanges()) {
        m_confirmsClose = true;
        emit changed();
        return CloseAnswer::confirm;
    }
    return CloseAnswer::close;
}

bool StudioAppConnectionsSheetModel::canDismiss() const
{
    return !m_coordinator->hasConnectorChanges() && !m_isSaving && !m_coordinator->isBusy();
}

void StudioAppConnectionsSheetModel::keepOpen()
{
    m_confirmsClose = false;
    emit changed();
}

QCoro::Task<bool> StudioAppConnectionsSheetModel::save()
{
    QPointer<StudioAppConnectionsSheetModel> self(this);
    m_confirmsClose = false;
    m_isSaving = true;
    emit changed();
    bool succeeded = true;
    // Changes saved or reverted meanwhile leave nothing to save.
    if (m_coordinator->hasConnectorChanges()) {
        auto saving = m_coordinator->save();
        succeeded = co_await std::move(saving);
    }
    if (!self)
        co_return succeeded;
    m_isSaving = false;
    emit changed();
    co_return succeeded;
}

StudioAppConnectionsSheetWidget::StudioAppConnectionsSheetWidget(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_operations(std::make_unique<AppStateMCPSettingsConnectorOperations>(state))
{
    setObjectName(QStringLiteral("studio-app-connections-sheet"));
    const InterfaceLanguage language = state.settingsModel().value().interfaceLanguage;
    m_model = new StudioAppConnectionsSheetModel(this);
    MCPSettingsViewModel::Inputs inputs;
    inputs.presentation = MCPSettingsPresentation::studio;
    inputs.saveCoordinator = &m_model->coordinator();
    m_settings = new MCPSettingsViewModel(*m_operations, std::move(inputs), this);
    QPointer<AppState> hub(&state);
    m_studio = new MCPSettingsStudioOperations(*m_settings,
        [hub](VoiceWorkflowConnectorConfig connector, QString secret,
            CancellationToken cancellation) -> QCoro::Task<std::optional<StudioConnectionTestEvidence>> {
            if (!hub)
                co_return std::nullopt;
            auto checking = hub->checkStudioConnectionReadOnly(std::move(connector), std::move(secret), std::move(cancellation));
            co_return co_await std::move(checking);
        },
        this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new VenkalModalHeaderWidget(
        VenkalModalHeaderModel { StudioConnectionCopy::text(StudioConnectionCopy::Key::title, language), std::nullopt,
            StudioConnectionCopy::text(StudioConnectionCopy::Key::close, language) },
        [this] {
            if (requestClose())
                closeNow();
        },
        nullptr, this);
    auto* headerInset = new QVBoxLayout;
    headerInset->setContentsMargins(24, 24, 24, 24);
    headerInset->addWidget(m_header);
    layout->addLayout(headerInset);
    auto* studioInset = new QVBoxLayout;
    studioInset->setContentsMargins(24, 0, 24, 24);
    m_preferenceOperations = std::make_unique<AppStateStudioIntentPreferencesOperations>(state);
    studioInset->addWidget(new MCPSettingsStudioWidget(*m_settings, *m_studio, m_preferenceOperations.get(), this), 1);
    layout->addLayout(studioInset, 1);
    connect(m_model, &StudioAppConnectionsSheetModel::changed, this, &StudioAppConnectionsSheetWidget::sync);
    sync();
}

StudioAppConnectionsSheetWidget::~StudioAppConnectionsSheetWidget()
{
    if (m_settings)
        m_settings->settingsViewDisappeared();
}

void StudioAppConnectionsSheetWidget::appeared()
{
    m_settings->initializeSettingsView();
    if (QWidget* sheet = window(); sheet && sheet != this)
        sheet->installEventFilter(this);
}

void StudioAppConnectionsSheetWidget::sync()
{
    m_header->setEnabled(!m_model->isSaving() && !m_model->coordinator().isBusy());
}

bool StudioAppConnectionsSheetWidget::requestClose()
{
    switch (m_model->closeRequest()) {
    case StudioAppConnectionsSheetModel::CloseAnswer::ignored:
        return false;
    case StudioAppConnectionsSheetModel::CloseAnswer::confirm:
        askBeforeClosing();
        return false;
    case StudioAppConnectionsSheetModel::CloseAnswer::close:
        return true;
    }
    return false;
}

void StudioAppConnectionsSheetWidget::closeNow()
{
    m_closing = true;
    if (auto* sheet = qobject_cast<VenkalSheetWindow*>(window()))
        sheet->closeLater();
    else
        window()->close();
}

void StudioAppConnectionsSheetWidget::askBeforeClosing()
{
    using Choice = VenkalChoiceDialogWidget::Choice;
    using Role = VenkalChoiceDialogWidget::Role;
    const InterfaceLanguage language = m_settings->language();
    const auto text = [language](StudioConnectionCopy::Key key) { return StudioConnectionCopy::text(key, language); };
    // Where the person was working when they asked to close: the question holds the keyboard
    // while it shows and, gone, would leave it on nothing; the sheet that stays open (kept, or
    // its save refused) gives it back there, to the change that is to be mended.
    QWidget* focused = window()->focusWidget();
    const QPointer<QWidget> working = focused && isAncestorOf(focused) ? focused : nullptr;
    const auto takeDown = [this, working] {
        if (m_dialog) {
            m_dialog->hide();
            m_dialog->deleteLater();
        }
        if (working && working->isVisible() && working->isEnabled())
            KeyboardFocus::giveFocus(*working, KeyboardFocus::cameByKeyboard(*working));
        else
            KeyboardFocus::giveFirstControlFocus(*window());
    };
    const QList<Choice> choices {
        Choice { text(StudioConnectionCopy::Key::save), Role::primary,
            [this, takeDown] {
                takeDown();
                QCoro::connect(m_model->save(), this, [this](bool saved) {
                    if (saved) {
                        closeNow();
                        return;
                    }
                    // The sheet stays open: why it could not save shows in it, as on the status line.
                    const QString reason = m_settings->operations().statusMessage();
                    if (!reason.isEmpty())
                        VenkalToastPresenter::present(
                            *this, VenkalToastModel::answer(VenkalToastModel::Kind::error, reason, m_settings->language()));
                });
            },
            QStringLiteral("studio-sheet-save") },
        Choice { text(StudioConnectionCopy::Key::discard), Role::secondary,
            [this, takeDown] {
                takeDown();
                closeNow();
            },
            QStringLiteral("studio-sheet-discard") },
        Choice { text(StudioConnectionCopy::Key::cancel), Role::cancel,
            [this, takeDown] {
                takeDown();
                m_model->keepOpen();
            },
            QStringLiteral("studio-sheet-cancel") },
    };
    if (m_dialog)
        m_dialog->deleteLater();
    m_dialog = new VenkalChoiceDialogWidget(text(StudioConnectionCopy::Key::unsaved), QString(), choices, this);
    m_dialog->setObjectName(QStringLiteral("studio-sheet-unsaved-dialog"));
    m_dialog->present();
}

bool StudioAppConnectionsSheetWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && !m_closing) {
        // Escape and the window manager's close run the close request.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (m_dialog && m_dialog->isVisible())
                return QWidget::eventFilter(watched, event);
            if (requestClose())
                closeNow();
            return true;
        }
        if (event->type() == QEvent::Close) {
            if (requestClose()) {
                m_closing = true;
                return QWidget::eventFilter(watched, event);
            }
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace studio_app_connections_sheet {

TarvoSheetFactories::Maker maker()
{
    return [](TarvoRootViewModel& root, QWidget* window) -> QWidget* {
        auto* content = new StudioAppConnectionsSheetWidget(root.state());
        QPointer<TarvoRootViewModel> weakRoot(&root);
        auto holder = std::make_shared<QPointer<QWidget>>();
        auto* sheet = new VenkalSheetWindow(window, content, 1000, 560, 720,
            [weakRoot, holder] {
                // A sheet the root view closed to make a new one is no dismissal.
                if (weakRoot && weakRoot->studioAppConnectionsSheet() == holder->data())
                    weakRoot->studioAppConnectionsDismissed();
            },
            root.sheetWindowSize());
        sheet->setObjectName(QStringLiteral("studio-app-connections-window"));
        sheet->setWindowTitle(StudioConnectionCopy::text(StudioConnectionCopy::Key::title, root.state().settingsModel().value().interfaceLanguage));
        *holder = sheet;
        sheet->open();
        content->appeared();
        return sheet;
    };
}

} // namespace studio_app_connections_sheet

} // namespace venkal

#include "moc_studio_app_connections_sheet.cpp"
