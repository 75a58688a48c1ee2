#pragma once

#include "connectors/apple-notes/apple_notes_automation.h"

#include <optional>

namespace venkal::testing {

// A notes provider that creates in memory: the document it was given is kept, the created note
// reads back whole unless the test says otherwise.
class ScriptedNotesAutomation final : public AppleNotesAutomating {
public:
    AppleNotesDestination destination { QStringLiteral("gnote"), QStringLiteral("Gnote"), QStringLiteral("gnote-unfiled"),
        QStringLiteral("Unfiled Notes") };
    std::optional<QString> reportedFolder;
    std::optional<ConnectorFailure> createFailure;
    std::optional<AppleNotesCanonicalDocument> written;
    AppleNotesReadbackDepth readbackDepth = AppleNotesReadbackDepth::body;
    int destinationRequests = 0;

    QCoro::Task<Outcome<AppleNotesDestination>> defaultDestination(CancellationToken) override
    {
        ++destinationRequests;
        // A copy: returning the member itself would move from it.
        const AppleNotesDestination answer = destination;
        co_return answer;
    }
    QCoro::Task<Outcome<AppleNotesCreatedNote>> createNote(
        AppleNotesCanonicalDocument document, AppleNotesDestination into, CancellationToken) override
    {
        written = document;
        if (createFailure)
            co_return Unexpected { *createFailure };
        co_return AppleNotesCreatedNote { QStringLiteral("note://1"), into.accountID, reportedFolder.value_or(into.folderID),
            document.title(), document.expectedPlaintext(), readbackDepth };
    }
    QCoro::Task<Outcome<AppleNotesCreatedNote>> verifyNote(QString, AppleNotesCanonicalDocument, AppleNotesDestination, CancellationToken) override
    {
        co_return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
    }
};

} // namespace venkal::testing
