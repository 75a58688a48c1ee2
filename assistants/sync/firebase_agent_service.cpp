#include "assistants/sync/firebase_agent_service.h"

#include "account/backend/exchange/authenticated_backend_exchange.h"
#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/backend_value_readers.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/settings/builtin_model_secrets.h"
#include "app/storage/raw_value_enum.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <algorithm>

namespace venkal {

namespace {

using Kind = FirebaseAuthenticatedServiceKind;
using ServiceError = FirebaseAuthenticatedServiceError;

// A present key of another type than asked makes the whole answer unreadable.
bool agentAnswerKeyFits(const QJsonObject& object, const char* key, QJsonValue::Type type)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() || value.type() == type;
}

std::optional<QString> agentAnswerText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> strictUtf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString agentRequestFallbackName(Kind kind)
{
    switch (kind) {
    case Kind::agentList:
        return QStringLiteral("Agent List");
    case Kind::agentCreate:
        return QStringLiteral("Agent Create");
    case Kind::agentUpdate:
        return QStringLiteral("Agent Update");
    default:
        return QStringLiteral("Agent Delete");
    }
}

// The failure status as the callers classify it: the answer's "error", else the body's text,
// else "<Agent Operation> request failed (HTTP <status>)."; the whole body as the detail.
ServiceError agentServerError(Kind kind, int statusCode, const QByteArray& body, const std::optional<QJsonObject>& payload)
{
    const std::optional<QString> raw = strictUtf8Text(body);
    QString message;
    if (payload) {
        if (const std::optional<QString> error = agentAnswerText(*payload, "error"))
            message = error->trimmed();
    }
    if (message.isEmpty() && raw)
        message = raw->trimmed();
    if (message.isEmpty())
        message = agentRequestFallbackName(kind) + QStringLiteral(" request failed (HTTP ") + QString::number(statusCode)
            + QStringLiteral(").");
    return ServiceError::serverError(kind, statusCode, message, raw);
}

const QStringList& deferredDeleteErrorCodes()
{
    static const QStringList codes { QStringLiteral("agent_hard_delete_quiescing"),
        QStringLiteral("agent_hard_delete_cleanup_retryable"), QStringLiteral("agent_hard_delete_quota_settlement_deferred"),
        QStringLiteral("hard_delete_quiescing"), QStringLiteral("agent_quiescence_cleanup_deferred"),
        QStringLiteral("pending_authorization_cleanup_retryable"), QStringLiteral("storage_delete_failed"),
        QStringLiteral("pending_storage_delete_failed"), QStringLiteral("metadata_cleanup_failed"),
        QStringLiteral("cleanup_state_persistence_failed"), QStringLiteral("quota_reservation_settlement_failed"),
        QStringLiteral("parent_cleanup_failed"), QStringLiteral("parent_tombstone_persistence_failed") };
    return codes;
}

// Each key of the delete answer of the type it is read as.
bool deleteAnswerReadable(const QJsonObject& answer)
{
    for (const char* key : { "deleted", "deletion_pending", "retryable" }) {
        if (!agentAnswerKeyFits(answer, key, QJsonValue::Bool))
            return false;
    }
    for (const char* key : { "error_code", "deletion_error_code", "hard_delete_error_code", "error" }) {
        if (!agentAnswerKeyFits(answer, key, QJsonValue::String))
            return false;
    }
    if (!agentAnswerKeyFits(answer, "storage_delete_errors", QJsonValue::Array))
        return false;
    for (const QJsonValue& element : answer.value(QLatin1String("storage_delete_errors")).toArray()) {
        if (!element.isObject() || !agentAnswerKeyFits(element.toObject(), "error_code", QJsonValue::String))
            return false;
    }
    return true;
}

} // namespace

std::optional<FirebaseRemoteAgentRecord> FirebaseRemoteAgentRecord::fromJson(const QJsonObject& object)
{
    FirebaseRemoteAgentRecord record;
    struct Field {
        const char* key;
        QString FirebaseRemoteAgentRecord::*member;
    };
    static const Field fields[] = { { "agent_id", &FirebaseRemoteAgentRecord::agentID },
        { "name", &FirebaseRemoteAgentRecord::name }, { "agent_type", &FirebaseRemoteAgentRecord::agentType },
        { "summary", &FirebaseRemoteAgentRecord::summary }, { "instruction", &FirebaseRemoteAgentRecord::instruction },
        { "input_language", &FirebaseRemoteAgentRecord::inputLanguage },
        { "output_language", &FirebaseRemoteAgentRecord::outputLanguage },
        { "origin", &FirebaseRemoteAgentRecord::origin },
        { "source_official_agent_id", &FirebaseRemoteAgentRecord::sourceOfficialAgentID },
        { "source_official_agent_version", &FirebaseRemoteAgentRecord::sourceOfficialAgentVersion },
        { "source_template_hash", &FirebaseRemoteAgentRecord::sourceTemplateHash },
        { "status", &FirebaseRemoteAgentRecord::status } };
    for (const Field& field : fields) {
        if (!agentAnswerKeyFits(object, field.key, QJsonValue::String))
            return std::nullopt;
        if (const std::optional<QString> text = agentAnswerText(object, field.key))
            record.*field.member = *text;
    }
    for (const char* key : { "created_at", "updated_at" }) {
        if (!agentAnswerKeyFits(object, key, QJsonValue::String))
            return std::nullopt;
    }
    record.createdAt = firebaseDate(agentAnswerText(object, "created_at"));
    record.updatedAt = firebaseDate(agentAnswerText(object, "updated_at"));
    return record;
}

namespace firebase_agent_wire {

QString agentID(const QUuid& id)
{
    return id.toString(QUuid::Id128).toLower();
}

QString agentType(ExpressionAgentMode mode)
{
    switch (mode) {
    case ExpressionAgentMode::polish:
        return QStringLiteral("polish");
    case ExpressionAgentMode::reply:
        return QStringLiteral("smart_reply");
    case ExpressionAgentMode::translate:
        return QStringLiteral("translate");
    case ExpressionAgentMode::smartProcessing:
        return QStringLiteral("smart_processing");
    case ExpressionAgentMode::write:
        return QStringLiteral("pro_assistant");
    case ExpressionAgentMode::workflow:
        return QStringLiteral("voice_workflow");
    }
    return QStringLiteral("polish");
}

QString origin(ExpressionAgentOrigin origin)
{
    return rawValue(origin);
}

QString inputLanguage(ExpressionInputLanguage language)
{
    return language == ExpressionInputLanguage::automatic ? QStringLiteral("auto") : rawValue(language);
}

QString outputLanguage(const std::optional<TranslationTargetLanguage>& language)
{
    return language ? rawValue(*language) : QStringLiteral("auto");
}

QJsonObject agentBody(const ExpressionAgent& agent, bool withType)
{
    QJsonObject body { { QStringLiteral("agent_id"), agentID(agent.id) }, { QStringLiteral("name"), agent.name.trimmed() },
        { QStringLiteral("summary"), agent.summary.trimmed() },
        { QStringLiteral("instruction"), agent.instructions.trimmed() },
        { QStringLiteral("input_language"), inputLanguage(agent.inputLanguage) },
        { QStringLiteral("output_language"), outputLanguage(agent.translationTargetLanguage) },
        { QStringLiteral("origin"), origin(agent.origin) },
        { QStringLiteral("source_official_agent_id"), agent.sourceOfficialAgentID.value_or(QString()) },
        { QStringLiteral("source_official_agent_version"), agent.sourceOfficialAgentVersion.value_or(QString()) },
        { QStringLiteral("source_template_hash"), agent.sourceTemplateHash.value_or(QString()) } };
    if (withType)
        body.insert(QStringLiteral("agent_type"), agentType(agent.mode));
    return body;
}

bool hasDeferredErrorCodes(const QJsonObject& answer)
{
    QStringList codes;
    for (const char* key : { "error_code", "deletion_error_code", "hard_delete_error_code" }) {
        const std::optional<QString> code = firebaseEnumSafeErrorCode(agentAnswerText(answer, key));
        // The generic code of every refused delete says nothing about why.
        if (code && *code != QLatin1String("delete_agent_failed"))
            codes.append(*code);
    }
    for (const QJsonValue& element : answer.value(QLatin1String("storage_delete_errors")).toArray()) {
        if (const std::optional<QString> code = firebaseEnumSafeErrorCode(agentAnswerText(element.toObject(), "error_code")))
            codes.append(*code);
    }
    if (codes.isEmpty())
        return false;
    const QStringList& deferred = deferredDeleteErrorCodes();
    return std::all_of(codes.cbegin(), codes.cend(), [&](const QString& code) { return deferred.contains(code); });
}

} // namespace firebase_agent_wire

FirebaseAgentService::FirebaseAgentService(QNetworkAccessManager* session, Options options)
    : m_session(session), m_options(std::move(options))
{
    if (!m_options.listEndpoint)
        m_options.listEndpoint = [] { return BuiltinModelSecrets::agentListURL(); };
    if (!m_options.createEndpoint)
        m_options.createEndpoint = [] { return BuiltinModelSecrets::agentCreateWithPendingFilesURL(); };
    if (!m_options.updateEndpoint)
        m_options.updateEndpoint = [] { return BuiltinModelSecrets::agentUpdateURL(); };
    if (!m_options.deleteEndpoint)
        m_options.deleteEndpoint = [] { return BuiltinModelSecrets::agentDeleteURL(); };
}

QCoro::Task<Result<FirebaseAgentService::Reply, FirebaseAgentServiceFailure>> FirebaseAgentService::post(
    FirebaseAuthenticatedServiceKind kind, QString endpoint, QString idToken, QJsonObject body,
    CancellationToken cancellation) const
{
    using Failure = FirebaseAgentServiceFailure;
    const QPointer<QNetworkAccessManager> session = m_session;
    const Options options = m_options;
    const auto url = firebaseResolvedAuthenticatedURL(endpoint, kind);
    if (!url)
        co_return Unexpected { Failure { url.error() } };
    if (cancellation.isCancelled())
        co_return Unexpected { Failure { BackendTransportError { BackendTransportError::Kind::cancelled, QString() } } };
    const QString token = idToken.trimmed();
    if (token.isEmpty())
        co_return Unexpected { Failure { ServiceError::missingAuthToken(kind) } };
    AuthenticatedBackendExchange exchange;
    exchange.request = authorizedBackendRequest(
        *url, token, options.installationIdentifier ? options.installationIdentifier() : QString());
    exchange.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    exchange.verb = "POST";
    exchange.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    exchange.idleTimeout = options.timeout;
    exchange.maximumResponseBytes = maximumResponseBytes;
    exchange.cancellation = cancellation;
    // A create, an update or a removal is acted on by the backend: a second copy sent by the
    // network layer could land after a newer write. A listing may be asked again.
    exchange.sendOnce = kind != FirebaseAuthenticatedServiceKind::agentList;
    auto sending = sendAuthenticatedBackendExchange(session, std::move(exchange));
    auto answered = co_await sending;
    if (!answered)
        co_return Unexpected { Failure { answered.error() } };
    Reply answer { answered->statusCode, answered->body, std::nullopt };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject())
        answer.payload = document.object();
    co_return answer;
}

auto FirebaseAgentService::listAgentsPage(QString idToken, bool includeDeleted, int pageSize, CancellationToken cancellation)
    -> Answer<FirebaseRemoteAgentListPage>
{
    const int clamped = std::clamp(pageSize, 1, maximumPageSize);
    const QJsonObject body { { QStringLiteral("include_deleted"), includeDeleted }, { QStringLiteral("page_size"), clamped } };
    auto posting = post(Kind::agentList, m_options.listEndpoint(), idToken, body, cancellation);
    auto sent = co_await posting;
    if (!sent)
        co_return Unexpected { sent.error() };
    std::optional<QJsonObject> payload = sent->payload;
    if (payload
        && (!agentAnswerKeyFits(*payload, "agents", QJsonValue::Array)
            || !agentAnswerKeyFits(*payload, "complete", QJsonValue::Bool)
            || !agentAnswerKeyFits(*payload, "error", QJsonValue::String)))
        payload.reset();
    std::optional<QList<FirebaseRemoteAgentRecord>> records;
    if (payload && payload->value(QLatin1String("agents")).isArray()) {
        records.emplace();
        const QJsonArray listed = payload->value(QLatin1String("agents")).toArray();
        for (const QJsonValue& element : listed) {
            // No more than asked: a longer answer is the server's fault, and taking it whole
            // would import without bound.
            if (records->size() == clamped)
                break;
            std::optional<FirebaseRemoteAgentRecord> record
                = element.isObject() ? FirebaseRemoteAgentRecord::fromJson(element.toObject()) : std::nullopt;
            if (!record) {
                payload.reset();
                records.reset();
                break;
            }
            records->append(std::move(*record));
        }
    }
    if (sent->statusCode < 200 || sent->statusCode > 299)
        co_return Unexpected { FirebaseAgentServiceFailure { agentServerError(Kind::agentList, sent->statusCode, sent->body, payload) } };
    if (!records)
        co_return Unexpected { FirebaseAgentServiceFailure { ServiceError::invalidResponse(Kind::agentList) } };
    FirebaseRemoteAgentListPage page;
    page.agents = std::move(*records);
    page.requestedPageSize = clamped;
    const QJsonValue complete = payload->value(QLatin1String("complete"));
    // Without the backend's word, a full page may have more behind it.
    // A page longer than asked is not all there is, whatever it says.
    const bool overlong = payload->value(QLatin1String("agents")).toArray().size() > clamped;
    page.isComplete = !overlong && (complete.isBool() ? complete.toBool() : page.agents.size() < clamped);
    co_return page;
}

auto FirebaseAgentService::createAgent(QString idToken, ExpressionAgent agent, CancellationToken cancellation)
    -> Answer<FirebaseRemoteAgentRecord>
{
    const QJsonObject body = firebase_agent_wire::agentBody(agent, true);
    auto posting = post(Kind::agentCreate, m_options.createEndpoint(), idToken, body, cancellation);
    auto sent = co_await posting;
    if (!sent)
        co_return Unexpected { sent.error() };
    std::optional<QJsonObject> payload = sent->payload;
    if (payload) {
        for (const char* key : { "agent_id", "name", "agent_type", "input_language", "output_language", "error" }) {
            if (!agentAnswerKeyFits(*payload, key, QJsonValue::String)) {
                payload.reset();
                break;
            }
        }
    }
    if (sent->statusCode < 200 || sent->statusCode > 299)
        co_return Unexpected { FirebaseAgentServiceFailure { agentServerError(Kind::agentCreate, sent->statusCode, sent->body, payload) } };
    const auto trimmedAnswer = [&](const char* key) {
        return payload ? agentAnswerText(*payload, key).value_or(QString()).trimmed() : QString();
    };
    FirebaseRemoteAgentRecord record;
    record.agentID = trimmedAnswer("agent_id");
    record.name = trimmedAnswer("name");
    record.agentType = trimmedAnswer("agent_type");
    if (record.agentID.isEmpty() || record.name.isEmpty() || record.agentType.isEmpty())
        co_return Unexpected { FirebaseAgentServiceFailure { ServiceError::invalidResponse(Kind::agentCreate) } };
    record.summary = body.value(QLatin1String("summary")).toString();
    record.instruction = body.value(QLatin1String("instruction")).toString();
    const QString input = trimmedAnswer("input_language");
    const QString output = trimmedAnswer("output_language");
    record.inputLanguage = input.isEmpty() ? body.value(QLatin1String("input_language")).toString() : input;
    record.outputLanguage = output.isEmpty() ? body.value(QLatin1String("output_language")).toString() : output;
    record.origin = body.value(QLatin1String("origin")).toString();
    record.sourceOfficialAgentID = body.value(QLatin1String("source_official_agent_id")).toString();
    record.sourceOfficialAgentVersion = body.value(QLatin1String("source_official_agent_version")).toString();
    record.sourceTemplateHash = body.value(QLatin1String("source_template_hash")).toString();
    record.status = QStringLiteral("active");
    co_return record;
}

auto FirebaseAgentService::updateAgent(QString idToken, ExpressionAgent agent, CancellationToken cancellation)
    -> Answer<FirebaseRemoteAgentRecord>
{
    const QJsonObject body = firebase_agent_wire::agentBody(agent, false);
    auto posting = post(Kind::agentUpdate, m_options.updateEndpoint(), idToken, body, cancellation);
    auto sent = co_await posting;
    if (!sent)
        co_return Unexpected { sent.error() };
    std::optional<QJsonObject> payload = sent->payload;
    std::optional<FirebaseRemoteAgentRecord> record;
    if (payload) {
        const QJsonValue stored = payload->value(QLatin1String("agent"));
        if (!agentAnswerKeyFits(*payload, "agent", QJsonValue::Object)
            || !agentAnswerKeyFits(*payload, "error", QJsonValue::String))
            payload.reset();
        else if (stored.isObject() && !(record = FirebaseRemoteAgentRecord::fromJson(stored.toObject())))
            payload.reset();
    }
    if (sent->statusCode < 200 || sent->statusCode > 299)
        co_return Unexpected { FirebaseAgentServiceFailure { agentServerError(Kind::agentUpdate, sent->statusCode, sent->body, payload) } };
    if (!record)
        co_return Unexpected { FirebaseAgentServiceFailure { ServiceError::invalidResponse(Kind::agentUpdate) } };
    co_return *record;
}

auto FirebaseAgentService::deleteAgent(QString idToken, QUuid agentID, bool hardDelete, CancellationToken cancellation)
    -> Answer<FirebaseAgentDeleteOutcome>
{
    const QJsonObject body { { QStringLiteral("agent_id"), firebase_agent_wire::agentID(agentID) },
        { QStringLiteral("hard_delete"), hardDelete } };
    auto posting = post(Kind::agentDelete, m_options.deleteEndpoint(), idToken, body, cancellation);
    auto sent = co_await posting;
    if (!sent)
        co_return Unexpected { sent.error() };
    std::optional<QJsonObject> payload = sent->payload;
    if (payload && !deleteAnswerReadable(*payload))
        payload.reset();
    // A hard delete the backend keeps pending for reasons it settles itself is still owed,
    // not failed.
    if (sent->statusCode == 503 && hardDelete && payload
        && payload->value(QLatin1String("deletion_pending")).toBool()
        && payload->value(QLatin1String("retryable")).toBool() && firebase_agent_wire::hasDeferredErrorCodes(*payload))
        co_return FirebaseAgentDeleteOutcome::deferred;
    if (sent->statusCode >= 200 && sent->statusCode <= 299)
        co_return FirebaseAgentDeleteOutcome::deleted;
    co_return Unexpected { FirebaseAgentServiceFailure { agentServerError(Kind::agentDelete, sent->statusCode, sent->body, payload) } };
}

} // namespace venkal
