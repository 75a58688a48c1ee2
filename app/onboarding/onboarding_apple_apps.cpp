#include "app/onboarding/onboarding_apple_apps.h"

#include "insertion/selection/bounded_input_read_coordinator.h"
#include "platform/linux/desktop_stores.h"
#include "platform/linux/gnote_note_store.h"
#include "platform/linux/mail/maildir_drafts.h"
#include "platform/linux/session-bus/session_bus_ping.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace venkal {

namespace {

using ConnectorKind = VoiceWorkflowConnectorKind;
using Authorization = OnboardingAppleApps::Authorization;

// Every access read of the process goes through this one reader: one at a time, off the GUI
// thread, so a hanging bus costs one busy worker and every later read answers at once.
const std::shared_ptr<BoundedInputReadCoordinator>& permissionReader()
{
    static const std::shared_ptr<BoundedInputReadCoordinator> reader
        = std::make_shared<BoundedInputReadCoordinator>(QStringLiteral("com.venkal.onboarding-permissions"));
    return reader;
}

} // namespace

OnboardingAppleApps::DesktopAccess OnboardingAppleApps::DesktopAccess::standard()
{
    DesktopAccess access;
    access.calendarRegistryService = QString::fromLatin1(desktopCalendarRegistryService);
    access.notesService = GnoteNoteStore::serviceName();
    access.draftsFolder = MaildirDrafts::defaultFolder();
    return access;
}

OnboardingAppleApps::OnboardingAppleApps(QObject* parent)
    : QObject(parent)
{
}

OnboardingAppleApps::~OnboardingAppleApps() = default;

bool OnboardingAppleApps::allConnected() const
{
    for (ConnectorKind kind : kinds) {
        if (m_states.value(kind, ConnectionState::idle) != ConnectionState::connected)
            return false;
    }
    return true;
}

void OnboardingAppleApps::setState(ConnectorKind kind, ConnectionState state)
{
    if (m_states.contains(kind) && m_states.value(kind) == state)
        return;
    m_states.insert(kind, state);
    emit statesChanged();
}

void OnboardingAppleApps::setConnecting(bool value)
{
    if (m_isConnecting == value)
        return;
    m_isConnecting = value;
    emit isConnectingChanged();
}

QCoro::Task<void> OnboardingAppleApps::connectApps(ConnectOperation operation, CancellationToken cancellation)
{
    if (m_isConnecting || cancellation.isCancelled())
        co_return;
    // A refresh still in flight must not store its older reading over this run.
    m_refreshID = QUuid::createUuid();
    setConnecting(true);
    const QPointer<OnboardingAppleApps> self(this);
    for (ConnectorKind kind : kinds) {
        if (state(kind) == ConnectionState::connected)
            continue;
        if (cancellation.isCancelled())
            break;
        setState(kind, ConnectionState::connecting);
        bool connected = false;
        if (operation) {
            QCoro::Task<bool> connecting = operation(kind);
            connected = co_await connecting;
        }
        if (!self)
            co_return;
        if (cancellation.isCancelled()) {
            setState(kind, ConnectionState::idle);
            break;
        }
        setState(kind, connected ? ConnectionState::connected : ConnectionState::failed);
    }
    setConnecting(false);
}

bool OnboardingAppleApps::isUnavailable(ConnectionState state)
{
    return state == ConnectionState::unavailable || state == ConnectionState::notesAppMissing
        || state == ConnectionState::draftsFolderMissing;
}

void OnboardingAppleApps::reconcileFailures(const States& reading)
{
    if (m_isConnecting)
        return;
    for (ConnectorKind kind : kinds) {
        if (!m_states.contains(kind) || m_states.value(kind) != ConnectionState::failed || !reading.contains(kind))
            continue;
        const ConnectionState read = reading.value(kind);
        if (isUnavailable(read) || read == ConnectionState::denied)
            setState(kind, read);
    }
}

QCoro::Task<void> OnboardingAppleApps::refresh(Reading reading, CancellationToken cancellation)
{
    if (m_isConnecting || cancellation.isCancelled())
        co_return;
    const QUuid token = QUuid::createUuid();
    m_refreshID = token;
    const QPointer<OnboardingAppleApps> self(this);
    States read;
    if (reading) {
        QCoro::Task<States> reads = reading();
        read = co_await reads;
    }
    if (!self || m_refreshID != token || m_isConnecting || cancellation.isCancelled())
        co_return;
    if (m_states == read)
        co_return;
    m_states = std::move(read);
    emit statesChanged();
}

QCoro::Task<Authorization> OnboardingAppleApps::authorization(
    ConnectorKind kind, AuthorizationRead read, CancellationToken cancellation)
{
    std::function<Authorization()> operation;
    if (read)
        operation = [read = std::move(read), kind] { return read(kind); };
    else
        operation = [kind, access = DesktopAccess::standard()] { return desktopAuthorization(kind, access); };
    // The reader stays alive while this waits, whatever happens to its holder.
    const std::shared_ptr<BoundedInputReadCoordinator> reader = permissionReader();
    QCoro::Task<std::optional<Authorization>> reading
        = reader->read<Authorization>(authorizationTimeoutSeconds, std::move(operation), cancellation);
    const std::optional<Authorization> answer = co_await reading;
    co_return answer.value_or(Authorization::unknown);
}

Authorization OnboardingAppleApps::desktopAuthorization(ConnectorKind kind, const DesktopAccess& access)
{
    switch (kind) {
    case ConnectorKind::appleCalendar:
    case ConnectorKind::appleReminders:
        // Without a registry on the bus the desktop keeps no calendars for anyone.
        switch (pingSessionBusService(access.calendarRegistryService, access.busTimeoutMs)) {
        case SessionBusPing::answered:
            return Authorization::granted;
        case SessionBusPing::serviceUnknown:
            return Authorization::denied;
        case SessionBusPing::other:
            return Authorization::unknown;
        }
        return Authorization::unknown;
    case ConnectorKind::appleNotes:
        return pingSessionBusService(access.notesService, access.busTimeoutMs) == SessionBusPing::answered
            ? Authorization::granted
            : Authorization::notesAppMissing;
    case ConnectorKind::appleMail: {
        const QFileInfo drafts(access.draftsFolder);
        return !access.draftsFolder.isEmpty() && drafts.isDir() && drafts.isWritable() ? Authorization::granted
                                                                                        : Authorization::draftsFolderMissing;
    }
    default:
        return Authorization::unknown;
    }
}

QCoro::Task<OnboardingAppleApps::States> OnboardingAppleApps::connectionStates(
    std::function<QList<VoiceWorkflowConnectorConfig>()> savedConnectors, AuthorizationRead read,
    CancellationToken cancellation)
{
    States reading;
    for (ConnectorKind kind : kinds) {
        QCoro::Task<Authorization> asking = authorization(kind, read, cancellation);
        const Authorization answer = co_await asking;
        if (cancellation.isCancelled())
            co_return States {};
        bool validated = false;
        if (savedConnectors) {
            for (const VoiceWorkflowConnectorConfig& connector : savedConnectors())
                validated = validated || (connector.kind == kind && connector.isEnabled && connector.validatedAt.has_value());
        }
        reading.insert(kind, readingState(answer, validated));
    }
    co_return reading;
}

OnboardingAppleApps::ConnectionState OnboardingAppleApps::readingState(
    Authorization authorization, bool hasValidatedConnector)
{
    switch (authorization) {
    case Authorization::granted:
        return hasValidatedConnector ? ConnectionState::connected : ConnectionState::authorized;
    case Authorization::notDetermined:
        return ConnectionState::idle;
    case Authorization::denied:
        return ConnectionState::denied;
    case Authorization::unknown:
        return ConnectionState::unavailable;
    case Authorization::notesAppMissing:
        return ConnectionState::notesAppMissing;
    case Authorization::draftsFolderMissing:
        return ConnectionState::draftsFolderMissing;
    }
    return ConnectionState::unavailable;
}

} // namespace venkal

#include "moc_onboarding_apple_apps.cpp"
