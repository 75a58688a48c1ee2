#include "app/assistants/workspace/expression_workspace_store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcWorkspaceStore, "venkal.assistants.workspace-store")

// The workspace of a document whose members do not all decode: each member of the wrong
// shape takes its default (its name and reason appended to `leftOut`), and the others are
// kept, the onboarding decision above all. None for a document that is no JSON object.
std::optional<ExpressionWorkspace> readableMembers(const QByteArray& bytes, QStringList& leftOut, QStringList* skippedAgents)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes);
    if (!parsed.isObject())
        return std::nullopt;
    QJsonObject object = parsed.object();
    for (;;) {
        auto decoded = ExpressionWorkspace::decode(QJsonValue(object), {}, QDateTime::currentDateTimeUtc(), skippedAgents);
        if (decoded)
            return std::move(decoded).value();
        const QString member = decoded.error().codingPath.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('['), 0, 0);
        if (member.isEmpty() || !object.contains(member))
            return std::nullopt;
        leftOut.append(decoded.error().description());
        object.remove(member);
        if (skippedAgents)
            skippedAgents->clear();
    }
}

} // namespace

ExpressionWorkspaceStore::ExpressionWorkspaceStore(
    std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files)
    : m_storage(std::move(defaults), std::move(files))
{ }

std::optional<ExpressionWorkspace> ExpressionWorkspaceStore::loadRaw(InterfaceLanguage language)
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
    QStringList leftOutParts;
    auto decoded = ExpressionWorkspace::decode(bytes, &skippedAgents, &leftOutParts);
    if (decoded && skippedAgents.isEmpty() && leftOutParts.isEmpty()) {
        m_protected.set(storageKey, false);
        // The first change of the run records what it changed, not the whole workspace.
        m_storage.files().recordAgainst(QJsonDocument::fromJson(bytes).object(), storageKey);
        return std::move(decoded).value();
    }

    std::optional<ExpressionWorkspace> workspace;
    QStringList causes;
    if (decoded) {
        causes = leftOutParts;
        workspace = std::move(decoded).value();
        if (!leftOutParts.isEmpty())
            qCWarning(lcWorkspaceStore).noquote()
                << "Expression workspace read in part; left out:" << leftOutParts.join(QStringLiteral("; "));
    } else {
        qCWarning(lcWorkspaceStore).noquote()
            << "Failed to decode expression workspace:" << decoded.error().description();
        causes.append(decoded.error().description());
        QStringList leftOut;
        skippedAgents.clear();
        workspace = readableMembers(bytes, leftOut, &skippedAgents);
        if (workspace)
            qCWarning(lcWorkspaceStore).noquote()
                << "Expression workspace read in part; left at their defaults:" << leftOut.join(QStringLiteral("; "));
    }
    if (!skippedAgents.isEmpty()) {
        qCWarning(lcWorkspaceStore).noquote()
            << skippedAgents.size()
            << "stored assistants could not be read and are kept as stored:" << skippedAgents.join(QStringLiteral("; "));
        causes.append(QStringLiteral("%1 stored assistants could not be read").arg(skippedAgents.size()));
    }
    // The whole original goes aside before anything is written over it.
    m_protected.set(storageKey, !m_storage.keepUnreadableAside(m_key, bytes, !workspace, causes.join(QStringLiteral("; "))));
    // A workspace was stored, so the person went through the first run: nothing read of it
    // does not make this a first start.
    if (!workspace) {
        workspace = ExpressionWorkspace::defaultWorkspace(language);
        workspace->hasCompletedOnboarding = true;
    }
    return workspace;
}

void ExpressionWorkspaceStore::save(const ExpressionWorkspace& workspace)
{
    if (m_protected.protects(m_storage.currentStorageKey(m_key))) {
        qCDebug(lcWorkspaceStore) << "Workspace not saved: the stored document is left as it stands in this run";
        return;
    }
    // A workspace changes by a person's action (an assistant, a snippet, a setting, the setup's
    // progress) that the window shows done at once.
    m_storage.writeRecorded(workspace.normalized().toJson(), m_key);
}

void ExpressionWorkspaceStore::afterWriting(std::function<void(bool written)> done)
{
    const QString key = m_storage.currentStorageKey(m_key);
    if (m_protected.protects(key)) {
        done(false);
        return;
    }
    m_storage.files().afterWriting(key, std::move(done));
}

} // namespace venkal
