#include "app/shortcuts/hotkey_registrar.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/observed.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/app_settings.h"
#include "app/shortcuts/hotkey_center.h"
#include "app/shortcuts/shortcut_owner_names.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>

#include <functional>
#include <utility>

Q_LOGGING_CATEGORY(lcHotkeyRegistrar, "venkal.hotkeys")

namespace venkal {

HotkeyRegistrar::HotkeyRegistrar(HotkeyCenter& center, Host& host, LocalizedTextLookup catalog, QObject* parent)
    : QObject(parent), m_center(center), m_host(host), m_catalog(std::move(catalog))
{
    // The person's presses as the desktop saw them, wherever they went: a key typed in another
    // application after a held-back shortcut is as much a next key as one typed in our windows.
    const QPointer<HotkeyRegistrar> self(this);
    m_center.setOnPersonPress([self](const HotkeyCenter::PersonPress& press) {
        if (self)
            self->personPressed(press);
    });
}

HotkeyRegistrar::~HotkeyRegistrar()
{
    m_center.setOnPersonPress({});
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
    m_escapeAfterHeldBack = false;
    m_heldBackAt = m_center.actionPressTime();
    return blocked;
}

void HotkeyRegistrar::forgetHeldBackPress()
{
    m_heldBack = false;
    m_escapeAfterHeldBack = false;
    m_heldBackAt.reset();
}

bool HotkeyRegistrar::takeHeldBackPress()
{
    // The Escape asked about, and every press before it, told by the desktop first: a screen
    // reader's bus hands the window its keys late, the desktop's report may come later still.
    if (m_heldBack)
        m_center.settlePersonPresses();
    const bool heldBack = m_heldBack;
    forgetHeldBackPress();
    return heldBack;
}

void HotkeyRegistrar::personPressed(const HotkeyCenter::PersonPress& press)
{
    if (!m_heldBack)
        return;
    // The shortcut and the person's other presses reach us by two ways, either of them late:
    // one the desktop saw before the shortcut is no press since. The times are the server's
    // 32-bit milliseconds, so the difference is right across a wrap.
    if (m_heldBackAt && press.serverTime != 0 && qint32(press.serverTime - *m_heldBackAt) < 0)
        return;
    // The first Escape may be the one the window asks about; a second means the first went where
    // nothing asked, and this one is fresh.
    if (press.kind == HotkeyCenter::PersonPress::Kind::escape && !m_escapeAfterHeldBack) {
        m_escapeAfterHeldBack = true;
        return;
    }
    qCDebug(lcHotkeyRegistrar) << "a held-back shortcut let go: the person pressed on";
    forgetHeldBackPress();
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
