// The official actions and the local-action approval of the "smart_translate" client.
#include "dictation/polish/clients/smart_translate_backend_client.h"

#include "account/backend/exchange/backend_request_address.h"
#include "account/backend/exchange/json_field_reader.h"
#include "catalog/official_action_input_budget.h"
#include "app/catalog/official_catalog.h"
#include "markdown-converter/local_content_action_result.h"
#include "dictation/polish/firebase_expression_polish_upload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <cmath>


namespace venkal {
namespace {

const QString smartReplyID = QStringLiteral("official.smart_reply");
const QString writingCheckID = QStringLiteral("official.writing_check");
const QString draftEmailID = QStringLiteral("official.draft_email");

VoiceRouteError invalidResponse()
{
    return VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::invalidResponse(SmartTranslateBackendClient::kind));
}

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// A JSON number that is not a Boolean and has no fraction: 2 and 2.0, never "2", true or 2.5.
std::optional<qint64> answerInteger(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

// The writing check's presentation: suggestions unless "presentation" is some other value.
bool suggestionsPresentation(const QMap<QString, OfficialParameterValue>& parameters)
{
    const auto presentation = parameters.constFind(QStringLiteral("presentation"));
    if (presentation == parameters.constEnd())
        return true;
    const auto* text = std::get_if<QString>(&*presentation);
    return text && *text == QStringLiteral("suggestions");
}

std::optional<QString> decodedText(const FirebaseSmartTranslateService::OfficialRequest& request, const QJsonValue& value)
{
    if (!value.isString() || blank(value.toString()))
        return std::nullopt;
    const QString text = value.toString();
    return FirebaseSmartTranslateService::preservesOfficialText(request.officialID, request.parameters) ? text
                                                                                                          : text.trimmed();
}

// "suggestions" a list of five-key objects, "dropped_count" absent or a whole number.
std::optional<std::pair<QList<WritingSuggestion>, std::optional<qint64>>> suggestionsResponse(const QJsonObject& object)
{
    const QJsonValue list = object.value(QStringLiteral("suggestions"));
    if (!list.isArray())
        return std::nullopt;
    QList<WritingSuggestion> suggestions;
    const QJsonArray array = list.toArray();
    suggestions.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
        auto suggestion = WritingSuggestion::decode(element.toObject());
        if (!suggestion)
            return std::nullopt;
        suggestions.append(std::move(*suggestion));
    }
    JsonFieldReader reader(object);
    const auto dropped = reader.integer(QStringLiteral("dropped_count"));
    if (!reader.ok())
        return std::nullopt;
    return std::pair { std::move(suggestions), dropped };
}

Result<OfficialActionResult, VoiceRouteError> plainContract(
    const FirebaseSmartTranslateService::OfficialRequest& request, const QJsonObject& object)
{
    for (const char* key : { "result_version", "kind", "reason" })
        if (object.contains(QLatin1String(key)))
            return Unexpected { invalidResponse() };
    if (object.contains(QStringLiteral("suggestions"))) {
        auto decoded = suggestionsResponse(object);
        if (!decoded)
            return Unexpected { invalidResponse() };
        return OfficialActionResult::ofSuggestions(std::move(decoded->first), decoded->second.value_or(0));
    }
    // The text answer's own decoding: a key of the wrong type leaves no content.
    JsonFieldReader reader(object);
    const auto content = reader.text(QStringLiteral("content"));
    BackendFunctionClient::answerFields(reader);
    if (reader.ok() && content) {
        if (auto text = decodedText(request, QJsonValue(*content)))
            return OfficialActionResult::ofText(std::move(*text));
    }
    return Unexpected { VoiceRouteError::backend(
        FirebaseBuiltinAgentServiceError::emptyField(SmartTranslateBackendClient::kind, QStringLiteral("content"))) };
}

Result<OfficialActionResult, VoiceRouteError> versionedContract(
    const FirebaseSmartTranslateService::OfficialRequest& request, const QJsonObject& object)
{
    const auto absent = [&object](std::initializer_list<const char*> keys) {
        for (const char* key : keys)
            if (object.contains(QLatin1String(key)))
                return false;
        return true;
    };
    if (answerInteger(object, QStringLiteral("result_version")) != 2)
        return Unexpected { invalidResponse() };
    const QJsonValue kind = object.value(QStringLiteral("kind"));
    if (!kind.isString())
        return Unexpected { invalidResponse() };
    const QString kindText = kind.toString();
    if (kindText == QStringLiteral("needs_input")) {
        if (absent({ "content", "suggestions", "dropped_count" }) && request.officialID == smartReplyID
            && object.value(QStringLiteral("reason")) == QJsonValue(QStringLiteral("reply_intent_required")))
            return OfficialActionResult::needingInput();
        return Unexpected { invalidResponse() };
    }
    if (kindText == QStringLiteral("text")) {
        if (!absent({ "suggestions", "reason", "dropped_count" }))
            return Unexpected { invalidResponse() };
        if (request.officialID == writingCheckID && suggestionsPresentation(request.parameters))
            return Unexpected { invalidResponse() };
        if (auto text = decodedText(request, object.value(QStringLiteral("content"))))
            return OfficialActionResult::ofText(std::move(*text));
        return Unexpected { invalidResponse() };
    }
    if (kindText == QStringLiteral("suggestions")) {
        if (request.officialID != writingCheckID || !suggestionsPresentation(request.parameters)
            || !absent({ "content", "reason" }))
            return Unexpected { invalidResponse() };
        const auto dropped = answerInteger(object, QStringLiteral("dropped_count"));
        if (!dropped || *dropped < 0)
            return Unexpected { invalidResponse() };
        auto decoded = suggestionsResponse(object);
        if (!decoded)
            return Unexpected { invalidResponse() };
        return OfficialActionResult::ofSuggestions(std::move(decoded->first), *dropped);
    }
    return Unexpected { invalidResponse() };
}

struct LocalAuthorizationResponse {
    QString kind;
    qint64 version = 0;
    QString officialID;
    qint64 catalogVersion = 0;
};

JsonResult<LocalAuthorizationResponse> localAuthorizationResponse(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Unexpected { json::dataCorrupted(QString(), QStringLiteral("The given data was not valid JSON.")) };
    if (!document.isObject())
        return Unexpected { json::typeMismatch(QString(), "Dictionary") };
    const QJsonObject object = document.object();
    const auto required = [&object](const QString& key) -> JsonResult<QJsonValue> {
        const auto found = object.constFind(key);
        if (found == object.constEnd())
            return Unexpected { json::keyNotFound(QString(), key) };
        if (found->isNull())
            return Unexpected { json::valueNotFound(key, "value") };
        return QJsonValue(*found);
    };
    LocalAuthorizationResponse response;
    VENKAL_JSON_TRY(kind, required(QStringLiteral("kind")));
    VENKAL_JSON_TRY(kindText, json::readString(kind, QStringLiteral("kind")));
    VENKAL_JSON_TRY(version, required(QStringLiteral("local_authorization_version")));
    VENKAL_JSON_TRY(versionNumber, json::readInt64(version, QStringLiteral("local_authorization_version")));
    VENKAL_JSON_TRY(officialID, required(QStringLiteral("official_id")));
    VENKAL_JSON_TRY(officialIDText, json::readString(officialID, QStringLiteral("official_id")));
    VENKAL_JSON_TRY(catalogVersion, required(QStringLiteral("catalog_version")));
    VENKAL_JSON_TRY(catalogNumber, json::readInt64(catalogVersion, QStringLiteral("catalog_version")));
    response.kind = kindText;
    response.version = versionNumber;
    response.officialID = officialIDText;
    response.catalogVersion = catalogNumber;
    return response;
}

} // namespace

QString SmartTranslateBackendClient::interfaceLanguageCode(InterfaceLanguage language)
{
    return OfficialCatalog::languageCode(language);
}

bool SmartTranslateBackendClient::officialRequestAllowed(const OfficialRequest& request)
{
    const auto version = request.resultVersion;
    if (version && (*version < 1 || *version > 3))
        return false;
    if (request.replyIntent
        && (request.officialID != smartReplyID || version != 2 || blank(*request.replyIntent)))
        return false;
    if (request.emailContext
        && (request.officialID != draftEmailID || version != 3 || blank(*request.emailContext)))
        return false;
    const bool structured = OfficialStructuredResult::actionIDs().contains(request.officialID);
    if (structured && version != 3)
        return false;
    qsizetype used = OfficialActionInputBudget::scalarCount(request.text);
    if (request.replyIntent)
        used += OfficialActionInputBudget::scalarCount(*request.replyIntent);
    if (request.emailContext)
        used += OfficialActionInputBudget::scalarCount(*request.emailContext);
    if (structured)
        used += OfficialActionInputBudget::parameterCharacters(request.parameters);
    return used <= OfficialActionInputBudget::limit;
}

QJsonObject SmartTranslateBackendClient::officialRequestBody(const OfficialRequest& request)
{
    QJsonObject body;
    if (request.resultVersion)
        body.insert(QStringLiteral("official_result_version"), *request.resultVersion);
    if (request.replyIntent)
        body.insert(QStringLiteral("reply_intent"), *request.replyIntent);
    if (request.emailContext)
        body.insert(QStringLiteral("email_context"), *request.emailContext);
    body.insert(QStringLiteral("official_id"), request.officialID);
    body.insert(QStringLiteral("parameters"), OfficialParameterValues::toJson(request.parameters));
    body.insert(QStringLiteral("text"), request.text);
    body.insert(QStringLiteral("interface_language"), interfaceLanguageCode(request.interfaceLanguage));
    body.insert(QStringLiteral("flow_kind"), request.flowKind);
    return body;
}

Result<OfficialActionResult, VoiceRouteError> SmartTranslateBackendClient::officialAnswer(
    const OfficialRequest& request, const QByteArray& body)
{
    const auto object = BackendFunctionClient::answerObject(body);
    if (!object)
        return Unexpected { invalidResponse() };
    if (request.resultVersion == 2)
        return versionedContract(request, *object);
    if (request.resultVersion == 3 && OfficialStructuredResult::actionIDs().contains(request.officialID)) {
        auto structured = OfficialStructuredResult::decode(body, request.officialID, request.parameters);
        if (!structured)
            return Unexpected { invalidResponse() };
        return std::move(*structured);
    }
    return plainContract(request, *object);
}

QCoro::Task<Result<OfficialActionResult, VoiceRouteError>> SmartTranslateBackendClient::runOfficialAction(
    OfficialRequest request)
{
    const CancellationToken cancellation = request.cancellation;
    if (cancellation.isCancelled())
        co_return Unexpected { VoiceRouteError::cancelled() };
    if (!officialRequestAllowed(request))
        co_return Unexpected { invalidResponse() };
    const QStringList hosts = m_client.backendHosts();
    auto raw = performRawRequest(officialRequestBody(request), request.idToken, cancellation);
    auto answer = co_await std::move(raw);
    if (!answer)
        co_return Unexpected { answer.error() };
    if (!answer->isSuccess())
        co_return Unexpected { VoiceRouteError::backend(serverError(*answer, hosts)) };
    if (cancellation.isCancelled())
        co_return Unexpected { VoiceRouteError::cancelled() };
    co_return officialAnswer(request, answer->body);
}

std::optional<VoiceRouteError> SmartTranslateBackendClient::localAuthorizationOutcome(
    const QString& officialID, const QByteArray& body)
{
    const auto response = localAuthorizationResponse(body);
    if (!response)
        return VoiceRouteError::decoding(response.error().description());
    if (response->kind == QStringLiteral("local_authorized") && response->version == 1
        && response->officialID == officialID && response->catalogVersion >= 6)
        return std::nullopt;
    return invalidResponse();
}

QCoro::Task<std::optional<VoiceRouteError>> SmartTranslateBackendClient::authorizeLocalAction(
    QString officialID, QString idToken, CancellationToken cancellation)
{
    const BackendFunctionClient client = m_client;
    const QStringList hosts = client.backendHosts();
    if (cancellation.isCancelled())
        co_return VoiceRouteError::cancelled();
    const auto version = venkalBackendRequestVersion();
    if (!LocalContentActionExecutor::actionIDs().contains(officialID) || !version)
        co_return invalidResponse();
    const auto url = firebaseResolvedURL(client.endpointText(), kind);
    if (!url)
        co_return VoiceRouteError::backend(url.error());
    const QString trimmed = idToken.trimmed();
    if (trimmed.isEmpty())
        co_return VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::missingAuthToken(kind));

    // Built once; each attempt only changes the bearer. Never through the broker.
    const QJsonObject payload { { QStringLiteral("version"), *version },
        { QStringLiteral("operation"), QStringLiteral("authorize_local") }, { QStringLiteral("official_id"), officialID },
        { QStringLiteral("local_authorization_version"), 1 } };
    const QNetworkRequest request = client.authorizedRequest(*url, trimmed, QByteArrayLiteral("application/json"));
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    QPointer<QNetworkAccessManager> session = client.session();
    Send send = [request, body, session, cancellation](QString token) -> QCoro::Task<Result<BackendHttpResponse, VoiceRouteError>> {
        QNetworkRequest attempt = request;
        attempt.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token.toUtf8());
        // The token aborts the reply in flight; that abort is the network's failure of the
        // request, while a cancel after the answer arrived is the caller's cancellation.
        FirebaseExpressionPolishUpload upload { attempt, QString(), std::chrono::seconds(30), cancellation, body, true };
        auto sending = FirebaseExpressionPolishNetworkUpload::send(session, std::move(upload), "POST");
        auto answer = co_await std::move(sending);
        if (!answer)
            co_return Unexpected { voiceRouteError(answer.error()) };
        co_return std::move(*answer);
    };
    auto sending = sendWithSingleBearerRefresh(idToken, cancellation, std::move(send));
    auto answer = co_await std::move(sending);
    if (!answer)
        co_return answer.error();
    if (!answer->isSuccess())
        co_return VoiceRouteError::backend(serverError(*answer, hosts));
    co_return localAuthorizationOutcome(officialID, answer->body);
}

} // namespace venkal
