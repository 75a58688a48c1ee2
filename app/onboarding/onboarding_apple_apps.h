#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <array>
#include <functional>

namespace venkal {

// The state behind the onboarding step that connects the desktop's calendar, task lists,
// notes and mail drafts as connectors: one connection state per app, a connection run that
// takes the apps one after the other, failures explained by a fresh reading of the access,
// and a late reading never stored over a newer state. Also reads one app's access for the
// rest of the process, one read at a time and never on the GUI thread. GUI thread.
class OnboardingAppleApps : public QObject {
    Q_OBJECT
public:
    // The last two are unavailable for a reason the user can mend, kept so the step can say it.
    enum class ConnectionState {
        idle,
        connecting,
        connected,
        failed,
        authorized,
        denied,
        unavailable,
        notesAppMissing,
        draftsFolderMissing
    };
    // notesAppMissing and draftsFolderMissing are unknowns whose cause is known.
    enum class Authorization { granted, notDetermined, denied, unknown, notesAppMissing, draftsFolderMissing };
    using States = QMap<VoiceWorkflowConnectorKind, ConnectionState>;
    // True when the app is connected.
    using ConnectOperation = std::function<QCoro::Task<bool>(VoiceWorkflowConnectorKind)>;
    using Reading = std::function<QCoro::Task<States>()>;
    // May run on any thread; may block.
    using AuthorizationRead = std::function<Authorization(VoiceWorkflowConnectorKind)>;

    // The apps of the step; every loop walks them in this order.
    static constexpr std::array<VoiceWorkflowConnectorKind, 4> kinds { VoiceWorkflowConnectorKind::appleCalendar,
        VoiceWorkflowConnectorKind::appleReminders, VoiceWorkflowConnectorKind::appleNotes,
        VoiceWorkflowConnectorKind::appleMail };
    // How long one access read may take before it counts as unknown.
    static constexpr double authorizationTimeoutSeconds = 0.75;

    // Where the desktop's access is read: the calendar registry's and the notes program's
    // bus names and the mail Drafts folder. Tests point them elsewhere.
    struct DesktopAccess {
        QString calendarRegistryService;
        QString notesService;
        QString draftsFolder;
        // A bus call's own limit; the reader gives up long before, but its worker stays busy
        // until the call returns.
        int busTimeoutMs = 3000;

        static DesktopAccess standard();
    };

    explicit OnboardingAppleApps(QObject* parent = nullptr);
    ~OnboardingAppleApps() override;

    const States& states() const { return m_states; }
    // An app without an entry counts as not connected.
    ConnectionState state(VoiceWorkflowConnectorKind kind) const { return m_states.value(kind, ConnectionState::idle); }
    bool isConnecting() const { return m_isConnecting; }
    QUuid refreshID() const { return m_refreshID; }
    bool allConnected() const;

    // Connects every app not yet connected, one after the other; a failure does not stop the
    // run, a cancellation leaves the app in hand idle. Returns at once while a run is going.
    QCoro::Task<void> connectApps(ConnectOperation operation, CancellationToken cancellation = {});
    // Unavailable, with or without a known reason.
    static bool isUnavailable(ConnectionState state);
    // Explains failed apps by the reading: denied or unavailable; nothing while connecting.
    void reconcileFailures(const States& reading);
    // Reads all states anew and stores them unless a newer refresh or a run began meanwhile.
    QCoro::Task<void> refresh(Reading reading, CancellationToken cancellation = {});

    // One app's access, read on the process's one permission reader with the time limit. No
    // answer in time, a reader still busy with an earlier read, or a cancellation: unknown.
    // Without `read` the desktop is asked.
    static QCoro::Task<Authorization> authorization(
        VoiceWorkflowConnectorKind kind, AuthorizationRead read = {}, CancellationToken cancellation = {});
    // The desktop's answer, blocking: the calendar registry answering is granted and a
    // registry the bus does not know is denied; the notes program answering, or a writable
    // Drafts folder, is granted, else notesAppMissing or draftsFolderMissing; anything else is
    // unknown. Never notDetermined: nothing here asks the user.
    static Authorization desktopAuthorization(VoiceWorkflowConnectorKind kind, const DesktopAccess& access);
    // The reading of every app, one after the other in `kinds` order: the access of each and
    // whether the saved connectors (asked afresh after each read) hold an enabled one of its
    // kind that passed its connection test. Empty when cancelled.
    static QCoro::Task<States> connectionStates(std::function<QList<VoiceWorkflowConnectorConfig>()> savedConnectors,
        AuthorizationRead read = {}, CancellationToken cancellation = {});
    // The state a reading shows for an access answer.
    static ConnectionState readingState(Authorization authorization, bool hasValidatedConnector);

signals:
    void statesChanged();
    void isConnectingChanged();

private:
    void setState(VoiceWorkflowConnectorKind kind, ConnectionState state);
    void setConnecting(bool value);

    States m_states;
    bool m_isConnecting = false;
    QUuid m_refreshID = QUuid::createUuid();
};

} // namespace venkal
