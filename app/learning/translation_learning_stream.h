#pragma once

#include "account/admission/client/runtime_admission_redirect_guard.h"
#include "account/admission/values/runtime_admission_service_error.h"
#include "account/backend/exchange/backend_http_response.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "app/learning/translation_learning_cards.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

// The streaming reader of one translation-with-learning answer. The translation client sends
// its request through it and gets the translation back as soon as that part has arrived; the
// learning-card lifecycle then waits on it for the card. The stream owns the upload body from
// then on and has it deleted once the answer is complete.
class TranslationLearningStream {
public:
    using SendResult = Result<BackendHttpResponse, RuntimeAdmissionServiceError>;

    virtual ~TranslationLearningStream() = default;

    // The card of the answer for the given request. Never fails: a request that failed at the
    // network or at the backend ends with an outcome that says so, and a finished stream
    // answers promptly.
    virtual QCoro::Task<LearningCardOutcome> outcome(LearningCardRequest request) = 0;
    // Ends the transfer as cancelled: wakes a waiter and deletes the upload body. Later calls
    // do nothing.
    virtual void finishWithCancellation() = 0;

    // The form fields that ask the backend for the streamed answer; none when they cannot be
    // made (the request then asks for no card).
    virtual std::optional<QMap<QString, QString>> fields() const { return std::nullopt; }
    // Sends the request once (a second call, or one after completion, is refused): the
    // translation part of a streamed answer with the response's status and headers, or the
    // whole body of any other answer. Usable as the admission broker's transport.
    virtual QCoro::Task<SendResult> send(RuntimeAdmissionExchange request, QNetworkAccessManager* session,
        std::chrono::milliseconds timeout, CancellationToken cancellation);
    // Gives the stream what deletes the upload body, run once after completion. False when the
    // stream has already completed: the caller deletes the body itself.
    virtual bool setCleanup(std::function<void()> cleanup);
};

inline QCoro::Task<TranslationLearningStream::SendResult> TranslationLearningStream::send(
    RuntimeAdmissionExchange, QNetworkAccessManager*, std::chrono::milliseconds, CancellationToken)
{
    co_return Unexpected { RuntimeAdmissionServiceError::transport(
        BackendTransportError { BackendTransportError::Kind::network, QStringLiteral("this stream sends nothing") }) };
}

inline bool TranslationLearningStream::setCleanup(std::function<void()>)
{
    return false;
}

} // namespace venkal
