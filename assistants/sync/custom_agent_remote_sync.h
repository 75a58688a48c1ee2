#pragma once

#include "account/signin/identity_operation_error.h"
#include "app/hub/hub_services.h"
#include "assistants/sync/firebase_agent_service.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QHash>
#include <QSet>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QTimer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AppState;
enum class InterfaceLanguage;

// Why one backend write of a custom assistant did not happen: stopped (cancelled, another
// account), the workspace not on disk, no token, the backend's or the transport's failure, or
// held back because the backend's listing stops short of its copy (more assistants than a page,
// which has no continuation), so that another device's change to it could not be checked.
struct CustomAgentSyncFailure {
    enum class Kind { cancelled, notWritten, token, service, unchecked };
    Kind kind = Kind::cancelled;
    std::optional<IdentityOperationError> tokenError;
    std::optional<FirebaseAgentServiceFailure> serviceError;

    // The backend answered 404: it does not hold the assistant.
    bool isNotFound() const;
    // Stopped on purpose or never sent: nothing to report.
    bool isSilent() const { return kind == Kind::cancelled || kind == Kind::notWritten; }
};

// The hub's custom-assistant work with the backend: the per-assistant uploads and removals the
// hub queues (their outcome turned into the assistant's sync state, the status line, analytics
// and the error center), and the reconciliation pass that settles owed removals, removes what
// the backend lost, confirms and re-queues uploads, uploads assistants never uploaded and, on a
// computer without custom assistants, imports the backend's.
//
// Every backend write waits until the workspace holding its durable record (the assistant's
// pending state, the owed removal) is on disk: the file store otherwise writes it a moment
// later, and a kill in between would leave the backend holding an assistant this computer lost,
// or forget a removal. Results are applied on the GUI thread only while the account, the
// assistant's revision and the task are still the ones the work started with.
class CustomAgentRemoteSync final : public AssistantHubService {
public:
    using TokenRequest = std::function<QCoro::Task<Result<QString, IdentityOperationError>>()>;
    using TokenRenewal = std::function<QCoro::Task<Result<QString, IdentityOperationError>>(QString rejected)>;
    using SessionAccount = std::function<std::optional<QString>()>;
    static constexpr std::chrono::milliseconds standardFirstRetryDelay = std::chrono::seconds(30);
    struct Dependencies {
        // The backend client over the hub's network session when none is given.
        std::shared_ptr<FirebaseAgentCalls> calls;
        // The account's ID token; the hub's own (no forced refresh) when none is given.
        TokenRequest idToken;
        // How long after a failed write or pass the first pass tries the owed changes again;
        // each further failure doubles it, up to `longestRetryDelay` (twice this one while no
        // server answers), and a written change starts it over. A request that reaches a
        // server while the network was gone runs the waiting pass at once.
        std::chrono::milliseconds firstRetryDelay = standardFirstRetryDelay;
        // How long a listing sent while the network was gone may wait for its answer before it is
        // sent again, when no other answer says the network is back: a retry's worth.
        std::chrono::milliseconds hangingListingDelay = standardFirstRetryDelay;
        // A fresh token in place of one the backend refused, the session renewed where it is
        // lost (a guest's); the hub's own, as the dictation asks for it, when none is given.
        TokenRenewal renewRejectedToken;
        // The account whose session the tokens come from now (none when it names nobody): the
        // sign-in service's, which may have moved to another account (a stored session taken
        // over) before the hub adopts it. The hub's sign-in service's when none is given.
        SessionAccount sessionAccount;
    };
    static constexpr std::chrono::milliseconds longestRetryDelay = std::chrono::minutes(15);

    // A test run of the program may shorten the first retry delay (the program gives a listing
    // sent while the network was gone as long before it is sent again), so that a change sent again
    // after an outage is seen within a test's patience. Honoured only in internal test mode of a
    // build whose test backend is a loopback one (never a release build's), and only as a whole
    // number of milliseconds from 1 to the standard delay; else the standard delay.
    static constexpr const char* testFirstRetryDelayVariable = "VENKAL_TEST_ASSISTANT_SYNC_RETRY_MS";
    static std::chrono::milliseconds effectiveFirstRetryDelay(
        const std::optional<QString>& handed, bool internalTestMode, const QString& buildTestBackendOrigin);

    // The page size of both listings of a pass: the first 200 records only.
    static constexpr int listingPageSize = 200;

    // What one pass holds back because its listing stops short of the assistants, told together
    // in one notice, so that none replaces another: the assistants edited and removed here by
    // name (past a few, the rest counted), and removals owed from a document that kept no name
    // by their count. Empty when nothing was held back.
    static QString heldBackNotice(
        InterfaceLanguage language, const QStringList& edited, const QStringList& removed, int unnamedRemovals);

    CustomAgentRemoteSync();
    explicit CustomAgentRemoteSync(Dependencies dependencies);

    // Once the hub is made, before its first queued task runs.
    void attach(AppState& hub);

    void synchronizeRemoteCustomAgents(std::function<void()> finished) override;
    // The hub cancels the pass's task itself; the pass stops at its next check.
    void cancelRemoteCustomAgentSync() override { }
    void syncCustomAgent(const ExpressionAgent& agent, const QString& saveMode, int revision,
        const QUuid& accountGeneration, const HubTaskHandle& task) override;
    void deleteCustomAgent(const ExpressionAgent& agent, bool hardDelete, const QUuid& accountGeneration,
        const HubTaskHandle& task) override;

    // A request reached a server: when a pass waits because the network was gone, it runs now
    // rather than at the end of its delay, and listings sent while it was gone are sent again
    // rather than left to hang. The hub's network session calls it for every answer.
    void networkAnswered();
    // Whether a pass waits to send owed changes again, and the delay it was given.
    bool retryIsWaiting() const { return m_retry.isActive(); }
    std::chrono::milliseconds retryDelayGiven() const { return m_retry.intervalAsDuration(); }

    // What one backend write gave: the assistant as the backend now knows it (a created one with
    // the backend's id), the id it had here, and whether the backend created it.
    struct Persisted {
        ExpressionAgent agent;
        QUuid previousAgentID;
        bool created = false;
        // The backend's copy when another device changed it since this computer last read it:
        // then nothing was written, and both copies are kept here.
        std::optional<FirebaseRemoteAgentRecord> changedElsewhere;
        // The backend no longer held the assistant it had held (another device deleted it): it
        // was made again there from this copy.
        bool madeAgainAfterDeleteElsewhere = false;
    };
    // Uploads, removals and passes begun and not yet ended.
    int runningTaskCount() const { return *m_running; }
    // Writes waiting for an earlier write of the same assistant to leave the wire.
    int waitingWriteCount() const { return *m_waitingWrites; }
    // Passes ended, whichever way (at once, silently, or reconciled).
    int finishedPassCount() const { return *m_finishedPasses; }

    // Writes one assistant: an update first, unless the backend's copy was changed by another
    // device since this computer last read it (read first, for an assistant the backend holds);
    // a 404 creates it from this copy, whether it never reached the backend or was removed there
    // by another device since. What the backend then holds is noted on the stored assistant.
    QCoro::Task<Result<Persisted, CustomAgentSyncFailure>> persistCustomExpressionAgentToFirebase(
        ExpressionAgent agent, QUuid accountGeneration);

private:
    QCoro::Task<void> performRemoteCustomAgentSync(
        ExpressionAgent agent, QString saveMode, int revision, QUuid accountGeneration, HubTaskHandle task);
    QCoro::Task<void> performRemoteCustomAgentDelete(
        ExpressionAgent agent, bool hardDelete, QUuid accountGeneration, HubTaskHandle task);
    QCoro::Task<void> synchronizeRemoteCustomAgentsIfNeeded(HubTaskHandle pass, std::function<void()> finished);
    QCoro::Task<void> bootstrapRemoteCustomAgents(QList<ExpressionAgent> agents, QUuid accountGeneration, HubTaskHandle pass);

    void markRemoteCustomAgentSyncFailed(const QUuid& agentID, ExpressionAgentRemoteSyncState attempted);
    // Another device changed the assistant on the backend since this computer last read it: the
    // person's version goes on here as a new assistant (in its place, with its shortcut) and is
    // created on the backend; the other device's copy joins as an assistant of its own.
    void keepBothCopies(const ExpressionAgent& ours, const FirebaseRemoteAgentRecord& theirs);
    // The backend's time of the copy this computer just wrote, as its answer gave it or, when it
    // gave none, as a listing shows it; none when neither tells.
    QCoro::Task<std::optional<QDateTime>> backendTimeAfterWrite(
        QUuid agentID, std::optional<QDateTime> answered, QString session);
    // Returns what the status line was told.
    // A held-back write a pass meets is recorded here but told with the pass's others (`tell` false).
    QString reportUploadFailure(
        const ExpressionAgent& agent, const QString& saveMode, const CustomAgentSyncFailure& failure, bool tell = true);
    void reportDeleteFailure(
        const ExpressionAgent& agent, bool hardDelete, const CustomAgentSyncFailure& failure, bool tell = true);
    void insertPendingRemoteDelete(const QUuid& agentID);
    // When the removal owed for the backend's `record` would destroy a change another device made
    // to it since this computer last had it: that copy is kept here instead, the removal is no
    // longer owed, and the person is told. Whether it was.
    bool keepChangeElsewhereOverRemoval(const FirebaseRemoteAgentRecord& record);
    // A pass a while after a failed upload: the network or the backend may be back by then, and
    // nothing else sends a failed change again before the next start.
    void scheduleRetryPass();
    // After a failure: a pass later, sooner when `networkGone` and a server answers meanwhile.
    void retryLater(bool networkGone);
    void runRetryPass();
    // Whether an upload or a removal is still owed to the backend: a pass that could not run
    // must then be tried again, however it failed.
    bool owesBackend() const;

    // A write's hold on the wire for its assistant, released when it is destroyed: the next write
    // of the same assistant goes out after that.
    class WireTurn {
    public:
        WireTurn() : m_released(std::make_shared<QPromise<void>>()) { m_released->start(); }
        WireTurn(WireTurn&&) = default;
        WireTurn& operator=(WireTurn&&) = delete;
        ~WireTurn()
        {
            if (m_released)
                m_released->finish();
        }
        QFuture<void> released() const { return m_released->future(); }

    private:
        std::shared_ptr<QPromise<void>> m_released;
    };
    // Waits until no earlier write (upload or removal) of the assistant is on the wire, and holds
    // it: two requests in flight may reach the backend in either order, and the older one would
    // then overwrite the newer version there. An earlier request is never withdrawn, only waited for.
    QCoro::Task<WireTurn> takeWireTurn(QUuid agentID);

    QHash<QUuid, QFuture<void>> m_wire;
    // Owed removals and edits a listing stopped short of, already said in this run.
    QSet<QUuid> m_heldRemovalsTold;
    QSet<QUuid> m_heldEditsTold;
    std::shared_ptr<int> m_waitingWrites = std::make_shared<int>(0);
    // Held by every task's frame, so that a task ending after the service still counts safely.
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
    std::shared_ptr<int> m_finishedPasses = std::make_shared<int>(0);
    AppState* m_hub = nullptr;
    std::shared_ptr<FirebaseAgentCalls> m_calls;
    TokenRequest m_idToken;
    TokenRenewal m_renewRejectedToken;
    SessionAccount m_sessionAccount;
    std::chrono::milliseconds m_firstRetryDelay;
    std::chrono::milliseconds m_retryDelay;
    QTimer m_retry;

    // What the sync knows of the network, shared with the tasks, which may outlive the service.
    struct NetworkWatch {
        NetworkWatch();
        // The last failure met no server: an answer from one means the network is back.
        bool gone = false;
        // Held by the listings sent while the network was gone: a connection made then may hang
        // until the transport's 90 s run out, long after the network came back (a proxy or a
        // router that holds it). Cancelled, they are sent again on a fresh connection.
        CancellationToken listingsSentWhileGone;
        // Runs out a while after such a listing was sent: when nothing else says the network is
        // back, the listing is sent again then, as a retry would be.
        QTimer giveUp;
        void resendListingsSentWhileGone();
    };
    // A listing of the account's assistants (the first page); one left hanging by the network's
    // loss is sent again when a server answers, or when the first retry delay has passed.
    // Only listings are sent again: a write that hangs may still land, and is waited for.
    static QCoro::Task<Result<FirebaseRemoteAgentListPage, FirebaseAgentServiceFailure>> listing(
        std::shared_ptr<FirebaseAgentCalls> calls, std::shared_ptr<NetworkWatch> network, QString token, bool includeDeleted);
    std::shared_ptr<NetworkWatch> m_network = std::make_shared<NetworkWatch>();
};

} // namespace venkal
