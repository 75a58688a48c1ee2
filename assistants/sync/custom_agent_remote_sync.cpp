#include "assistants/sync/custom_agent_remote_sync.h"

#include "account/backend/exchange/backend_value_readers.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "account/signin/firebase_auth_service.h"
#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_error_code.h"
#include "app/analytics/analytics_service.h"
#include "app/analytics/analytics_values.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/errors/app_error_details.h"
#include "app/errors/caught_error.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/builtin_model_secrets.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "assistants/sync/expression_agent_remote_reconciliation_plan.h"
#include "assistants/sync/remote_agent_record_mapping.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcAgentSync, "venkal.assistants.sync")

using SyncState = ExpressionAgentRemoteSyncState;

CustomAgentSyncFailure stoppedSync()
{
    return CustomAgentSyncFailure { CustomAgentSyncFailure::Kind::cancelled, std::nullopt, std::nullopt };
}

CustomAgentSyncFailure serviceFailure(FirebaseAgentServiceFailure failure)
{
    return CustomAgentSyncFailure { CustomAgentSyncFailure::Kind::service, std::nullopt, std::move(failure) };
}

bool neverReachedBackend(SyncState state)
{
    return state == SyncState::localOnly || state == SyncState::pendingCreate || state == SyncState::failedCreate;
}

bool isActiveStatus(const QString& status)
{
    return status.trimmed().toLower() == QLatin1String("active");
}

// A change of the assistant saved here that the backend has not taken yet.
bool owesUpload(SyncState state)
{
    return state == SyncState::pendingCreate || state == SyncState::pendingUpdate || state == SyncState::failedCreate
        || state == SyncState::failedUpdate;
}

// The failure met no server (no connection, no answer in time, or no token, which a refresh
// that could not connect gives): the network may be gone, and an answer from a server says it
// is back.
bool metNoServer(const FirebaseAgentServiceFailure& failure)
{
    const auto* transport = std::get_if<BackendTransportError>(&failure);
    return transport
        && (transport->kind == BackendTransportError::Kind::network || transport->kind == BackendTransportError::Kind::timedOut);
}

bool metNoServer(const CustomAgentSyncFailure& failure)
{
    if (failure.kind == CustomAgentSyncFailure::Kind::token)
        return true;
    return failure.serviceError && metNoServer(*failure.serviceError);
}

// An assistant the queue and the pass may write to the backend.
bool isUploadableCustomAgent(const ExpressionAgent& agent)
{
    return !agent.isBuiltIn && agent.origin != ExpressionAgentOrigin::coreBuiltin
        && agent.origin != ExpressionAgentOrigin::officialAgent;
}

CaughtError caughtSyncError(const CustomAgentSyncFailure& failure)
{
    if (failure.tokenError)
        return CaughtError(*failure.tokenError);
    if (failure.kind == CustomAgentSyncFailure::Kind::unchecked)
        return CaughtError(PlatformErrorDescription { QStringLiteral("The Firebase listing does not reach this assistant, "
                                                                     "so a change made on another device could not be checked.") });
    if (failure.serviceError) {
        if (const auto* service = std::get_if<FirebaseAuthenticatedServiceError>(&*failure.serviceError))
            return CaughtError(*service);
        if (const auto* transport = std::get_if<BackendTransportError>(&*failure.serviceError))
            return CaughtError(PlatformErrorDescription { transport->description });
    }
    return CaughtError(PlatformErrorDescription { QStringLiteral("cancelled") });
}

QString agentSyncAnalyticsErrorCode(const CustomAgentSyncFailure& failure)
{
    if (failure.tokenError)
        return analyticsErrorCode(*failure.tokenError);
    if (failure.kind == CustomAgentSyncFailure::Kind::unchecked)
        return QStringLiteral("listing_incomplete");
    if (!failure.serviceError)
        return QStringLiteral("cancelled");
    if (const auto* transport = std::get_if<BackendTransportError>(&*failure.serviceError)) {
        switch (transport->kind) {
        case BackendTransportError::Kind::bodyUnavailable:
            return QStringLiteral("body_unavailable");
        case BackendTransportError::Kind::network:
            return QStringLiteral("network_error");
        case BackendTransportError::Kind::timedOut:
            return QStringLiteral("timed_out");
        case BackendTransportError::Kind::responseTooLarge:
            return QStringLiteral("response_too_large");
        case BackendTransportError::Kind::cancelled:
            return QStringLiteral("cancelled");
        }
    }
    const auto& service = std::get<FirebaseAuthenticatedServiceError>(*failure.serviceError);
    using Case = FirebaseAuthenticatedServiceError::Case;
    switch (service.errorCase()) {
    case Case::missingURL:
        return QStringLiteral("missing_url");
    case Case::invalidURL:
        return QStringLiteral("invalid_url");
    case Case::missingAuthToken:
        return QStringLiteral("missing_auth_token");
    case Case::invalidResponse:
        return QStringLiteral("invalid_response");
    case Case::emptyField:
        return QStringLiteral("empty_field");
    case Case::invalidRemoteID:
        return QStringLiteral("invalid_remote_id");
    case Case::serverError:
        // The server's own code where it names one, as the other backend failures are coded.
        if (!service.server())
            return QStringLiteral("server_error");
        if (const auto code = firebaseEnumSafeErrorCode(FirebaseAuthenticatedServiceError::parseServerErrorCode(
                service.server()->detail, service.server()->message)))
            return *code;
        return QStringLiteral("http_%1").arg(service.server()->statusCode);
    }
    return QStringLiteral("unknown");
}

// Counts a task from its start to its end, wherever it ends.
class RunningAgentTask {
public:
    explicit RunningAgentTask(std::shared_ptr<int> count) : m_count(std::move(count)) { ++*m_count; }
    ~RunningAgentTask() { --*m_count; }
    RunningAgentTask(const RunningAgentTask&) = delete;
    RunningAgentTask& operator=(const RunningAgentTask&) = delete;

private:
    std::shared_ptr<int> m_count;
};

QString lowerHyphenatedID(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

bool isRefusedSession(const FirebaseAgentServiceFailure& failure)
{
    const auto* service = std::get_if<FirebaseAuthenticatedServiceError>(&failure);
    return service && service->errorCase() == FirebaseAuthenticatedServiceError::Case::serverError && service->server()
        && service->server()->statusCode == 401;
}

std::optional<QString> accountUID(const QPointer<AppState>& hub)
{
    if (!hub || !hub->account().firebaseAuthenticatedUser())
        return std::nullopt;
    return hub->account().firebaseAuthenticatedUser()->uid;
}

// Whether the tokens come from the session of `account`, the account whose data the hub holds:
// a session another account took over (two profiles on one keyring) lists and writes that
// account's store, not this one's. A session that names nobody gives no token of anyone else's.
bool sessionIsTheAccounts(const QPointer<AppState>& hub, const CustomAgentRemoteSync::SessionAccount& sessionAccount,
    const std::optional<QString>& account)
{
    if (!hub || accountUID(hub) != account)
        return false;
    const std::optional<QString> owner = sessionAccount ? sessionAccount() : std::nullopt;
    return !owner || owner == account;
}

// The answer to a call made with the account's token. A token the backend refuses (its session
// is gone) is renewed once, as the dictation's requests renew it, and the call is made again
// with the fresh token while the account is the one the call was for. When the renewal brought
// a new guest in place of a lost one, the call is not made for it: the assistants it took over
// go to its backend as new ones with the pass that its arrival starts. `token` ends as the one
// the last call used.
template <class T>
QCoro::Task<Result<T, FirebaseAgentServiceFailure>> withRenewedSession(QPointer<AppState> hub,
    CustomAgentRemoteSync::TokenRenewal renew, QString& token,
    std::function<QCoro::Task<Result<T, FirebaseAgentServiceFailure>>(QString)> call, bool* accountRenewed = nullptr)
{
    const std::optional<QString> account = accountUID(hub);
    auto first = call(token);
    Result<T, FirebaseAgentServiceFailure> answer = co_await std::move(first);
    if (answer || !renew || !isRefusedSession(answer.error()))
        co_return answer;
    qCInfo(lcAgentSync) << "custom_agent_sync_session_refused; renewing the session";
    auto renewing = renew(token);
    const Result<QString, IdentityOperationError> renewed = co_await std::move(renewing);
    if (!renewed || !hub)
        co_return answer;
    if (accountUID(hub) != account) {
        if (accountRenewed)
            *accountRenewed = true;
        co_return answer;
    }
    token = *renewed;
    auto again = call(token);
    co_return co_await std::move(again);
}

// The backend's copy of the assistant in a listing; none when the listing does not hold it.
std::optional<FirebaseRemoteAgentRecord> backendCopy(const FirebaseRemoteAgentListPage& page, const QUuid& id)
{
    for (const FirebaseRemoteAgentRecord& record : page.agents) {
        if (firebaseUUID(record.agentID) == id)
            return record;
    }
    return std::nullopt;
}

// Whether a listing says nothing of the assistant's copy: it does not hold it, and it is not all
// there is (a page of the first 200; the listing has no continuation). Another device's change
// there cannot be checked, so a write over it is held back rather than sent unchecked.
bool listingStopsShortOf(const FirebaseRemoteAgentListPage& page, const QUuid& id)
{
    return !page.isComplete && !backendCopy(page, id);
}

// Said where a held write leaves the person. "Not synced" alone reads as a passing fault that a
// retry mends; this one waits on the listing, so they learn what stayed here and why.
QString heldWriteMessage(const VenkalCopy& copy, const QString& name, bool removal)
{
    if (!removal)
        return copy.templateText(
            QStringLiteral("“{0}”已保存在这台电脑上，但未发送到 Firebase：Firebase 只列出前 {1} 个助手，其中没有它，因此无法先检查另一台设备上的更改。它在这里保留为未同步。"),
            QStringLiteral("“{0}” is saved on this computer but was not sent to Firebase: Firebase lists only its first {1} "
                           "assistants and this one is not among them, so a change made on another device could not be "
                           "checked first. It stays here, not synced."),
            { name, QString::number(CustomAgentRemoteSync::listingPageSize) });
    if (name.trimmed().isEmpty())
        return copy.templateText(
            QStringLiteral("一个在这台电脑上删除的助手，其删除尚未发送到 Firebase：Firebase 只列出前 {0} 个助手，其中没有它，因此无法先检查另一台设备上的更改。列表包含它后就会发送。"),
            QStringLiteral("An assistant removed from this computer still has its removal unsent to Firebase: Firebase lists "
                           "only its first {0} assistants and this one is not among them, so a change made on another "
                           "device could not be checked first. The removal is sent once the listing includes it."),
            { QString::number(CustomAgentRemoteSync::listingPageSize) });
    return copy.templateText(
        QStringLiteral("“{0}”已从这台电脑移除，但删除尚未发送到 Firebase：Firebase 只列出前 {1} 个助手，其中没有它，因此无法先检查另一台设备上的更改。列表包含它后就会发送。"),
        QStringLiteral("“{0}” was removed from this computer, but its removal was not sent to Firebase: Firebase lists only "
                       "its first {1} assistants and this one is not among them, so a change made on another device "
                       "could not be checked first. The removal is sent once the listing includes it."),
        { name, QString::number(CustomAgentRemoteSync::listingPageSize) });
}

CustomAgentSyncFailure uncheckedWrite()
{
    qCInfo(lcAgentSync) << "custom_agent_write_held reason=listing_stops_short_of_the_copy";
    return CustomAgentSyncFailure { CustomAgentSyncFailure::Kind::unchecked, std::nullopt, std::nullopt };
}

// What an assistant's copy says in the fields the backend keeps of it, as this computer would
// send it or as the backend holds it: two copies that read the same here lose nothing of each
// other when one is written over the other.
constexpr std::array<const char*, 9> comparedWireKeys { "name", "summary", "instruction", "input_language",
    "output_language", "origin", "source_official_agent_id", "source_official_agent_version", "source_template_hash" };

QStringList sentForm(const ExpressionAgent& agent)
{
    const QJsonObject body = firebase_agent_wire::agentBody(agent, false);
    QStringList form { rawValue(agent.mode) };
    for (const char* key : comparedWireKeys)
        form.append(body.value(QLatin1String(key)).toString());
    return form;
}

QStringList heldForm(const FirebaseRemoteAgentRecord& record)
{
    const std::optional<ExpressionAgentMode> mode = remote_agent_mapping::localMode(record.agentType);
    QStringList form { mode ? rawValue(*mode) : QString() };
    for (const QString* value : { &record.name, &record.summary, &record.instruction, &record.inputLanguage,
             &record.outputLanguage, &record.origin, &record.sourceOfficialAgentID, &record.sourceOfficialAgentVersion,
             &record.sourceTemplateHash })
        form.append(value->trimmed());
    return form;
}

// Kept on disk in place of the copy itself: enough to know the backend's copy again, without a
// second copy of the person's texts.
QString formDigest(const QStringList& form)
{
    const QByteArray joined = QJsonDocument(QJsonArray::fromStringList(form)).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex());
}

// Whether the backend's copy says what this one would write: then nothing of another device's
// is lost by writing it.
bool backendHoldsThisVersion(const FirebaseRemoteAgentRecord& record, const ExpressionAgent& agent)
{
    return heldForm(record) == sentForm(agent);
}

// Whether writing this copy would replace a change another device made on the backend since
// this computer last read it. A backend that says no time of change leaves nothing to compare;
// an unknown time of our own (a document from before it was kept, a write whose time was not
// learnt) counts as changed whenever the copies differ: keeping both loses nothing, guessing
// wrong the other way loses the other device's work.
bool changedSinceLastRead(const FirebaseRemoteAgentRecord& record, bool backendHoldsOurCopy, const std::optional<QDateTime>& lastRead)
{
    if (backendHoldsOurCopy)
        return false;
    if (!record.updatedAt) {
        qCInfo(lcAgentSync) << "custom_agent_sync_unchecked reason=no_backend_time";
        return false;
    }
    return !lastRead || *record.updatedAt != *lastRead;
}

bool changedElsewhere(
    const FirebaseRemoteAgentRecord& record, const ExpressionAgent& agent, const std::optional<QDateTime>& lastRead)
{
    return changedSinceLastRead(record, backendHoldsThisVersion(record, agent), lastRead);
}

// What a removal owed for `agent` is later checked against: the backend's copy as this computer
// last knew it, and its own update that may have landed unanswered.
ExpressionWorkspace::PendingRemoteDeleteBasis removalBasis(const ExpressionAgent& agent)
{
    return { agent.remoteUpdatedAt, formDigest(sentForm(agent)), agent.remoteUnansweredCopyDigest, agent.name };
}

// Whether the removal owed on `basis` would destroy a change another device made to the
// backend's copy since this computer last had it: the test an edit meets against an edit.
bool removalWouldLoseChangeElsewhere(
    const FirebaseRemoteAgentRecord& record, const ExpressionWorkspace::PendingRemoteDeleteBasis& basis)
{
    const QString held = formDigest(heldForm(record));
    if (basis.unansweredCopyDigest && *basis.unansweredCopyDigest == held)
        return false;
    return changedSinceLastRead(record, held == basis.copyDigest, basis.remoteUpdatedAt);
}

// The name of an assistant from the backend that has none left once cleaned, in the person's language.
QString untitledAssistantName(AppState& hub)
{
    return VenkalCopy(hub.settingsModel().value().interfaceLanguage)
        .text(QStringLiteral("未命名助手"), QStringLiteral("Untitled assistant"));
}

// A name in a list of names, in the person's language's own quotes.
QString quotedName(const VenkalCopy& copy, const QString& name)
{
    return copy.templateText(QStringLiteral("“{0}”"), QStringLiteral("“{0}”"), { name });
}

QString joinedNames(const VenkalCopy& copy, const QStringList& names)
{
    const bool ideographic = copy.language() == InterfaceLanguage::chinese || copy.language() == InterfaceLanguage::japanese;
    return names.join(ideographic ? QStringLiteral("、") : QStringLiteral(", "));
}

// Notes on the stored assistant the backend's time of the copy this computer wrote or read,
// whether or not the write that learnt it is still the newest: the next write compares with it.
void noteBackendTime(AppState& hub, const QUuid& id, const std::optional<QDateTime>& time)
{
    std::optional<ExpressionAgent> stored = hub.expressionAgent(id);
    if (!stored || !time || stored->remoteUpdatedAt == time)
        return;
    stored->remoteUpdatedAt = time;
    hub.persistExpressionAgentLocally(*stored, std::nullopt);
}

// Notes on the stored assistant the digest of the copy an update is about to send, or none once
// an answer said what became of it; the person's texts stored since are left as they are.
void noteUnansweredCopy(AppState& hub, const QUuid& id, const std::optional<QString>& digest)
{
    std::optional<ExpressionAgent> stored = hub.expressionAgent(id);
    if (!stored || stored->remoteUnansweredCopyDigest == digest)
        return;
    stored->remoteUnansweredCopyDigest = digest;
    hub.persistExpressionAgentLocally(*stored, std::nullopt);
}

} // namespace

bool CustomAgentSyncFailure::isNotFound() const
{
    if (!serviceError)
        return false;
    const auto* service = std::get_if<FirebaseAuthenticatedServiceError>(&*serviceError);
    return service && service->errorCase() == FirebaseAuthenticatedServiceError::Case::serverError && service->server()
        && service->server()->statusCode == 404;
}

std::chrono::milliseconds CustomAgentRemoteSync::effectiveFirstRetryDelay(
    const std::optional<QString>& handed, bool internalTestMode, const QString& buildTestBackendOrigin)
{
    if (!handed || !internalTestMode || !loopback_test_origin::isLoopbackOrigin(buildTestBackendOrigin))
        return standardFirstRetryDelay;
    bool number = false;
    const qlonglong milliseconds = handed->trimmed().toLongLong(&number);
    if (!number || milliseconds < 1 || milliseconds > standardFirstRetryDelay.count())
        return standardFirstRetryDelay;
    return std::chrono::milliseconds(milliseconds);
}

CustomAgentRemoteSync::CustomAgentRemoteSync()
    : CustomAgentRemoteSync(Dependencies {})
{
}

CustomAgentRemoteSync::CustomAgentRemoteSync(Dependencies dependencies)
    : m_calls(std::move(dependencies.calls))
    , m_idToken(std::move(dependencies.idToken))
    , m_renewRejectedToken(std::move(dependencies.renewRejectedToken))
    , m_sessionAccount(std::move(dependencies.sessionAccount))
    , m_firstRetryDelay(dependencies.firstRetryDelay)
    , m_retryDelay(dependencies.firstRetryDelay)
{
    m_retry.setSingleShot(true);
    QObject::connect(&m_retry, &QTimer::timeout, [this] { runRetryPass(); });
    m_network->giveUp.setSingleShot(true);
    m_network->giveUp.setInterval(dependencies.hangingListingDelay);
}

CustomAgentRemoteSync::NetworkWatch::NetworkWatch()
{
    QObject::connect(&giveUp, &QTimer::timeout, [this] {
        if (gone)
            resendListingsSentWhileGone();
    });
}

void CustomAgentRemoteSync::NetworkWatch::resendListingsSentWhileGone()
{
    // A fresh token first: the listings cancelled now take it when they are sent again.
    const CancellationToken hanging = std::exchange(listingsSentWhileGone, CancellationToken());
    hanging.cancel();
}

QCoro::Task<Result<FirebaseRemoteAgentListPage, FirebaseAgentServiceFailure>> CustomAgentRemoteSync::listing(
    std::shared_ptr<FirebaseAgentCalls> calls, std::shared_ptr<NetworkWatch> network, QString token, bool includeDeleted)
{
    for (;;) {
        const CancellationToken sentWhileGone = network->listingsSentWhileGone;
        const bool knownGone = network->gone;
        if (knownGone && !network->giveUp.isActive())
            network->giveUp.start();
        // Sent while the network seemed there, it may be the first request to meet its loss, on a
        // connection a proxy holds: left unanswered a retry's worth, the network is taken for gone,
        // and the listing (a read, safe to send twice) goes again as one sent while it was gone.
        CancellationToken attempt;
        const CancellationToken::Registration follows = sentWhileGone.onCancel([attempt] { attempt.cancel(); });
        QTimer unanswered;
        unanswered.setSingleShot(true);
        QObject::connect(&unanswered, &QTimer::timeout, [attempt] { attempt.cancel(); });
        if (!knownGone)
            unanswered.start(network->giveUp.intervalAsDuration());
        auto asking = calls->listAgentsPage(token, includeDeleted, listingPageSize, attempt);
        Result<FirebaseRemoteAgentListPage, FirebaseAgentServiceFailure> listed = co_await std::move(asking);
        if (listed || !attempt.isCancelled())
            co_return listed;
        if (!sentWhileGone.isCancelled()) {
            qCInfo(lcAgentSync) << "custom_agent_sync_listing_sent_again reason=unanswered";
            network->gone = true;
            continue;
        }
        qCInfo(lcAgentSync) << "custom_agent_sync_listing_sent_again reason=sent_while_the_network_was_gone";
    }
}

void CustomAgentRemoteSync::runRetryPass()
{
    if (!m_hub || !m_hub->account().hasFirebaseSession())
        return;
    // A pass under way sends the owed changes itself, and asks again if it fails; another one
    // now would cancel it, and find its mark, and do nothing at all.
    if (m_hub->userData().synchronizingRemoteAgentsGeneration())
        return;
    m_hub->scheduleRemoteAgentSync();
}

void CustomAgentRemoteSync::scheduleRetryPass()
{
    if (m_retry.isActive())
        return;
    // The delay spares a backend that refuses; while no server answers at all there is none to
    // spare, and the change should go out well within a minute of the network's return, even
    // when nothing else of the program's reaches a server to say so: each try waits the first
    // delay, whatever the passes before it met.
    m_retry.start(m_network->gone ? m_firstRetryDelay : m_retryDelay);
    // Passes that met no server were refused by nobody: a long outage must not leave the first
    // refusal after it (a 502 while the backend comes up) waiting many minutes.
    const auto grownTo = m_network->gone ? 2 * m_firstRetryDelay : std::chrono::milliseconds(longestRetryDelay);
    m_retryDelay = std::max(m_retryDelay, std::min(m_retryDelay * 2, grownTo));
}

void CustomAgentRemoteSync::retryLater(bool networkGone)
{
    m_network->gone = networkGone;
    scheduleRetryPass();
}

bool CustomAgentRemoteSync::owesBackend() const
{
    if (!m_hub)
        return false;
    const ExpressionWorkspace& workspace = m_hub->userData().workspace();
    if (!workspace.pendingRemoteDeletedAgentIDs.isEmpty())
        return true;
    // One never uploaded (made before signing in) is owed as well: only a pass uploads it.
    const QList<ExpressionAgent> agents = workspace.userCustomAgents();
    return std::any_of(agents.begin(), agents.end(), [](const ExpressionAgent& agent) {
        return isUploadableCustomAgent(agent)
            && (owesUpload(agent.remoteSyncState) || agent.remoteSyncState == SyncState::localOnly);
    });
}

void CustomAgentRemoteSync::networkAnswered()
{
    // Only after a failure that met no server: one that waits after a server's refusal keeps its
    // delay, or every answer elsewhere would send the owed changes again at once.
    if (!m_network->gone)
        return;
    m_network->gone = false;
    m_network->giveUp.stop();
    // A pass under way may be waiting on a connection the network's loss left hanging: its
    // listings go out again now, and it sends the owed changes within moments.
    m_network->resendListingsSentWhileGone();
    if (!m_retry.isActive())
        return;
    m_retry.stop();
    qCInfo(lcAgentSync) << "custom_agent_sync_retry reason=network_back";
    runRetryPass();
}

void CustomAgentRemoteSync::attach(AppState& hub)
{
    m_hub = &hub;
    if (!m_calls)
        m_calls = std::make_shared<FirebaseAgentService>(hub.sharedNetworkSession());
    if (!m_idToken)
        m_idToken = [&hub] { return hub.currentFirebaseIDToken(false); };
    if (!m_renewRejectedToken)
        m_renewRejectedToken = [&hub](QString rejected) { return hub.refreshRejectedFirebaseIDToken(std::move(rejected)); };
    if (!m_sessionAccount) {
        m_sessionAccount = [&hub]() -> std::optional<QString> {
            FirebaseAuthService* auth = hub.firebaseAuthService();
            if (!auth)
                return hub.account().firebaseAuthenticatedUser() ? std::optional(hub.account().firebaseAuthenticatedUser()->uid)
                                                                 : std::nullopt;
            const std::optional<FirebaseAuthenticatedUser> user = auth->currentUser();
            return user ? std::optional(user->uid) : std::nullopt;
        };
    }
    // Any answer of a server through the hub's session (a dictation, a token, this sync's own)
    // says the network is back.
    QObject::connect(hub.sharedNetworkSession(), &QNetworkAccessManager::finished, &m_retry, [this](QNetworkReply* reply) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 200 && status <= 299)
            networkAnswered();
    });
}

void CustomAgentRemoteSync::syncCustomAgent(const ExpressionAgent& agent, const QString& saveMode, int revision,
    const QUuid& accountGeneration, const HubTaskHandle& task)
{
    if (!m_hub)
        return;
    performRemoteCustomAgentSync(agent, saveMode, revision, accountGeneration, task);
}

void CustomAgentRemoteSync::deleteCustomAgent(
    const ExpressionAgent& agent, bool hardDelete, const QUuid& accountGeneration, const HubTaskHandle& task)
{
    if (!m_hub)
        return;
    performRemoteCustomAgentDelete(agent, hardDelete, accountGeneration, task);
}

void CustomAgentRemoteSync::synchronizeRemoteCustomAgents(std::function<void()> finished)
{
    // Counted when it ends, even after the service is gone.
    std::function<void()> counted = [count = m_finishedPasses, finished = std::move(finished)] {
        ++*count;
        finished();
    };
    if (!m_hub || !m_hub->remoteAgentSyncTask()) {
        counted();
        return;
    }
    synchronizeRemoteCustomAgentsIfNeeded(*m_hub->remoteAgentSyncTask(), std::move(counted));
}

QCoro::Task<CustomAgentRemoteSync::WireTurn> CustomAgentRemoteSync::takeWireTurn(QUuid agentID)
{
    m_wire.removeIf([](const auto& entry) { return entry.value().isFinished(); });
    const QFuture<void> earlier = m_wire.value(agentID);
    WireTurn turn;
    m_wire.insert(agentID, turn.released());
    if (earlier.isValid() && !earlier.isFinished()) {
        qCInfo(lcAgentSync) << "custom_agent_write_waits reason=earlier_write_on_the_wire";
        // Held by the frame: the service may be gone when the earlier write ends; the caller
        // looks at the hub before it touches anything else.
        const std::shared_ptr<int> waiting = m_waitingWrites;
        ++*waiting;
        co_await earlier;
        --*waiting;
    }
    co_return turn;
}

QCoro::Task<Result<CustomAgentRemoteSync::Persisted, CustomAgentSyncFailure>>
CustomAgentRemoteSync::persistCustomExpressionAgentToFirebase(ExpressionAgent agent, QUuid accountGeneration)
{
    QPointer<AppState> hub(m_hub);
    const std::shared_ptr<FirebaseAgentCalls> calls = m_calls;
    const TokenRequest idToken = m_idToken;
    const auto generationHolds = [&hub, accountGeneration] {
        return hub && hub->account().agentAccountGeneration() == accountGeneration;
    };
    if (!generationHolds() || !calls)
        co_return Unexpected(stoppedSync());
    // The record that says what is owed goes to disk before the backend hears of it.
    auto writing = hub->workspaceWritten();
    const bool written = co_await std::move(writing);
    if (!generationHolds())
        co_return Unexpected(stoppedSync());
    if (!written) {
        qCWarning(lcAgentSync) << "custom_agent_sync_not_started reason=workspace_not_written";
        co_return Unexpected(CustomAgentSyncFailure { CustomAgentSyncFailure::Kind::notWritten, std::nullopt, std::nullopt });
    }
    auto waiting = takeWireTurn(agent.id);
    const WireTurn turn = co_await std::move(waiting);
    if (!generationHolds())
        co_return Unexpected(stoppedSync());
    const std::optional<QString> account = accountUID(hub);
    const SessionAccount sessionAccount = m_sessionAccount;
    auto asking = idToken();
    Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!token)
        co_return Unexpected(CustomAgentSyncFailure { CustomAgentSyncFailure::Kind::token, token.error(), std::nullopt });
    // Another account's token would write this assistant into that account's store; the change
    // stays owed here for the account whose it is.
    if (!sessionIsTheAccounts(hub, sessionAccount, account)) {
        qCInfo(lcAgentSync) << "custom_agent_sync_not_sent reason=session_of_another_account";
        co_return Unexpected(stoppedSync());
    }
    QString session = *token;
    if (!neverReachedBackend(agent.remoteSyncState)) {
        // The backend keeps whichever write came last: its copy is read first, so that a change
        // another device made there is never replaced without a word. A listing that cannot be
        // read fails the write, which is sent again later; one that stops short of the copy
        // (more records than a page) holds the write back, owed.
        auto reading = withRenewedSession<FirebaseRemoteAgentListPage>(hub, m_renewRejectedToken, session,
            [calls, network = m_network](QString used) { return listing(calls, network, std::move(used), false); });
        Result<FirebaseRemoteAgentListPage, FirebaseAgentServiceFailure> listed = co_await std::move(reading);
        if (!generationHolds())
            co_return Unexpected(stoppedSync());
        if (!listed)
            co_return Unexpected(serviceFailure(listed.error()));
        if (listingStopsShortOf(*listed, agent.id))
            co_return Unexpected(uncheckedWrite());
        if (const std::optional<FirebaseRemoteAgentRecord> held = backendCopy(*listed, agent.id)) {
            // The stored assistant's time: a write of it that ended since this one was queued
            // may have moved it.
            const std::optional<ExpressionAgent> stored = hub->expressionAgent(agent.id);
            // An update of ours that the backend applied but never answered moved its time and
            // not the one stored here: its copy is then ours, and this one goes over it.
            const std::optional<QString> sent = stored ? stored->remoteUnansweredCopyDigest : std::nullopt;
            const bool ownLostUpdate = sent && *sent == formDigest(heldForm(*held));
            if (ownLostUpdate)
                noteBackendTime(*hub, agent.id, held->updatedAt);
            else if (changedElsewhere(*held, agent, stored ? stored->remoteUpdatedAt : agent.remoteUpdatedAt)) {
                qCInfo(lcAgentSync) << "custom_agent_sync_conflict reason=changed_elsewhere";
                co_return Persisted { agent, agent.id, false, *held };
            }
        }
    }
    // On disk before it goes: a kill before its answer, as much as a lost answer, leaves the
    // backend holding a copy the next start must know for this computer's own.
    noteUnansweredCopy(*hub, agent.id, formDigest(sentForm(agent)));
    auto noting = hub->workspaceWritten();
    const bool noted = co_await std::move(noting);
    if (!generationHolds())
        co_return Unexpected(stoppedSync());
    if (!noted) {
        qCWarning(lcAgentSync) << "custom_agent_sync_not_started reason=workspace_not_written";
        co_return Unexpected(CustomAgentSyncFailure { CustomAgentSyncFailure::Kind::notWritten, std::nullopt, std::nullopt });
    }
    auto updating = withRenewedSession<FirebaseRemoteAgentRecord>(hub, m_renewRejectedToken, session,
        [calls, agent](QString used) { return calls->updateAgent(std::move(used), agent); });
    Result<FirebaseRemoteAgentRecord, FirebaseAgentServiceFailure> updated = co_await std::move(updating);
    if (!generationHolds())
        co_return Unexpected(stoppedSync());
    // Only a write that met no answer may have been applied unseen; any answer says what became of it.
    if (updated || !std::holds_alternative<BackendTransportError>(updated.error())) {
        noteUnansweredCopy(*hub, agent.id, std::nullopt);
        agent.remoteUnansweredCopyDigest.reset();
    }
    if (updated) {
        if (!isActiveStatus(updated->status))
            co_return Unexpected(serviceFailure(
                FirebaseAuthenticatedServiceError::invalidResponse(FirebaseAuthenticatedServiceKind::agentUpdate)));
        auto timing = backendTimeAfterWrite(agent.id, updated->updatedAt, session);
        agent.remoteUpdatedAt = co_await std::move(timing);
        if (!generationHolds())
            co_return Unexpected(stoppedSync());
        noteBackendTime(*hub, agent.id, agent.remoteUpdatedAt);
        co_return Persisted { agent, agent.id, false, std::nullopt };
    }
    CustomAgentSyncFailure failure = serviceFailure(updated.error());
    if (!failure.isNotFound())
        co_return Unexpected(std::move(failure));
    // The backend does not hold it: never reached it, or another device removed it there. The
    // person has just saved this copy, so it is made again from it; removing it here would throw
    // away what they wrote.
    // Removed here since this write was queued: the backend's absence is what the person asked for.
    if (hub->userData().workspace().pendingRemoteDeletedAgentIDs.contains(agent.id) || !hub->expressionAgent(agent.id))
        co_return Unexpected(stoppedSync());
    const bool deletedElsewhere = !neverReachedBackend(agent.remoteSyncState);
    if (deletedElsewhere)
        qCInfo(lcAgentSync) << "custom_agent_sync_recreated reason=update_not_found";
    auto creating = withRenewedSession<FirebaseRemoteAgentRecord>(hub, m_renewRejectedToken, session,
        [calls, agent](QString used) { return calls->createAgent(std::move(used), agent); });
    Result<FirebaseRemoteAgentRecord, FirebaseAgentServiceFailure> created = co_await std::move(creating);
    if (!created)
        co_return Unexpected(serviceFailure(created.error()));
    const QUuid previousID = agent.id;
    if (const std::optional<QUuid> remoteID = firebaseUUID(created->agentID))
        agent.id = *remoteID;
    auto timing = backendTimeAfterWrite(agent.id, created->updatedAt, session);
    agent.remoteUpdatedAt = co_await std::move(timing);
    if (!generationHolds())
        co_return Unexpected(stoppedSync());
    noteBackendTime(*hub, previousID, agent.remoteUpdatedAt);
    co_return Persisted { agent, previousID, true, std::nullopt, deletedElsewhere };
}

QCoro::Task<std::optional<QDateTime>> CustomAgentRemoteSync::backendTimeAfterWrite(
    QUuid agentID, std::optional<QDateTime> answered, QString session)
{
    if (answered)
        co_return answered;
    // A create's answer carries no time of change: the listing tells it. Without it the next
    // write here could not tell this computer's copy from another device's.
    QPointer<AppState> hub(m_hub);
    const std::shared_ptr<FirebaseAgentCalls> calls = m_calls;
    if (!hub || !calls)
        co_return std::nullopt;
    auto reading = withRenewedSession<FirebaseRemoteAgentListPage>(hub, m_renewRejectedToken, session,
        [calls, network = m_network](QString used) { return listing(calls, network, std::move(used), false); });
    Result<FirebaseRemoteAgentListPage, FirebaseAgentServiceFailure> listed = co_await std::move(reading);
    if (!listed)
        co_return std::nullopt;
    if (const std::optional<FirebaseRemoteAgentRecord> held = backendCopy(*listed, agentID))
        co_return held->updatedAt;
    co_return std::nullopt;
}

QCoro::Task<void> CustomAgentRemoteSync::performRemoteCustomAgentSync(
    ExpressionAgent agent, QString saveMode, int revision, QUuid accountGeneration, HubTaskHandle task)
{
    const RunningAgentTask running(m_running);
    QPointer<AppState> hub(m_hub);
    auto persisting = persistCustomExpressionAgentToFirebase(agent, accountGeneration);
    Result<Persisted, CustomAgentSyncFailure> outcome = co_await std::move(persisting);
    if (!hub)
        co_return;
    const bool current = hub->account().agentAccountGeneration() == accountGeneration
        && hub->userData().customAgentRemoteSyncRevision(agent.id) == revision;
    if (!task.isCancelled() && current) {
        if (outcome && outcome->changedElsewhere) {
            m_retryDelay = m_firstRetryDelay;
            keepBothCopies(agent, *outcome->changedElsewhere);
            // Nothing was lost: the notice says it once; the save's watch ends quietly.
            emit hub->customAgentUploadEnded(agent.id, true, QString());
        } else if (outcome) {
            m_retryDelay = m_firstRetryDelay;
            ExpressionAgent confirmed = outcome->agent;
            confirmed.remoteSyncState = SyncState::synced;
            confirmed = confirmed.preservingCustomWorkflowAppAccess(agent);
            const ExpressionAgent stored = hub->persistExpressionAgentLocally(confirmed, outcome->previousAgentID);
            AnalyticsParameters parameters = hub->analyticsAgentParameters(stored);
            parameters.insert_or_assign(QStringLiteral("save_mode"), AnalyticsValue(saveMode));
            parameters.insert_or_assign(QStringLiteral("has_shortcut"), AnalyticsValue(!stored.shortcut.isOff()));
            parameters.insert_or_assign(QStringLiteral("sync_status"), AnalyticsValue(QStringLiteral("synced")));
            hub->analytics().logEvent(QStringLiteral("custom_agent_sync_done"), parameters);
            if (outcome->madeAgainAfterDeleteElsewhere) {
                // Kept, not lost, but not what the other device asked for: the person decides.
                // Said in the main window, over which the person saved, or when it next shows.
                const VenkalCopy copy(hub->settingsModel().value().interfaceLanguage);
                const QString said = copy.templateText(QStringLiteral("“{0}”已在另一台设备上删除。它连同你的更改保留在这里，并已重新保存到 Firebase。"),
                    QStringLiteral("“{0}” had been deleted on another device. It was kept here with your changes and saved to "
                                   "Firebase again."),
                    { stored.name });
                hub->runtimeStatus().setStatusMessage(said);
                hub->presentAssistantSyncNotice(said);
            }
            emit hub->customAgentUploadEnded(agent.id, true, QString());
        } else if (!outcome.error().isSilent()) {
            const QString said = reportUploadFailure(agent, saveMode, outcome.error());
            // One held back waits for the next pass: a retry would meet the same listing.
            if (outcome.error().kind != CustomAgentSyncFailure::Kind::unchecked)
                retryLater(metNoServer(outcome.error()));
            emit hub->customAgentUploadEnded(agent.id, false, said);
        }
    }
    if (current && hub->remoteCustomAgentSyncTask(agent.id) == task)
        hub->userData().setCustomAgentRemoteSyncTask(agent.id, std::nullopt);
}

void CustomAgentRemoteSync::keepBothCopies(const ExpressionAgent& ours, const FirebaseRemoteAgentRecord& theirs)
{
    // The person's version takes a new id in its place (its shortcut, place and selection go
    // with it) and goes to the backend as a new assistant; the backend's copy keeps its id there.
    ExpressionAgent mine = ours;
    mine.id = QUuid::createUuid();
    mine.remoteSyncState = SyncState::pendingCreate;
    mine.remoteUpdatedAt.reset();
    mine.remoteUnansweredCopyDigest.reset();
    const ExpressionAgent stored = m_hub->persistExpressionAgentLocally(mine, ours.id);
    if (std::optional<ExpressionAgent> other = remote_agent_mapping::localExpressionAgentRecord(theirs, untitledAssistantName(*m_hub)))
        m_hub->persistExpressionAgentLocally(*other, std::nullopt);
    m_hub->enqueueRemoteCustomAgentSync(stored, QStringLiteral("create"));
    const VenkalCopy copy(m_hub->settingsModel().value().interfaceLanguage);
    const QString said = copy.templateText(
        QStringLiteral("“{0}”在这台电脑上次读取后已在另一台设备上更改。两个版本都已保留：你的版本在这里，另一台设备的版本成为单独的助手。"),
        QStringLiteral("“{0}” was changed on another device since this computer last read it. Both versions are kept: "
                       "yours here, and the other device's as an assistant of its own."),
        { ours.name });
    m_hub->runtimeStatus().setStatusMessage(said);
    // Two cards of one name appear at once: the main window says why, as the other sync notices.
    m_hub->presentAssistantSyncNotice(said);
    qCInfo(lcAgentSync) << "custom_agent_sync_kept_both";
}

void CustomAgentRemoteSync::markRemoteCustomAgentSyncFailed(const QUuid& agentID, SyncState attempted)
{
    std::optional<ExpressionAgent> agent = m_hub->expressionAgent(agentID);
    if (!agent)
        return;
    agent->remoteSyncState = neverReachedBackend(attempted) ? SyncState::failedCreate : SyncState::failedUpdate;
    m_hub->persistExpressionAgentLocally(*agent, std::nullopt);
}

QString CustomAgentRemoteSync::heldBackNotice(
    InterfaceLanguage language, const QStringList& edited, const QStringList& removed, int unnamedRemovals)
{
    const VenkalCopy copy(language);
    const qsizetype named = edited.size() + removed.size();
    if (named + unnamedRemovals == 0)
        return {};
    // One change alone keeps the sentence that says it best.
    if (named + unnamedRemovals == 1)
        return edited.isEmpty() ? heldWriteMessage(copy, removed.isEmpty() ? QString() : removed.first(), true)
                                : heldWriteMessage(copy, edited.first(), false);
    // Named up to four; past that the first three, and the rest (at least two) counted.
    constexpr qsizetype namedAtMost = 4;
    constexpr qsizetype namedPastAFew = 3;
    QStringList said;
    for (const QString& name : edited)
        said.append(copy.templateText(QStringLiteral("“{0}”（已编辑）"), QStringLiteral("“{0}” (edited)"), { name }));
    for (const QString& name : removed)
        said.append(copy.templateText(QStringLiteral("“{0}”（已删除）"), QStringLiteral("“{0}” (removed)"), { name }));
    qsizetype counted = 0;
    if (named > namedAtMost) {
        counted = named - namedPastAFew + unnamedRemovals;
        said = said.mid(0, namedPastAFew);
        said.append(copy.templateText(QStringLiteral("另外 {0} 个助手"), QStringLiteral("{0} more assistants"),
            { QString::number(counted) }));
    } else if (unnamedRemovals == 1) {
        said.append(copy.text(QStringLiteral("一个之前删除的助手"), QStringLiteral("an assistant removed earlier")));
    } else if (unnamedRemovals > 1) {
        said.append(copy.templateText(QStringLiteral("{0} 个之前删除的助手"), QStringLiteral("{0} assistants removed earlier"),
            { QString::number(unnamedRemovals) }));
    }
    return copy.templateText(
        QStringLiteral("这些更改保留在这台电脑上，未发送到 Firebase：{0}。Firebase 只列出前 {1} 个助手，其中没有它们，因此无法先检查另一台设备上的更改。编辑在这里保留为未同步；删除会在列表包含它们后发送。"),
        QStringLiteral("These changes stayed on this computer and were not sent to Firebase: {0}. Firebase lists only its "
                       "first {1} assistants and these are not among them, so a change made on another device could not be "
                       "checked first. Edits stay here, not synced; removals are sent once the listing includes them."),
        { joinedNames(copy, said), QString::number(listingPageSize) });
}

QString CustomAgentRemoteSync::reportUploadFailure(
    const ExpressionAgent& agent, const QString& saveMode, const CustomAgentSyncFailure& failure, bool tell)
{
    markRemoteCustomAgentSyncFailed(agent.id, agent.remoteSyncState);
    AnalyticsParameters parameters = m_hub->analyticsAgentParameters(agent);
    parameters.insert_or_assign(QStringLiteral("save_mode"), AnalyticsValue(saveMode));
    parameters.insert_or_assign(QStringLiteral("error_code"), AnalyticsValue(agentSyncAnalyticsErrorCode(failure)));
    parameters.insert_or_assign(QStringLiteral("sync_status"), AnalyticsValue(QStringLiteral("failed")));
    m_hub->analytics().logEvent(QStringLiteral("custom_agent_save_failed"), parameters);

    const VenkalCopy copy(m_hub->settingsModel().value().interfaceLanguage);
    const bool held = failure.kind == CustomAgentSyncFailure::Kind::unchecked;
    const QString said = held ? heldWriteMessage(copy, agent.name, false)
                              : copy.text(QStringLiteral("助手已保存在本地，但同步到 Firebase 失败。"),
                                    QStringLiteral("Saved locally, but Firebase sync failed."));
    if (tell)
        m_hub->runtimeStatus().setStatusMessage(said);
    // A pass's upload has no editor watching it; the main window says it then as well. Said
    // now, a pass that meets it still owed says nothing more of it in this run.
    if (held && tell) {
        m_hub->presentAssistantSyncNotice(said);
        m_heldEditsTold.insert(agent.id);
    }
    const QHash<QString, QString> context {
        { QStringLiteral("agent_id"), lowerHyphenatedID(agent.id) },
        { QStringLiteral("agent_name"), agent.name.trimmed() },
        { QStringLiteral("agent_mode"), analyticsAgentModeWord(agent.mode) },
        { QStringLiteral("pending_file_count"), QStringLiteral("0") },
        { QStringLiteral("remote_sync_state"), rawValue(agent.remoteSyncState) },
    };
    const CaughtError caught = caughtSyncError(failure);
    m_hub->errorCenter().recordAppError(
        copy.text(QStringLiteral("助手同步失败"), QStringLiteral("Assistant sync failed.")),
        m_hub->localizedErrorMessage(caught), QStringLiteral("agent_sync"), caughtErrorDetails(caught), context);
    m_hub->recordFirebaseAgentDebugMessage(caught, QStringLiteral("sync_custom_agent"), context);
    qCInfo(lcAgentSync).noquote() << QStringLiteral("custom_agent_sync_failed code=%1").arg(agentSyncAnalyticsErrorCode(failure));
    return said;
}

QCoro::Task<void> CustomAgentRemoteSync::performRemoteCustomAgentDelete(
    ExpressionAgent agent, bool hardDelete, QUuid accountGeneration, HubTaskHandle task)
{
    const RunningAgentTask running(m_running);
    QPointer<AppState> hub(m_hub);
    const std::shared_ptr<FirebaseAgentCalls> calls = m_calls;
    const TokenRequest idToken = m_idToken;
    const auto generationHolds = [&hub, accountGeneration] {
        return hub && hub->account().agentAccountGeneration() == accountGeneration;
    };
    if (generationHolds() && !hub->userData().workspace().pendingRemoteDeleteBases.contains(agent.id)) {
        // Taken from the copy the person removed; a retry's copy is the backend's, whose time
        // says nothing of what this computer had.
        ExpressionWorkspace workspace = hub->userData().workspace();
        workspace.pendingRemoteDeleteBases.insert(agent.id, removalBasis(agent));
        hub->userData().setWorkspace(workspace);
    }
    if (hub->account().hasFirebaseSession() && generationHolds() && calls) {
        // The owed removal is on disk before the backend is asked: a kill in between must not
        // leave the assistant back here with the backend's copy gone, nor the debt forgotten.
        auto writing = hub->workspaceWritten();
        const bool written = co_await std::move(writing);
        if (!hub)
            co_return;
        if (written && generationHolds() && !task.isCancelled()) {
            std::optional<CustomAgentSyncFailure> failure;
            std::optional<FirebaseAgentDeleteOutcome> answer;
            bool withheld = false;
            // After an upload of it still on the wire, which would otherwise land after the removal.
            auto waiting = takeWireTurn(agent.id);
            const WireTurn turn = co_await std::move(waiting);
            if (!generationHolds())
                co_return;
            const std::optional<QString> account = accountUID(hub);
            const SessionAccount sessionAccount = m_sessionAccount;
            auto asking = idToken();
            Result<QString, IdentityOperationError> token = co_await std::move(asking);
            if (!token) {
                failure = CustomAgentSyncFailure { CustomAgentSyncFailure::Kind::token, token.error(), std::nullopt };
            } else if (!sessionIsTheAccounts(hub, sessionAccount, account)) {
                // Another account's store would answer 404 and settle a removal this account's
                // store still owes: it stays owed.
                qCInfo(lcAgentSync) << "custom_agent_delete_not_sent reason=session_of_another_account";
                if (generationHolds())
                    insertPendingRemoteDelete(agent.id);
            } else {
                QString session = *token;
                // The backend's copy first, as for an edit: another device may have changed it since
                // this computer last had it, and the removal would destroy that unseen. A listing
                // that cannot be read, or that stops short of the copy, fails the removal, which
                // stays owed.
                auto reading = withRenewedSession<FirebaseRemoteAgentListPage>(hub, m_renewRejectedToken, session,
                    [calls, network = m_network](QString used) { return listing(calls, network, std::move(used), false); });
                Result<FirebaseRemoteAgentListPage, FirebaseAgentServiceFailure> listed = co_await std::move(reading);
                if (!generationHolds())
                    co_return;
                const std::optional<FirebaseRemoteAgentRecord> held = listed ? backendCopy(*listed, agent.id) : std::nullopt;
                if (!listed) {
                    failure = serviceFailure(listed.error());
                } else if (listingStopsShortOf(*listed, agent.id)) {
                    failure = uncheckedWrite();
                    // Said now; a pass that meets it owed says nothing more of it.
                    m_heldRemovalsTold.insert(agent.id);
                } else if (!task.isCancelled() && held && keepChangeElsewhereOverRemoval(*held)) {
                    withheld = true;
                } else {
                    auto deleting = withRenewedSession<FirebaseAgentDeleteOutcome>(hub, m_renewRejectedToken, session,
                        [calls, id = agent.id, hardDelete](QString used) { return calls->deleteAgent(std::move(used), id, hardDelete); });
                    Result<FirebaseAgentDeleteOutcome, FirebaseAgentServiceFailure> deleted = co_await std::move(deleting);
                    if (deleted)
                        answer = *deleted;
                    else
                        failure = serviceFailure(deleted.error());
                }
            }
            if (!hub)
                co_return;
            if (withheld) {
                m_retryDelay = m_firstRetryDelay;
            } else if (answer && !task.isCancelled() && generationHolds()) {
                if (*answer == FirebaseAgentDeleteOutcome::deleted) {
                    m_retryDelay = m_firstRetryDelay;
                    hub->clearExpressionAgentPendingRemoteDelete({ agent.id });
                } else {
                    // The backend finishes it later: a later pass sees it settled, or sends it again.
                    insertPendingRemoteDelete(agent.id);
                    retryLater(false);
                }
            } else if (failure && failure->isNotFound()) {
                // Already gone on the backend.
                if (generationHolds())
                    hub->clearExpressionAgentPendingRemoteDelete({ agent.id });
            } else if (failure && !task.isCancelled() && generationHolds()) {
                insertPendingRemoteDelete(agent.id);
                reportDeleteFailure(agent, hardDelete, *failure);
                // Still owed: nothing else sends it before the next start, and the backend would
                // keep the assistant, back at the next listing here and on the other device. One
                // that no retry mends waits for the person.
                const bool permanent = failure->serviceError
                    && deleteFailureDisposition(*failure->serviceError) == FirebaseAgentDeleteFailureDisposition::permanent;
                if (!permanent && failure->kind != CustomAgentSyncFailure::Kind::unchecked)
                    retryLater(metNoServer(*failure));
            }
        }
    }
    if (generationHolds()) {
        const QHash<QUuid, HubTaskHandle>& tasks = hub->userData().customAgentRemoteDeleteTasks();
        if (const auto entry = tasks.constFind(agent.id); entry != tasks.constEnd() && *entry == task)
            hub->userData().setCustomAgentRemoteDeleteTask(agent.id, std::nullopt);
    }
}

bool CustomAgentRemoteSync::keepChangeElsewhereOverRemoval(const FirebaseRemoteAgentRecord& record)
{
    const std::optional<QUuid> id = firebaseUUID(record.agentID);
    const QHash<QUuid, ExpressionWorkspace::PendingRemoteDeleteBasis>& bases = m_hub->userData().workspace().pendingRemoteDeleteBases;
    const auto basis = id ? bases.constFind(*id) : bases.constEnd();
    if (basis == bases.constEnd() || !removalWouldLoseChangeElsewhere(record, *basis))
        return false;
    const std::optional<ExpressionAgent> theirs = remote_agent_mapping::localExpressionAgentRecord(record, untitledAssistantName(*m_hub));
    if (!theirs)
        return false;
    // The removal was decided on a copy the other device has since replaced: its newer work comes
    // back here rather than being destroyed unseen; the person may remove it again.
    m_hub->clearExpressionAgentPendingRemoteDelete({ *id });
    m_hub->persistExpressionAgentLocally(*theirs, std::nullopt);
    const VenkalCopy copy(m_hub->settingsModel().value().interfaceLanguage);
    const QString said = copy.templateText(QStringLiteral("“{0}”在你于这里删除后已在另一台设备上更改，已保留。"),
        QStringLiteral("“{0}” was changed on another device after you deleted it here. It was kept."), { theirs->name });
    m_hub->runtimeStatus().setStatusMessage(said);
    m_hub->presentAssistantSyncNotice(said);
    qCInfo(lcAgentSync) << "custom_agent_delete_withheld reason=changed_elsewhere";
    return true;
}

void CustomAgentRemoteSync::insertPendingRemoteDelete(const QUuid& agentID)
{
    ExpressionWorkspace workspace = m_hub->userData().workspace();
    if (workspace.pendingRemoteDeletedAgentIDs.contains(agentID))
        return;
    workspace.pendingRemoteDeletedAgentIDs.insert(agentID);
    m_hub->userData().setWorkspace(workspace);
}

void CustomAgentRemoteSync::reportDeleteFailure(
    const ExpressionAgent& agent, bool hardDelete, const CustomAgentSyncFailure& failure, bool tell)
{
    const VenkalCopy copy(m_hub->settingsModel().value().interfaceLanguage);
    const bool permanent = failure.serviceError
        && deleteFailureDisposition(*failure.serviceError) == FirebaseAgentDeleteFailureDisposition::permanent;
    if (permanent)
        m_hub->runtimeStatus().setStatusMessage(
            copy.text(QStringLiteral("助手已从这台电脑移除，但云端清理尚未完成。请重试；如果问题持续，请联系支持。"),
                QStringLiteral("The assistant was removed from this computer, but cloud cleanup is incomplete. Retry, "
                               "or contact support if the issue continues.")));
    if (failure.kind == CustomAgentSyncFailure::Kind::unchecked && tell) {
        // The card is gone with the removal: only a message can say that the backend still has it.
        const QString said = heldWriteMessage(copy, agent.name, true);
        m_hub->runtimeStatus().setStatusMessage(said);
        m_hub->presentAssistantSyncNotice(said);
    }
    const QHash<QString, QString> context {
        { QStringLiteral("agent_id"), lowerHyphenatedID(agent.id) },
        { QStringLiteral("agent_name"), agent.name },
        { QStringLiteral("agent_mode"), analyticsAgentModeWord(agent.mode) },
        { QStringLiteral("hard_delete"), hardDelete ? QStringLiteral("true") : QStringLiteral("false") },
        { QStringLiteral("delete_mode"), QStringLiteral("background") },
    };
    const CaughtError caught = caughtSyncError(failure);
    m_hub->errorCenter().recordAppError(
        copy.text(QStringLiteral("后台删除助手失败"), QStringLiteral("Background assistant deletion failed.")),
        m_hub->localizedErrorMessage(caught), QStringLiteral("agent_sync"), caughtErrorDetails(caught), context);
    m_hub->recordFirebaseAgentDebugMessage(caught, QStringLiteral("delete_custom_agent"), context);
    qCInfo(lcAgentSync).noquote() << QStringLiteral("custom_agent_delete_failed code=%1 permanent=%2")
                                         .arg(agentSyncAnalyticsErrorCode(failure))
                                         .arg(permanent);
}

QCoro::Task<void> CustomAgentRemoteSync::synchronizeRemoteCustomAgentsIfNeeded(
    HubTaskHandle pass, std::function<void()> finished)
{
    const RunningAgentTask running(m_running);
    QPointer<AppState> hub(m_hub);
    const std::shared_ptr<FirebaseAgentCalls> calls = m_calls;
    const TokenRequest idToken = m_idToken;
    const QUuid generation = hub->account().agentAccountGeneration();
    if (!hub->account().hasFirebaseSession() || !calls
        || hub->userData().synchronizingRemoteAgentsGeneration() == generation) {
        finished();
        co_return;
    }
    hub->userData().setSynchronizingRemoteAgentsGeneration(generation);
    // Every way out clears the mark, but only while it is still this pass's.
    const auto endPass = [&hub, &finished, generation] {
        if (hub && hub->userData().synchronizingRemoteAgentsGeneration() == generation)
            hub->userData().setSynchronizingRemoteAgentsGeneration(std::nullopt);
        finished();
    };

    // The account whose assistants the workspace holds; a listing counts only while it is the
    // account whose session the tokens come from.
    const std::optional<QString> account = accountUID(hub);
    const SessionAccount sessionAccount = m_sessionAccount;
    const auto listingIsTheAccounts = [&] { return sessionIsTheAccounts(hub, sessionAccount, account); };
    auto asking = idToken();
    Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!hub || !token) {
        endPass();
        if (hub && !token && !pass.isCancelled() && owesBackend())
            retryLater(true);
        co_return;
    }
    const bool tokenIsTheAccounts = listingIsTheAccounts();
    // Both listings at once; one page each, the first 200 records. A refused session is renewed.
    QString activeSession = *token;
    QString lifecycleSession = *token;
    bool accountRenewed = false;
    auto activeListing = withRenewedSession<FirebaseRemoteAgentListPage>(hub, m_renewRejectedToken, activeSession,
        [calls, network = m_network](QString used) { return listing(calls, network, std::move(used), false); }, &accountRenewed);
    auto lifecycleListing = withRenewedSession<FirebaseRemoteAgentListPage>(hub, m_renewRejectedToken, lifecycleSession,
        [calls, network = m_network](QString used) { return listing(calls, network, std::move(used), true); }, &accountRenewed);
    Result<FirebaseRemoteAgentListPage, FirebaseAgentServiceFailure> active = co_await std::move(activeListing);
    Result<FirebaseRemoteAgentListPage, FirebaseAgentServiceFailure> lifecycle = co_await std::move(lifecycleListing);
    if (!hub || pass.isCancelled() || hub->account().agentAccountGeneration() != generation || !active || !lifecycle) {
        const bool listingFailed = !active || !lifecycle;
        if (listingFailed)
            qCInfo(lcAgentSync) << "custom_agent_sync_pass_ended reason=listing_failed";
        endPass();
        // The owed changes wait for the next pass; none comes by itself before the next start.
        if (listingFailed && hub && !pass.isCancelled() && hub->account().agentAccountGeneration() == generation
            && owesBackend())
            retryLater((!active && metNoServer(active.error())) || (!lifecycle && metNoServer(lifecycle.error())));
        // A new guest took the lost one's place meanwhile: its own pass, which its arrival asked
        // for while this one still ran, runs now.
        if (accountRenewed && hub)
            hub->scheduleRemoteAgentSync();
        co_return;
    }

    // Another account's store (its session took this one's place before the hub adopted it):
    // what it lacks says nothing of this account's assistants, and what it holds is not theirs.
    // The account change that follows runs a pass of its own.
    if (!tokenIsTheAccounts || !listingIsTheAccounts()) {
        qCInfo(lcAgentSync) << "custom_agent_sync_pass_ended reason=listing_of_another_account";
        endPass();
        co_return;
    }

    const ExpressionAgentRemoteReconciliationPlan plan = ExpressionAgentRemoteReconciliationPlan::make(
        hub->userData().workspace().userCustomAgents(), active->agents, lifecycle->agents, lifecycle->isComplete);
    const QString untitled = untitledAssistantName(*hub);
    QList<ExpressionAgent> importable;
    QSet<QUuid> cutOnImport;
    QSet<QUuid> namelessOnImport;
    for (const FirebaseRemoteAgentRecord& record : plan.mergedActiveRemoteAgents) {
        if (!isActiveStatus(record.status))
            continue;
        if (std::optional<ExpressionAgent> mapped = remote_agent_mapping::localExpressionAgentRecord(record, untitled)) {
            if (remote_agent_mapping::textsWereCut(record, *mapped))
                cutOnImport.insert(mapped->id);
            if (mapped->name == untitled && record.name.trimmed() != untitled)
                namelessOnImport.insert(mapped->id);
            importable.append(std::move(*mapped));
        }
    }
    QList<ExpressionAgent> deletionCandidates;
    for (const FirebaseRemoteAgentRecord& record : plan.remoteAgentsForDeleteRetry) {
        if (record.status.trimmed().toLower() == QLatin1String("deleted"))
            continue;
        if (std::optional<ExpressionAgent> mapped = remote_agent_mapping::localExpressionAgentRecord(record, untitled))
            deletionCandidates.append(std::move(*mapped));
    }

    const QSet<QUuid> pending = hub->userData().workspace().pendingRemoteDeletedAgentIDs;
    const QSet<QUuid> settled = plan.resolvedPendingRemoteDeleteAgentIDs(pending);
    if (!settled.isEmpty())
        hub->clearExpressionAgentPendingRemoteDelete(settled.values());
    const VenkalCopy copy(hub->settingsModel().value().interfaceLanguage);
    QHash<QUuid, FirebaseRemoteAgentRecord> candidateRecords;
    for (const FirebaseRemoteAgentRecord& record : plan.remoteAgentsForDeleteRetry) {
        if (const std::optional<QUuid> id = firebaseUUID(record.agentID))
            candidateRecords.insert(*id, record);
    }
    QList<QUuid> keptFromRemoval;
    for (const ExpressionAgent& candidate : std::as_const(deletionCandidates)) {
        if (!pending.contains(candidate.id) || hub->userData().customAgentRemoteDeleteTasks().contains(candidate.id))
            continue;
        if (keepChangeElsewhereOverRemoval(candidateRecords.value(candidate.id))) {
            keptFromRemoval.append(candidate.id);
            continue;
        }
        hub->enqueueRemoteCustomAgentDelete(candidate, candidate.mode == ExpressionAgentMode::write);
    }
    // An owed removal the listing stops short of can be neither checked nor settled: it stays
    // owed, said once in this run rather than left to look done. Told with the pass's held edits.
    QStringList heldRemovals;
    int heldUnnamedRemovals = 0;
    for (const QUuid& id : pending) {
        if (settled.contains(id) || candidateRecords.contains(id) || hub->userData().customAgentRemoteDeleteTasks().contains(id)
            || lifecycle->isComplete || m_heldRemovalsTold.contains(id))
            continue;
        m_heldRemovalsTold.insert(id);
        ExpressionAgent removed;
        removed.id = id;
        removed.name = hub->userData().workspace().pendingRemoteDeleteBases.value(id).name;
        if (removed.name.trimmed().isEmpty())
            ++heldUnnamedRemovals;
        else
            heldRemovals.append(removed.name);
        reportDeleteFailure(removed, false, uncheckedWrite(), false);
    }
    importable.removeIf([&](const ExpressionAgent& agent) { return pending.contains(agent.id) && !keptFromRemoval.contains(agent.id); });
    // An assistant the backend no longer has takes its global shortcut with it: a chord that
    // stops working is said, once, with the removal.
    QStringList removedShortcuts;
    for (const ExpressionAgent& agent : hub->userData().workspace().userCustomAgents()) {
        if (plan.localAgentIDsToRemove.contains(agent.id) && !agent.shortcut.isOff())
            removedShortcuts.append(copy.templateText(
                QStringLiteral("“{0}”（{1}）"), QStringLiteral("“{0}” ({1})"), { agent.name, agent.shortcut.displayString() }));
    }
    hub->removeRemoteUnavailableExpressionAgentsFromWorkspace(plan.localAgentIDsToRemove);
    if (!removedShortcuts.isEmpty()) {
        const QString said = copy.templateText(
            QStringLiteral("这些助手已在 Firebase 中删除，已从这台电脑移除，它们的快捷键也不再可用：{0}。"),
            QStringLiteral("These assistants were deleted in Firebase and are gone from this computer, their shortcuts with them: {0}."),
            { joinedNames(copy, removedShortcuts) });
        hub->runtimeStatus().setStatusMessage(said);
        hub->presentAssistantSyncNotice(said);
        qCInfo(lcAgentSync).noquote() << QStringLiteral("custom_agents_removed_with_shortcuts count=%1").arg(removedShortcuts.size());
    }
    QHash<QUuid, FirebaseRemoteAgentRecord> activeByID;
    for (const FirebaseRemoteAgentRecord& record : plan.mergedActiveRemoteAgents) {
        if (const std::optional<QUuid> id = firebaseUUID(record.agentID))
            activeByID.insert(*id, record);
    }
    for (ExpressionAgent confirmed : plan.localAgentsConfirmedRemoteActive) {
        confirmed.remoteSyncState = SyncState::synced;
        // The backend's copy is this computer's own create, whose answer was lost. A change
        // saved here since is still owed: it goes over that copy as an update (queued below).
        if (const auto held = activeByID.constFind(confirmed.id); held != activeByID.constEnd()) {
            confirmed.remoteUpdatedAt = held->updatedAt;
            if (!backendHoldsThisVersion(*held, confirmed))
                confirmed.remoteSyncState = SyncState::pendingUpdate;
        }
        hub->persistExpressionAgentLocally(confirmed, std::nullopt);
    }
    // A create of this computer's whose answer was lost, and which the other device deleted since:
    // the listing shows it reached the backend, so it is owed as an edit. That finds it gone,
    // makes it again and tells the person, as for any owed edit of an assistant deleted elsewhere;
    // sent as a create, the other device's delete would be undone without a word.
    for (const FirebaseRemoteAgentRecord& record : lifecycle->agents) {
        const std::optional<QUuid> id = firebaseUUID(record.agentID);
        if (!id || record.status.trimmed().toLower() != QLatin1String("deleted"))
            continue;
        std::optional<ExpressionAgent> lost = hub->expressionAgent(*id);
        if (!lost || !neverReachedBackend(lost->remoteSyncState) || hub->remoteCustomAgentSyncTask(*id))
            continue;
        lost->remoteSyncState = SyncState::failedUpdate;
        hub->persistExpressionAgentLocally(*lost, std::nullopt);
    }
    // A synced assistant whose backend time this computer does not know (a document from before
    // it was kept) takes it where both copies say the same: nothing of another device's is then
    // taken for this computer's.
    for (const ExpressionAgent& agent : hub->userData().workspace().userCustomAgents()) {
        if (agent.remoteUpdatedAt || agent.remoteSyncState != SyncState::synced)
            continue;
        if (const auto held = activeByID.constFind(agent.id); held != activeByID.constEnd() && backendHoldsThisVersion(*held, agent))
            noteBackendTime(*hub, agent.id, held->updatedAt);
    }

    const QList<ExpressionAgent> customAgents = hub->userData().workspace().userCustomAgents();
    // An owed edit this listing stops short of would be held back by its upload's own reading of
    // the same page: it is held here, so that the pass tells it with its held removals at once,
    // and neither notice replaces the other; once in this run, as the removals.
    QStringList heldEdits;
    QSet<QUuid> heldUploads;
    // A change whose upload failed is owed as much as one never sent: the person saved it, and
    // nothing else sends it again.
    const auto uploadIsOwed = [&hub](const ExpressionAgent& agent) {
        const SyncState state = agent.remoteSyncState;
        const bool owed = state == SyncState::pendingCreate || state == SyncState::pendingUpdate
            || state == SyncState::failedCreate || state == SyncState::failedUpdate;
        return isUploadableCustomAgent(agent) && owed && !hub->remoteCustomAgentSyncTask(agent.id);
    };
    for (const ExpressionAgent& agent : customAgents) {
        if (uploadIsOwed(agent) && !neverReachedBackend(agent.remoteSyncState) && listingStopsShortOf(*active, agent.id)) {
            heldUploads.insert(agent.id);
            if (!m_heldEditsTold.contains(agent.id))
                heldEdits.append(agent.name);
            m_heldEditsTold.insert(agent.id);
            reportUploadFailure(agent, QStringLiteral("update"), uncheckedWrite(), false);
        }
    }
    if (const QString said = heldBackNotice(copy.language(), heldEdits, heldRemovals, heldUnnamedRemovals); !said.isEmpty()) {
        hub->runtimeStatus().setStatusMessage(said);
        hub->presentAssistantSyncNotice(said);
    }
    if (!customAgents.isEmpty()) {
        for (const ExpressionAgent& agent : customAgents) {
            if (uploadIsOwed(agent) && !heldUploads.contains(agent.id))
                hub->enqueueRemoteCustomAgentSync(agent,
                    neverReachedBackend(agent.remoteSyncState) ? QStringLiteral("create") : QStringLiteral("update"));
        }
    } else if (!importable.isEmpty()) {
        // Only a computer without custom assistants of its own takes the backend's.
        hub->userData().setWorkspace(hub->userData().workspace().importingRemoteCustomAgents(importable));
        qCInfo(lcAgentSync).noquote() << QStringLiteral("custom_agents_imported count=%1").arg(importable.size());
        // Said once, with the import: a computer takes the backend's assistants only while it has
        // none of its own.
        QStringList cutNames;
        for (const ExpressionAgent& agent : std::as_const(importable)) {
            if (cutOnImport.contains(agent.id) && !namelessOnImport.contains(agent.id))
                cutNames.append(quotedName(copy, agent.name));
        }
        // Alike on their cards and in the list: said once, with how many there are.
        if (namelessOnImport.size() == 1)
            cutNames.append(copy.templateText(QStringLiteral("“{0}”（原本没有名称）"), QStringLiteral("“{0}” (it had no name)"), { untitled }));
        else if (namelessOnImport.size() > 1)
            cutNames.append(copy.templateText(QStringLiteral("“{0}”（{1} 个原本没有名称的助手）"),
                QStringLiteral("“{0}” ({1} assistants that had no name)"), { untitled, QString::number(namelessOnImport.size()) }));
        if (!cutNames.isEmpty()) {
            const QString said = copy.templateText(
                QStringLiteral("从 Firebase 取回的这些助手被截短或清理，以符合编辑器的限制：{0}。"),
                QStringLiteral("These assistants from Firebase were shortened or cleaned to fit the editor's limits: {0}."),
                { joinedNames(copy, cutNames) });
            hub->runtimeStatus().setStatusMessage(said);
            hub->presentAssistantSyncNotice(said);
            qCInfo(lcAgentSync).noquote() << QStringLiteral("custom_agents_import_cut count=%1").arg(cutOnImport.size());
        }
        endPass();
        co_return;
    }
    if (!plan.localAgentsToBootstrap.isEmpty()) {
        auto bootstrapping = bootstrapRemoteCustomAgents(plan.localAgentsToBootstrap, generation, pass);
        co_await std::move(bootstrapping);
    }
    endPass();
}

QCoro::Task<void> CustomAgentRemoteSync::bootstrapRemoteCustomAgents(
    QList<ExpressionAgent> agents, QUuid accountGeneration, HubTaskHandle pass)
{
    QPointer<AppState> hub(m_hub);
    for (const ExpressionAgent& agent : agents) {
        if (!hub)
            co_return;
        if (!isUploadableCustomAgent(agent) || agent.remoteSyncState != SyncState::localOnly)
            continue;
        auto persisting = persistCustomExpressionAgentToFirebase(agent, accountGeneration);
        Result<Persisted, CustomAgentSyncFailure> outcome = co_await std::move(persisting);
        if (!hub)
            co_return;
        // A failure leaves it local-only, for a later pass, which nothing else would bring
        // before the next start.
        if (!outcome) {
            if (!outcome.error().isSilent())
                retryLater(metNoServer(outcome.error()));
            continue;
        }
        if (pass.isCancelled() || hub->account().agentAccountGeneration() != accountGeneration)
            co_return;
        ExpressionAgent uploaded = outcome->agent;
        uploaded.remoteSyncState = SyncState::synced;
        hub->persistExpressionAgentLocally(uploaded, outcome->previousAgentID);
    }
}

} // namespace venkal
