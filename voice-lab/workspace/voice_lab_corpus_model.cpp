#include "voice-lab/workspace/voice_lab_corpus_model.h"

#include "app/localization/interface_locale.h"
#include "app/localization/venkal_copy.h"
#include "audio/devices/audio_input_transport_type.h"
#include "voice-lab/workspace/benchmark_lab_model.h"

#include <QLocale>

#include <cmath>

namespace venkal {

namespace {

constexpr QChar corpusEmDash(0x2014);

} // namespace

VoiceLabCorpusModel::VoiceLabCorpusModel(const BenchmarkLabHost& host, VoiceLabCaptureController& controller)
    : m_host(host)
    , m_controller(controller)
{
}

QString VoiceLabCorpusModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(m_host.language()).text(chinese, english);
}

QString VoiceLabCorpusModel::microphoneName() const
{
    const std::optional<AudioInputDeviceInfo>& device = m_controller.recommendedInputDevice();
    return device ? device->displayName() : text(QStringLiteral("未检测到"), QStringLiteral("Not detected"));
}

std::optional<QString> VoiceLabCorpusModel::microphoneDetail() const
{
    const std::optional<AudioInputDeviceInfo>& device = m_controller.recommendedInputDevice();
    if (!device)
        return std::nullopt;
    return AudioInputTransport::rawValue(device->transportType) + QStringLiteral(" \u00B7 ")
        + QString::number(device->sampleRateHz.value_or(0)) + QStringLiteral(" Hz \u00B7 ")
        + QString::number(device->inputChannelCount) + QStringLiteral(" ch");
}

QList<VoiceLabCorpusModel::LanguageTile> VoiceLabCorpusModel::languageTiles() const
{
    QList<LanguageTile> tiles;
    const std::optional<VoiceLabScriptPack>& pack = m_controller.pack();
    for (VoiceLabScriptLanguage language : VoiceLabScriptLanguages::allCases()) {
        LanguageTile tile { language, VoiceLabScriptLanguages::title(language, m_host.language()) };
        if (pack)
            tile.total = int(std::count_if(pack->samples.cbegin(), pack->samples.cend(),
                [language](const VoiceLabScript& script) { return script.language == language; }));
        tile.recorded = m_controller.recordedCount(language);
        tile.selected = m_controller.selectedLanguage() == language;
        tiles.append(tile);
    }
    return tiles;
}

QList<QPair<QString, QString>> VoiceLabCorpusModel::pickerEntries() const
{
    QList<QPair<QString, QString>> entries;
    for (const VoiceLabScript& script : m_controller.filteredSamples())
        entries.append({ script.id, script.title });
    return entries;
}

QString VoiceLabCorpusModel::sampleBinding() const
{
    const std::optional<VoiceLabScript> selected = m_controller.selectedSample();
    return selected ? selected->id : QString();
}

void VoiceLabCorpusModel::setSampleBinding(const QString& id)
{
    m_controller.discardPendingCapture();
    m_controller.setSelectedSampleID(id);
}

QList<VoiceLabCorpusModel::StatusPill> VoiceLabCorpusModel::statusPills(const VoiceLabScript& sample) const
{
    const bool recorded = m_controller.latestTake(sample.id).has_value();
    return {
        recorded ? StatusPill { text(QStringLiteral("已录制"), QStringLiteral("Recorded")), true }
                 : StatusPill { text(QStringLiteral("未录制"), QStringLiteral("Not recorded")), false },
        { VenkalCopy(m_host.language())
                .templateText(QStringLiteral("{0} 个 take"), QStringLiteral("{0} takes"), { QString::number(m_controller.takeCount(sample.id)) }),
            false },
    };
}

QStringList VoiceLabCorpusModel::riskChips(const VoiceLabScript& sample)
{
    QStringList chips;
    for (const QString& tag : sample.riskTags.mid(0, 5))
        chips.append(QString(tag).replace(QLatin1Char('_'), QLatin1Char(' ')));
    return chips;
}

std::optional<QString> VoiceLabCorpusModel::protectedFactsLine(const VoiceLabScript& sample) const
{
    if (sample.protectedFacts.isEmpty())
        return std::nullopt;
    return VenkalCopy(m_host.language())
        .templateText(QStringLiteral("保护内容：{0}"), QStringLiteral("Protected facts: {0}"), { sample.protectedFacts.join(QStringLiteral(" \u00B7 ")) });
}

bool VoiceLabCorpusModel::pendingBelongsTo(const VoiceLabScript& sample) const
{
    const auto& pending = m_controller.pendingCapture();
    return pending && pending->sampleID == sample.id;
}

VoiceLabCorpusModel::ControlsState VoiceLabCorpusModel::controlsState(const VoiceLabScript& sample) const
{
    if (m_controller.isRecording())
        return ControlsState::recording;
    return pendingBelongsTo(sample) ? ControlsState::pending : ControlsState::idle;
}

QList<VoiceLabCorpusModel::Button> VoiceLabCorpusModel::buttons(const VoiceLabScript& sample) const
{
    switch (controlsState(sample)) {
    case ControlsState::recording:
        return {
            { ButtonAction::stop, text(QStringLiteral("停止录音"), QStringLiteral("Stop recording")), QStringLiteral("stop.fill"), ButtonLook::prominentWarning },
            { ButtonAction::cancel, text(QStringLiteral("取消"), QStringLiteral("Cancel")), QString(), ButtonLook::bordered },
        };
    case ControlsState::pending:
        return {
            m_controller.isPlaying()
                ? Button { ButtonAction::togglePlayback, text(QStringLiteral("停止播放"), QStringLiteral("Stop playback")), QStringLiteral("stop.circle"), ButtonLook::borderedProminent }
                : Button { ButtonAction::togglePlayback, text(QStringLiteral("试听"), QStringLiteral("Play take")), QStringLiteral("play.fill"), ButtonLook::borderedProminent },
            { ButtonAction::accept, text(QStringLiteral("接受并保存"), QStringLiteral("Accept and save")), QString(), ButtonLook::prominentSuccess },
            { ButtonAction::retake, text(QStringLiteral("重录"), QStringLiteral("Retake")), QString(), ButtonLook::bordered },
        };
    case ControlsState::idle:
        break;
    }
    const bool hasTake = m_controller.latestTake(sample.id).has_value();
    QList<Button> idle { { ButtonAction::record,
        hasTake ? text(QStringLiteral("录制新 take"), QStringLiteral("Record another take"))
                : text(QStringLiteral("开始录音"), QStringLiteral("Start recording")),
        QStringLiteral("mic.fill"), ButtonLook::prominentWarning,
        !m_host.isRecording() && !m_host.isBusy() && !m_host.isBenchmarkRecording() } };
    if (hasTake)
        idle.append({ ButtonAction::playSaved, text(QStringLiteral("播放已保存"), QStringLiteral("Play saved take")), QStringLiteral("play.fill"), ButtonLook::bordered });
    return idle;
}

void VoiceLabCorpusModel::press(ButtonAction action, const VoiceLabScript& sample)
{
    switch (action) {
    case ButtonAction::stop:
        m_controller.stopRecording(sample);
        return;
    case ButtonAction::cancel:
        m_controller.cancelRecording();
        return;
    case ButtonAction::togglePlayback:
        // Read again: the take may have gone since the row was drawn.
        if (const auto& pending = m_controller.pendingCapture())
            m_controller.togglePlayback(pending->filePath);
        return;
    case ButtonAction::accept:
        m_controller.acceptPendingCapture(sample);
        return;
    case ButtonAction::retake:
    case ButtonAction::record:
        m_controller.startRecording(sample);
        return;
    case ButtonAction::playSaved:
        m_controller.playLatestTake(sample.id);
        return;
    }
}

QList<VoiceLabCorpusModel::Metric> VoiceLabCorpusModel::statusMetrics(const VoiceLabScript& sample) const
{
    const QString durationLabel = text(QStringLiteral("时长"), QStringLiteral("Duration"));
    const QString deviceLabel = text(QStringLiteral("设备"), QStringLiteral("Device"));
    if (pendingBelongsTo(sample)) {
        const VoiceLabCaptureController::PendingCapture& pending = *m_controller.pendingCapture();
        const VoiceInputAudioDiagnostics& measured = pending.diagnostics;
        return {
            { durationLabel, durationText(measured.durationMs) },
            { QStringLiteral("Peak"), decibelText(measured.normalizedPeak) },
            { QStringLiteral("RMS"), decibelText(measured.normalizedRMS) },
            { text(QStringLiteral("格式"), QStringLiteral("Format")), formatText(measured.sampleRateHz, measured.channelCount) },
            { deviceLabel, pending.inputDevice ? pending.inputDevice->displayName() : QString(corpusEmDash) },
        };
    }
    const std::optional<VoiceLabCorpusTake> take = m_controller.latestTake(sample.id);
    if (!take)
        return {};
    const QDateTime captured = take->capturedAt.toLocalTime();
    const QLocale locale = interface_language::displayLocale(m_host.language());
    return {
        { text(QStringLiteral("最新保存"), QStringLiteral("Latest saved")),
            locale.toString(captured.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(captured.time(), interface_language::timeFormat(locale, false)) },
        { durationLabel, durationText(take->durationMs) },
        { QStringLiteral("RMS"), decibelText(take->normalizedRMS) },
        { deviceLabel, take->inputDeviceName.value_or(QString(corpusEmDash)) },
    };
}

QString VoiceLabCorpusModel::datasetPath() const
{
    return m_controller.datasetDirectoryPath().value_or(QString(corpusEmDash));
}

QString VoiceLabCorpusModel::errorMessage() const
{
    return m_controller.message().value_or(text(QStringLiteral("未知错误"), QStringLiteral("Unknown error")));
}

QString VoiceLabCorpusModel::durationText(const std::optional<qint64>& milliseconds)
{
    return milliseconds ? QString::asprintf("%.1fs", double(*milliseconds) / 1000.0) : QString(corpusEmDash);
}

QString VoiceLabCorpusModel::decibelText(const std::optional<double>& level)
{
    // Zero, a negative level and not-a-number have no decibel value.
    if (!level || !(*level > 0))
        return QString(corpusEmDash);
    return QString::asprintf("%.1f dB", 20.0 * std::log10(*level));
}

QString VoiceLabCorpusModel::formatText(const std::optional<int>& sampleRateHz, const std::optional<int>& channelCount)
{
    return QString::number(sampleRateHz.value_or(0)) + QStringLiteral(" Hz \u00B7 ") + QString::number(channelCount.value_or(0))
        + QStringLiteral(" ch");
}

} // namespace venkal
