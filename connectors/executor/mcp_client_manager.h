#pragma once

// Callers pass the reviewed item by value.
#include "app/actions/content_action_records.h"
#include "connectors/apple-mail/apple_mail_automation.h"
#include "connectors/apple-mail/apple_mail_dispatch.h"
#include "connector-errors/connector_failure.h"
#include "connectors/executor/connected_app_readback.h"
#include "connectors/executor/mcp_connection_test_result.h"
#include "connectors/executor/mcp_dispatch_result.h"
#include "connectors/providers/flomo/flomo_connection.h"
#include "connectors/remote-mcp/remote_mcp_reply.h"
#include "connectors/remote-mcp/remote_mcp_session.h"
#include "platform/calendar/calendar_store.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"
#include "voice-commands/models/calendar/voice_command_calendar_contract.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUrl>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QJsonArray;
class QJsonObject;
class QJsonValue;
class QNetworkAccessManager;
class QTimeZone;

namespace venkal {

class AppleMailAutomating;
class AppleNotesAutomating;
class ConnectedAppCredentialReading;
struct ConnectedAppWriteAdapterDescriptor;
class GoogleWorkspaceConnectionService;
class RemoteMCPRuntimeStore;
struct VoiceCommandRemoteToolFact;
struct AppleNotesDestination;
struct MCPCandidateDispatchRequest;
struct VoiceCommandPreviewFormattingContext;
enum class VoiceWorkflowPresentationSurface;
struct VoiceCommandConfirmedOutcome;
enum class InterfaceLanguage;
enum class VoiceWorkflowConnectorKind;
struct VoiceWorkflowCandidate;
struct VoiceWorkflowClassificationResponse;
struct VoiceWorkflowConnectorConfig;
struct VoiceWorkflowEventPayload;
struct VoiceWorkflowNotionInbox;
struct NotionParent;
struct AppleMailAccount;
struct VoiceWorkflowToolDescriptor;
enum class RemoteMCPToolDescriptorFetchMode;
struct VoiceCommandCapabilityPresentation;
struct VoiceCommandCapabilityConnection;
enum class VoiceCommandCapabilityAvailability;
enum class ConnectedAppID;
enum class ConnectedAppTransportKind;

// The executor of every connected application: it turns one confirmed item into exactly one
// create-only write on the chosen provider, proves the write by reading it back where the
// provider allows it, and answers with a result or a failure.
//
// A value: copies share the collaborators. Its operations are coroutines that run on the
// calling (GUI) thread; calendar store calls run on a worker thread of the store's own, and
// the caller's authorize-write step runs on the calling thread, exactly once, immediately
// before the single provider request.
class MCPClientManager {
public:
    template <class T> using Outcome = Result<T, ConnectorFailure>;
    // The caller's last permission check before the write; a failure stops the write.
    using AuthorizeWrite = std::function<std::optional<ConnectorFailure>()>;

    MCPClientManager(QNetworkAccessManager* session, std::shared_ptr<ConnectedAppCredentialReading> credentialStore,
        CalendarStoreFactory calendarStores);
    // The application's executor: with the desktop's notes automation and a mail automation of
    // 256 remembered issuances that asks `mailReceipts` (the effect ledgers) before each draft;
    // without a look-up its memory alone refuses a replayed effect key.
    static MCPClientManager withDesktopAutomations(QNetworkAccessManager* session,
        std::shared_ptr<ConnectedAppCredentialReading> credentialStore, CalendarStoreFactory calendarStores,
        SystemAppleMailAutomation::EffectReceiptLookup mailReceipts = {});

    QNetworkAccessManager* session() const { return m_session; }
    const std::shared_ptr<ConnectedAppCredentialReading>& credentialStore() const { return m_credentialStore; }

    // --- Argument readers shared by every provider ---------------------------------------

    // The trimmed value of the first key whose value is not blank.
    static std::optional<QString> firstArgument(const QMap<QString, QString>& arguments, const QStringList& keys);
    // The same, trimmed again of "分钟min." at both ends, as a decimal whole number with an
    // optional sign and nothing else.
    static std::optional<int> firstIntArgument(const QMap<QString, QString>& arguments, const QStringList& keys);
    // Split at ",", "，", "、" and line feeds, then at spaces; trimmed, empty parts dropped, order
    // and duplicates kept.
    static QStringList normalizedListValues(const std::optional<QString>& text);
    // The list values without surrounding "#" or "＃", at most six; none when none is left.
    static std::optional<QStringList> normalizedTagNames(const std::optional<QString>& text);
    // The tag names each after one "#", joined by single spaces; none without names.
    static std::optional<QString> normalizedInlineTags(const std::optional<QString>& text);
    // A date-time, else a bare "yyyy-MM-dd" at local midnight.
    static std::optional<QDateTime> parseDate(const std::optional<QString>& text);
    // A bare date gives year, month and day; anything else `parseDate` reads gives year to minute.
    static std::optional<CalendarDateComponents> parseDateComponents(const std::optional<QString>& text);

    // --- Calendar and task-list support ----------------------------------------------------

    // The task list a candidate names (exact title ignoring case, else the first title holding
    // the name), else the store's default list.
    static std::optional<CalendarInfo> reminderCalendar(const VoiceWorkflowCandidate& candidate, CalendarStore& store);
    // Calendars with a title, sorted by title, account title (both lower-cased, by code points
    // after NFC) and identifier; several calendars of one title and account are numbered.
    static QList<VoiceCommandCalendarTarget> appleCalendarTargets(const QList<CalendarInfo>& calendars,
        const std::optional<QString>& defaultCalendarIdentifier, const QString& connectorInstanceID);
    static Outcome<MCPDispatchCreatedEvidence> reminderReadbackEvidence(ConnectedAppReminderReadback expected,
        const std::optional<ConnectedAppReminderReadback>& observed, const QString& reference);
    static Outcome<MCPDispatchCreatedEvidence> calendarReadbackEvidence(ConnectedAppCalendarReadback expected,
        const std::optional<ConnectedAppCalendarReadback>& observed, const QString& reference);

    // --- Access and targets --------------------------------------------------------------------

    // How long the store may take to answer an access request.
    static constexpr double accessTimeoutSeconds = 20.0;

    struct ReminderListTarget {
        QString targetToken;
        QString listName;
        QString listID;
        bool operator==(const ReminderListTarget&) const = default;
    };

    // Full access of the store for the kind: at once when it holds it, else the store's answer
    // within the access time-out. A refusal is the kind's permission error.
    QCoro::Task<Outcome<bool>> requestAccess(
        std::shared_ptr<CalendarStore> store, CalendarEntityType type, CancellationToken cancellation = {}) const;
    // The desktop's calendar store with full access for the kind, or why not (no store is the
    // kind's permission error, as a refusal is).
    QCoro::Task<Outcome<std::shared_ptr<CalendarStore>>> accessibleCalendarStore(CalendarEntityType type) const;
    // The default task list as a target, or why none can be offered.
    QCoro::Task<Outcome<ReminderListTarget>> defaultReminderListTarget(const VoiceWorkflowConnectorConfig& connector) const;
    QCoro::Task<Outcome<QList<VoiceCommandCalendarTarget>>> writableAppleCalendarTargets(QString connectorInstanceID) const;

    // --- Writes ----------------------------------------------------------------------------

    // `writePhase`, when given, is marked once the authorize-write step returned.
    QCoro::Task<Outcome<MCPDispatchResult>> dispatchAppleReminder(const VoiceWorkflowConnectorConfig& connector,
        const VoiceWorkflowCandidate& candidate, QString defaultArtifactTitle, std::optional<QString> lockedTargetContainerID,
        std::optional<CalendarDateComponents> frozenDueDateComponents, AuthorizeWrite authorizeWrite,
        std::shared_ptr<MCPDispatchWritePhase> writePhase = {}) const;
    QCoro::Task<Outcome<MCPDispatchResult>> dispatchAppleCalendar(const VoiceWorkflowConnectorConfig& connector,
        const VoiceWorkflowCandidate& candidate, std::optional<ContentActionPreparedReview> reviewedContentAction,
        QString defaultArtifactTitle, AuthorizeWrite authorizeWrite, std::shared_ptr<MCPDispatchWritePhase> writePhase = {}) const;
    // The unsaved reminder a candidate makes in a list: the write saves it, a read-back compares
    // against it.
    static CalendarReminder prepareAppleReminder(const QString& listIdentifier, const VoiceWorkflowCandidate& candidate,
        const QString& defaultArtifactTitle, const std::optional<CalendarDateComponents>& frozenDueDateComponents);
    // Fills an unsaved event of a store that holds calendar access.
    static Outcome<CalendarEvent> prepareAppleCalendarEvent(CalendarStore& store, const VoiceWorkflowConnectorConfig& connector,
        const VoiceWorkflowCandidate& candidate, const std::optional<ContentActionPreparedReview>& reviewedContentAction,
        const QString& defaultArtifactTitle);

    // --- Obsidian vault notes -----------------------------------------------------------------

    // The inbox folder of a vault, and the most a read-back takes.
    static const QString& obsidianInboxName();
    static constexpr qint64 obsidianReadBound = 2'000'000;
    // How far this computer's clock may be behind the backend's that stamped a confirmation.
    static constexpr qint64 obsidianSearchClockAllowanceSeconds = 600;

    // "yyyy-MM-dd-HHmmss" (local time), "-", 8 hexadecimal digits of a new UUID, "-", the title
    // part and ".md". The title part: the title (or the default part when it is blank) with
    // / \ : ? % * | < > " and control and format characters made spaces, trimmed, cut to 36
    // user-perceived characters, and cut further at a character boundary so the whole name fits
    // 255 bytes.
    static QString obsidianNoteFileName(const QString& title, const QDateTime& now = QDateTime::currentDateTime());
    static QString obsidianContentActionFileName(const QString& title, const QDateTime& now = QDateTime::currentDateTime());
    // The text of a voice note: its front matter (title, creation time, source, tags, aliases)
    // and its content.
    static QString obsidianStandaloneNote(const QString& title, const QString& content, const std::optional<QString>& tags,
        const std::optional<QStringList>& exactTags, const std::optional<QString>& aliases, bool preservesAuthoritativeTitle,
        bool preservesAuthoritativeContent, const QDateTime& createdAt);

    struct ObsidianReadback {
        QByteArray data;
        // The vault's real path.
        QString targetPath;
    };
    // A file read through the descriptor that passed the checks: opened read-only without
    // following a final link and without waiting on a pipe, a regular file of at most the bound
    // whose real path lies directly in the vault's real inbox.
    static Outcome<ObsidianReadback> readObsidianRegularFile(const QString& path, const QString& vaultPath);

    // One new note in the vault's inbox, never over an existing file, proved by reading it back
    // byte for byte. The classification's transcript is the note's text when the candidate
    // gives none.
    QCoro::Task<Outcome<MCPDispatchResult>> dispatchObsidian(const VoiceWorkflowConnectorConfig& connector,
        const VoiceWorkflowCandidate& candidate, std::optional<VoiceWorkflowClassificationResponse> classification,
        std::optional<ContentActionPreparedReview> reviewedContentAction, QString defaultArtifactTitle,
        std::optional<QStringList> exactTags, AuthorizeWrite authorizeWrite,
        std::shared_ptr<MCPDispatchWritePhase> writePhase = {}) const;

    // --- Notion pages --------------------------------------------------------------------------

    // The most Unicode scalar values of one rich-text piece, blocks of one page and rich-text
    // pieces of one block that Notion takes.
    static constexpr int notionTextPieceLimit = 1900;
    static constexpr int notionBlockLimit = 80;
    static constexpr int notionRichTextPieceLimit = 100;

    // The text as one piece when it has at most 1,900 scalar values, else consecutive pieces of
    // 1,900 (the last one shorter).
    static QStringList chunkedNotionText(const QString& text);
    // One {"type": "text", "text": {"content": piece}} per piece. Exact: the text as it is (none
    // for the empty text); otherwise trimmed, and "Venkal" when nothing is left.
    static QJsonArray notionRichText(const QString& text, bool preservesExactText);
    struct NotionBlockTypeAndText {
        QString type;
        QString text;
        bool operator==(const NotionBlockTypeAndText&) const = default;
    };
    // The block a trimmed line of Markdown-like text makes: headings, to-dos (never checked),
    // bullets, numbered items, else a paragraph of the line as it is.
    static NotionBlockTypeAndText notionBlockTypeAndText(const QString& line);
    // The page body: one exact paragraph, or one block per line and piece. Lines past the 80th
    // block go on as further rich-text pieces of the 80th, so nothing of the text is dropped;
    // none when even that does not fit (more than 100 pieces in one block).
    static std::optional<QJsonArray> notionBlocks(const QString& text, bool preservesExactText);
    // The first 32-digit Notion identifier of a text or Notion link (a link's path before its
    // fragment and query), lower-case in the 8-4-4-4-12 form.
    static std::optional<QString> normalizedNotionIdentifier(const QString& text);
    static std::optional<QString> notionTitleText(const QJsonValue& richText);
    static std::optional<QString> notionPageTitle(const QJsonObject& page);
    static std::optional<QString> notionTitlePropertyName(const QJsonValue& properties);
    // The parent one search result stands for; none for other objects or unusable identifiers.
    static std::optional<NotionParent> notionParent(const QJsonObject& searchResult);
    static QString notionResponsePreview(const QJsonObject& page);
    // The new page's properties: the title, and with a schema the tags, status (or select) and
    // date the candidate gives, each only where the schema has a matching property.
    static QJsonObject notionPageProperties(const QString& title, const QString& titleProperty,
        const std::optional<QJsonObject>& schema, const QMap<QString, QString>& arguments,
        bool preservesAuthoritativeTitle);
    static std::optional<QString> notionPropertyName(
        const QJsonObject& schema, const QString& type, const QStringList& candidates);

    // One Notion API request with the bearer token and "Notion-Version: 2026-03-11", the payload as
    // compact JSON; `authorizeWrite`, when given, runs right before it is sent. A status outside
    // 2xx is `connectorHTTPError` with the redacted body; anything but a JSON object (an empty
    // body too) is `invalidResponse` "Expected Notion JSON response.".
    QCoro::Task<Outcome<QJsonObject>> notionJSONRequest(QUrl url, QString token, QByteArray method,
        std::optional<QJsonObject> payload, AuthorizeWrite authorizeWrite = {}) const;
    // The "properties" of a database or data-source parent. Only an identifier that
    // `normalizedNotionIdentifier` reads is looked up, in its normal form, so a stored identifier
    // can never steer the token-bearing request to another path; any other parent has none.
    QCoro::Task<Outcome<std::optional<QJsonObject>>> notionParentSchemaProperties(QString token, NotionParent parent) const;
    // A read of "/v1/users/me": Notion accepts the token.
    QCoro::Task<Outcome<Done>> validateNotionToken(QString token) const;
    // Every page, data source and database the integration reaches, once each, sorted by name.
    // The search's pages are read one after another, at most 100 of them, and a cursor that
    // comes round again ends the reading.
    QCoro::Task<Outcome<QList<VoiceWorkflowNotionInbox>>> discoverNotionInboxCandidates(QString token) const;
    static constexpr int notionSearchPageLimit = 100;
    // The Notion inbox a content action writes under; only checks that a token is stored.
    QCoro::Task<Outcome<ContentActionNotionParent>> resolveContentActionNotionParent(
        const VoiceWorkflowConnectorConfig& connector, QMap<QString, QString> arguments) const;
    // One page under the configured parent (a reviewed content action's own parent first),
    // proved by the answer's identifier and parent. A body that cannot fit Notion's limits is
    // refused before anything is sent.
    QCoro::Task<Outcome<MCPDispatchResult>> dispatchNotion(const VoiceWorkflowConnectorConfig& connector,
        const VoiceWorkflowCandidate& candidate, std::optional<VoiceWorkflowClassificationResponse> classification,
        std::optional<ContentActionPreparedReview> reviewedContentAction, QString defaultArtifactTitle,
        AuthorizeWrite authorizeWrite, std::shared_ptr<MCPDispatchWritePhase> writePhase = {}) const;
    // The saved token checked with Notion; nothing written.
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestNotion(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;

    // --- Gmail drafts and Google Calendar events -------------------------------------------------

    // A plain-text message: To, Cc and Bcc lines only when not blank (line breaks made spaces),
    // the encoded subject, the three MIME lines, CR LF between header lines, an empty line and
    // the body exactly as given (8bit).
    static QString gmailRawMessage(
        const QString& to, const QString& cc, const QString& bcc, const QString& subject, const QString& body);
    // The value on one line, trimmed; one RFC 2047 "=?UTF-8?B?...?=" word when any character lies
    // outside printable ASCII.
    static QString encodedMailHeader(const QString& value);
    // Base64url of the UTF-8 bytes, without padding.
    static QString base64URLEncoded(const QString& text);
    // The event object of Google Calendar: the start from the candidate; the end from it, else
    // the duration (30 minutes by default, at least 15), and never less than 15 minutes after
    // the start; a popup reminder (15 minutes by default, none at 0 or less). Times in UTC, the
    // zone the device's. A missing or unreadable start, or a duration beyond what a date can
    // hold, is `calendarTimeMissingOrAmbiguous`.
    static Outcome<QJsonObject> googleCalendarEventPayload(
        const VoiceWorkflowEventPayload& event, const VoiceWorkflowCandidate& candidate);
    static QString googleResponsePreview(const QJsonObject& response, const QString& fallback);
    // One Google API request: an access token for the scopes first (its failure ends the call,
    // nothing sent), then the request with it; `authorizeWrite`, when given, runs right before
    // it is sent. A status outside 2xx is `connectorHTTPError` of `connectorKind` with the
    // redacted body; an empty 2xx body is an empty object; anything but a JSON object is
    // `invalidResponse` "Expected Google JSON response.".
    QCoro::Task<Outcome<QJsonObject>> googleJSONRequest(QUrl url, QStringList requiredScopes, QByteArray method,
        std::optional<QJsonObject> payload, VoiceWorkflowConnectorKind connectorKind, AuthorizeWrite authorizeWrite = {}) const;
    // Where the Google access tokens come from; the process's shared connection by default.
    void setGoogleConnection(std::shared_ptr<GoogleWorkspaceConnectionService> connection)
    {
        m_googleConnection = std::move(connection);
    }
    // A marked draft (no recipients) or a 15-minute event a day ahead in the primary calendar,
    // removed again; left behind, and said so, when Google gave no identifier that is one plain
    // path segment or the removal did not succeed.
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestGmail(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestGoogleCalendar(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;

    // --- Web providers: Flomo, Todoist, Things (providers/flomo, todoist, things) ------------------

    // Flomo's official MCP endpoint: the Flomo origin with "/mcp".
    static QUrl flomoMCPEndpoint();
    // "https" (or an allowed loopback "http" in tests) on the Flomo host, path starting "/iwh/",
    // all compared lower-cased, no user or password.
    static bool isFlomoWebhookURL(const QUrl& url);
    // A text that, trimmed, parses as a Flomo webhook URL: never sent to the MCP server as a token.
    static bool isLegacyFlomoWebhookCredential(const QString& text);
    // How a Flomo connector reaches Flomo, decided by its secret (the override when not blank).
    // Never touches the network.
    QCoro::Task<Outcome<FlomoConnection>> flomoConnection(
        const VoiceWorkflowConnectorConfig& connector, std::optional<QString> overrideSecret = std::nullopt) const;
    // The official server's "memo_create" and "memo_batch_get" tools, fit for a create and its
    // read-back. Never writes.
    QCoro::Task<Outcome<FlomoMCPQualification>> flomoMCPQualification(
        const VoiceWorkflowConnectorConfig& connector, std::optional<QString> overrideSecret = std::nullopt) const;
    // One memo: through the webhook (accepted, unverified) or the MCP endpoint (created, then
    // read back).
    QCoro::Task<Outcome<MCPDispatchResult>> dispatchFlomo(const VoiceWorkflowConnectorConfig& connector,
        const VoiceWorkflowCandidate& candidate, std::optional<VoiceWorkflowClassificationResponse> classification,
        std::optional<ContentActionPreparedReview> reviewedContentAction, AuthorizeWrite authorizeWrite,
        std::shared_ptr<MCPDispatchWritePhase> writePhase = {}) const;
    QCoro::Task<Outcome<MCPDispatchResult>> dispatchFlomoMCP(const VoiceWorkflowConnectorConfig& connector,
        const VoiceWorkflowCandidate& candidate, std::optional<VoiceWorkflowClassificationResponse> classification,
        std::optional<ContentActionPreparedReview> reviewedContentAction, AuthorizeWrite authorizeWrite,
        std::shared_ptr<MCPDispatchWritePhase> writePhase = {}) const;
    // Succeeds only when a memo with this identifier and content is found.
    QCoro::Task<Outcome<Done>> readFlomoMemo(const VoiceWorkflowConnectorConfig& connector, RemoteTool readback,
        QString memoID, QString content, QString token) const;

    // A task through Todoist's REST API; the answer's first 160 bytes are the preview.
    QCoro::Task<Outcome<MCPDispatchResult>> dispatchTodoist(const VoiceWorkflowConnectorConfig& connector,
        const VoiceWorkflowCandidate& candidate, QString defaultArtifactTitle, AuthorizeWrite authorizeWrite,
        std::shared_ptr<MCPDispatchWritePhase> writePhase = {}) const;
    // A read-only GET of the projects.
    QCoro::Task<Outcome<Done>> validateTodoistToken(QString token) const;
    // The task body Todoist is sent.
    static QByteArray todoistTaskBody(const VoiceWorkflowCandidate& candidate, const QString& defaultArtifactTitle);

    // "things:///add" with the title, notes and "when", each value percent-encoded whole.
    static QUrl thingsAddURL(const VoiceWorkflowCandidate& candidate, const QString& defaultArtifactTitle);
    // Hands the add URL to the desktop's handler of "things", once.
    QCoro::Task<Outcome<MCPDispatchResult>> dispatchThings(const VoiceWorkflowConnectorConfig& connector,
        const VoiceWorkflowCandidate& candidate, QString defaultArtifactTitle, AuthorizeWrite authorizeWrite,
        std::shared_ptr<MCPDispatchWritePhase> writePhase = {}) const;

    // --- Content actions: the create tool of each kind and the candidate a review becomes -------

    // The built-in create tool of a connector kind ("todoist.create_task", "memo_create", ...).
    static QString contentActionToolName(VoiceWorkflowConnectorKind kind);
    // The candidate a reviewed content action is dispatched as: the review's text (and title)
    // or its calendar event as arguments, nothing else from the planner.
    static VoiceWorkflowCandidate smartActionConnectorRequest(const ContentActionPreparedReview& review,
        const VoiceWorkflowConnectorConfig& connector, const QString& toolName);

    // --- Remote MCP (remote-mcp/) ------------------------------------------------------------------

    const std::shared_ptr<RemoteMCPRuntimeStore>& remoteRuntimeStore() const { return m_remoteRuntime; }
    // The budgets of every MCP reply read (tests shorten them).
    const RemoteMCPReplyLimits& remoteMCPReplyLimits() const { return m_remoteReplyLimits; }
    void setRemoteMCPReplyLimits(RemoteMCPReplyLimits limits) { m_remoteReplyLimits = limits; }
    // The cached session of the connector, else a new one from the "initialize" handshake, else
    // `legacyBare` for a server that takes no part in it.
    QCoro::Task<Result<RemoteMCPSessionMode, RemoteMCPFailure>> remoteSessionMode(
        const VoiceWorkflowConnectorConfig& connector, QUrl endpoint, QString bearerToken) const;
    // One POST of a JSON-RPC object; the reply object with the expected id.
    QCoro::Task<Result<QJsonObject, RemoteMCPFailure>> postJSONRPCOnce(QUrl endpoint, QJsonObject payload,
        QString bearerToken, RemoteMCPSessionMode sessionMode, QString expectedID) const;
    // The server's tools ("tools/list"), the token given or the stored one.
    QCoro::Task<Outcome<QList<RemoteTool>>> fetchRemoteTools(
        const VoiceWorkflowConnectorConfig& connector, std::optional<QString> overrideSecret = std::nullopt) const;
    // The tools of an enabled remote MCP connector with both schemas, listed now; any other
    // connector is `missingConnector`.
    QCoro::Task<Outcome<QList<VoiceCommandRemoteToolFact>>> voiceCommandRemoteToolFacts(
        const VoiceWorkflowConnectorConfig& connector) const;
    // One "tools/call" of the candidate's tool, create-like names only.
    QCoro::Task<Outcome<MCPDispatchResult>> dispatchRemoteMCP(const VoiceWorkflowConnectorConfig& connector,
        const VoiceWorkflowCandidate& candidate, std::optional<VoiceWorkflowClassificationResponse> classification,
        AuthorizeWrite authorizeWrite, std::shared_ptr<MCPDispatchWritePhase> writePhase = {}) const;

    // Tests of web connectors: a tagged memo through the webhook; token checks that write nothing.
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestFlomoWebhook(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestTodoist(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;
    // A Flomo connector on the MCP endpoint: its tools, nothing written.
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestFlomoMCP(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;
    // A Flomo connector's test as its connection decides: the webhook's memo, or the MCP dry run.
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestFlomo(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;
    // Whether the desktop has a handler of "things:"; nothing is opened.
    Outcome<MCPConnectionTestResult> runTestThings(const VoiceWorkflowConnectorConfig& connector) const;
    // --- Notes titles, target tokens and destination revision --------------------------------

    // True unless "title", "subject" or "name" holds something besides blanks.
    static bool needsAppleNotesFallbackTitle(const VoiceWorkflowCandidate& candidate);
    // The language's long date, without weekday or time, in the zone.
    static QString localizedDateNoteTitle(InterfaceLanguage language, const QDateTime& date, const QTimeZone& timeZone);
    // An internet date-time with a zone, with or without fractional seconds.
    static Outcome<QDateTime> confirmedPlanDate(const QString& confirmedAt);
    // The title a note gets from the moment its plan was confirmed, in the plan's frozen zone.
    static Outcome<QString> localizedConfirmedDateNoteTitle(
        InterfaceLanguage language, const QString& timeZoneIdentifier, const QString& confirmedAt);
    // "notes-target-" and 32 hexadecimal digits of the connector, account and folder.
    static QString appleNotesTargetToken(const QUuid& connectorID, const AppleNotesDestination& destination);
    // Changes with every save of the connector, whatever else changed.
    static QString destinationRevision(const VoiceWorkflowConnectorConfig& connector);
    static std::optional<QString> canonicalProviderID(VoiceWorkflowConnectorKind kind);

    // --- Connection tests ----------------------------------------------------------------------

    // Writes one marked test note into the vault's inbox, as a new file that stays there.
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestObsidian(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;
    // One marked reminder in the default list (one marked event of 15 minutes a day ahead in the
    // default calendar), written and removed again; left behind, still marked, when the removal
    // fails.
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestAppleReminder(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestAppleCalendar(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;
    // One marked note in the default destination, proved by reading it back; it stays.
    QCoro::Task<Outcome<MCPConnectionTestResult>> runTestAppleNotes(
        const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const;

    // --- Mail drafts ------------------------------------------------------------------------------

    // The mail destination binding (account and sender) and its one decoder, under the
    // executor's name too: the dispatch below and every reader of a binding use this one.
    using AppleMailTarget = venkal::AppleMailTarget;
    // One confirmed draft outcome (a subject and a body, no recipients) saved as one draft of the
    // binding's account and sender; reported accepted, not verified. The effect key is the
    // issuance: a replay is an unknown outcome and writes nothing.
    QCoro::Task<Result<MCPDispatchResult, AppleMailDispatchFailure>> dispatchAppleMail(VoiceCommandConfirmedOutcome outcome,
        VoiceWorkflowConnectorConfig connector, QString binding, AuthorizeWrite authorizeWrite,
        CancellationToken cancellation = {}) const;

    // --- The planner's tool catalog (tool-catalog/) ------------------------------------------

    // How long a server's listed tools answer the catalog without asking the server again.
    static constexpr double remoteToolCatalogTTLSeconds = 600.0;
    // The tools of the enabled connectors, each with its connector's destination revision: the
    // built-in connectors' in list order (each lookup awaited before the next), then every remote
    // server's in list order, the servers asked concurrently. Voice-command mode (`voiceCommandV2`)
    // offers only what can take a write now and describes the calendar by its writable
    // calendars. Never fails: a connector whose lookup fails contributes nothing.
    QCoro::Task<QList<VoiceWorkflowToolDescriptor>> toolCatalog(
        QList<VoiceWorkflowConnectorConfig> connectors, bool voiceCommandV2) const;
    // A server's admitted tools: asked now (fresh mode, or any override secret) and recorded;
    // else the cached listing while young, else the stale listing while a refresh runs in the
    // background, else asked now and recorded.
    QCoro::Task<Outcome<QList<VoiceWorkflowToolDescriptor>>> remoteToolDescriptors(VoiceWorkflowConnectorConfig connector,
        std::optional<QString> overrideSecret, RemoteMCPToolDescriptorFetchMode mode) const;
    // The create-only tools with a fillable schema, listed now and not recorded; none is
    // `remoteMCPNoTools`.
    QCoro::Task<Outcome<QList<VoiceWorkflowToolDescriptor>>> fetchRemoteToolDescriptors(
        VoiceWorkflowConnectorConfig connector, std::optional<QString> overrideSecret = std::nullopt) const;
    // Starts one background listing per connector that outlives its caller; returns at once.
    void scheduleRemoteToolCatalogRefresh(const VoiceWorkflowConnectorConfig& connector) const;

    // The descriptors of one connector's device-side destinations (no revision yet).
    static VoiceWorkflowToolDescriptor obsidianToolDescriptor(const VoiceWorkflowConnectorConfig& connector);
    static QString obsidianTargetToken(const VoiceWorkflowConnectorConfig& connector);
    // One target per enabled account's address that no other enabled account lists; none at
    // all past 32.
    static VoiceWorkflowToolDescriptor appleMailToolDescriptor(
        const VoiceWorkflowConnectorConfig& connector, const QList<AppleMailAccount>& accounts);
    static QString appleMailTargetToken(const VoiceWorkflowConnectorConfig& connector, const QString& bindingJSON);
    static VoiceWorkflowToolDescriptor appleNotesToolDescriptor(
        const VoiceWorkflowConnectorConfig& connector, const AppleNotesDestination& destination);
    static VoiceWorkflowToolDescriptor appleCalendarToolDescriptor(
        const VoiceWorkflowConnectorConfig& connector, const QList<VoiceCommandCalendarTarget>& targets);

    // --- Candidate dispatch, confirmed outcomes and content actions ------------------------------

    // The one entry through which a classified candidate becomes one create-only write: the
    // connector chosen (or the locked binding's, checked), the reviewed content action checked
    // against it, the write adapter selected, the provider route run and its result held to the
    // adapter's evidence rule. Every refusal comes before `authorizeWrite`, which runs once, right
    // before the one provider request. Failures raised before it that are transient or
    // unexplained come back as `preflightFailure`; after it every failure keeps its identity.
    QCoro::Task<Outcome<MCPDispatchResult>> dispatch(MCPCandidateDispatchRequest request) const;
    // The failure a route raised, as the caller of `dispatch` sees it.
    static ConnectorFailure normalizedCandidateDispatchFailure(ConnectorFailure failure, bool authorizationGranted);
    // The reviewed write adapter the connector's tool selects (none for an app that has none),
    // a Flomo connector's transport resolved first from its stored connection.
    QCoro::Task<Outcome<std::optional<ConnectedAppWriteAdapterDescriptor>>> selectedWriteAdapter(
        VoiceWorkflowConnectorConfig connector, QString toolName) const;
    // One confirmed voice-command outcome written to the connector it names, once the outcome
    // is proved, against the connectors and their tool catalog read now, to describe exactly
    // the adapter, connector, tool, destination revision and target it was confirmed for;
    // anything that no longer fits is `missingConnector` (an unreviewed adapter or one the
    // connector no longer selects: `unsupportedWorkflowCapability`), before the write is
    // authorised. Mail drafts go to `dispatchAppleMail`, every other outcome to `dispatch`;
    // their answer comes back unchanged.
    QCoro::Task<Result<MCPDispatchResult, AppleMailDispatchFailure>> dispatchVoiceCommandPreviewOutcome(
        VoiceCommandConfirmedOutcome outcome, QList<VoiceWorkflowConnectorConfig> connectors,
        InterfaceLanguage interfaceLanguage, std::optional<QString> confirmedAt,
        std::optional<VoiceCommandPreviewFormattingContext> formattingContext, VoiceWorkflowPresentationSurface originSurface,
        AuthorizeWrite authorizeWrite, CancellationToken cancellation) const;
    // How long one read of a reconciliation may take before the caller is released.
    static constexpr double reconciliationWaitSeconds = 10.0;
    // The object an unknown write named, looked up and compared with what the confirmed outcome
    // alone makes (an untitled item under the title of `originSurface`, the surface the write
    // came from): created and verified when it matches exactly, else a failure that leaves the
    // outcome unknown. Never writes. An outcome that no longer fits the connectors is
    // `missingConnector`. An empty reference (a write that named none) asks for the one object
    // the write would have made, where its adapter can search (a vault note: a note of the
    // inbox with exactly that text, created no earlier than the confirmation less
    // `obsidianSearchClockAllowanceSeconds`); none, or more than one, is a failure.
    QCoro::Task<Outcome<MCPDispatchResult>> reconcileVoiceCommandPreviewOutcome(VoiceCommandConfirmedOutcome outcome,
        QString providerObjectReference, QList<VoiceWorkflowConnectorConfig> connectors, InterfaceLanguage interfaceLanguage,
        QString confirmedAt, std::optional<VoiceCommandPreviewFormattingContext> formattingContext,
        VoiceWorkflowPresentationSurface originSurface, CancellationToken cancellation) const;
    // One reviewed content action written to the connector it names, through `dispatch` as a
    // content action: a review that no longer fits its connector (another connector or kind, an
    // edited or disabled connector, a kind content actions may not write) is refused with
    // "content_action_review" before any provider is contacted or the write authorised. A Flomo
    // connector writes "memo_create" over its MCP server and "flomo.create_memo" over a webhook.
    QCoro::Task<Outcome<MCPDispatchResult>> dispatchContentAction(ContentActionPreparedReview review,
        VoiceWorkflowConnectorConfig connector, InterfaceLanguage interfaceLanguage, AuthorizeWrite authorizeWrite) const;
    // --- Capability presentation of a voice-command preview (connector_capability_presentation) --

    // One connection entry per enabled connector, in order, for the preview request's capability
    // snapshot, and the label of every target token the catalog names. Never writes, never
    // fails; the connectors are looked at one after another.
    // The labels in `language`, where the words are the program's own (a store's name it made up).
    QCoro::Task<VoiceCommandCapabilityPresentation> voiceCommandPreviewCapabilityPresentation(
        QList<VoiceWorkflowConnectorConfig> connectors, QMap<ConnectedAppID, ConnectedAppTransportKind> preferredTransports,
        InterfaceLanguage language) const;
    // How ready a connector is, from whether the catalog describes it and names targets of it.
    static VoiceCommandCapabilityAvailability previewAvailability(
        const VoiceWorkflowConnectorConfig& connector, bool hasDescriptor, bool hasTargets);
    // The entries as given with `isPreferredTransport` set on the first ready entry of each
    // application whose transport the selection policy picks.
    static QList<VoiceCommandCapabilityConnection> applyingPreferredTransports(QList<VoiceCommandCapabilityConnection> entries,
        const QMap<ConnectedAppID, ConnectedAppTransportKind>& explicitPreferences);

    // --- Validation, permission prewarm, read-only check, connection tests (connector_checks) ----

    // The configuration with the secret just typed can work; nothing is written. A remote
    // server is always asked again (its cached listing and session dropped first).
    QCoro::Task<Outcome<Done>> validate(VoiceWorkflowConnectorConfig connector, std::optional<QString> secret) const;
    // Asks the desktop now for what a local connector's first write would need.
    QCoro::Task<Outcome<Done>> prewarmPermissions(VoiceWorkflowConnectorKind kind) const;
    // `validate`, then a probe of the application that reads only.
    QCoro::Task<Outcome<Done>> checkConnectionReadOnly(
        VoiceWorkflowConnectorConfig connector, std::optional<QString> secret, CancellationToken cancellation = {}) const;
    // The pages and data sources an enabled Notion connector may use as its inbox.
    QCoro::Task<Outcome<QList<VoiceWorkflowNotionInbox>>> notionInboxCandidates(
        VoiceWorkflowConnectorConfig connector, std::optional<QString> secretOverride) const;
    // The kind's test: a marked entry where the provider's test writes one, else a dry run that
    // writes and opens nothing (Mail discovers its accounts, Things looks for its handler).
    QCoro::Task<Outcome<MCPConnectionTestResult>> runConnectionTest(
        VoiceWorkflowConnectorConfig connector, InterfaceLanguage language) const;

    // --- The two desktop automations ------------------------------------------------------------

    // They live as long as the executor and its copies: the mail issuance memory and the
    // script workers with them.
    const std::shared_ptr<AppleNotesAutomating>& appleNotesAutomation() const { return m_appleNotes; }
    void setAppleNotesAutomation(std::shared_ptr<AppleNotesAutomating> automation) { m_appleNotes = std::move(automation); }
    const std::shared_ptr<AppleMailAutomating>& appleMailAutomation() const { return m_appleMail; }
    void setAppleMailAutomation(std::shared_ptr<AppleMailAutomating> automation) { m_appleMail = std::move(automation); }

    // Where the calendar waits run; tests give their own.
    void setCalendarStoreFactory(CalendarStoreFactory factory) { m_calendarStores = std::move(factory); }

private:
    QNetworkAccessManager* m_session = nullptr;
    std::shared_ptr<ConnectedAppCredentialReading> m_credentialStore;
    CalendarStoreFactory m_calendarStores;
    std::shared_ptr<GoogleWorkspaceConnectionService> m_googleConnection;
    std::shared_ptr<RemoteMCPRuntimeStore> m_remoteRuntime;
    RemoteMCPReplyLimits m_remoteReplyLimits;
    std::shared_ptr<AppleNotesAutomating> m_appleNotes;
    std::shared_ptr<AppleMailAutomating> m_appleMail;
};

} // namespace venkal
