#include "app/shortcuts/hotkey_registrar.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/observed.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/app_settings.h"
#include "app/shortcuts/hotkey_center.h"
#include "app/shortcuts/shortcut_owner_names.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>

#include <functional>
#include <utility>

Q_LOGGING_CATEGORY(lcHotkeyRegistrar, "venkal.hotkeys")

namespace venkal {

HotkeyRegistrar::HotkeyRegistrar(HotkeyCenter& center, Host& host, LocalizedTextLookup catalog, QObject* parent)
    : QObject(parent), m_center(center), m_host(host), m_catalog(std::move(catalog))
{ }

HotkeyRegistrar::~HotkeyRegistrar()
{
    forgetHeldBackPress();
}

void HotkeyRegistrar::configureHotkeys(
    const AppSettings& settings, const ExpressionWorkspace& workspace, bool rebuildingModifierGestureMonitors)
{
    if (rebuildingModifierGestureMonitors)
        m_center.rebuildModifierGestureMonitors();
    m_center.clearAll(true);
    setIssues({});

    // The center outlives the registrar: every closure handed to it holds the registrar
    // weakly and does nothing (or answers false) once it is gone.
    const QPointer<HotkeyRegistrar> self(this);
    m_center.setOnModifierDoubleTapPostActivationTapSuppressed([self](quint32 modifierMask) {
        if (self)
            self->m_host.recordModifierDoubleTapPostActivationTapSuppressed(modifierMask);
    });

    // The key combinations taken in this pass and by whom. A combination stays taken even
    // when its registration failed, so that no second owner silently gets it instead.
    QHash<Hotkey, ShortcutValidationScope> taken;
    const auto neverOnSingleTap = [] { return false; };

    const auto registerOwner = [&](const ShortcutValidationScope& scope, const Hotkey& hotkey, const QString& ownerName,
                                   std::function<bool()> activatesOnSingleModifierTap, std::function<void()> action) {
        if (hotkey.isOff())
            return;
        if (const auto holder = taken.constFind(hotkey); holder != taken.constEnd()) {
            if (holder->logicalOwner() != scope.logicalOwner())
                appendIssue({ scope, ownerName, hotkey, HotkeyRegistrationFailure::duplicateShortcut() });
            return;
        }
        taken.insert(hotkey, scope);
        auto registration = m_center.registerHotkey(hotkey, std::move(activatesOnSingleModifierTap), std::move(action));
        // Which shortcut each pass gave to whom, and which it could not: without this, a
        // shortcut that does nothing cannot be told from a press that never arrived.
        if (!registration) {
            qCDebug(lcHotkeyRegistrar) << "shortcut" << hotkey.displayString() << "of" << ownerName << "not registered, failure"
                                       << int(registration.error().kind()) << "status" << registration.error().status();
            appendIssue({ scope, ownerName, hotkey, registration.error() });
        } else {
            qCDebug(lcHotkeyRegistrar) << "shortcut" << hotkey.displayString() << "registered for" << ownerName;
        }
    };

    const InterfaceLanguage language = settings.interfaceLanguage;

    registerOwner(
        ShortcutValidationScope::base(), settings.baseHotkey,
        shortcut_owner_names::base(language, m_catalog),
        [self] { return self && self->m_host.isRecordingBuiltInMessagePolish(); },
        [self] {
            if (self)
                self->pressBase();
        });
    registerOwner(ShortcutValidationScope::voiceInput(), settings.voiceInputModule.shortcut,
        shortcut_owner_names::voiceInput(language, m_catalog),
        neverOnSingleTap, [self] {
            if (self)
                self->pressVoiceInput();
        });
    registerOwner(ShortcutValidationScope::smartActions(), settings.translationModule.shortcut,
        shortcut_owner_names::smartActions(language), neverOnSingleTap, [self] {
            if (self)
                self->pressSmartActions();
        });
    registerOwner(ShortcutValidationScope::commonTexts(), commonTextsHotkey,
        shortcut_owner_names::commonTexts(language, m_catalog),
        neverOnSingleTap, [self] {
            if (self)
                self->pressCommonTexts();
        });
    for (const ExpressionAgent& agent : workspace.orderedAgents()) {
        const QUuid agentID = agent.id;
        registerOwner(ShortcutValidationScope::agent(agentID), agent.shortcut, shortcut_owner_names::agent(agent.name),
            neverOnSingleTap, [self, agentID] {
                if (self)
                    self->pressAgent(agentID);
            });
    }
}

void HotkeyRegistrar::setIssues(QList<HotkeyRegistrationIssue> issues)
{
    if (storeObserved(m_issues, std::move(issues)))
        emit hotkeyRegistrationIssuesChanged();
}

void HotkeyRegistrar::appendIssue(HotkeyRegistrationIssue issue)
{
    m_issues.append(std::move(issue));
    emit hotkeyRegistrationIssuesChanged();
}

void HotkeyRegistrar::setOnboardingHotkeyGate(const std::optional<OnboardingHotkeyGate>& gate)
{
    if (gate == m_gate)
        return;
    m_gate = gate;
    emit onboardingHotkeyGateChanged();

    if (gate && gate->kind() == OnboardingHotkeyGate::Kind::vozudiRidiDemo)
        m_host.armOnboardingVozudiRidiLifecycle(gate->agentID());
    else
        m_host.resetOnboardingVozudiRidiLifecycle();
    m_host.clearOnboardingSmartActionsHUDPhase();
    m_host.followSmartActionsPanelPhase(gate && gate->kind() == OnboardingHotkeyGate::Kind::smartActionsDemo);
}

bool HotkeyRegistrar::shouldBlockOnboardingHotkeyAction(const HotkeyInvocation::Kind& kind) const
{
    return OnboardingHotkeyGate::blocks(m_gate, kind);
}

bool HotkeyRegistrar::holdsBack(bool blocked)
{
    if (!blocked)
        return blocked;
    qCDebug(lcHotkeyRegistrar) << "a shortcut held back by the onboarding's step";
    m_heldBack = true;
    // The person's next input is read from the program's own windows, where the onboarding
    // that holds presses back has the keyboard.
    if (!m_watchingInput && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_watchingInput = true;
    }
    return blocked;
}

void HotkeyRegistrar::forgetHeldBackPress()
{
    m_heldBack = false;
    if (m_watchingInput && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_watchingInput = false;
}

bool HotkeyRegistrar::takeHeldBackPress()
{
    const bool heldBack = m_heldBack;
    forgetHeldBackPress();
    return heldBack;
}

bool HotkeyRegistrar::eventFilter(QObject* watched, QEvent* event)
{
    // A window's input reaches the window first and its widgets after: its delivery sees each
    // press once.
    if (!m_heldBack || !watched->isWindowType())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        forgetHeldBackPress();
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            // The held-back shortcut's own modifiers, or the next one's: no key of their own.
            break;
        case Qt::Key_Escape:
            // The Escape the window it goes to may take (it asks later, and not always in this
            // delivery, which may come twice); taken, the press is used up.
            break;
        default:
            forgetHeldBackPress();
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HotkeyRegistrar::pressBase()
{
    // A double tap of the base modifier also happens while typing during another
    // assistant's recording; it must not end or restart that recording.
    if (m_host.currentBaseHotkey().isDoubleTap() && m_host.isRecording() && !m_host.isRecordingBuiltInMessagePolish())
        return;
    const auto kind = HotkeyInvocation::Kind::base();
    m_host.recordHotkeyInvocation(kind);
    if (holdsBack(shouldBlockOnboardingHotkeyAction(kind)))
        return;
    m_host.suppressInteractionAnchorCapture(interactionAnchorSuppressionSeconds);
    m_host.toggleBaseRecording();
}

void HotkeyRegistrar::pressVoiceInput()
{
    const auto kind = HotkeyInvocation::Kind::voiceInput();
    m_host.recordHotkeyInvocation(kind);
    if (holdsBack(shouldBlockOnboardingHotkeyAction(kind)))
        return;
    m_host.suppressInteractionAnchorCapture(interactionAnchorSuppressionSeconds);
    m_host.toggleVoiceInputRecording();
}

void HotkeyRegistrar::pressSmartActions()
{
    const auto kind = HotkeyInvocation::Kind::smartActions();
    m_host.recordHotkeyInvocation(kind);
    if (holdsBack(shouldBlockOnboardingHotkeyAction(kind)))
        return;
    m_host.suppressInteractionAnchorCapture(interactionAnchorSuppressionSeconds);
    m_host.toggleTranslationRecording();
}

void HotkeyRegistrar::pressCommonTexts()
{
    if (holdsBack(shouldBlockOnboardingUtilityHotkeyAction()))
        return;
    m_host.suppressInteractionAnchorCapture(interactionAnchorSuppressionSeconds);
    m_host.toggleCommonTextPalette(QStringLiteral("hotkey"));
}

void HotkeyRegistrar::pressAgent(const QUuid& agentID)
{
    const auto kind = HotkeyInvocation::Kind::agent(agentID);
    m_host.recordHotkeyInvocation(kind);
    if (holdsBack(shouldBlockOnboardingHotkeyAction(kind)))
        return;
    m_host.suppressInteractionAnchorCapture(interactionAnchorSuppressionSeconds);
    m_host.toggleAgentRecording(
        agentID, QStringLiteral("hotkey"), QStringLiteral("global_hotkey"), VoiceCaptureInvocation::other);
}

} // namespace venkal

#include "moc_hotkey_registrar.cpp"
