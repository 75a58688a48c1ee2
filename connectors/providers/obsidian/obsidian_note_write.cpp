// One Obsidian note created in the vault's inbox and proved by reading it back, and the
// connection test's note written the same way.

#include "connectors/executor/mcp_client_manager.h"

#include "app/actions/content_action_records.h"
#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_connection_test_entry.h"
#include "platform/system/files/plain_stored_text.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace venkal {

namespace {

using Error = MCPClientManagerError;

struct DescriptorCloser {
    int fd = -1;
    ~DescriptorCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

enum class ObsidianWrite { written, targetMoved, refused };

// Creates the note through descriptors: the vault's real folder, its inbox opened without
// following a link, and the file made there exclusively. A link swapped in anywhere on the way
// cannot move the write out of the vault, and an existing file is never touched.
ObsidianWrite writeObsidianNote(const QString& vaultReal, const QString& fileName, const QByteArray& bytes)
{
    DescriptorCloser vault { ::open(QFile::encodeName(vaultReal).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    if (vault.fd < 0)
        return ObsidianWrite::refused;
    const QByteArray inboxName = QFile::encodeName(MCPClientManager::obsidianInboxName());
    if (::mkdirat(vault.fd, inboxName.constData(), 0755) != 0 && errno != EEXIST)
        return ObsidianWrite::refused;
    DescriptorCloser inbox { ::openat(vault.fd, inboxName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
    if (inbox.fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? ObsidianWrite::targetMoved : ObsidianWrite::refused;
    DescriptorCloser file { ::openat(inbox.fd, QFile::encodeName(fileName).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644) };
    if (file.fd < 0)
        return ObsidianWrite::refused;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(file.fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return ObsidianWrite::refused;
        }
        written += put;
    }
    return ::fsync(file.fd) == 0 ? ObsidianWrite::written : ObsidianWrite::refused;
}

// The vault folder a connector names: its path trimmed, made absolute, and an existing folder.
std::optional<QString> obsidianVaultPath(const VoiceWorkflowConnectorConfig& connector)
{
    const QString trimmed = connector.endpointURLString.trimmed();
    const QString vaultPath = QDir::cleanPath(QFileInfo(trimmed).absoluteFilePath());
    if (trimmed.isEmpty() || !QFileInfo(vaultPath).isDir())
        return std::nullopt;
    return vaultPath;
}

// Creates one new note in the vault's inbox, or says why not: an inbox that no longer stands
// directly in the vault's real folder (links resolved) is a moved target, and a write that
// fails was rejected with nothing created. A moved target is found before any file is made, so
// it is a failure before the write, whatever was authorised: nothing can be in the vault.
std::optional<ConnectorFailure> createObsidianNote(
    const QString& vaultPath, const QString& fileName, const QByteArray& bytes)
{
    // The read-back reads at most its bound: a larger note would be written whole and then never
    // proved, so it is refused before anything is made.
    if (bytes.size() > MCPClientManager::obsidianReadBound)
        return ConnectorFailure(Error::preflightFailure(ConnectorFailure(Error::refusedBeforeWrite(
            Error::Refusal::noteTooLarge, QString::number(MCPClientManager::obsidianReadBound)))));
    const ConnectorFailure moved(
        Error::preflightFailure(ConnectorFailure(Error::refusedBeforeWrite(Error::Refusal::vaultInboxIsALink))));
    const QString vaultReal = QFileInfo(vaultPath).canonicalFilePath();
    const QString inboxPath = vaultPath + QLatin1Char('/') + MCPClientManager::obsidianInboxName();
    if (QFileInfo::exists(inboxPath)) {
        const QString inboxReal = QFileInfo(inboxPath).canonicalFilePath();
        if (vaultReal.isEmpty() || QFileInfo(inboxReal).path() != vaultReal)
            return moved;
    }
    switch (writeObsidianNote(vaultReal, fileName, bytes)) {
    case ObsidianWrite::written:
        return std::nullopt;
    case ObsidianWrite::targetMoved:
        return moved;
    case ObsidianWrite::refused:
        break;
    }
    return ConnectorFailure(MCPExplicitProviderFailure {});
}

} // namespace

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatchObsidian(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate,
    std::optional<VoiceWorkflowClassificationResponse> classification,
    std::optional<ContentActionPreparedReview> reviewedContentAction, QString defaultArtifactTitle,
    std::optional<QStringList> exactTags, AuthorizeWrite authorizeWrite,
    std::shared_ptr<MCPDispatchWritePhase> writePhase) const
{
    const std::optional<QString> checkedVault = obsidianVaultPath(connector);
    if (!checkedVault)
        co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(QStringLiteral("Obsidian vault"), VoiceWorkflowConnectorKind::obsidianVault)) };
    const QString vaultPath = *checkedVault;
    const QString destinationName = connector.effectiveDisplayName();

    QString title;
    QString content;
    if (reviewedContentAction) {
        title = reviewedContentAction->itemTitle && !reviewedContentAction->itemTitle->isEmpty() ? *reviewedContentAction->itemTitle
                                                                                                : defaultArtifactTitle;
        content = PlainStoredText::storedBody(reviewedContentAction->payload);
    } else {
        const VoiceWorkflowNotePayload payload = VoiceWorkflowContentSanitizer::notePayload(
            candidate, classification ? classification->transcript : QString(), defaultArtifactTitle);
        title = payload.title;
        content = payload.content;
    }
    const std::optional<QString> inlineTags = normalizedInlineTags(firstArgument(candidate.arguments,
        { QStringLiteral("tags"), QStringLiteral("hashtags"), QStringLiteral("labels"), QStringLiteral("categories") }));
    const QString fileName = reviewedContentAction ? obsidianContentActionFileName(title) : obsidianNoteFileName(title);
    const QString text = reviewedContentAction ? content
                                               : obsidianStandaloneNote(title, content, inlineTags, exactTags,
                                                   candidate.arguments.contains(QStringLiteral("aliases"))
                                                       ? std::optional(candidate.arguments.value(QStringLiteral("aliases")))
                                                       : std::nullopt,
                                                   candidate.hasAuthoritativeAIText(QStringLiteral("title")),
                                                   candidate.hasAuthoritativeAIText(QStringLiteral("content")),
                                                   QDateTime::currentDateTimeUtc());
    const QByteArray bytes = text.toUtf8();
    const QString filePath = vaultPath + QLatin1Char('/') + obsidianInboxName() + QLatin1Char('/') + fileName;
    const QString toolName = candidate.toolName;

    if (authorizeWrite) {
        if (std::optional<ConnectorFailure> refused = authorizeWrite())
            co_return Unexpected { std::move(*refused) };
    }
    if (writePhase)
        writePhase->markAuthorizationGranted();

    if (std::optional<ConnectorFailure> failed = createObsidianNote(vaultPath, fileName, bytes))
        co_return Unexpected { std::move(*failed) };

    const Outcome<ObsidianReadback> readback = readObsidianRegularFile(filePath, vaultPath);
    if (!readback)
        co_return Unexpected { ConnectorFailure(Error::outcomeUnknownWithReference(filePath, readback.error())) };
    if (readback->data != bytes)
        co_return Unexpected { ConnectorFailure(Error::outcomeUnknownWithReference(
            filePath, Error::invalidResponse(QStringLiteral("Obsidian exact readback did not match.")))) };
    co_return MCPDispatchResult { destinationName, toolName, fileName,
        MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::localPath, filePath, readback->targetPath },
        MCPDispatchResult::Outcome::createdVerified };
}

QCoro::Task<MCPClientManager::Outcome<MCPConnectionTestResult>> MCPClientManager::runTestObsidian(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const
{
    const std::optional<QString> vaultPath = obsidianVaultPath(connector);
    if (!vaultPath)
        co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(QStringLiteral("Obsidian vault"), VoiceWorkflowConnectorKind::obsidianVault)) };
    // Named by the plain title; the text carries the tag that marks it as a test entry.
    const QString fileName = obsidianNoteFileName(MCPConnectionTestEntry::title(language));
    const QString text = QStringLiteral("# ") + MCPConnectionTestEntry::taggedTitle(language) + QStringLiteral("\n\n")
        + MCPConnectionTestEntry::body(language) + QLatin1Char('\n');
    if (std::optional<ConnectorFailure> failed = createObsidianNote(*vaultPath, fileName, text.toUtf8()))
        co_return Unexpected { std::move(*failed) };
    co_return MCPConnectionTestResult { MCPConnectionTestKind::createdLeftBehind, connector.effectiveDisplayName(),
        fileName, std::nullopt };
}

} // namespace venkal
