#pragma once

#include "connectors/apple-mail/apple_mail_draft.h"
#include "connector-errors/apple-mail/apple_mail_native_error.h"
#include "connector-errors/connector_failure.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace venkal {

class AppleMailScriptExecuting;

// A draft the mail host saved and that read back identical to the request.
struct AppleMailAcceptedDraft {
    qint64 outgoingMessageID = 0;
    bool operator==(const AppleMailAcceptedDraft&) const = default;
};

// Every way discovery and draft creation end without a result.
using AppleMailFailure = std::variant<AppleMailNativeError, AppleMailPreparationError, ConnectorCancelled>;

// The durable record of a voice-command effect, as far as draft creation reads it.
struct AppleMailEffectReceipt {
    enum class State { prepared, dispatching, created, accepted, failed, outcomeUnknown, cancelled, failedBeforeWrite };
    QString effectKey;
    State state = State::prepared;
    bool retryAllowed = false;
};

class AppleMailAutomating {
public:
    template <class T> using Outcome = Result<T, AppleMailFailure>;
    virtual ~AppleMailAutomating() = default;
    // The enabled accounts in the host's order; an empty list is a success.
    virtual QCoro::Task<Outcome<QList<AppleMailAccount>>> discoverAccounts(CancellationToken cancellation = {}) = 0;
    // One saved draft, never sent, proved by reading it back; one issuance reaches the host at
    // most once.
    virtual QCoro::Task<Outcome<AppleMailAcceptedDraft>> createDraft(
        AppleMailDraftRequest request, QString issuanceID, CancellationToken cancellation = {})
        = 0;
};

// The reply reader: bounded in values and scalars, counts as decimal text.
class AppleMailReplyReader {
public:
    static Result<AppleMailReplyReader, AppleMailNativeError> make(QStringList values);
    std::optional<QString> next();
    // A decimal integer (optional sign, digits only) in 0 ... maximum.
    Result<int, AppleMailNativeError> count(int maximum);
    bool atEnd() const { return m_position == m_values.size(); }

private:
    explicit AppleMailReplyReader(QStringList values)
        : m_values(std::move(values))
    {
    }
    QStringList m_values;
    qsizetype m_position = 0;
};

// The mail provider of the connector executor. Its calls run on the caller's (GUI) thread; the
// issuance memory is read and written there only, with no suspension between the check and the
// insert, so two creations with one identifier cannot both pass.
class SystemAppleMailAutomation final : public AppleMailAutomating {
public:
    // Awaited: the ledgers answer on their own workers.
    using EffectReceiptLookup = std::function<QCoro::Task<std::optional<AppleMailEffectReceipt>>(QString effectKey)>;

    // Without an executor, one on its own worker over the desktop's mail host with a 15 s
    // deadline. Without a receipt look-up, the memory alone protects an issuance.
    explicit SystemAppleMailAutomation(std::shared_ptr<AppleMailScriptExecuting> scriptExecutor = {},
        int maximumRememberedIssuances = 256, EffectReceiptLookup effectReceipt = {});

    QCoro::Task<Outcome<QList<AppleMailAccount>>> discoverAccounts(CancellationToken cancellation = {}) override;
    QCoro::Task<Outcome<AppleMailAcceptedDraft>> createDraft(
        AppleMailDraftRequest request, QString issuanceID, CancellationToken cancellation = {}) override;

    int maximumRememberedIssuances() const { return m_maximumRememberedIssuances; }
    int rememberedIssuances() const { return int(m_submittedIssuances.size()); }

    static QString discoveryScript();
    // Shows the drafts in the desktop's mail application; its answer is an empty list.
    static QString openDraftsScript();
    static QString creationScript(const AppleMailDraftRequest& request);
    // An expression of exactly the text: printable runs quoted, every other scalar as
    // "(character id N)", joined with " & ".
    static QString stringLiteral(const QString& value);
    static QString listLiteral(const QStringList& values);

private:
    static Result<bool, AppleMailNativeError> isDurablyProtected(
        const QString& issuanceID, const std::optional<AppleMailEffectReceipt>& receipt);
    void forget(const QString& issuanceID) { m_submittedIssuances.remove(issuanceID); }

    std::shared_ptr<AppleMailScriptExecuting> m_executor;
    int m_maximumRememberedIssuances;
    EffectReceiptLookup m_effectReceipt;
    // Shared with the coroutines of this object, which may outlive a copy of it.
    QSet<QString> m_submittedIssuances;
};

} // namespace venkal
