#pragma once

// The desktop's mail and notes automations as the connector tests script them.

#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-mail/apple_mail_draft.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_document.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal::testing {

// Records each creation; answers from a queue, with an issuance memory of its own like the real one.
class RecordingMail final : public AppleMailAutomating {
public:
    QList<AppleMailDraftRequest> requests;
    QStringList issuances;
    std::optional<AppleMailFailure> failure;

    // What account discovery answers.
    QList<AppleMailAccount> accounts;
    std::optional<AppleMailFailure> discoveryFailure;
    int discoveries = 0;

    QCoro::Task<Outcome<QList<AppleMailAccount>>> discoverAccounts(CancellationToken) override
    {
        ++discoveries;
        if (discoveryFailure)
            co_return Unexpected { *discoveryFailure };
        // A copy: QCoro's return_value moves from any lvalue of another type it is given.
        co_return QList<AppleMailAccount>(accounts);
    }
    QCoro::Task<Outcome<AppleMailAcceptedDraft>> createDraft(AppleMailDraftRequest request, QString issuanceID, CancellationToken) override
    {
        if (issuances.contains(issuanceID))
            co_return Unexpected { AppleMailFailure(AppleMailNativeError(AppleMailNativeError::Case::replayProhibited)) };
        issuances.append(issuanceID);
        requests.append(request);
        if (failure)
            co_return Unexpected { *failure };
        co_return AppleMailAcceptedDraft { 9 };
    }
};

// Notes that report what the test scripts.
class ScriptedNotesAutomation final : public AppleNotesAutomating {
public:
    AppleNotesDestination destination { QStringLiteral("gnote"), QStringLiteral("Gnote"), QStringLiteral("gnote-unfiled"),
        QStringLiteral("Unfiled Notes") };
    std::optional<QString> reportedFolder;
    std::optional<ConnectorFailure> createFailure;
    std::optional<AppleNotesCanonicalDocument> written;
    // How deep the created note reads back; what a later proof of a note finds (none: it fails).
    AppleNotesReadbackDepth readbackDepth = AppleNotesReadbackDepth::body;
    std::optional<ConnectorFailure> destinationFailure;
    std::optional<AppleNotesCreatedNote> verifiedNote;
    // The number the store gives the note's title when that title is taken already.
    std::optional<int> takenTitleNumber;
    int destinationRequests = 0;
    int creates = 0;

    QCoro::Task<Outcome<AppleNotesDestination>> defaultDestination(CancellationToken) override
    {
        ++destinationRequests;
        if (destinationFailure)
            co_return Unexpected { *destinationFailure };
        // A copy: returning the member itself would move from it.
        const AppleNotesDestination answer = destination;
        co_return answer;
    }
    QCoro::Task<Outcome<AppleNotesCreatedNote>> createNote(
        AppleNotesCanonicalDocument document, AppleNotesDestination into, CancellationToken) override
    {
        ++creates;
        written = document;
        if (createFailure)
            co_return Unexpected { *createFailure };
        QString title = document.title();
        QString text = document.expectedPlaintext();
        if (takenTitleNumber) {
            title = AppleNotesCanonicalDocument::numberedTitle(title, *takenTitleNumber);
            text = title + text.mid(document.title().size());
        }
        co_return AppleNotesCreatedNote { QStringLiteral("note://1"), into.accountID, reportedFolder.value_or(into.folderID),
            title, text, readbackDepth };
    }
    QCoro::Task<Outcome<AppleNotesCreatedNote>> verifyNote(QString, AppleNotesCanonicalDocument, AppleNotesDestination, CancellationToken) override
    {
        if (verifiedNote)
            co_return AppleNotesCreatedNote(*verifiedNote);
        co_return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
    }
};

} // namespace venkal::testing
