#pragma once

#include "app/learning/translation_learning_stream.h"
#include "dictation/routes/translation_learning_stream_decoder.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <memory>
#include <optional>

class QNetworkReply;

namespace venkal {

// The transport of one voice translation that asks for a learning card: it sends the request
// once, reads its own reply as the bytes arrive and hands the translation over the moment its
// line ends, while the learning line is still on the wire. An answer that is no stream (any
// status outside 2xx, another content type) is passed through whole, with no card. It completes
// once, on the first of: the end of the reply, a bad line, an oversized body, a cancellation;
// then it runs the clean-up it was given (the upload body's deletion) after waking its waiter.
//
// The card's outcome is the learning record checked against its request
// (translationLearningOutcome). GUI thread: the reply's signals arrive there, a cancellation
// from another thread is queued to it.
class TranslationLearningNetworkStream final : public TranslationLearningStream,
                                               public std::enable_shared_from_this<TranslationLearningNetworkStream> {
public:
    static std::shared_ptr<TranslationLearningNetworkStream> make(TranslationLearningOptions options);
    ~TranslationLearningNetworkStream() override;

    std::optional<QMap<QString, QString>> fields() const override { return m_options.fields(); }
    QCoro::Task<SendResult> send(RuntimeAdmissionExchange request, QNetworkAccessManager* session,
        std::chrono::milliseconds timeout, CancellationToken cancellation) override;
    bool setCleanup(std::function<void()> cleanup) override;
    QCoro::Task<LearningCardOutcome> outcome(LearningCardRequest request) override;
    void finishWithCancellation() override;

    // How the learning side ended, once the stream has completed: a record's payload, none
    // (no card was produced), or the error.
    struct Tail {
        std::optional<QByteArray> payload;
        std::optional<TranslationLearningStreamError> error;
    };
    bool isCompleted() const { return m_completed; }
    bool isStarted() const { return m_started; }
    const std::optional<Tail>& tail() const { return m_tail; }

private:
    explicit TranslationLearningNetworkStream(TranslationLearningOptions options);

    bool isStream() const;
    void received(const QByteArray& bytes);
    void finish(std::optional<TranslationLearningStreamError> error);

    TranslationLearningOptions m_options;
    TranslationLearningStreamDecoder m_decoder;
    // Connections and queued calls; gone with the stream.
    std::unique_ptr<QObject> m_context;
    QPointer<QNetworkReply> m_reply;
    std::optional<BackendHttpResponse> m_response;
    bool m_started = false;
    bool m_completed = false;
    std::optional<Result<BackendHttpResponse, TranslationLearningStreamError>> m_first;
    std::optional<QPromise<void>> m_firstKnown;
    QPromise<void> m_done;
    std::optional<Tail> m_tail;
    QByteArray m_buffered;
    std::optional<QByteArray> m_learningData;
    std::function<void()> m_cleanup;
    std::optional<BackendTransportError> m_transportFailure;
    CancellationToken::Registration m_cancellation;
};

} // namespace venkal
