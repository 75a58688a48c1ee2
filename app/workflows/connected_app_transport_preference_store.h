#pragma once

#include "app/workflows/connected_app_id.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace venkal {

class UserDefaults;

// Whose explicit transport choice and for which application: the signed-in account's user
// identifier and the backend environment ("live", or "test" in internal test mode).
struct ConnectedAppTransportPreferenceKey {
    QString accountScope;
    QString environment;
    ConnectedAppID appID = ConnectedAppID::flomo;

    bool operator==(const ConnectedAppTransportPreferenceKey&) const = default;
    // Both the account scope and the environment hold more than white space.
    bool isValid() const;
};

struct ConnectedAppStoredTransportPreference {
    ConnectedAppTransportPreferenceKey key;
    ConnectedAppTransportKind transport = ConnectedAppTransportKind::mcp;
    QDateTime updatedAt;

    bool operator==(const ConnectedAppStoredTransportPreference&) const = default;
};

// The transports the user picked explicitly for applications reachable over more than one
// (Flomo over its MCP server or its webhook), per account and environment, so that planning
// and dispatch use the same one later. One JSON list in a data value of the defaults; several
// accounts share it. Which transport is finally used is the selection policy's decision.
// Used from the GUI thread; every call reads (and writes) the defaults entry, nothing is cached.
class ConnectedAppTransportPreferenceStore {
public:
    static QString standardStorageKey();

    ConnectedAppTransportPreferenceStore(UserDefaults& defaults, QString storageKey);

    // The stored records with a valid key, in stored order; a record this build cannot read (a
    // transport or application a later build knows) is left out. Never fails.
    QList<ConnectedAppStoredTransportPreference> load() const;
    // Replaces the choice recorded for `key` (if any) by `transport` at `now`, at the list's end.
    // An invalid key records nothing.
    void recordExplicit(const ConnectedAppTransportPreferenceKey& key, ConnectedAppTransportKind transport,
        const QDateTime& now);
    // The explicit choice of each application in one capability scope, for the capability
    // presentation's transport selection.
    QMap<ConnectedAppID, ConnectedAppTransportKind> preferredTransports(
        const QString& accountScope, const QString& environment) const;

private:
    UserDefaults& m_defaults;
    QString m_storageKey;
};

} // namespace venkal
