#include "app/actions/common_text_palette_controller.h"

#include "app/actions/common_text_palette_reposition.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/venkal_hud_screen_context.h"

#include <QCoreApplication>

namespace venkal {

QEvent::Type common_text_palette_reposition::eventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// One of the arbiter's HUDs for the life of the controller: showing hides the others, and
// another HUD showing hides it without a word to the opener, which then reads it as closed.
CommonTextPaletteController::CommonTextPaletteController(QObject* parent)
    : QObject(parent)
{
    VenkalHUDPresentationArbiter::shared().registerHUD<CommonTextPaletteController>(
        this, true, [](CommonTextPaletteController& palette) { palette.hide(); },
        [](CommonTextPaletteController& palette) { return palette.isVisible(); },
        [](CommonTextPaletteController& palette) {
            if (!palette.isVisible())
                return;
            QEvent reposition(common_text_palette_reposition::eventType());
            QCoreApplication::sendEvent(&palette, &reposition);
        });
}

CommonTextPaletteController::~CommonTextPaletteController() = default;

void CommonTextPaletteController::setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context)
{
    m_placementContext = std::move(context);
}

void CommonTextPaletteController::show(Presentation presentation)
{
    // Every other HUD goes first; a palette already open is replaced in place, never hidden.
    VenkalHUDPresentationArbiter::shared().willPresent(this);
    m_presentation = std::move(presentation);
    emit presentationChanged();
    if (!m_visible) {
        m_visible = true;
        emit visibilityChanged();
    }
}

void CommonTextPaletteController::hide()
{
    const bool wasVisible = m_visible;
    m_visible = false;
    if (m_presentation) {
        m_presentation.reset();
        emit presentationChanged();
    }
    if (wasVisible)
        emit visibilityChanged();
}

std::optional<CommonTextPaletteController::Entry> CommonTextPaletteController::entry(const QUuid& entryID) const
{
    if (!m_presentation)
        return std::nullopt;
    for (const Entry& candidate : m_presentation->entries) {
        if (candidate.id == entryID)
            return candidate;
    }
    return std::nullopt;
}

void CommonTextPaletteController::select(const QUuid& entryID)
{
    // The callbacks may hide the palette, which drops the presentation they live in.
    const std::optional<Entry> chosen = entry(entryID);
    if (!chosen || !m_presentation->onSelect)
        return;
    const auto onSelect = m_presentation->onSelect;
    onSelect(*chosen);
}

void CommonTextPaletteController::copy(const QUuid& entryID)
{
    const std::optional<Entry> chosen = entry(entryID);
    if (!chosen || !m_presentation->onCopy)
        return;
    const auto onCopy = m_presentation->onCopy;
    onCopy(*chosen);
}

void CommonTextPaletteController::close()
{
    if (!m_presentation || !m_presentation->onClose)
        return;
    const auto onClose = m_presentation->onClose;
    onClose();
}

} // namespace venkal

#include "moc_common_text_palette_controller.cpp"
