#include "audio/live-preview/local_live_preview_session.h"

#include "audio/live-preview/local_live_preview_recognizer.h"
#include "platform/linux/speech/pocket_sphinx_speech_service.h"

namespace venkal {

std::shared_ptr<LocalLivePreviewSession> LocalLivePreviewSession::makeIfAvailable(
    const QUuid& recordingID, Present present, std::shared_ptr<SpeechRecognitionService> service)
{
    if (!service)
        service = std::make_shared<PocketSphinxSpeechService>();
    return make(recordingID,
        std::make_unique<LocalLivePreviewRecognizer>(std::move(service), [](const QString&) { }),
        std::move(present));
}

std::shared_ptr<LocalLivePreviewSession> LocalLivePreviewSession::make(
    const QUuid& recordingID, std::unique_ptr<LocalLivePreviewRecognizer> recognizer, Present present)
{
    return std::shared_ptr<LocalLivePreviewSession>(
        new LocalLivePreviewSession(recordingID, std::move(recognizer), std::move(present)));
}

LocalLivePreviewSession::LocalLivePreviewSession(
    const QUuid& recordingID, std::shared_ptr<LocalLivePreviewRecognizer> recognizer, Present present)
    : m_recordingID(recordingID)
    , m_appendPCM([recognizer](const QByteArray& pcm) { recognizer->appendPCM(pcm); })
    , m_startRecognizer([recognizer](const QStringList& candidates, const QStringList& terms, TextHandler onText,
                            std::function<void()> onUnavailable) {
        recognizer->start(candidates, terms, std::move(onText), std::move(onUnavailable));
    })
    , m_finishRecognizer([recognizer] { recognizer->finish(); })
    , m_cancelRecognizer([recognizer] { recognizer->cancel(); })
    , m_present(present ? std::move(present) : Present([](const auto&, bool) { }))
{
}

LocalLivePreviewSession::~LocalLivePreviewSession()
{
    // The capture's sink may still hold the recognizer: recognition ends with the session.
    m_cancelRecognizer();
}

void LocalLivePreviewSession::begin(const QStringList& localeCandidates, const QStringList& contextualStrings)
{
    if (m_isDismissed)
        return;
    m_present(LocalLivePreviewTranscript {}, false);
    const std::weak_ptr<LocalLivePreviewSession> weak = weak_from_this();
    m_startRecognizer(
        localeCandidates, contextualStrings,
        [weak](const LocalLivePreviewTranscript& transcript) {
            if (const auto session = weak.lock())
                session->received(transcript);
        },
        [weak] {
            if (const auto session = weak.lock())
                session->becameUnavailable();
        });
}

void LocalLivePreviewSession::received(const LocalLivePreviewTranscript& transcript)
{
    if (m_isDismissed)
        return;
    m_transcript = transcript;
    m_present(transcript, m_isProcessing);
}

void LocalLivePreviewSession::becameUnavailable()
{
    if (m_isDismissed)
        return;
    dismiss();
}

void LocalLivePreviewSession::finishSpeaking()
{
    if (m_isDismissed)
        return;
    m_isProcessing = true;
    m_finishRecognizer();
    if (m_transcript)
        m_present(*m_transcript, true);
}

void LocalLivePreviewSession::dismiss()
{
    if (m_isDismissed)
        return;
    m_isDismissed = true;
    m_cancelRecognizer();
    m_present(std::nullopt, false);
}

void LocalLivePreviewSession::appendPCM(const QByteArray& pcm) const
{
    m_appendPCM(pcm);
}

} // namespace venkal
