#pragma once

#include "app/lifecycle/accessibility_prompter.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AccessibilitySwitch;
class PermissionProbe;
class SettingsPaneOpener;

// The application's gateway to the two permissions dictation needs, as this desktop has
// them. The microphone counts as authorized while the sound server lists an input device and
// as not determined otherwise (a desktop never denies it; asking again reads again).
// Accessibility counts as trusted while the session's assistive-technology bus is switched
// on; prompting for it switches the bus on, at most once per 15 s. GUI thread.
class PermissionsManager final : public AccessibilityPrompter {
public:
    // The capture service's authorization values; the raw numbers reach the console.
    enum class MicrophoneAuthorizationStatus {
        notDetermined = 0,
        restricted = 1,
        denied = 2,
        authorized = 3,
    };

    static constexpr std::chrono::seconds accessibilityPromptInterval { 15 };
    // The information dictionary's key whose text says why the application records; a
    // microphone is never asked for while it is missing or blank.
    static const QString microphoneUsageDescriptionKey;
    static const QString microphoneSettingsAnchor;
    static const QString accessibilitySettingsAnchor;
    static const QString calendarsSettingsAnchor;
    static const QString remindersSettingsAnchor;
    static const QString duplicatePromptMessage;

    struct Dependencies {
        std::shared_ptr<PermissionProbe> microphone;
        std::shared_ptr<PermissionProbe> accessibility;
        // None: a prompt only reads the probe.
        std::shared_ptr<AccessibilitySwitch> accessibilitySwitch;
        // None: no settings page opens.
        std::shared_ptr<SettingsPaneOpener> settingsPanes;
        // The wall clock when none is given.
        std::function<QDateTime()> now;
    };

    explicit PermissionsManager(Dependencies dependencies);
    ~PermissionsManager() override;

    QCoro::Task<MicrophoneAuthorizationStatus> microphoneAuthorizationStatus();
    // False without a usage description (nothing is read then). Otherwise true when
    // authorized; asks (reads again) when not determined; false when denied or restricted.
    QCoro::Task<bool> requestMicrophoneAccessIfNeeded();

    // Whether the process is trusted; with `prompt`, an untrusted process first asks for it.
    QCoro::Task<bool> accessibilityTrust(bool prompt);
    // Whether the process is trusted now, never prompting; trusted also forgets the last
    // prompt, so that a later loss of trust may be prompted for at once.
    QCoro::Task<bool> isAccessibilityTrusted();
    // Trusted: clears the last prompt time and answers true. Otherwise at most one prompt per
    // 15 s: a second one inside that time is skipped (and said in the log) and answers false.
    // A prompt that leaves the process trusted clears the time too.
    QCoro::Task<bool> promptAccessibilityIfNeeded() override;
    std::optional<QDateTime> lastAccessibilityPromptAt() const { return m_state->lastAccessibilityPromptAt; }
    void clearLastAccessibilityPromptAt() override { m_state->lastAccessibilityPromptAt.reset(); }

    // "Privacy_Microphone" opens the sound settings, "Privacy_Accessibility" the
    // accessibility settings, "Privacy_Calendars" and "Privacy_Reminders" the calendar
    // program; any other anchor opens nothing. Whether a page opened.
    bool openPrivacySettings(const QString& anchor);

private:
    // What a question still out may touch after the manager is gone: its tasks hold it.
    struct State {
        Dependencies dependencies;
        std::optional<QDateTime> lastAccessibilityPromptAt;
    };

    static QCoro::Task<MicrophoneAuthorizationStatus> readMicrophone(std::shared_ptr<PermissionProbe> probe);
    static QCoro::Task<bool> readAccessibility(std::shared_ptr<State> state, bool prompt);
    static QCoro::Task<bool> readTrustForgettingPrompt(std::shared_ptr<State> state);
    static bool hasUsageDescription(const QString& key);

    std::shared_ptr<State> m_state;
};

} // namespace venkal
