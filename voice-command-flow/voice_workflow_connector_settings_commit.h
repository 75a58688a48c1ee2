#pragma once

#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_settings_mutation.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// The settings commit of connector changes: every change is first checked against its scope and,
// where it asks for it, tested (a desktop application by its access, any other connector by the
// connector executor with the secret just typed); only when all passed are the typed secrets put
// in the keyring and then the connector list saved with the changes and without the deletions.
// A change that fails anywhere leaves the saved list as it was. GUI thread.
class VoiceWorkflowConnectorSettingsCommit {
public:
    struct Dependencies {
        // The saved connectors as they are now, and the whole list saved and published.
        std::function<QList<VoiceWorkflowConnectorConfig>()> connectors;
        std::function<void(const QList<VoiceWorkflowConnectorConfig>& connectors)> saveConnectors;
        // Whether the desktop grants its application of the kind.
        std::function<QCoro::Task<bool>(VoiceWorkflowConnectorKind kind)> nativeAccessGranted;
        // Whether the connector works with the secret (none: the stored one).
        std::function<QCoro::Task<bool>(VoiceWorkflowConnectorConfig connector, std::optional<QString> secret)> validate;
        // The secret of the connector put in the keyring; true when it is there.
        std::function<QCoro::Task<bool>(QUuid connectorID, QString secret)> saveSecret;
        // False once what the commit writes into is gone; checked after every wait.
        std::function<bool()> isAlive;
        std::function<QDateTime()> now;
    };

    explicit VoiceWorkflowConnectorSettingsCommit(Dependencies dependencies);

    QCoro::Task<bool> commit(QList<VoiceWorkflowConnectorSettingsMutation> mutations, QSet<QUuid> deletions,
        VoiceWorkflowConnectorSettingsMutationScope scope);

private:
    Dependencies m_dependencies;
};

} // namespace venkal
