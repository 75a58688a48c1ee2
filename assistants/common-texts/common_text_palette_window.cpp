#include "assistants/common-texts/common_text_palette_window.h"

#include "app/actions/common_text_palette_controller.h"
#include "app/actions/common_text_palette_reposition.h"
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "assistants/common-texts/common_text_palette_widget.h"
#include "platform/session/screen_environment.h"

namespace venkal {

CommonTextPaletteWindow::CommonTextPaletteWindow(
    CommonTextPaletteController& controller, ScreenEnvironment* screens, QObject* parent)
    : QObject(parent)
    , m_controller(&controller)
    , m_screens(screens ? screens : ScreenEnvironment::system())
{
    connect(&controller, &CommonTextPaletteController::presentationChanged, this, &CommonTextPaletteWindow::sync);
    connect(&controller, &CommonTextPaletteController::visibilityChanged, this, &CommonTextPaletteWindow::sync);
    controller.installEventFilter(this);
    // The creative appearance lays the rows out differently: a new appearance builds anew.
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &CommonTextPaletteWindow::sync);
    sync();
}

CommonTextPaletteWindow::~CommonTextPaletteWindow()
{
    delete m_panel.data();
}

bool CommonTextPaletteWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_controller && event->type() == common_text_palette_reposition::eventType())
        place();
    return QObject::eventFilter(watched, event);
}

void CommonTextPaletteWindow::sync()
{
    if (!m_controller)
        return;
    const std::optional<CommonTextPaletteController::Presentation>& presentation = m_controller->presentation();
    if (!m_controller->isVisible() || !presentation) {
        if (m_panel) {
            m_panel->hide();
            m_panel->dropContent();
        }
        return;
    }
    if (!m_panel)
        m_panel = new HUDPanelWindow(QString::fromLatin1(windowRole));
    CommonTextPaletteModel model(*presentation, TarvoPalette::shared().mode() == TarvoAppearanceMode::creative);
    const QSize size = model.panelSize();
    m_panel->setTitle(presentation->title);
    m_panel->setContent(new CommonTextPaletteWidget(std::move(model)), size);
    m_panel->setIgnoresMouseEvents(false);
    place();
    m_panel->orderFront();
}

void CommonTextPaletteWindow::place()
{
    if (!m_panel || !m_controller || !m_screens)
        return;
    std::shared_ptr<VenkalHUDScreenContext> context = m_controller->placementContext();
    if (!context) {
        context = VenkalHUDScreenContext::pinned(m_screens);
        m_controller->setPlacementContext(context);
    }
    // Without a screen the panel stays where it was, and is still shown.
    const std::optional<ScreenDescription> screen = context->currentScreen(m_screens->screens());
    if (!screen)
        return;
    m_panel->move(CommonTextPaletteModel::origin(screen->frame, screen->visibleFrame, m_panel->size()));
}

} // namespace venkal

#include "moc_common_text_palette_window.cpp"
