#pragma once

#include "app/shortcuts/hotkey.h"
#include "app/shortcuts/hotkey_center.h"
#include "app/shortcuts/hotkey_invocation.h"
#include "app/shortcuts/hotkey_registration_issue.h"
#include "app/localization/interface_language.h"
#include "app/shortcuts/onboarding_hotkey_gate.h"
#include "app/recording/recording_session.h"
#include "app/shortcuts/shortcut_validation_scope.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

namespace venkal {

struct AppSettings;
struct ExpressionWorkspace;

// Registers every global shortcut of the application with the shortcut center in one
// pass, keeps the shortcuts of different owners apart, and lists what could not be
// registered. It also holds the onboarding gate that decides which shortcuts act while a
// demo runs. The hub owns one and starts a pass whenever the shortcuts may have changed.
// GUI thread only.
class HotkeyRegistrar : public QObject {
    Q_OBJECT

public:
    // What a press reaches, and what the onboarding gate changes: the hub's own operations.
    // The host outlives its registrar.
    class Host {
    public:
        virtual ~Host() = default;

        // Read when a shortcut is pressed, never copied at registration.
        virtual Hotkey currentBaseHotkey() const = 0;
        virtual bool isRecording() const = 0;
        // A recording of the built-in AI dictation assistant is running.
        virtual bool isRecordingBuiltInMessagePolish() const = 0;

        virtual void recordHotkeyInvocation(const HotkeyInvocation::Kind& kind) = 0;
        virtual void suppressInteractionAnchorCapture(double seconds) = 0;
        virtual void toggleBaseRecording() = 0;
        virtual void toggleVoiceInputRecording() = 0;
        virtual void toggleTranslationRecording() = 0;
        virtual void toggleCommonTextPalette(const QString& entrySource) = 0;
        virtual void toggleAgentRecording(const QUuid& agentID, const QString& analyticsEntrySource,
            const QString& analyticsSurface, VoiceCaptureInvocation invocation)
            = 0;
        virtual void recordModifierDoubleTapPostActivationTapSuppressed(quint32 modifierMask) = 0;

        // The voice-command demo's lifecycle: armed for an assistant, or back to its start
        // (phase teaching, a fresh activation, no assistant, recording, task or run).
        virtual void armOnboardingVozudiRidiLifecycle(const QUuid& agentID) = 0;
        virtual void resetOnboardingVozudiRidiLifecycle() = 0;
        // Clears the smart-actions panel phase the demo follows, when one is stored.
        virtual void clearOnboardingSmartActionsHUDPhase() = 0;
        // true: the smart-actions panel reports each phase change to the hub (the callback
        // holds the hub weakly); false: the panel's callback is removed.
        virtual void followSmartActionsPanelPhase(bool following) = 0;
    };

    // The fixed shortcut of the common-texts palette, Option-C.
    static constexpr Hotkey commonTextsHotkey { 8, Hotkey::option };
    // How long the key events of a press are kept from becoming the interaction anchor.
    static constexpr double interactionAnchorSuppressionSeconds = 0.35;

    HotkeyRegistrar(HotkeyCenter& center, Host& host, LocalizedTextLookup catalog = {}, QObject* parent = nullptr);
    ~HotkeyRegistrar() override;

    // Replaces every registration: the base, voice-input, smart-actions and common-texts
    // shortcuts, then each assistant's in the workspace's display order.
    // The first owner of a key combination keeps it, also when its registration failed; a
    // later owner of the same feature is skipped silently, any other owner is listed as a
    // duplicate. Reads the settings and assistants now; keeps no copy.
    void configureHotkeys(const AppSettings& settings, const ExpressionWorkspace& workspace,
        bool rebuildingModifierGestureMonitors = false);

    // The shortcuts the last pass could not register, in owner order.
    const QList<HotkeyRegistrationIssue>& hotkeyRegistrationIssues() const { return m_issues; }

    const std::optional<OnboardingHotkeyGate>& onboardingHotkeyGate() const { return m_gate; }
    // Setting the gate already in place does nothing at all.
    void setOnboardingHotkeyGate(const std::optional<OnboardingHotkeyGate>& gate);
    bool shouldBlockOnboardingHotkeyAction(const HotkeyInvocation::Kind& kind) const;
    // Utility shortcuts (the common-texts palette) act only when no gate is set.
    bool shouldBlockOnboardingUtilityHotkeyAction() const { return m_gate.has_value(); }
    // Whether the gate held a press back and the Escape asked about is the person's first press
    // since, wherever they pressed: the person pressed a shortcut a demo's step does not let act,
    // and the Escape that comes next was meant for what they expected that press to open, not for
    // the onboarding window. A key or click since (in another application too), or an Escape
    // before this one that went elsewhere, makes it a fresh Escape. Asked, the press is used up.
    bool takeHeldBackPress();

signals:
    void hotkeyRegistrationIssuesChanged();
    void onboardingHotkeyGateChanged();

private:
    void setIssues(QList<HotkeyRegistrationIssue> issues);
    void appendIssue(HotkeyRegistrationIssue issue);

    void pressBase();
    void pressVoiceInput();
    void pressSmartActions();
    void pressCommonTexts();
    void pressAgent(const QUuid& agentID);

    HotkeyCenter& m_center;
    Host& m_host;
    LocalizedTextLookup m_catalog;
    QList<HotkeyRegistrationIssue> m_issues;
    // Whether the gate stops the press; when it does, the press is kept for takeHeldBackPress
    // until the person's next key or click.
    bool holdsBack(bool blocked);
    void forgetHeldBackPress();
    void personPressed(const HotkeyCenter::PersonPress& press);

    std::optional<OnboardingHotkeyGate> m_gate;
    bool m_heldBack = false;
    // The desktop told of an Escape after the held-back press: the one the window asks about,
    // or one that went elsewhere if another follows.
    bool m_escapeAfterHeldBack = false;
    // The desktop's time of the held-back press: a press the desktop tells of later, made
    // before it, does not let it go.
    std::optional<quint32> m_heldBackAt;
};

} // namespace venkal
