#include "platform/fake/scripted_speech_recognition_service.h"

namespace venkal {

struct ScriptedSpeechRecognitionService::State {
    mutable std::mutex mutex;
    std::condition_variable released;
    QHash<QString, QString> supported;
    QStringList installed;
    QHash<QString, SpeechAssetStatus> statuses;
    std::function<bool(const QString&)> installer;
    std::optional<SpeechAudioFormat> bestFormat = SpeechAudioFormat {};
    AnalysisScript script;
    bool held = false;
    Record record;
};

namespace {

class ScriptedSpeechAnalysis : public SpeechAnalysis {
public:
    ScriptedSpeechAnalysis(std::shared_ptr<ScriptedSpeechRecognitionService::State> state, QString locale)
        : m_state(std::move(state)), m_locale(std::move(locale))
    {
    }

    Result<Done, SpeechRecognitionError> prepare(const QStringList& contextualStrings) override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->record.preparedLocales.append(m_locale);
        m_state->record.contextualStrings = contextualStrings;
        if (m_state->script.prepareError)
            return Unexpected { *m_state->script.prepareError };
        return Done {};
    }

    SpeechUpdates analyze(std::span<const std::int16_t> samples) override
    {
        std::unique_lock lock(m_state->mutex);
        m_state->released.wait(lock, [&] { return !m_state->held; });
        const int index = int(m_state->record.bufferSampleCounts.size());
        m_state->record.bufferSampleCounts.append(int(samples.size()));
        m_state->record.firstSamples.append(samples.empty() ? std::int16_t(0) : samples.front());
        const ScriptedSpeechRecognitionService::AnalysisScript& script = m_state->script;
        if (script.failingBuffer && index >= *script.failingBuffer)
            return Unexpected { script.analyzeError };
        if (index < script.updatesPerBuffer.size())
            return script.updatesPerBuffer.at(index);
        return QList<SpeechRecognitionUpdate> {};
    }

    SpeechUpdates finalize() override
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->record.finalizeCalls;
        if (m_state->script.finalizeError)
            return Unexpected { *m_state->script.finalizeError };
        return m_state->script.finalUpdates;
    }

    void cancel() override
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->record.cancelCalls;
    }

private:
    std::shared_ptr<ScriptedSpeechRecognitionService::State> m_state;
    QString m_locale;
};

} // namespace

ScriptedSpeechRecognitionService::ScriptedSpeechRecognitionService() : m_state(std::make_shared<State>()) { }

void ScriptedSpeechRecognitionService::setSupportedLocales(QHash<QString, QString> locales)
{
    std::lock_guard lock(m_state->mutex);
    m_state->supported = std::move(locales);
}

void ScriptedSpeechRecognitionService::setInstalledLocales(QStringList locales)
{
    std::lock_guard lock(m_state->mutex);
    m_state->installed = std::move(locales);
}

void ScriptedSpeechRecognitionService::setAssetStatus(const QString& locale, SpeechAssetStatus status)
{
    std::lock_guard lock(m_state->mutex);
    m_state->statuses.insert(locale, status);
}

void ScriptedSpeechRecognitionService::setInstaller(std::function<bool(const QString&)> installer)
{
    std::lock_guard lock(m_state->mutex);
    m_state->installer = std::move(installer);
}

void ScriptedSpeechRecognitionService::setBestAudioFormat(std::optional<SpeechAudioFormat> format)
{
    std::lock_guard lock(m_state->mutex);
    m_state->bestFormat = format;
}

void ScriptedSpeechRecognitionService::setAnalysisScript(AnalysisScript script)
{
    std::lock_guard lock(m_state->mutex);
    m_state->script = std::move(script);
}

void ScriptedSpeechRecognitionService::holdAnalysis()
{
    std::lock_guard lock(m_state->mutex);
    m_state->held = true;
}

void ScriptedSpeechRecognitionService::releaseAnalysis()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->held = false;
    }
    m_state->released.notify_all();
}

ScriptedSpeechRecognitionService::Record ScriptedSpeechRecognitionService::record() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->record;
}

std::optional<QString> ScriptedSpeechRecognitionService::supportedLocale(const QString& identifier)
{
    std::lock_guard lock(m_state->mutex);
    m_state->record.localeQueries.append(identifier);
    const auto it = m_state->supported.constFind(identifier);
    if (it == m_state->supported.constEnd())
        return std::nullopt;
    return *it;
}

QStringList ScriptedSpeechRecognitionService::installedLocales()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->installed;
}

SpeechAssetStatus ScriptedSpeechRecognitionService::assetStatus(const QString& locale)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->statuses.value(locale, SpeechAssetStatus::unsupported);
}

bool ScriptedSpeechRecognitionService::installAssets(const QString& locale)
{
    std::function<bool(const QString&)> installer;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->record.installRequests.append(locale);
        installer = m_state->installer;
    }
    return installer ? installer(locale) : false;
}

std::optional<SpeechAudioFormat> ScriptedSpeechRecognitionService::bestAudioFormat(
    const QString& locale, const SpeechAudioFormat& offered)
{
    Q_UNUSED(locale);
    Q_UNUSED(offered);
    std::lock_guard lock(m_state->mutex);
    return m_state->bestFormat;
}

std::unique_ptr<SpeechAnalysis> ScriptedSpeechRecognitionService::makeAnalysis(
    const QString& locale, const SpeechAudioFormat& format)
{
    Q_UNUSED(format);
    return std::make_unique<ScriptedSpeechAnalysis>(m_state, locale);
}

} // namespace venkal
