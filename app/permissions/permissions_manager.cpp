#include "app/permissions/permissions_manager.h"

#include "platform/access/accessibility_switch.h"
#include "platform/access/permission_probe.h"
#include "platform/access/settings_pane_opener.h"
#include "platform/system/process/info_dictionary.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPermissionsManager, "venkal.permissions")

namespace venkal {

const QString PermissionsManager::microphoneUsageDescriptionKey = QStringLiteral("NSMicrophoneUsageDescription");
const QString PermissionsManager::microphoneSettingsAnchor = QStringLiteral("Privacy_Microphone");
const QString PermissionsManager::accessibilitySettingsAnchor = QStringLiteral("Privacy_Accessibility");
const QString PermissionsManager::calendarsSettingsAnchor = QStringLiteral("Privacy_Calendars");
const QString PermissionsManager::remindersSettingsAnchor = QStringLiteral("Privacy_Reminders");
const QString PermissionsManager::duplicatePromptMessage
    = QStringLiteral("Skipping duplicate Accessibility prompt because a prompt was already requested recently.");

PermissionsManager::PermissionsManager(Dependencies dependencies)
    : m_state(std::make_shared<State>(State { std::move(dependencies), std::nullopt }))
{ }

PermissionsManager::~PermissionsManager() = default;

QCoro::Task<PermissionsManager::MicrophoneAuthorizationStatus> PermissionsManager::readMicrophone(
    std::shared_ptr<PermissionProbe> probe)
{
    if (!probe)
        co_return MicrophoneAuthorizationStatus::notDetermined;
    auto granted = probe->isGranted();
    const bool hasInput = co_await granted;
    co_return hasInput ? MicrophoneAuthorizationStatus::authorized : MicrophoneAuthorizationStatus::notDetermined;
}

QCoro::Task<PermissionsManager::MicrophoneAuthorizationStatus> PermissionsManager::microphoneAuthorizationStatus()
{
    return readMicrophone(m_state->dependencies.microphone);
}

namespace {

const char* microphoneStatusName(PermissionsManager::MicrophoneAuthorizationStatus status)
{
    switch (status) {
    case PermissionsManager::MicrophoneAuthorizationStatus::notDetermined:
        return "notDetermined";
    case PermissionsManager::MicrophoneAuthorizationStatus::restricted:
        return "restricted";
    case PermissionsManager::MicrophoneAuthorizationStatus::denied:
        return "denied";
    case PermissionsManager::MicrophoneAuthorizationStatus::authorized:
        return "authorized";
    }
    return "unknown";
}

} // namespace

bool PermissionsManager::hasUsageDescription(const QString& key)
{
    const std::optional<QString> text = InfoDictionary::main().string(key);
    return text && !text->trimmed().isEmpty();
}

QCoro::Task<bool> PermissionsManager::requestMicrophoneAccessIfNeeded()
{
    if (!hasUsageDescription(microphoneUsageDescriptionKey)) {
        qCCritical(lcPermissionsManager) << "Microphone usage description is missing from the information dictionary.";
        co_return false;
    }
    const std::shared_ptr<PermissionProbe> probe = m_state->dependencies.microphone;
    auto first = readMicrophone(probe);
    const MicrophoneAuthorizationStatus status = co_await first;
    qCInfo(lcPermissionsManager).nospace() << "Microphone request started. Status=" << microphoneStatusName(status);
    switch (status) {
    case MicrophoneAuthorizationStatus::authorized:
        qCInfo(lcPermissionsManager) << "Microphone already authorized.";
        co_return true;
    case MicrophoneAuthorizationStatus::denied:
    case MicrophoneAuthorizationStatus::restricted:
        qCInfo(lcPermissionsManager) << "Microphone request skipped because status is denied or restricted.";
        co_return false;
    case MicrophoneAuthorizationStatus::notDetermined:
        break;
    }
    // Nothing to ask on this desktop: a device plugged in since the first read is the answer.
    auto again = readMicrophone(probe);
    const MicrophoneAuthorizationStatus answered = co_await again;
    const bool granted = answered == MicrophoneAuthorizationStatus::authorized;
    qCInfo(lcPermissionsManager).nospace() << "Microphone request callback. Granted=" << granted;
    co_return granted;
}

QCoro::Task<bool> PermissionsManager::readAccessibility(std::shared_ptr<State> state, bool prompt)
{
    const std::shared_ptr<PermissionProbe> probe = state->dependencies.accessibility;
    const std::shared_ptr<AccessibilitySwitch> accessibilitySwitch = state->dependencies.accessibilitySwitch;
    if (!probe)
        co_return false;
    auto first = probe->isGranted();
    const bool trusted = co_await first;
    if (trusted || !prompt || !accessibilitySwitch)
        co_return trusted;
    auto switched = accessibilitySwitch->switchOn();
    co_await switched;
    auto again = probe->isGranted();
    const bool trustedNow = co_await again;
    co_return trustedNow;
}

QCoro::Task<bool> PermissionsManager::accessibilityTrust(bool prompt)
{
    return readAccessibility(m_state, prompt);
}

QCoro::Task<bool> PermissionsManager::readTrustForgettingPrompt(std::shared_ptr<State> state)
{
    auto trust = readAccessibility(state, false);
    const bool trusted = co_await trust;
    if (trusted)
        state->lastAccessibilityPromptAt.reset();
    co_return trusted;
}

QCoro::Task<bool> PermissionsManager::isAccessibilityTrusted()
{
    return readTrustForgettingPrompt(m_state);
}

QCoro::Task<bool> PermissionsManager::promptAccessibilityIfNeeded()
{
    const std::shared_ptr<State> state = m_state;
    const QDateTime current = state->dependencies.now ? state->dependencies.now() : QDateTime::currentDateTimeUtc();
    const qint64 sinceLastPrompt
        = state->lastAccessibilityPromptAt ? state->lastAccessibilityPromptAt->msecsTo(current) : -1;
    const bool promptedRecently = sinceLastPrompt >= 0
        && sinceLastPrompt < std::chrono::duration_cast<std::chrono::milliseconds>(accessibilityPromptInterval).count();
    // The time is taken before the trust is read, so that a second request arriving while
    // this one waits for the bus counts as a duplicate instead of prompting again.
    if (!promptedRecently)
        state->lastAccessibilityPromptAt = current;
    auto trustTask = readAccessibility(state, false);
    const bool trusted = co_await trustTask;
    if (trusted) {
        state->lastAccessibilityPromptAt.reset();
        co_return true;
    }
    if (promptedRecently) {
        qCInfo(lcPermissionsManager).noquote() << duplicatePromptMessage;
        co_return false;
    }
    auto promptTask = readAccessibility(state, true);
    const bool trustedNow = co_await promptTask;
    if (trustedNow)
        state->lastAccessibilityPromptAt.reset();
    co_return trustedNow;
}

bool PermissionsManager::openPrivacySettings(const QString& anchor)
{
    if (!m_state->dependencies.settingsPanes)
        return false;
    if (anchor == microphoneSettingsAnchor)
        return m_state->dependencies.settingsPanes->open(SettingsPaneOpener::Pane::sound);
    if (anchor == accessibilitySettingsAnchor)
        return m_state->dependencies.settingsPanes->open(SettingsPaneOpener::Pane::accessibility);
    // Events and task lists are refused here when the calendar service has none to offer:
    // the calendar program is where they are set up.
    if (anchor == calendarsSettingsAnchor || anchor == remindersSettingsAnchor)
        return m_state->dependencies.settingsPanes->open(SettingsPaneOpener::Pane::calendar);
    qCWarning(lcPermissionsManager) << "No settings page for" << anchor;
    return false;
}

} // namespace venkal
