#pragma once

#include "voice-lab/capture/voice_lab_capture_controller.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

class BenchmarkLabHost;

// The corpus capture section: what it shows of the capture controller and the two choices it
// hands back to it (a language, a script). It keeps no state; every read answers from the
// controller and the application as they are now.
class VoiceLabCorpusModel {
public:
    struct LanguageTile {
        VoiceLabScriptLanguage language;
        QString title;
        int recorded = 0;
        int total = 0;
        bool selected = false;
        QString countText() const { return QStringLiteral("%1/%2").arg(recorded).arg(total); }
        int progressTotal() const { return std::max(total, 1); }
    };
    struct StatusPill {
        QString text;
        bool highlighted = false;
    };
    enum class ControlsState { recording, pending, idle };
    enum class ButtonAction { stop, cancel, togglePlayback, accept, retake, record, playSaved };
    enum class ButtonLook { prominentWarning, prominentSuccess, bordered, borderedProminent };
    struct Button {
        ButtonAction action;
        QString title;
        QString symbol;
        ButtonLook look = ButtonLook::bordered;
        bool enabled = true;
    };
    struct Metric {
        QString label;
        QString value;
        bool operator==(const Metric&) const = default;
    };

    VoiceLabCorpusModel(const BenchmarkLabHost& host, VoiceLabCaptureController& controller);

    VoiceLabCaptureController& controller() const { return m_controller; }
    QString text(const QString& chinese, const QString& english) const;

    // ---- Header
    QString microphoneName() const;
    std::optional<QString> microphoneDetail() const;

    QList<LanguageTile> languageTiles() const;
    QList<QPair<QString, QString>> pickerEntries() const;
    QString sampleBinding() const;
    // Discards a pending take first, also when the choice is the current one.
    void setSampleBinding(const QString& id);
    QList<StatusPill> statusPills(const VoiceLabScript& sample) const;
    // The first five risk tags, with spaces for underscores.
    static QStringList riskChips(const VoiceLabScript& sample);
    std::optional<QString> protectedFactsLine(const VoiceLabScript& sample) const;

    // ---- Controls and status
    ControlsState controlsState(const VoiceLabScript& sample) const;
    QList<Button> buttons(const VoiceLabScript& sample) const;
    void press(ButtonAction action, const VoiceLabScript& sample);
    // The pending take's five measures, else the latest saved take's four, else nothing.
    QList<Metric> statusMetrics(const VoiceLabScript& sample) const;
    QString datasetPath() const;
    QString errorMessage() const;

    static QString durationText(const std::optional<qint64>& milliseconds);
    static QString decibelText(const std::optional<double>& level);
    static QString formatText(const std::optional<int>& sampleRateHz, const std::optional<int>& channelCount);

private:
    bool pendingBelongsTo(const VoiceLabScript& sample) const;

    const BenchmarkLabHost& m_host;
    VoiceLabCaptureController& m_controller;
};

} // namespace venkal
