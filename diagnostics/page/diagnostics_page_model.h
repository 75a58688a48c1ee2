#pragma once

#include "app/errors/app_error_log_entry.h"
#include "app/localization/interface_language.h"
#include "app/recording/pipeline_diagnostics_profile_stats.h"
#include "app/recording/pipeline_diagnostics_stats.h"
#include "insertion/writeback/coordinator/writeback_fixture_launcher.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// What the Diagnostics page reads and asks of the application. The program's host answers
// from the hub and the root view; tests script it.
class DiagnosticsPageHost {
public:
    virtual ~DiagnosticsPageHost() = default;

    virtual InterfaceLanguage language() const = 0;
    virtual bool internalTestMode() const = 0;
    // Read only while internal test mode is on.
    virtual bool internalTestUISwitch() const = 0;

    virtual QString backendSummary() const = 0;
    virtual QString localDataSummary() const = 0;
    // The local analytics log, the only place this build sends analytics to.
    virtual QString analyticsLogPath() const = 0;

    virtual const PipelineDiagnosticsStats& pipelineDiagnostics() const = 0;
    virtual std::optional<PipelineDiagnosticsProfileStats> firebasePipelineDiagnostics() const = 0;
    virtual QList<PipelineDiagnosticsProfileStats> pipelineDiagnosticsComparisons() const = 0;

    virtual QList<AppErrorLogEntry> errorLogEntries() const = 0;
    virtual void copyLatestErrorLog() = 0;
    virtual void clearErrorLogs() = 0;
    virtual void copyErrorLogEntry(const QUuid& id) = 0;

    virtual QString authDebugMessage() const = 0;
    virtual void setAuthDebugMessage(const QString& message) = 0;
    virtual void copyText(const QString& text) = 0;

    virtual void previewOnboarding() = 0;
    virtual void previewInstaller() = 0;
    virtual void checkForUpdates(const QString& source) = 0;
    virtual void presentRequiredUpdatePreview(const QString& source) = 0;
    virtual void clearRequiredUpdatePreview(const QString& source) = 0;

    virtual std::optional<WritebackFixtureLaunchResult> fixtureLaunchResult() const = 0;
    virtual void launchWritebackFixture() = 0;

    // Calls `changed` on every change of what the getters answer while `context` lives.
    virtual void observe(QObject* context, std::function<void()> changed) = 0;
};

// The internal Diagnostics page: which panels it shows, their texts and figures, and the
// actions of its buttons. It keeps no state; every read answers from the host as it is now.
class DiagnosticsPageModel {
public:
    enum class Panel { testEnvironment, previewLab, writebackFixture, pipeline, errorLog };
    enum class PreviewAction { onboarding, installer, checkUpdates, forceUpdate, clearForceUpdate };
    enum class Tint { brand, warning, danger, textSecondary };
    struct PreviewButton {
        PreviewAction action;
        QString title;
        QString symbol;
        Tint tint;
    };
    struct PreviewSection {
        QString title;
        QString subtitle;
        QList<PreviewButton> buttons;
        // The sign-in section holds the message with Copy and Clear instead of buttons.
        bool isSignInDebug = false;
    };
    struct StageCard {
        QString title;
        QString value;
        QString detail;
        QString total;
        int accent = 0;  // the stage's place in the stage table
    };
    struct StageSection {
        QString title;
        QString subtitle;
        QString runCount;
        QList<StageCard> cards;
    };
    struct ComparisonRow {
        QString id;
        QString rewriteName;
        QString speechName;
        std::optional<QString> reasoning;
        QString runCount;
        QList<QPair<QString, QString>> metrics;
    };

    static constexpr int shownErrorEntries = 6;
    static constexpr const char* previewSource = "diagnostics_preview_lab";

    explicit DiagnosticsPageModel(DiagnosticsPageHost& host);

    DiagnosticsPageHost& host() const { return m_host; }
    QString text(const QString& chinese, const QString& english) const;
    bool showsInternalTestUI() const;
    QList<Panel> panels() const;

    // The line naming the local analytics log under the two summaries.
    QString analyticsLogLine() const;

    // ---- Preview lab
    QList<PreviewSection> previewSections() const;
    void press(PreviewAction action);
    void copyAuthDebugMessage();
    void clearAuthDebugMessage();

    // ---- Writeback fixture
    std::optional<QString> fixtureStatus() const;

    // ---- Pipeline
    QStringList pipelineChips() const;
    bool pipelineHasSamples() const;
    QList<StageSection> stageSections() const;
    QList<ComparisonRow> comparisonRows() const;
    QString runCountText(qint64 runs) const;
    QString latency(double seconds) const;

    // ---- Error log
    QString errorCountChip() const;
    QList<AppErrorLogEntry> shownErrorLogEntries() const;
    QString errorTime(const AppErrorLogEntry& entry) const;

private:
    StageSection stageSection(const QString& title, const QString& subtitle, const PipelineDiagnosticsStats& stats) const;

    DiagnosticsPageHost& m_host;
};

} // namespace venkal
