#include "app/assistants/expression_workspace_store.h"

#include <QLoggingCategory>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcWorkspaceStore, "venkal.assistants.workspace-store")

} // namespace

ExpressionWorkspaceStore::ExpressionWorkspaceStore(
    std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files)
    : m_storage(std::move(defaults), std::move(files))
{ }

std::optional<ExpressionWorkspace> ExpressionWorkspaceStore::loadRaw()
{
    const QString storageKey = m_storage.currentStorageKey(m_key);
    ScopedFileDataStore::ReadResult read = m_storage.read(m_key);
    if (read.unreadable) {
        // Said by the file store and reported through the storage's reporter; the document
        // stays as it is and this run works from the default.
        m_protected.set(storageKey, true);
        return std::nullopt;
    }
    if (!read.bytes) {
        m_protected.set(storageKey, false);
        return std::nullopt;
    }
    const QByteArray& bytes = *read.bytes;

    QStringList skippedAgents;
    auto decoded = ExpressionWorkspace::decode(bytes, &skippedAgents);
    if (decoded && skippedAgents.isEmpty()) {
        m_protected.set(storageKey, false);
        return std::move(decoded).value();
    }

    if (decoded) {
        qCWarning(lcWorkspaceStore).noquote()
            << skippedAgents.size()
            << "stored assistants could not be read and are left out:" << skippedAgents.join(QStringLiteral("; "));
    } else {
        qCWarning(lcWorkspaceStore).noquote()
            << "Failed to decode expression workspace:" << decoded.error().description();
    }
    // The whole original goes aside before anything is written over it.
    m_protected.set(storageKey, !m_storage.keepUnreadableAside(m_key, bytes));
    if (!decoded)
        return std::nullopt;
    return std::move(decoded).value();
}

void ExpressionWorkspaceStore::save(const ExpressionWorkspace& workspace)
{
    if (m_protected.protects(m_storage.currentStorageKey(m_key))) {
        qCDebug(lcWorkspaceStore) << "Workspace not saved: the stored document is left as it stands in this run";
        return;
    }
    m_storage.write(workspace.normalized(), m_key);
}

} // namespace venkal
