#include "insertion/writer/text_writer_roles.h"

#include "insertion/injector/text_injector.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "insertion/writer/passive_paste_input_tap.h"
#include "platform/linux/x11/keyboard/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"
#include "platform/linux/x11/keyboard/xkb_modifier_state.h"

#include <QGuiApplication>

namespace venkal {

namespace {

class InjectorFocusObserverRole final : public CurrentFocusObserving, public CorrectionObservationWitnessPreparing {
public:
    explicit InjectorFocusObserverRole(std::shared_ptr<TextInjector> injector) : m_injector(std::move(injector)) { }

    QCoro::Task<std::optional<FocusObservation>> observeCurrentExternalFocus(
        const ExpressionWritebackRequest& request, int maximumDurationMilliseconds) override
    {
        std::shared_ptr<TextInjector> injector = m_injector;
        auto observing = injector->observeCurrentExternalFocus(request, maximumDurationMilliseconds);
        co_return co_await observing;
    }
    CommitValidation revalidate(const TargetToken& token, const QSet<CommitEvidenceRequirement>& requiredEvidence,
        const ExpressionWritebackRequest& request) override
    {
        return m_injector->revalidate(token, requiredEvidence, request);
    }
    void revokePassivePasteWitness(const QUuid& requestID, quint64 authorizationGeneration) override
    {
        m_injector->revokePassivePasteWitness(requestID, authorizationGeneration);
    }
    void discardPassivePasteWitness(const QUuid& requestID) override { m_injector->discardPassivePasteWitness(requestID); }

private:
    std::shared_ptr<TextInjector> m_injector;
};

} // namespace

void TextWriterRoles::fill(ExpressionWritebackCoordinatorDependencies& dependencies) const
{
    dependencies.focusObserver = focusObserver;
    dependencies.writer = writer;
    dependencies.confirmationObserver = confirmationObserver;
    dependencies.settlementFinalizer = settlementFinalizer;
    dependencies.correctionObservationWitnessPreparer = witnessPreparer;
}

void addX11PasteRoad(TextWriteCore::Dependencies& dependencies, const TextInjector& injector, const QByteArray& display)
{
    dependencies.pasteboard = std::make_shared<X11Pasteboard>(display);
    if (!injector.dependencies().pasteShortcutKeyResolver)
        dependencies.pasteKeyResolver = std::make_shared<LogicalPasteShortcutKeyResolver>(
            std::make_shared<SystemCommandKeyboardLayoutProvider>(XkbKeymap::shared(display), display));
    // The user's clipboard is read on the read coordinator's worker over an X connection of
    // its own, as the helper program reads it: starting the helper alone takes longer
    // than the writer's whole 340 ms phase on a loaded desktop. The read ends with its time-out,
    // or as soon as the writer stops waiting for it: a large clipboard was otherwise copied on
    // into a buffer nobody reads, beside the checks of the field that the writer makes then.
    dependencies.clipboardRead = PasteboardSnapshot::inProcessReadOperation(display, false);
    // The person's own modifiers, which the write waits out (and refuses while they stay down).
    dependencies.heldModifierFlags = [modifiers = std::make_shared<XkbModifierState>(display)]() -> quint64 {
        return modifiers->heldModifierFlags().value_or(0);
    };
    dependencies.makeInputTap = [display](const WritebackEffectKey& key, qint64 tag, quint16 keyCode) {
        return PassivePasteInputTap::overStream(XRawInputStream::shared(display), key, tag, keyCode);
    };
}

TextWriterRoles makeTextWriterRoles(std::shared_ptr<TextInjector> injector, std::shared_ptr<SyntheticKeyboard> keyboard)
{
    TextWriteCore::Dependencies dependencies;
    dependencies.injector = injector.get();
    dependencies.keyboard = std::move(keyboard);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        addX11PasteRoad(dependencies, *injector, qgetenv("DISPLAY"));
    return makeTextWriterRoles(std::move(injector), std::move(dependencies));
}

TextWriterRoles makeTextWriterRoles(std::shared_ptr<TextInjector> injector, TextWriteCore::Dependencies dependencies)
{
    TextWriterRoles roles;
    auto observer = std::make_shared<InjectorFocusObserverRole>(injector);
    roles.focusObserver = observer;
    roles.witnessPreparer = observer;
    dependencies.injector = injector.get();
    // The core reaches the injector through a plain pointer: keep the injector alive with it.
    auto core = std::shared_ptr<TextWriteCore>(new TextWriteCore(std::move(dependencies)), [injector](TextWriteCore* c) { delete c; });
    roles.core = core;
    roles.writer = core;
    roles.confirmationObserver = core;
    roles.settlementFinalizer = core;
    return roles;
}

} // namespace venkal
