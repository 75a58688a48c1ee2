#include "connectors/apple-notes/apple_notes_automation.h"

#include "connectors/apple-notes/apple_notes_log.h"
#include "connectors/apple-notes/apple_notes_script_executor.h"
#include "connectors/apple-notes/notes_script_runner.h"

#include <QElapsedTimer>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace venkal {

namespace {

template <class T> using NotesOutcome = AppleNotesAutomating::Outcome<T>;

ConnectorFailure notesInvalid(const QString& message)
{
    return MCPClientManagerError::invalidResponse(message);
}

ConnectorFailure outcomeUnknown(const QString& noteID)
{
    return AppleNotesOutcomeUnknownError { noteID, QString::fromLatin1(appleNotesExactReadbackDidNotSettle) };
}

QString lines(std::initializer_list<const char*> parts)
{
    QStringList joined;
    for (const char* part : parts)
        joined.append(QString::fromUtf8(part));
    return joined.join(QLatin1Char('\n'));
}

QString scopedPrefix(const AppleNotesDestination& destination)
{
    return QStringLiteral("set targetAccountID to ") + SystemAppleNotesAutomation::appleScriptStringLiteral(destination.accountID)
        + QStringLiteral("\nset targetFolderID to ")
        + SystemAppleNotesAutomation::appleScriptStringLiteral(destination.folderID);
}

SystemAppleNotesAutomation::Options completed(SystemAppleNotesAutomation::Options options)
{
    if (!options.sleep)
        options.sleep = [](std::uint64_t nanoseconds, CancellationToken cancellation) -> QCoro::Task<bool> {
            if (cancellation.isCancelled())
                co_return false;
            co_await QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(nanoseconds)));
            co_return !cancellation.isCancelled();
        };
    if (!options.now) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        options.now = [clock] { return double(clock->nsecsElapsed()) / 1e9; };
    }
    return options;
}

} // namespace

SystemAppleNotesAutomation::SystemAppleNotesAutomation(std::shared_ptr<AppleNotesScriptExecuting> scriptExecutor)
    : SystemAppleNotesAutomation(std::move(scriptExecutor), Options {})
{
}

SystemAppleNotesAutomation::SystemAppleNotesAutomation(std::shared_ptr<AppleNotesScriptExecuting> scriptExecutor, Options options)
    : m_executor(std::move(scriptExecutor))
    , m_options(completed(std::move(options)))
{
    if (!m_executor)
        m_executor = std::make_shared<SystemAppleNotesScriptExecutor>(desktopNotesScriptRunner());
}

QString SystemAppleNotesAutomation::appleScriptStringLiteral(const QString& text)
{
    QString value = text;
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList pieces;
    for (QString piece : value.split(QLatin1Char('\n'))) {
        piece.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        piece.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        pieces.append(QLatin1Char('"') + piece + QLatin1Char('"'));
    }
    return pieces.join(QStringLiteral(" & linefeed & "));
}

QString SystemAppleNotesAutomation::withErrorTrailer(const QString& body)
{
    return QStringLiteral("set venkalWriteIssued to false\ntry\n    ") + body + QLatin1Char('\n')
        + lines({ "on error errorMessage number errorNumber",
            "    if not venkalWriteIssued and (errorNumber is -1743 or errorNumber is -600 or errorNumber is -609) then",
            "        error \"Apple Notes automation failed before creation.\" number -27001",
            "    end if",
            "    error errorMessage number errorNumber",
            "end try" });
}

QString SystemAppleNotesAutomation::defaultDestinationScript()
{
    return withErrorTrailer(lines({ "tell application \"Notes\"",
        "    if (count of accounts) is 0 then error \"No Notes account is available.\"",
        "    set targetAccount to default account",
        "    set targetFolder to default folder of targetAccount",
        "    return {id of targetAccount, name of targetAccount, id of targetFolder, name of targetFolder}",
        "end tell" }));
}

QString SystemAppleNotesAutomation::createNoteScript(const QString& htmlBody, const AppleNotesDestination& destination)
{
    return withErrorTrailer(scopedPrefix(destination) + QStringLiteral("\nset noteBody to ")
        + appleScriptStringLiteral(htmlBody) + QLatin1Char('\n')
        + lines({ "tell application \"Notes\"",
            "    set matchingAccounts to every account whose id is targetAccountID",
            "    if (count of matchingAccounts) is not 1 then error \"The frozen Notes account is no longer available.\"",
            "    set targetAccount to item 1 of matchingAccounts",
            "    set matchingFolders to every folder of targetAccount whose id is targetFolderID",
            "    if (count of matchingFolders) is not 1 then error \"The frozen Notes folder is no longer available.\"",
            "    set targetFolder to item 1 of matchingFolders",
            "    set venkalWriteIssued to true",
            "    set createdNote to make new note at targetFolder with properties {body:noteBody}",
            "    return {id of createdNote, id of targetAccount, id of targetFolder}",
            "end tell" }));
}

QString SystemAppleNotesAutomation::readNoteScript(const QString& id, const AppleNotesDestination& destination)
{
    return scopedPrefix(destination) + QStringLiteral("\nset createdNoteID to ") + appleScriptStringLiteral(id)
        + QLatin1Char('\n')
        + lines({ "tell application \"Notes\"",
            "    set matchingAccounts to every account whose id is targetAccountID",
            "    if (count of matchingAccounts) is not 1 then error \"The frozen Notes account is no longer available.\"",
            "    set targetAccount to item 1 of matchingAccounts",
            "    set matchingFolders to every folder of targetAccount whose id is targetFolderID",
            "    if (count of matchingFolders) is not 1 then error \"The frozen Notes folder is no longer available.\"",
            "    set targetFolder to item 1 of matchingFolders",
            "    set matchingNotes to every note of targetFolder whose id is createdNoteID",
            "    if (count of matchingNotes) is not 1 then return {\"\", id of targetAccount, id of targetFolder, \"\", \"\"}",
            "    set readbackNote to item 1 of matchingNotes",
            "    -- Membership in the exact frozen folder was established by the",
            "    -- scoped query above. Notes can return -1728 for a note's",
            "    -- container property even when that scoped lookup succeeds.",
            "    return {id of readbackNote, id of targetAccount, id of targetFolder, name of readbackNote, plaintext of readbackNote}",
            "end tell" });
}

QCoro::Task<NotesOutcome<AppleNotesDestination>> SystemAppleNotesAutomation::defaultDestination(CancellationToken cancellation)
{
    auto run = m_executor->executeListScript(defaultDestinationScript(), 4, QSet<int>(), 5, cancellation);
    auto values = co_await run;
    if (!values)
        co_return Unexpected { values.error() };
    AppleNotesDestination destination { values->at(0), values->at(1), values->at(2), values->at(3) };
    if (!destination.isValid())
        co_return Unexpected { notesInvalid(QStringLiteral("Apple Notes returned an invalid default destination.")) };
    co_return destination;
}

QCoro::Task<NotesOutcome<AppleNotesCreatedNote>> SystemAppleNotesAutomation::createNote(
    AppleNotesCanonicalDocument document, AppleNotesDestination destination, CancellationToken cancellation)
{
    if (!destination.isValid())
        co_return Unexpected { notesInvalid(QStringLiteral("Apple Notes destination is invalid.")) };
    auto run = m_executor->executeListScript(createNoteScript(document.htmlBody(), destination), 3, QSet<int>(), 15, cancellation);
    auto values = co_await run;
    if (!values) {
        // The note was sent: a store that then falls silent may still make it when it wakes.
        if (const auto* silent = values.error().as<MCPClientManagerError>();
            silent && silent->errorCase() == MCPClientManagerError::Case::appDidNotAnswer)
            co_return Unexpected { ConnectorFailure(MCPClientManagerError::sentRequestUnanswered(silent->text())) };
        co_return Unexpected { values.error() };
    }
    const QString noteID = values->at(0);
    if (values->at(1) != destination.accountID || values->at(2) != destination.folderID)
        co_return Unexpected { outcomeUnknown(noteID) };
    auto proof = readbackProof(noteID, document, destination, cancellation);
    std::optional<AppleNotesCreatedNote> proved = co_await proof;
    if (!proved)
        co_return Unexpected { outcomeUnknown(noteID) };
    co_return *proved;
}

QCoro::Task<NotesOutcome<AppleNotesCreatedNote>> SystemAppleNotesAutomation::verifyNote(
    QString id, AppleNotesCanonicalDocument document, AppleNotesDestination destination, CancellationToken cancellation)
{
    if (!destination.isValid() || id.trimmed().isEmpty())
        co_return Unexpected { notesInvalid(QStringLiteral("Apple Notes readback identity is invalid.")) };
    auto proof = readbackProof(id, document, destination, cancellation);
    std::optional<AppleNotesCreatedNote> proved = co_await proof;
    if (!proved)
        co_return Unexpected { outcomeUnknown(id) };
    co_return *proved;
}

QCoro::Task<NotesOutcome<std::optional<AppleNotesCreatedNote>>> SystemAppleNotesAutomation::readNote(
    QString id, AppleNotesDestination destination, double timeoutSeconds, CancellationToken cancellation)
{
    QSet<int> allowEmpty;
    allowEmpty << 0 << 3 << 4;
    auto run = m_executor->executeListScript(readNoteScript(id, destination), 5, allowEmpty, timeoutSeconds, cancellation);
    auto values = co_await run;
    if (!values)
        co_return Unexpected { values.error() };
    if (values->at(0).trimmed().isEmpty())
        co_return std::optional<AppleNotesCreatedNote> {};
    AppleNotesCreatedNote note;
    note.noteID = values->at(0);
    note.accountID = values->at(1);
    note.folderID = values->at(2);
    note.title = values->at(3);
    note.plaintext = values->at(4);
    note.readbackDepth = AppleNotesReadbackDepth::body;
    co_return std::optional<AppleNotesCreatedNote>(std::move(note));
}

QCoro::Task<std::optional<AppleNotesCreatedNote>> SystemAppleNotesAutomation::readbackProof(
    QString id, AppleNotesCanonicalDocument document, AppleNotesDestination destination, CancellationToken cancellation)
{
    const double deadline = m_options.now() + m_options.readbackDeadlineSeconds;
    int attempt = 0;
    if (cancellation.isCancelled())
        co_return std::nullopt;
    for (;;) {
        const double left = deadline - m_options.now();
        if (left <= 0)
            co_return std::nullopt;
        const double timeout = std::clamp(std::floor(left), 1.0, 3.0);
        auto attemptRead = readNote(id, destination, timeout, cancellation);
        auto read = co_await attemptRead;
        if (!read) {
            if (read.error().as<ConnectorCancelled>())
                co_return std::nullopt;
            qCCritical(lcAppleNotes, "notes_readback status=read_error attempt=%ld", long(attempt));
        } else if (!read->has_value()) {
            qCInfo(lcAppleNotes, "notes_readback status=object_not_visible attempt=%ld", long(attempt));
        } else if (document.matches(**read, id, destination)) {
            qCInfo(lcAppleNotes, "notes_readback status=verified attempt=%ld", long(attempt));
            co_return **read;
        } else {
            qCCritical(lcAppleNotes, "notes_readback status=content_or_target_mismatch attempt=%ld", long(attempt));
        }
        if (attempt + 1 >= m_options.readbackAttemptLimit)
            co_return std::nullopt;
        ++attempt;
        if (cancellation.isCancelled())
            co_return std::nullopt;
        const double remaining = deadline - m_options.now();
        if (remaining <= 0)
            co_return std::nullopt;
        const auto pause = std::min<std::uint64_t>(std::uint64_t(remaining * 1e9), m_options.readbackDelayNanoseconds);
        auto pausing = m_options.sleep(pause, cancellation);
        if (!co_await pausing)
            co_return std::nullopt;
    }
}

} // namespace venkal
