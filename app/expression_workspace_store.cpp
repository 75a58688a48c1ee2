#include "app/expression_workspace_store.h"

#include <QLoggingCategory>
#include <QTextStream>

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
    const std::optional<QByteArray> bytes = m_storage.data(m_key);
    if (!bytes) {
        if (m_protectedStorageKey == storageKey)
            m_protectedStorageKey.reset();
        return std::nullopt;
    }

    auto decoded = ExpressionWorkspace::decode(*bytes);
    if (decoded) {
        if (m_protectedStorageKey == storageKey)
            m_protectedStorageKey.reset();
        return std::move(decoded).value();
    }

    QTextStream(stdout) << "Failed to decode expression workspace: " << decoded.error().description() << Qt::endl;
    if (!m_storage.keepUnreadableAside(m_key, *bytes))
        m_protectedStorageKey = storageKey;
    return std::nullopt;
}

void ExpressionWorkspaceStore::save(const ExpressionWorkspace& workspace)
{
    if (m_protectedStorageKey && *m_protectedStorageKey == m_storage.currentStorageKey(m_key)) {
        qCCritical(lcWorkspaceStore) << "Workspace not saved: the unreadable stored copy could not be kept aside";
        return;
    }
    m_storage.write(workspace.normalized(), m_key);
}

} // namespace venkal
