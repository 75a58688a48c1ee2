#include "platform/linux/libsecret_secret_store.h"

#include "platform/system/info_dictionary.h"

// GLib's headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace venkal {

SecretStore::~SecretStore() = default;

namespace {

using Kind = SecretStoreError::Kind;

// GLib's error text describes the service's failure; it never contains the secret.
SecretStoreError toError(GError* error, const char* operation)
{
    Kind kind = Kind::failed;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_ACCESS_DENIED:
        case G_DBUS_ERROR_AUTH_FAILED:
            kind = Kind::denied;
            break;
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_FILE_NOT_FOUND:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_DISCONNECTED:
            kind = Kind::unavailable;
            break;
        default:
            break;
        }
    } else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        kind = Kind::denied;
    } else if (error->domain == G_IO_ERROR) {
        // A dismissed unlock prompt comes back cancelled; no session bus at all comes back
        // as an I/O error of the connection.
        kind = error->code == G_IO_ERROR_CANCELLED ? Kind::denied : Kind::unavailable;
    } else if (error->domain == G_SPAWN_ERROR) {
        kind = Kind::unavailable;
    }
    SecretStoreError result { kind,
        QStringLiteral("The secret service could not %1 the item: %2")
            .arg(QLatin1String(operation), QString::fromUtf8(error->message)) };
    g_error_free(error);
    return result;
}

GHashTable* attributesFor(const QString& service, const QString& account)
{
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
    g_hash_table_insert(attributes, const_cast<char*>("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), g_strdup(account.toUtf8().constData()));
    return attributes;
}

SecretStoreError closedError()
{
    return { Kind::unavailable, QStringLiteral("The secret store was closed before the secret service answered") };
}

// Awaits a future on the caller's thread; the answer always carries a result (see abandon).
template <class T>
QCoro::Task<T> answerOf(QFuture<T> future)
{
    co_return co_await future;
}

} // namespace

// The worker thread and what it shares with the store. The thread holds it too, so a
// worker left behind at shutdown still has its schema and queue when its call returns.
struct LibsecretSecretStore::Worker {
    struct Job {
        // Runs on the worker thread; the cancellable is cancelled once the store goes.
        std::function<void(Worker&, GCancellable*)> run;
        // Answers the caller without calling the service.
        std::function<void()> abandon;
    };

    QByteArray schemaName;
    SecretSchema schema {};
    GCancellable* cancellable = g_cancellable_new();

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<Job> jobs;
    bool closing = false;
    bool finished = false;
    std::thread thread;

    ~Worker() { g_object_unref(cancellable); }

    void loop()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock guard(lock);
                wake.wait(guard, [this] { return closing || !jobs.empty(); });
                if (closing)
                    break;  // the store answered what was queued
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job.run(*this, cancellable);
        }
        {
            std::lock_guard guard(lock);
            finished = true;
        }
        ended.notify_all();
    }

    // The caller's answer, delivered through a future whose watcher lives on the caller's thread.
    template <class T>
    QFuture<T> submit(std::function<T(Worker&, GCancellable*)> call)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        Job job {
            [promise, call = std::move(call)](Worker& worker, GCancellable* cancellable) {
                T answer = call(worker, cancellable);
                promise->addResult(std::move(answer));
                promise->finish();
            },
            [promise] {
                promise->addResult(T(Unexpected { closedError() }));
                promise->finish();
            } };
        {
            std::lock_guard guard(lock);
            if (!closing) {
                jobs.push_back(std::move(job));
                wake.notify_one();
                return future;
            }
        }
        job.abandon();
        return future;
    }

    static void start(const std::shared_ptr<Worker>& worker)
    {
        worker->thread = std::thread([worker] { worker->loop(); });
    }

    void stop()
    {
        std::deque<Job> abandoned;
        {
            std::lock_guard guard(lock);
            closing = true;
            abandoned.swap(jobs);
        }
        wake.notify_all();
        // Ends a call in progress, dismissing a prompt it waits on.
        g_cancellable_cancel(cancellable);
        for (Job& job : abandoned)
            job.abandon();
        bool joined = false;
        {
            std::unique_lock guard(lock);
            joined = ended.wait_for(guard, shutdownGrace, [this] { return finished; });
        }
        if (joined)
            thread.join();
        else
            thread.detach();  // it holds its share of this state until its call returns
    }
};

LibsecretSecretStore::LibsecretSecretStore()
    : m_worker(std::make_shared<Worker>())
{
    m_worker->schemaName = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal")).toUtf8();
    SecretSchema& schema = m_worker->schema;
    schema.name = m_worker->schemaName.constData();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
    schema.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
    schema.attributes[2] = { nullptr, SecretSchemaAttributeType(0) };
    Worker::start(m_worker);
}

LibsecretSecretStore::~LibsecretSecretStore()
{
    m_worker->stop();
}

QString LibsecretSecretStore::schemaName() const
{
    return QString::fromUtf8(m_worker->schemaName);
}

namespace {

// A call that the store's own shutdown cancelled is not the user's refusal.
SecretStoreError errorOf(GError* error, GCancellable* cancellable, const char* operation)
{
    if (g_cancellable_is_cancelled(cancellable)) {
        g_error_free(error);
        return closedError();
    }
    return toError(error, operation);
}

} // namespace

QCoro::Task<SecretStore::ReadResult> LibsecretSecretStore::read(const QString& service, const QString& account)
{
    auto future = m_worker->submit<ReadResult>(
        [service, account](Worker& worker, GCancellable* cancellable) -> ReadResult {
            GError* error = nullptr;
            GHashTable* attributes = attributesFor(service, account);
            SecretValue* value
                = secret_password_lookupv_binary_sync(&worker.schema, attributes, cancellable, &error);
            g_hash_table_unref(attributes);
            if (error)
                return Unexpected { errorOf(error, cancellable, "read") };
            if (!value)
                return std::optional<QByteArray>();
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            QByteArray secret(bytes, qsizetype(length));
            secret_value_unref(value);
            return std::optional<QByteArray>(std::move(secret));
        });
    return answerOf(std::move(future));
}

QCoro::Task<SecretStore::WriteResult> LibsecretSecretStore::write(
    const QString& service, const QString& account, const QByteArray& secret)
{
    auto future = m_worker->submit<WriteResult>(
        [service, account, secret](Worker& worker, GCancellable* cancellable) -> WriteResult {
            GError* error = nullptr;
            GHashTable* attributes = attributesFor(service, account);
            const QByteArray label = QStringLiteral("%1 (%2)").arg(service, account).toUtf8();
            SecretValue* value = secret_value_new(secret.constData(), secret.size(), "application/octet-stream");
            const gboolean stored = secret_password_storev_binary_sync(&worker.schema, attributes,
                SECRET_COLLECTION_DEFAULT, label.constData(), value, cancellable, &error);
            secret_value_unref(value);
            g_hash_table_unref(attributes);
            if (error)
                return Unexpected { errorOf(error, cancellable, "write") };
            if (!stored)
                return Unexpected { SecretStoreError {
                    Kind::failed, QStringLiteral("The secret service did not store the item") } };
            return Done {};
        });
    return answerOf(std::move(future));
}

QCoro::Task<SecretStore::WriteResult> LibsecretSecretStore::remove(const QString& service, const QString& account)
{
    auto future = m_worker->submit<WriteResult>(
        [service, account](Worker& worker, GCancellable* cancellable) -> WriteResult {
            GError* error = nullptr;
            GHashTable* attributes = attributesFor(service, account);
            // FALSE without an error means there was no such item, which is fine.
            secret_password_clearv_sync(&worker.schema, attributes, cancellable, &error);
            g_hash_table_unref(attributes);
            if (error)
                return Unexpected { errorOf(error, cancellable, "remove") };
            return Done {};
        });
    return answerOf(std::move(future));
}

namespace {

std::mutex& systemLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<SecretStore>& systemStore()
{
    static std::shared_ptr<SecretStore> store;
    return store;
}

} // namespace

std::shared_ptr<SecretStore> SecretStore::system()
{
    std::lock_guard guard(systemLock());
    if (!systemStore())
        systemStore() = std::make_shared<LibsecretSecretStore>();
    return systemStore();
}

void SecretStore::setSystemForTesting(std::shared_ptr<SecretStore> store)
{
    std::lock_guard guard(systemLock());
    systemStore() = std::move(store);
}

} // namespace venkal
