#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class ConnectedAppCredentialReading;

// A connector's saved secret, trimmed of white space and line breaks; none when there is no
// store, nothing is saved or nothing is left. Read at each write, kept nowhere.
QCoro::Task<std::optional<QString>> connectorSecret(
    std::shared_ptr<ConnectedAppCredentialReading> store, QUuid connectorID);

// The origin with the path put in place of its own (the path is the caller's constant).
QUrl providerURL(const QUrl& origin, const QString& path);

} // namespace venkal
