#include "voice-command-panel/connect/vozudi_ridi_connection_settings_window.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "ui-kit/text/plain_label.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "voice-command-panel/connect/vozudi_ridi_connection_recovery_view.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <array>
#include <utility>

namespace venkal {

namespace {

using CopyKey = VoiceCommandPreviewCopy::Key;

constexpr std::array<const char*, 8> settingsWindowTitleRow { "Open Settings", "Abrir Ajustes", "Einstellungen öffnen",
    "Ouvrir les réglages", "Abrir Ajustes", "打开设置", "設定を開く", "설정 열기" };
constexpr std::array<const char*, 8> settingsWindowSaveRow { "Save settings", "Guardar ajustes", "Einstellungen speichern",
    "Enregistrer les réglages", "Guardar ajustes", "保存设置", "設定を保存", "설정 저장" };
constexpr std::array<const char*, 8> settingsWindowHeadingRow { "Connected app", "App conectada", "Verbundene App",
    "App connectée", "App ligada", "已连接 App", "接続済みアプリ", "연결된 앱" };

} // namespace

VozudiRidiConnectionSettingsWindow::VozudiRidiConnectionSettingsWindow(VoiceCommandPreviewFlow& flow,
    MCPSettingsConnectorOperations& operations, VozudiRidiConnectionRecoveryRequest request, VozudiRidiConnectionSettingsFocus::Option option, InterfaceLanguage language,
    std::function<void()> onClose, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_flow(&flow)
    , m_request(std::move(request))
    , m_option(std::move(option))
    , m_language(language)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("vozudiRidiConnectionSettingsWindow"));
    // The title is set once; the content follows the palette.
    setWindowTitle(interface_language::textInRow(language, settingsWindowTitleRow));
    setMinimumSize(680, 560);
    resize(760, 680);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    m_heading = new PlainLabel(interface_language::textInRow(language, settingsWindowHeadingRow), this);
    auto* heading = m_heading;
    heading->setObjectName(QStringLiteral("vozudi-ridi-settings-title"));
    heading->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 20));
    layout->addWidget(heading);

    m_settings = new QScrollArea(this);
    m_settings->setObjectName(QStringLiteral("vozudi-ridi-settings-scroll"));
    m_settings->setWidgetResizable(true);
    m_settings->setFrameShape(QFrame::NoFrame);
    m_settings->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VenkalControlLook::followAppearanceScrollBar(*m_settings->verticalScrollBar());
    auto* settings = new QWidget(m_settings);
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    m_coordinator = new StarterPackSettingsSaveCoordinator(this);
    QPointer<VozudiRidiConnectionSettingsWindow> self(this);
    const VozudiRidiConnectionRecoveryView::EmbeddedSettings embedded = VozudiRidiConnectionRecoveryView::makeEmbeddedSettings(
        flow, operations, *m_coordinator, m_request, m_option,
        [self] {
            // The view has loaded the focused connector: the window is ready.
            if (!self)
                return;
            self->m_initialized = true;
            self->sync();
        },
        {}, false, settings);
    m_settingsModel = embedded.model;
    settingsLayout->addWidget(embedded.widget);
    connect(m_coordinator, &StarterPackSettingsSaveCoordinator::hasConnectorChangesChanged, this, &VozudiRidiConnectionSettingsWindow::sync);
    settingsLayout->addStretch(1);
    m_settings->setWidget(settings);
    layout->addWidget(m_settings, 1);

    m_message = new PlainLabel(this);
    m_message->setObjectName(QStringLiteral("vozudi-ridi-settings-message"));
    m_message->setWordWrap(true);
    layout->addWidget(m_message);

    auto* footer = new QHBoxLayout;
    m_save = new VenkalButtonWidget(
        VenkalButtonModel { interface_language::textInRow(language, settingsWindowSaveRow), {}, VenkalButtonKind::filled, VenkalButtonSize::medium },
        this);
    m_save->setObjectName(QStringLiteral("vozudi-ridi-settings-save"));
    connect(m_save, &QAbstractButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
    footer->addWidget(m_save);
    footer->addStretch(1);
    m_return = new VenkalButtonWidget(
        VenkalButtonModel { VoiceCommandPreviewCopy::text(CopyKey::returnToVozudiRidi, language), {}, VenkalButtonKind::outline, VenkalButtonSize::medium },
        this);
    m_return->setObjectName(QStringLiteral("vozudi-ridi-settings-return"));
    connect(m_return, &QAbstractButton::clicked, this, [this] { QCoro::connect(returnToPreview(), this, [] {}); });
    footer->addWidget(m_return);
    layout->addLayout(footer);

    // Whether the request is still current is asked again on every change that can end it.
    if (const std::shared_ptr<VoiceCommandPreviewStore> store = flow.connectionRecoveryStore(m_request))
        connect(store.get(), &VoiceCommandPreviewStore::changed, this, &VozudiRidiConnectionSettingsWindow::sync);
    connect(&flow.host().panels(), &HubPanelState::vozudiRidiConnectionRecoveryRequestChanged, this,
        &VozudiRidiConnectionSettingsWindow::sync);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &VozudiRidiConnectionSettingsWindow::sync);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    sync();
}

VozudiRidiConnectionSettingsWindow::~VozudiRidiConnectionSettingsWindow()
{
    // The embedded view ends its registration while the children go; the window hears no more.
    m_coordinator->disconnect(this);
    // A window deleted without a close still settles its recovery.
    if (std::function<void()> onClose = std::exchange(m_onClose, nullptr))
        onClose();
}

bool VozudiRidiConnectionSettingsWindow::hasConnectorChanges() const { return m_coordinator->hasConnectorChanges(); }

bool VozudiRidiConnectionSettingsWindow::isRequestCurrent() const
{
    return m_flow && m_flow->isVozudiRidiConnectionRecoveryCurrent(m_request);
}

bool VozudiRidiConnectionSettingsWindow::canSave() const
{
    return !m_busy && isRequestCurrent() && m_initialized && hasConnectorChanges();
}

QString VozudiRidiConnectionSettingsWindow::message() const
{
    if (!isRequestCurrent())
        return VoiceCommandPreviewCopy::text(CopyKey::previewStale, m_language);
    if (m_failed)
        return VoiceCommandPreviewCopy::text(CopyKey::connectionRecoveryFailed, m_language);
    return {};
}

QCoro::Task<void> VozudiRidiConnectionSettingsWindow::save()
{
    if (!isRequestCurrent() || !m_initialized || m_busy)
        co_return;
    QPointer<VozudiRidiConnectionSettingsWindow> self(this);
    m_busy = true;
    sync();
    // False when the view registered no save.
    auto saving = m_coordinator->save();
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return;
    m_busy = false;
    m_failed = !saved;
    sync();
}

QCoro::Task<void> VozudiRidiConnectionSettingsWindow::returnToPreview()
{
    if (m_busy || !m_flow)
        co_return;
    QPointer<VozudiRidiConnectionSettingsWindow> self(this);
    m_busy = true;
    sync();
    auto returning = m_flow->returnFromVozudiRidiConnectionSettings(m_request);
    const Result<Done, VoiceCommandPreviewFlow::Failure> returned = co_await std::move(returning);
    if (!self)
        co_return;
    if (!returned)
        m_failed = true;
    m_busy = false;
    sync();
}

void VozudiRidiConnectionSettingsWindow::sync()
{
    const bool current = isRequestCurrent();
    m_settings->setEnabled(!m_busy && current);
    const QString text = message();
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    m_save->setEnabled(canSave());
    m_return->setEnabled(!m_busy);
    // A button's colours are read when its look is set: set again for the appearance now shown.
    for (VenkalButtonWidget* button : { m_save, m_return })
        button->chrome()->setStyle(button->model().style());
    // The token's fill is translucent: it lies on the appearance's window colour, and the
    // heading is in the appearance's words (the toolkit's own are dark on the dark fill).
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    const QColor ground = colour_contrast::composedOver(VenkalColorTokens::current().fillDefault, colours.content);
    QPalette background = palette();
    background.setColor(QPalette::Window, ground);
    setPalette(background);
    // The warning's amber reads on the window's fill (it came to 1.86:1 on the light one).
    QPalette warning = m_message->palette();
    warning.setColor(QPalette::WindowText, colour_contrast::legibleOn(colours.warning, ground));
    m_message->setPalette(warning);
    QPalette words = m_heading->palette();
    words.setColor(QPalette::WindowText, colours.textPrimary);
    m_heading->setPalette(words);
}

void VozudiRidiConnectionSettingsWindow::closeEvent(QCloseEvent* event)
{
    if (std::function<void()> onClose = std::exchange(m_onClose, nullptr))
        onClose();
    QWidget::closeEvent(event);
}

} // namespace venkal

#include "moc_vozudi_ridi_connection_settings_window.cpp"
