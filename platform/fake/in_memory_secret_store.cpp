#include "platform/fake/in_memory_secret_store.h"

namespace venkal {

// Parks the operation until releaseAnswers() resumes it.
struct InMemorySecretStore::Hold {
    InMemorySecretStore& store;
    bool await_ready() const noexcept { return !store.m_holding; }
    void await_suspend(std::coroutine_handle<> operation) { store.m_held.push_back(operation); }
    void await_resume() const noexcept { }
};

template <class R>
QCoro::Task<R> InMemorySecretStore::afterHold(std::function<R()> operation)
{
    co_await Hold { *this };
    co_return operation();
}

QCoro::Task<SecretStore::ReadResult> InMemorySecretStore::read(const QString& service, const QString& account)
{
    {
        std::lock_guard guard(m_lock);
        ++m_readsThatMayPrompt;
    }
    return afterHold<ReadResult>([this, service, account] { return readNow(service, account); });
}

QCoro::Task<SecretStore::ReadResult> InMemorySecretStore::readIfUnlocked(const QString& service, const QString& account)
{
    return afterHold<ReadResult>([this, service, account] { return readNow(service, account); });
}

void InMemorySecretStore::allowUnlockPrompt()
{
    std::lock_guard guard(m_lock);
    ++m_unlockPromptsAllowed;
}

void InMemorySecretStore::setLockStateObserver(std::function<void()> changed)
{
    m_lockStateChanged = std::move(changed);
}

void InMemorySecretStore::tellLockStateChanged()
{
    if (m_lockStateChanged)
        m_lockStateChanged();
}

int InMemorySecretStore::readsThatMayPrompt() const
{
    std::lock_guard guard(m_lock);
    return m_readsThatMayPrompt;
}

int InMemorySecretStore::unlockPromptsAllowed() const
{
    std::lock_guard guard(m_lock);
    return m_unlockPromptsAllowed;
}

QCoro::Task<SecretStore::WriteResult> InMemorySecretStore::write(
    const QString& service, const QString& account, const QByteArray& secret, const QString& label)
{
    return afterHold<WriteResult>(
        [this, service, account, secret, label] { return writeNow(service, account, secret, label); });
}

QCoro::Task<SecretStore::WriteResult> InMemorySecretStore::remove(const QString& service, const QString& account)
{
    return afterHold<WriteResult>([this, service, account] { return removeNow(service, account); });
}

SecretStore::ReadResult InMemorySecretStore::readNow(const QString& service, const QString& account)
{
    std::lock_guard guard(m_lock);
    if (const std::optional<SecretStoreError> failure = failureOf(Operation::read, account))
        return Unexpected { *failure };
    const auto found = m_items.constFind({ service, account });
    if (found == m_items.constEnd())
        return std::optional<QByteArray>();
    return std::optional<QByteArray>(*found);
}

SecretStore::WriteResult InMemorySecretStore::writeNow(
    const QString& service, const QString& account, const QByteArray& secret, const QString& label)
{
    std::lock_guard guard(m_lock);
    if (const std::optional<SecretStoreError> failure = failureOf(Operation::write, account))
        return Unexpected { *failure };
    m_items.insert({ service, account }, secret);
    m_labels.insert({ service, account }, label);
    return Done {};
}

std::optional<QString> InMemorySecretStore::label(const QString& service, const QString& account) const
{
    std::lock_guard guard(m_lock);
    if (!m_items.contains({ service, account }))
        return std::nullopt;
    return m_labels.value({ service, account });
}

SecretStore::WriteResult InMemorySecretStore::removeNow(const QString& service, const QString& account)
{
    std::lock_guard guard(m_lock);
    if (const std::optional<SecretStoreError> failure = failureOf(Operation::remove, account))
        return Unexpected { *failure };
    m_items.remove({ service, account });
    return Done {};
}

// Called with the lock held.
std::optional<SecretStoreError> InMemorySecretStore::failureOf(Operation operation, const QString& account)
{
    static const char* const names[] { "read ", "write ", "remove " };
    m_operations.append(QLatin1String(names[int(operation)]) + account);
    if (m_failingAfter && m_failingAfter->first-- <= 0) {
        m_failure = m_failingAfter->second;
        m_failingOperation.reset();
        m_failingAfter.reset();
    }
    if (!m_failure || (m_failingOperation && *m_failingOperation != operation))
        return std::nullopt;
    return m_failure;
}

void InMemorySecretStore::setFailure(std::optional<SecretStoreError> failure, std::optional<Operation> only)
{
    std::lock_guard guard(m_lock);
    m_failure = std::move(failure);
    m_failingOperation = only;
    m_failingAfter.reset();
}

void InMemorySecretStore::failAfter(int operations, SecretStoreError failure)
{
    std::lock_guard guard(m_lock);
    m_failingAfter = std::pair { operations, std::move(failure) };
}

QStringList InMemorySecretStore::operations() const
{
    std::lock_guard guard(m_lock);
    return m_operations;
}

int InMemorySecretStore::itemCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_items.size());
}

std::optional<QByteArray> InMemorySecretStore::item(const QString& service, const QString& account) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_items.constFind({ service, account });
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

void InMemorySecretStore::setItem(const QString& service, const QString& account, const QByteArray& secret)
{
    std::lock_guard guard(m_lock);
    m_items.insert({ service, account }, secret);
}

void InMemorySecretStore::holdAnswers()
{
    m_holding = true;
}

void InMemorySecretStore::releaseAnswers()
{
    m_holding = false;
    const std::vector<std::coroutine_handle<>> held = std::exchange(m_held, {});
    for (std::coroutine_handle<> operation : held)
        operation.resume();
}

}  // namespace venkal
