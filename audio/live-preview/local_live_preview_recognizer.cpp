#include "audio/live-preview/local_live_preview_recognizer.h"

#include "audio/live-preview/local_live_preview_asset_status.h"
#include "audio/live-preview/local_live_preview_locale_selection.h"
#include "audio/system-libraries/sound_libraries.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/speech/speech_recognition_service.h"
#include "platform/system/tasks/thread_name.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace venkal {

struct LocalLivePreviewRecognizer::Shared {
    std::shared_ptr<SpeechRecognitionService> service;
    Trace trace;
    std::chrono::milliseconds installWait = kInstallWait;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<std::int16_t>> pcm;
    bool closed = false;     // appended audio is ignored
    bool inputEnded = false; // no buffer joins the queue any more
    bool cancelled = false;  // recognition is abandoned
    quint64 posted = 0;
    quint64 delivered = 0;
    CancellationToken task;

    bool isCancelled() const
    {
        std::lock_guard lock(mutex);
        return cancelled;
    }
};

namespace {

using RecognizerShared = LocalLivePreviewRecognizer::Shared;

const SpeechAudioFormat kLivePreviewPCMFormat { LocalLivePreviewRecognizer::kSampleRate, 1 };

struct LivePreviewCandidate {
    int index = 0;
    QString locale;
};

QString livePreviewLocaleKey(QString identifier)
{
    return identifier.replace(QLatin1Char('-'), QLatin1Char('_')).toLower();
}

bool livePreviewLocaleListed(const QStringList& installed, const QString& locale)
{
    const QString key = livePreviewLocaleKey(locale);
    for (const QString& identifier : installed) {
        if (livePreviewLocaleKey(identifier) == key)
            return true;
    }
    return false;
}

LocalLivePreviewAssetStatus livePreviewAssetStatus(SpeechRecognitionService& service, const QString& locale)
{
    switch (service.assetStatus(locale)) {
    case SpeechAssetStatus::installed:
        return LocalLivePreviewAssetStatus::installed;
    case SpeechAssetStatus::supported:
        return LocalLivePreviewAssetStatus::supported;
    case SpeechAssetStatus::downloading:
        return LocalLivePreviewAssetStatus::downloading;
    case SpeechAssetStatus::unsupported:
        return LocalLivePreviewAssetStatus::unsupported;
    case SpeechAssetStatus::other:
        break;
    }
    return LocalLivePreviewAssetStatus::unknown;
}

std::optional<LivePreviewCandidate> chooseLivePreviewLocale(RecognizerShared& shared, const QStringList& identifiers)
{
    const std::shared_ptr<SpeechRecognitionService> service = shared.service;
    const LocalLivePreviewRecognizer::Trace& trace = shared.trace;
    QList<LivePreviewCandidate> candidates;
    for (int index = 0; index < identifiers.size(); ++index) {
        const std::optional<QString> locale = service->supportedLocale(identifiers.at(index));
        if (!locale) {
            trace(QStringLiteral("candidate index=%1 outcome=unsupported_language").arg(index));
            continue;
        }
        candidates.append({ index, *locale });
    }
    const QStringList installed = service->installedLocales();

    const std::function<LocalLivePreviewAssetStatus(const LivePreviewCandidate&)> status
        = [&](const LivePreviewCandidate& candidate) {
              const LocalLivePreviewAssetStatus assets = livePreviewAssetStatus(*service, candidate.locale);
              if (!livePreviewLocaleListed(installed, candidate.locale))
                  return assets;
              if (assets != LocalLivePreviewAssetStatus::installed) {
                  trace(QStringLiteral("candidate index=%1 locale=%2 asset_status=%3 installed_list=yes")
                            .arg(candidate.index)
                            .arg(candidate.locale, localLivePreviewAssetStatusName(assets)));
              }
              return LocalLivePreviewAssetStatus::installed;
          };
    // Runs on a thread of its own and may outlive this recognition: it holds only the service.
    const std::function<bool(const LivePreviewCandidate&)> install = [service](const LivePreviewCandidate& candidate) {
        service->installAssets(candidate.locale);
        return livePreviewLocaleListed(service->installedLocales(), candidate.locale)
            || livePreviewAssetStatus(*service, candidate.locale) == LocalLivePreviewAssetStatus::installed;
    };
    const std::function<void(const LivePreviewCandidate&, const QString&)> traceOutcome
        = [&](const LivePreviewCandidate& candidate, const QString& outcome) {
              trace(QStringLiteral("candidate index=%1 locale=%2 outcome=%3")
                        .arg(candidate.index)
                        .arg(candidate.locale, outcome));
          };
    return LocalLivePreviewLocaleSelection::first(
        candidates, status, install, shared.installWait, traceOutcome, shared.task);
}

// 16 kHz mono to the analysis format, for a recognizer that asks for another one.
class LivePreviewResampler {
public:
    static std::unique_ptr<LivePreviewResampler> create(const SpeechAudioFormat& target)
    {
        const ResamplerLibrary* soxr = systemLibrary<ResamplerLibrary>().functions;
        if (target.sampleRate <= 0 || target.channels <= 0 || !soxr)
            return nullptr;
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr->soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        const soxr_quality_spec_t quality = soxr->soxr_quality_spec(SOXR_MQ, 0);
        soxr_t resampler = soxr->soxr_create(LocalLivePreviewRecognizer::kSampleRate, target.sampleRate, 1, &error, &io,
            &quality, nullptr);
        if (error || !resampler)
            return nullptr;
        return std::unique_ptr<LivePreviewResampler>(new LivePreviewResampler(*soxr, resampler, target));
    }

    ~LivePreviewResampler() { m_soxr.soxr_delete(m_resampler); }

    // Nothing when the conversion fails.
    std::optional<std::vector<std::int16_t>> convert(const std::vector<std::int16_t>& input)
    {
        const size_t capacity
            = size_t(double(input.size()) * m_target.sampleRate / LocalLivePreviewRecognizer::kSampleRate) + 32;
        std::vector<std::int16_t> mono(capacity);
        size_t done = 0;
        if (m_soxr.soxr_process(m_resampler, input.data(), input.size(), nullptr, mono.data(), capacity, &done))
            return std::nullopt;
        std::vector<std::int16_t> output(done * size_t(m_target.channels));
        for (size_t frame = 0; frame < done; ++frame) {
            for (int channel = 0; channel < m_target.channels; ++channel)
                output[frame * size_t(m_target.channels) + size_t(channel)] = mono[frame];
        }
        return output;
    }

private:
    LivePreviewResampler(const ResamplerLibrary& soxr, soxr_t resampler, SpeechAudioFormat target)
        : m_soxr(soxr), m_resampler(resampler), m_target(target)
    {
    }

    const ResamplerLibrary& m_soxr;
    soxr_t m_resampler;
    SpeechAudioFormat m_target;
};

// Runs `callback` on the GUI thread. With `waits`, returns once it ran (or was dropped
// because the application is going away) or the recognition was cancelled.
void postLivePreviewCallback(RecognizerShared& shared, std::function<void()> callback, bool waits,
    const std::shared_ptr<RecognizerShared>& keep)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    quint64 sequence = 0;
    {
        std::lock_guard lock(shared.mutex);
        sequence = ++shared.posted;
    }
    // Counts the delivery done when the posted call has run or was destroyed unrun.
    std::shared_ptr<void> ticket(nullptr, [keep, sequence](void*) {
        {
            std::lock_guard lock(keep->mutex);
            keep->delivered = std::max(keep->delivered, sequence);
        }
        keep->changed.notify_all();
    });
    QMetaObject::invokeMethod(
        application, [callback = std::move(callback), ticket = std::move(ticket)] { callback(); },
        Qt::QueuedConnection);
    if (!waits)
        return;
    std::unique_lock lock(shared.mutex);
    shared.changed.wait(lock, [&] { return shared.delivered >= sequence || shared.cancelled; });
}

void runLivePreviewRecognition(std::shared_ptr<RecognizerShared> shared, QStringList candidates,
    QStringList contextualStrings, LocalLivePreviewRecognizer::TextHandler onText,
    std::function<void()> onUnavailable)
{
    nameThisThread("live-preview");
    QElapsedTimer clock;
    clock.start();
    const auto elapsed = [&] { return QString::number(clock.elapsed()); };
    const LocalLivePreviewRecognizer::Trace& trace = shared->trace;
    const auto unavailable = [&] { postLivePreviewCallback(*shared, onUnavailable, false, shared); };
    const auto failed = [&](const SpeechRecognitionError& error) {
        if (shared->isCancelled())
            trace(QStringLiteral("ended outcome=cancelled_error ms=") + elapsed());
        else
            trace(QStringLiteral("unavailable stage=analyzer_error error=%1#%2").arg(error.domain).arg(error.code));
        unavailable();
    };

    const std::optional<LivePreviewCandidate> chosen = chooseLivePreviewLocale(*shared, candidates);
    if (!chosen) {
        trace(QStringLiteral("unavailable stage=no_locale candidates=%1").arg(candidates.size()));
        unavailable();
        return;
    }
    SpeechRecognitionService& service = *shared->service;
    const std::optional<SpeechAudioFormat> format = service.bestAudioFormat(chosen->locale, kLivePreviewPCMFormat);
    if (!format) {
        trace(QStringLiteral("unavailable stage=no_audio_format"));
        unavailable();
        return;
    }
    // Without a converter for another format, buffers go on as they are.
    std::unique_ptr<LivePreviewResampler> converter;
    if (*format != kLivePreviewPCMFormat)
        converter = LivePreviewResampler::create(*format);

    std::unique_ptr<SpeechAnalysis> analysis = service.makeAnalysis(chosen->locale, *format);
    if (!analysis) {
        failed({ QStringLiteral("LocalLivePreview"), 1 });
        return;
    }
    const Result<Done, SpeechRecognitionError> prepared = analysis->prepare(contextualStrings);
    if (!prepared) {
        failed(prepared.error());
        return;
    }
    trace(QStringLiteral("prepared ms=%1 terms=%2").arg(elapsed()).arg(contextualStrings.size()));

    LocalLivePreviewTranscript transcript;
    int updates = 0;
    int buffers = 0;
    const auto deliver = [&](const QList<SpeechRecognitionUpdate>& results) {
        for (const SpeechRecognitionUpdate& result : results) {
            if (result.isFinal) {
                transcript.finalized += result.text;
                transcript.volatileText.clear();
            } else {
                transcript.volatileText = result.text;
            }
            if (++updates == 1)
                trace(QStringLiteral("first_text ms=") + elapsed());
            postLivePreviewCallback(*shared, [onText, transcript] { onText(transcript); }, true, shared);
            if (shared->isCancelled())
                return;
        }
    };

    for (;;) {
        std::vector<std::int16_t> buffer;
        {
            std::unique_lock lock(shared->mutex);
            shared->changed.wait(lock, [&] { return !shared->pcm.empty() || shared->inputEnded || shared->cancelled; });
            if (shared->cancelled || shared->pcm.empty())
                break;
            buffer = std::move(shared->pcm.front());
            shared->pcm.pop_front();
        }
        if (converter) {
            std::optional<std::vector<std::int16_t>> converted = converter->convert(buffer);
            if (!converted)
                continue;
            buffer = std::move(*converted);
        }
        const SpeechUpdates results = analysis->analyze(buffer);
        ++buffers;
        if (!results) {
            failed(results.error());
            return;
        }
        deliver(*results);
    }

    if (shared->isCancelled()) {
        analysis->cancel();
        trace(QStringLiteral("ended outcome=cancelled ms=%1 buffers=%2").arg(elapsed()).arg(buffers));
        return;
    }
    const SpeechUpdates last = analysis->finalize();
    if (!last) {
        failed(last.error());
        return;
    }
    deliver(*last);
    trace(QStringLiteral("ended outcome=finalized ms=%1 buffers=%2 updates=%3").arg(elapsed()).arg(buffers).arg(updates));
}

} // namespace

LocalLivePreviewRecognizer::LocalLivePreviewRecognizer(std::shared_ptr<SpeechRecognitionService> service, Trace trace)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->service = std::move(service);
    m_shared->trace = trace ? std::move(trace) : Trace([](const QString&) { });
}

LocalLivePreviewRecognizer::~LocalLivePreviewRecognizer()
{
    cancel();
}

void LocalLivePreviewRecognizer::appendPCM(const QByteArray& pcm)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->closed)
            return;
    }
    const qsizetype frames = pcm.size() / 2;
    if (frames < 1)
        return;
    // The one allocation and copy of the chunk; the lock is held only to queue it.
    std::vector<std::int16_t> buffer(static_cast<size_t>(frames));
    std::memcpy(buffer.data(), pcm.constData(), size_t(frames) * sizeof(std::int16_t));
    std::vector<std::int16_t> dropped;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->inputEnded)
            return;
        if (m_shared->pcm.size() >= size_t(kBufferLimit)) {
            dropped = std::move(m_shared->pcm.front());
            m_shared->pcm.pop_front();
        }
        m_shared->pcm.push_back(std::move(buffer));
    }
    m_shared->changed.notify_all();
}

void LocalLivePreviewRecognizer::start(const QStringList& localeCandidates, const QStringList& contextualStrings,
    TextHandler onText, std::function<void()> onUnavailable)
{
    if (m_started)
        return;
    m_started = true;
    std::thread(runLivePreviewRecognition, m_shared, localeCandidates, contextualStrings,
        onText ? std::move(onText) : TextHandler([](const LocalLivePreviewTranscript&) { }),
        onUnavailable ? std::move(onUnavailable) : std::function<void()>([] { }))
        .detach();
}

void LocalLivePreviewRecognizer::finish()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->closed = true;
        m_shared->inputEnded = true;
    }
    m_shared->changed.notify_all();
}

void LocalLivePreviewRecognizer::cancel()
{
    std::deque<std::vector<std::int16_t>> abandoned;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->closed = true;
        m_shared->inputEnded = true;
        m_shared->cancelled = true;
        abandoned.swap(m_shared->pcm);
    }
    m_shared->task.cancel();
    m_shared->changed.notify_all();
}

int LocalLivePreviewRecognizer::pendingBufferCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return int(m_shared->pcm.size());
}

void LocalLivePreviewRecognizer::setInstallWait(std::chrono::milliseconds wait)
{
    m_shared->installWait = wait;
}

} // namespace venkal
