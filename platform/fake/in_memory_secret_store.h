#pragma once

#include "platform/system/files/secret_store.h"

#include <QHash>
#include <QPair>
#include <QStringList>

#include <coroutine>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace venkal {

// A secret store in memory. Tests can make it fail the next operations to check that
// callers never fall back to plain storage, and hold its answers back to play a secret
// service that is slow to answer (a locked keyring with its prompt open, a bus that does
// not reply) and check that callers carry on meanwhile.
class InMemorySecretStore final : public SecretStore {
public:
    QCoro::Task<ReadResult> read(const QString& service, const QString& account) override;
    QCoro::Task<WriteResult> write(
        const QString& service, const QString& account, const QByteArray& secret, const QString& label = {}) override;
    QCoro::Task<WriteResult> remove(const QString& service, const QString& account) override;
    // Read as read() is (and listed as a read), but counted apart: it could raise no prompt.
    QCoro::Task<ReadResult> readIfUnlocked(const QString& service, const QString& account) override;
    void allowUnlockPrompt() override;
    void setLockStateObserver(std::function<void()> changed) override;
    // The keyring's word that its lock state may have changed (or its service came back), as the
    // desktop's service sends it; told to the observer set, if any.
    void tellLockStateChanged();

    // The reads that a keyring could have answered with its unlock prompt (read(), not
    // readIfUnlocked()), and how often the person's ask for that prompt came.
    int readsThatMayPrompt() const;
    int unlockPromptsAllowed() const;

    enum class Operation { read, write, remove };
    // While set, every operation fails with this error, or only those of the kind `only` names.
    void setFailure(std::optional<SecretStoreError> failure, std::optional<Operation> only = std::nullopt);
    // A keyring that dies part-way: the next `operations` operations are carried out, every
    // one after them fails with `failure` (as setFailure would) until the failure is cleared.
    void failAfter(int operations, SecretStoreError failure);
    int itemCount() const;
    // The operations carried out (failed ones too), oldest first, as "write <account>",
    // "remove <account>" or "read <account>": the order a caller's keyring changes happened in.
    QStringList operations() const;

    // The stored bytes, read directly for a test's checks.
    std::optional<QByteArray> item(const QString& service, const QString& account) const;
    void setItem(const QString& service, const QString& account, const QByteArray& secret);
    // The label the item's last write gave (empty for none); none when there is no such item.
    std::optional<QString> label(const QString& service, const QString& account) const;

    // While holding, operations wait unanswered (and have not happened yet); releasing
    // carries out and answers the waiting ones in the order they were called, before it
    // returns. Without holding, operations are answered before the call returns.
    void holdAnswers();
    void releaseAnswers();
    int heldCount() const { return int(m_held.size()); }

private:
    struct Hold;
    // Runs the operation at once, or once released while holding.
    template <class R>
    QCoro::Task<R> afterHold(std::function<R()> operation);
    ReadResult readNow(const QString& service, const QString& account);
    WriteResult writeNow(const QString& service, const QString& account, const QByteArray& secret, const QString& label);
    WriteResult removeNow(const QString& service, const QString& account);

    mutable std::mutex m_lock;
    QHash<QPair<QString, QString>, QByteArray> m_items;
    QHash<QPair<QString, QString>, QString> m_labels;
    std::optional<SecretStoreError> failureOf(Operation operation, const QString& account);

    std::optional<SecretStoreError> m_failure;
    std::optional<Operation> m_failingOperation;
    std::optional<std::pair<int, SecretStoreError>> m_failingAfter;
    QStringList m_operations;
    int m_readsThatMayPrompt = 0;
    int m_unlockPromptsAllowed = 0;
    std::function<void()> m_lockStateChanged;
    bool m_holding = false;
    std::vector<std::coroutine_handle<>> m_held;
};

}  // namespace venkal
