#pragma once

#include "app/hub/hub_services.h"
#include "app/recording/recording_session.h"

#include <QStringList>
#include <QUuid>

#include <functional>
#include <utility>

namespace venkal::testing {

// Diagnostics that do nothing: a test overrides only the calls it watches.
class QuietDiagnostics : public DiagnosticsHubService {
public:
    void loadUsageStats() override { }
    void reloadScopedUsageStats() override { }
    void reloadPipelineDiagnostics() override { }
    void configureResponsivenessMonitoring() override { }
    void stopResponsivenessMonitoring() override { }
    void trackAppOpened(const QString&) override { }
    void logEvent(const QString&, const QVariantMap&) override { }
    void syncUserProperties(const AppSettings&, const ExpressionWorkspace&, const PermissionSnapshot&,
        const std::optional<FirebaseAuthenticatedUser>&) override
    {
    }
};

// Hub services that only write down what the hub asked of them, one line per call
// ("toggleAgentRecording <id> hotkey global_hotkey other"), into a shared log.
class ScriptedRecordingControl final : public RecordingControlHubService {
public:
    explicit ScriptedRecordingControl(std::function<void(const QString&)> note) : m_note(std::move(note)) { }

    void recordHotkeyInvocation(const HotkeyInvocation::Kind&) override { m_note(QStringLiteral("recordHotkeyInvocation")); }
    void toggleBaseRecording() override { m_note(QStringLiteral("toggleBaseRecording")); }
    void toggleVoiceInputRecording() override { m_note(QStringLiteral("toggleVoiceInputRecording")); }
    void toggleTranslationRecording() override { m_note(QStringLiteral("toggleTranslationRecording")); }
    void toggleCommonTextPalette(const QString& entrySource) override
    {
        m_note(QStringLiteral("toggleCommonTextPalette ") + entrySource);
    }
    void toggleAgentRecording(const QUuid& agentID, const QString& analyticsEntrySource, const QString& analyticsSurface,
        VoiceCaptureInvocation invocation) override
    {
        m_note(QStringLiteral("toggleAgentRecording %1 %2 %3 %4")
                   .arg(agentID.toString(QUuid::WithoutBraces), analyticsEntrySource, analyticsSurface,
                        invocation == VoiceCaptureInvocation::other ? QStringLiteral("other")
                                                                    : QStringLiteral("baseModifierDoubleTapMessagePolish")));
    }
    void recordModifierDoubleTapPostActivationTapSuppressed(quint32) override { }
    AudioRecorder* recorder() override { return nullptr; }
    AudioRecorder* benchmarkRecorder() override { return nullptr; }
    // Noted ("cancelActiveVoiceOperationViaEscape <source>") only when a voice operation is under
    // way (`voiceOperationUnderWay`), which the Escape then ends.
    bool cancelActiveVoiceOperationViaEscape(const QString& source) override
    {
        if (!std::exchange(voiceOperationUnderWay, false))
            return false;
        m_note(QStringLiteral("cancelActiveVoiceOperationViaEscape ") + source);
        return true;
    }
    bool voiceOperationUnderWay = false;

private:
    std::function<void(const QString&)> m_note;
};

class ScriptedContentActions final : public ContentActionHubService {
public:
    explicit ScriptedContentActions(std::function<void(const QString&)> note) : m_note(std::move(note)) { }

    void migrateLegacyUnknownOutcomesForCurrentScope() override { }
    void reconcileInterrupted(const std::optional<QString>&, const QString&) override { }
    void restoreRestartedUnknownOutcomeIfNeeded() override { }
    void refreshPendingVoiceCommandTasks() override { m_note(QStringLiteral("refreshPendingVoiceCommandTasks")); }
    void refreshPendingCastTasks() override { m_note(QStringLiteral("refreshPendingCastTasks")); }
    void resumePendingVoiceCommandTask(const QUuid& entryID) override
    {
        m_note(QStringLiteral("resumePendingVoiceCommandTask ") + entryID.toString(QUuid::WithoutBraces));
    }
    void resumePendingCastTask(const QUuid& entryID) override
    {
        m_note(QStringLiteral("resumePendingCastTask ") + entryID.toString(QUuid::WithoutBraces));
    }
    bool canResumePendingVoiceCommandTask() const override { return resumesVoiceCommandTask; }
    void whenPendingTasksListed(std::function<void()> listed) override
    {
        if (holdsListing)
            m_whenListed.append(std::move(listed));
        else
            listed();
    }
    // The held listing ends: who waited for it is told.
    void endListing()
    {
        holdsListing = false;
        for (std::function<void()>& listed : std::exchange(m_whenListed, {}))
            listed();
    }

    // The feature's own resume rule, as the test sets it.
    bool resumesVoiceCommandTask = true;
    // Whether its listing of parked work is under way until endListing.
    bool holdsListing = false;

private:
    std::function<void(const QString&)> m_note;
    QList<std::function<void()>> m_whenListed;
};

}  // namespace venkal::testing
