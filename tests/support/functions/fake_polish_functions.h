#pragma once

#include "tests/support/services/venkal_fake_backend.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal::testing {

// One multipart part as the fake read it off the wire.
struct FakeMultipartPart {
    QString name;
    std::optional<QString> fileName;
    std::optional<QString> contentType;
    QByteArray data;
};

// A multipart/form-data body parsed the way a server does: every delimiter must be
// "--boundary" followed by CRLF, each part's headers end with an empty CRLF line, the body
// ends with "--boundary--" and CRLF. `error` says what was wrong; parts are kept up to there.
struct FakeMultipartBody {
    QList<FakeMultipartPart> parts;
    QString error;

    bool ok() const { return error.isEmpty(); }
    const FakeMultipartPart* part(const QString& name) const;
    QStringList names() const;

    static FakeMultipartBody parse(const QByteArray& contentType, const QByteArray& body);
};

// The dictation polish functions of the test backend: "expression_polish_audio_v2" (admitted,
// through the VenkalFakeBackend it is installed on) and "expression_polish_audio" (the first
// generation, bearer only), each also under its "_test" name and answering OPTIONS. Each
// request is checked like the server checks it (a readable multipart body, text fields in
// name order and "audio" last, the function's fields) and logged with its secrets redacted.
// The answer follows the current scenario (`scenarios()` lists them):
//   ok                      a complete answer for the dictation mode asked, echoing it and the request id;
//                           the built-in prompt answers as the expression editor, a custom prompt
//                           (an assistant's own instructions) as a prompt of its own
//   legacy_accepted         an answer of an older prompt with an accepted language contract
//   legacy_rejected         the same contract refused ("delivery_eligible": false)
//   trap_flag_text          "fast_path_used" as a string
//   trap_fractional_ms      "timing_ms.stt" as 12.5
//   trap_tier_case          "processing_tier" in upper case
//   trap_admission_key      "runtime_admission" without "join_wait_ms"
//   error_json              500 with {"error": ..., "error_code": "model_overloaded"}
//   error_html              502 with an HTML page
//   error_empty             500 with an empty body
//   rate_limited            429 {"error_code": "rate_limited"} with "Retry-After: 30"
//   rate_limited_for_days   the same with "Retry-After: 86400000" (a thousand days)
//   no_speech               422 {"error": "No speech detected"} (the first generation's refusal)
//   slow                    the answer in two halves, 1.5 s apart
//   trickle                 the answer in 16-byte pieces, 30 ms apart
//   hang                    no answer at all
//   drop                    the connection closed without an answer
//   version_unsupported     426 with "error_code" "client_version_unsupported", "update_url",
//                           "latest_version" and "force_update" true (the backend's update verdict)
//   page_ok                 200 with an HTML page (a proxy's, say): no answer at all
//   cut_ok                  200 with the first half of the answer, its length true to what is sent
class FakePolishFunctions : public QObject {
    Q_OBJECT

public:
    // One request as the log keeps it.
    struct LoggedRequest {
        QString function; // without "_test"
        bool test = false;
        QByteArray method;
        QList<QPair<QByteArray, QByteArray>> headers; // credentials redacted
        QStringList partNames; // in wire order
        QString fileName;
        QString contentType;
        QString audioSHA256; // hex, empty without audio
        QString scenario;
        QStringList problems; // what a server would refuse or a correct client never sends
        QString audioPath; // where the audio was kept, when audioFolder is set
        // The protected terms the request's user profile sent ("personal_terms"), in order;
        // empty without a profile or terms.
        QStringList personalTerms;
        // "prompt_type" ("buildin" or "custom") and the custom prompt's text, as sent.
        QString promptType;
        QString prompt;
        qint64 receivedMonotonicMicroseconds = 0; // CLOCK_MONOTONIC when the whole request was in

        QJsonObject toJson() const;
    };

    static const QStringList& scenarios();

    // Installs the two functions on the backend's server; the backend must outlive this.
    explicit FakePolishFunctions(VenkalFakeBackend& backend, QObject* parent = nullptr);

    // False for a name that is not in scenarios().
    bool setScenario(const QString& scenario);
    const QString& scenario() const { return m_scenario; }
    QString transcript = QStringLiteral("Hello from Venkal.");
    // Each logged request is also appended here as one JSON line, when set.
    QString logPath;
    // Each request's audio is also kept in this folder (request-N.<type>), when set.
    QString audioFolder;
    // How every session ends for the "refused_answer" scenario: the backend's and, where one
    // runs, its identity service's refresh tokens too; the backend's own sessions when unset.
    std::function<void()> forgetSessions;

    const QList<LoggedRequest>& requests() const { return m_requests; }
    // Every problem of every request; empty for a correct client.
    QStringList problems() const;
    void clearRequests() { m_requests.clear(); }

    // The answer bodies of the scenarios, for a test to compare with (v2 "ok" for a mode).
    QJsonObject v2SuccessBody(const std::optional<QString>& dictationMode, const QString& requestID) const;

Q_SIGNALS:
    void requestLogged(const QString& line);

private:
    LoopbackHttpResponse answerV2(const VenkalFakeBackend::FunctionCall& call);
    LoopbackHttpResponse answerV1(const LoopbackHttpRequest& request, bool test);
    // The transport faults and error answers every scenario shares; none for the success path.
    std::optional<LoopbackHttpResponse> scriptedFault(const QByteArray& successBody) const;
    LoggedRequest logRequest(const QString& function, bool test, const LoopbackHttpRequest& request,
        const FakeMultipartBody& body, const QStringList& requiredFields);

    VenkalFakeBackend& m_backend;
    QString m_scenario = QStringLiteral("ok");
    QList<LoggedRequest> m_requests;
};

} // namespace venkal::testing
