#pragma once

#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace venkal {

// How one voice-command effect failed, as the effect ledger records it: whether the outcome may
// be issued again. No user message of its own.
struct VoiceCommandEffectAdapterError {
    enum class Case {
        // Nothing was written; the outcome may be retried.
        failedBeforeWrite,
        // The provider received the request and explicitly refused or failed it.
        failedAfterWrite,
        // The request may or may not have produced an item.
        outcomeUnknown,
    };
    Case errorCase = Case::outcomeUnknown;
    // English, for diagnostics.
    QString detail;
    // A snake_case code for a refusal the person can act on, which the result tells in words;
    // none when the state says all there is.
    std::optional<QString> reason;

    bool operator==(const VoiceCommandEffectAdapterError&) const = default;
};

// What the adapter established about one write or one read-back. Only the first two kinds carry
// the provider's object reference.
struct VoiceCommandAdapterFact {
    enum class Kind {
        // The provider returned the created object's identifier.
        verified,
        // The write may have happened and an object reference is known.
        outcomeUnknownWithReference,
        // The coordinator's own: the write was never issued.
        notIssued,
        // The executor's receipt says the write was refused before anything was sent.
        rejectedBeforeWrite,
        // The coordinator's own: the provider refused the write.
        explicitProviderFailure,
        // The write was cancelled while in flight.
        cancelledDuringDispatch,
        // The provider accepted the write but gave nothing to verify.
        accepted,
        // The write may have happened and nothing identifies the object.
        outcomeUnknown,
    };

    Kind kind = Kind::outcomeUnknown;
    // Set for `verified` and `outcomeUnknownWithReference` only.
    QString providerObjectReference;
    // The title the provider gave the created item, for a `verified` write whose provider names
    // it: it may number a title it holds already ("Plain (2)").
    std::optional<QString> providerTitle;

    static VoiceCommandAdapterFact verified(QString reference, std::optional<QString> title = std::nullopt)
    {
        return { Kind::verified, std::move(reference), std::move(title) };
    }
    static VoiceCommandAdapterFact outcomeUnknownWithReference(QString reference)
    {
        return { Kind::outcomeUnknownWithReference, std::move(reference), std::nullopt };
    }
    // A kind without a reference; `kind` must be one of them.
    static VoiceCommandAdapterFact plain(Kind kind) { return { kind, {}, std::nullopt }; }

    bool carriesReference() const { return kind == Kind::verified || kind == Kind::outcomeUnknownWithReference; }

    bool operator==(const VoiceCommandAdapterFact&) const = default;
};

// What an outcome's write adapter can read back of a write whose end is unknown: nothing; the
// item the write named; or besides that, when the write named none (it was cut off between the
// write and its record), the one item the write would have made, found by what it holds.
enum class VoiceCommandReadBack { none, byReference, byReferenceOrSearch };

// What the execution coordinator calls to write one confirmed outcome and to read an interrupted
// write back. Both run on the GUI thread and answer a fact, or the error that tells the ledger
// whether the outcome may be issued again. `confirmedAt` is the confirmed plan's confirmation
// time text, passed through untouched. Cancelling the token stops the work where it may stop: a
// write cancelled in flight answers `cancelledDuringDispatch`.
class VoiceCommandEffectAdapting {
public:
    using Answer = Result<VoiceCommandAdapterFact, VoiceCommandEffectAdapterError>;

    virtual ~VoiceCommandEffectAdapting() = default;

    // Issues the one create-only write of the outcome; called once per issued outcome, after
    // the ledger recorded the issue.
    virtual QCoro::Task<Answer> create(VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
        CancellationToken cancellation)
        = 0;
    // Reads back the object an earlier attempt named; only for an outcome whose recorded state is
    // unknown. A read-back that cannot be attempted fails with `failedBeforeWrite`; one that runs
    // and fails answers `outcomeUnknownWithReference`, never an error.
    virtual QCoro::Task<Answer> reconcile(VoiceCommandConfirmedOutcome outcome, QString providerObjectReference,
        QString confirmedAt, CancellationToken cancellation)
        = 0;
    // Looks for the one object the outcome's write would have made, for an unknown outcome that
    // named none: `verified` with the reference of the object found, `outcomeUnknown` when none
    // or more than one was found. By default none can be looked for (`failedBeforeWrite`).
    virtual QCoro::Task<Answer> find(VoiceCommandConfirmedOutcome, QString, CancellationToken)
    {
        co_return Unexpected { VoiceCommandEffectAdapterError {
            VoiceCommandEffectAdapterError::Case::failedBeforeWrite, QStringLiteral("Nothing can be looked for.") } };
    }
};

} // namespace venkal
