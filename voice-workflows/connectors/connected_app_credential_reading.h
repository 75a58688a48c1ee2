#pragma once

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

// Reads a connector's saved secret (token, key, webhook address) when a provider needs it.
class ConnectedAppCredentialReading {
public:
    virtual ~ConnectedAppCredentialReading();
    // The secret saved for the connector, or none. Never fails: a store that cannot answer
    // counts as holding nothing.
    virtual QCoro::Task<std::optional<QString>> loadSecret(QUuid connectorID) = 0;
};

} // namespace venkal
