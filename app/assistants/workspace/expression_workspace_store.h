#pragma once

#include "app/assistants/workspace/expression_workspace.h"
#include "app/storage/protected_storage_key.h"
#include "app/storage/scoped_file_data_store.h"

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class BackgroundFileStore;
class UserDefaults;

// Reads and writes the account's workspace document through an account-scoped file store.
// The hub registers storage() with its scoped stores so an account change reaches it.
//
// GUI thread only, like the scoped store underneath.
class ExpressionWorkspaceStore {
public:
    static QString storageKey() { return QStringLiteral("venkal.expression-workspace.v1"); }

    explicit ExpressionWorkspaceStore(
        std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files = nullptr);

    ScopedFileDataStore& storage() { return m_storage; }
    const QString& key() const { return m_key; }

    // The stored workspace exactly as decoded (not normalized), or nothing when none is
    // stored. A document that does not decode logs "Failed to decode expression workspace:"
    // and the reason, is kept aside beside the original (once: the same bytes are not copied
    // again; the next save replaces the original, and the storage's problem reporter hears of
    // the copy), and gives what it could read: each top-level member of the wrong shape takes
    // its default, the others (the onboarding decision above all) are kept. A document of
    // which nothing decodes (not even a JSON object) gives the default workspace in `language`
    // with the first run counted as done, since a workspace was stored; the report says it
    // could not be read at all. Assistants that do not decode stay in the workspace
    // as stored (`unreadAgents`, written back by every save); the document is kept aside the
    // same way all the same.
    // A document that cannot be read at all gives nothing and is never written over in this
    // run (the storage's problem reporter says so).
    std::optional<ExpressionWorkspace> loadRaw(InterfaceLanguage language = InterfaceLanguage::chinese);

    // Normalizes the workspace and schedules its document under the current scoped key, to be
    // written as soon as the file store's thread is free (no coalescing delay).
    // Refused while the document under that key cannot be read, or could not be kept aside:
    // saving would destroy the only copy.
    void save(const ExpressionWorkspace& workspace);
    // Writes the last saved workspace now instead of after the file store's delay, then calls
    // `done` on the file store's queue with whether it is on disk; false at once while saving
    // is refused. Never blocks the caller.
    void afterWriting(std::function<void(bool written)> done);

private:
    ScopedFileDataStore m_storage;
    const QString m_key = storageKey();
    ProtectedStorageKey m_protected;
};

} // namespace venkal
