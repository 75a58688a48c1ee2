#include "dictation/routes/translation_learning_network_stream.h"

#include "learning/cards/translation_learning_outcome.h"
#include "platform/system/network/single_send_body.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcorofuture.h>

namespace venkal {
namespace {

RuntimeAdmissionServiceError streamFailure(
    TranslationLearningStreamError error, const std::optional<BackendTransportError>& transport)
{
    using Kind = BackendTransportError::Kind;
    switch (error) {
    case TranslationLearningStreamError::oversized:
        return RuntimeAdmissionServiceError::transport({ Kind::responseTooLarge, QStringLiteral("the answer is over 1 MiB") });
    case TranslationLearningStreamError::cancelled:
        return RuntimeAdmissionServiceError::transport({ Kind::cancelled, QString() });
    case TranslationLearningStreamError::transport:
        return RuntimeAdmissionServiceError::transport(transport.value_or(BackendTransportError { Kind::network, QString() }));
    case TranslationLearningStreamError::invalidFrame:
        return RuntimeAdmissionServiceError::transport({ Kind::network, QStringLiteral("the streamed answer has an invalid record") });
    case TranslationLearningStreamError::truncated:
        return RuntimeAdmissionServiceError::transport({ Kind::network, QStringLiteral("the streamed answer ended early") });
    case TranslationLearningStreamError::alreadyStarted:
        break;
    }
    return RuntimeAdmissionServiceError::transport({ Kind::network, QStringLiteral("the learning stream was already used") });
}

// Content, access and server errors come with an HTTP answer the client judges itself; the
// others are failures of the connection.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return error != QNetworkReply::NoError && (code < 200 || (code >= 300 && code < 400));
}

} // namespace

std::shared_ptr<TranslationLearningNetworkStream> TranslationLearningNetworkStream::make(TranslationLearningOptions options)
{
    return std::shared_ptr<TranslationLearningNetworkStream>(new TranslationLearningNetworkStream(std::move(options)));
}

TranslationLearningNetworkStream::TranslationLearningNetworkStream(TranslationLearningOptions options)
    : m_options(std::move(options))
    , m_decoder(m_options.parentID)
    , m_context(std::make_unique<QObject>())
{
    m_done.start();
}

TranslationLearningNetworkStream::~TranslationLearningNetworkStream()
{
    // Whatever happened to its callers, the body it was given never outlives it.
    finish(TranslationLearningStreamError::cancelled);
}

bool TranslationLearningNetworkStream::isStream() const
{
    if (!m_response || !m_response->isSuccess())
        return false;
    for (const auto& [name, value] : m_response->headers) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            return value.split(';').first().trimmed().toLower() == "application/x-ndjson";
    }
    return false;
}

QCoro::Task<TranslationLearningStream::SendResult> TranslationLearningNetworkStream::send(RuntimeAdmissionExchange request,
    QNetworkAccessManager* session, std::chrono::milliseconds timeout, CancellationToken cancellation)
{
    const std::shared_ptr<TranslationLearningNetworkStream> self = shared_from_this();
    if (cancellation.isCancelled())
        co_return Unexpected { streamFailure(TranslationLearningStreamError::cancelled, std::nullopt) };
    if (m_started || m_completed)
        co_return Unexpected { streamFailure(TranslationLearningStreamError::alreadyStarted, std::nullopt) };
    m_started = true;
    if (!session) {
        m_transportFailure = BackendTransportError { BackendTransportError::Kind::network, QStringLiteral("no network session") };
        finish(TranslationLearningStreamError::transport);
        co_return Unexpected { streamFailure(TranslationLearningStreamError::transport, m_transportFailure) };
    }

    QNetworkRequest http = request.request;
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    http.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (timeout.count() > 0)
        http.setTransferTimeout(int(timeout.count()));
    QNetworkReply* reply = nullptr;
    if (request.uploadFile) {
        // Once: the network layer never sends the upload again by itself.
        auto* body = new SingleSendFileBody(*request.uploadFile);
        if (!body->open(QIODevice::ReadOnly)) {
            delete body;
            m_transportFailure
                = BackendTransportError { BackendTransportError::Kind::bodyUnavailable, QStringLiteral("the body file cannot be read") };
            finish(TranslationLearningStreamError::transport);
            co_return Unexpected { streamFailure(TranslationLearningStreamError::transport, m_transportFailure) };
        }
        reply = session->sendCustomRequest(http, request.method, body);
        body->setParent(reply);
    } else {
        reply = session->sendCustomRequest(http, request.method, request.body);
    }
    m_reply = reply;
    const std::weak_ptr<TranslationLearningNetworkStream> weak = self;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, m_context.get(), [weak, reply] {
        const auto stream = weak.lock();
        if (!stream || stream->m_completed || stream->m_response)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            stream->finish(TranslationLearningStreamError::invalidFrame);
            return;
        }
        BackendHttpResponse response;
        response.statusCode = status.toInt();
        response.headers = reply->rawHeaderPairs();
        response.url = reply->url();
        stream->m_response = std::move(response);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, m_context.get(), [weak, reply] {
        if (const auto stream = weak.lock())
            stream->received(reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::finished, m_context.get(), [weak, reply] {
        const auto stream = weak.lock();
        if (!stream || stream->m_completed)
            return;
        stream->received(reply->readAll());
        if (stream->m_completed)
            return;
        const QNetworkReply::NetworkError error = reply->error();
        if (isConnectionFailure(error)) {
            // A transfer time-out is reported as a cancellation the stream did not ask for.
            const bool timedOut = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
            stream->m_transportFailure = BackendTransportError {
                timedOut ? BackendTransportError::Kind::timedOut : BackendTransportError::Kind::network,
                QStringLiteral("network error %1").arg(int(error)) };
            stream->finish(TranslationLearningStreamError::transport);
            return;
        }
        stream->finish(std::nullopt);
    });
    QPointer<QObject> context = m_context.get();
    m_cancellation = cancellation.onCancel([weak, context] {
        QMetaObject::invokeMethod(
            context,
            [weak] {
                if (const auto stream = weak.lock())
                    stream->finish(TranslationLearningStreamError::cancelled);
            },
            Qt::QueuedConnection);
    });

    if (!m_first) {
        m_firstKnown.emplace();
        m_firstKnown->start();
        QFuture<void> known = m_firstKnown->future();
        co_await known;
    }
    if (!m_first)
        co_return Unexpected { streamFailure(TranslationLearningStreamError::truncated, std::nullopt) };
    if (!*m_first)
        co_return Unexpected { streamFailure(m_first->error(), m_transportFailure) };
    co_return **m_first;
}

void TranslationLearningNetworkStream::received(const QByteArray& bytes)
{
    if (m_completed || !m_response || bytes.isEmpty())
        return;
    if (!isStream()) {
        m_buffered.append(bytes);
        if (m_buffered.size() > TranslationLearningStreamDecoder::maximumLineBytes)
            finish(TranslationLearningStreamError::oversized);
        return;
    }
    // One line at a time: a translation line before a bad one in the same chunk still counts.
    qsizetype start = 0;
    while (start < bytes.size() && !m_completed) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype stop = end < 0 ? bytes.size() : end + 1;
        auto events = m_decoder.append(bytes.mid(start, stop - start));
        start = stop;
        if (!events) {
            finish(events.error());
            return;
        }
        for (const TranslationLearningStreamDecoder::Event& event : *events) {
            if (event.kind == TranslationLearningStreamDecoder::Event::Kind::translation) {
                BackendHttpResponse translation = *m_response;
                translation.body = event.payload;
                m_first = std::move(translation);
                if (m_firstKnown && m_firstKnown->future().isRunning())
                    m_firstKnown->finish();
            } else {
                m_learningData = event.payload;
            }
        }
    }
}

void TranslationLearningNetworkStream::finish(std::optional<TranslationLearningStreamError> error)
{
    if (m_completed)
        return;
    m_completed = true;
    if (!error && isStream() && !m_decoder.finish())
        error = TranslationLearningStreamError::truncated;
    if (m_first) {
        m_tail = error ? Tail { std::nullopt, error } : Tail { m_learningData, std::nullopt };
    } else if (error) {
        m_first = Unexpected { *error };
        m_tail = Tail { std::nullopt, error };
    } else if (m_response) {
        BackendHttpResponse whole = *m_response;
        whole.body = m_buffered;
        m_first = std::move(whole);
        m_tail = Tail {};
    } else {
        m_first = Unexpected { TranslationLearningStreamError::truncated };
        m_tail = Tail {};
    }
    m_buffered.clear();
    m_learningData.reset();
    m_cancellation.reset();
    std::function<void()> cleanup = std::exchange(m_cleanup, {});
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply.clear();
        QObject::disconnect(reply, nullptr, m_context.get(), nullptr);
        if (m_tail->error && reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
    if (m_firstKnown && m_firstKnown->future().isRunning())
        m_firstKnown->finish();
    if (m_done.future().isRunning())
        m_done.finish();
    if (cleanup)
        cleanup();
}

bool TranslationLearningNetworkStream::setCleanup(std::function<void()> cleanup)
{
    if (m_completed)
        return false;
    m_cleanup = std::move(cleanup);
    return true;
}

QCoro::Task<LearningCardOutcome> TranslationLearningNetworkStream::outcome(LearningCardRequest request)
{
    const std::shared_ptr<TranslationLearningNetworkStream> self = shared_from_this();
    if (!m_completed) {
        QFuture<void> done = m_done.future();
        co_await done;
    }
    TranslationLearningTail tail;
    if (m_tail) {
        tail.payload = m_tail->payload;
        tail.failed = m_tail->error.has_value();
    } else {
        tail.failed = true;
    }
    co_return translationLearningOutcome(tail, m_started, request);
}

void TranslationLearningNetworkStream::finishWithCancellation()
{
    finish(TranslationLearningStreamError::cancelled);
}

} // namespace venkal
