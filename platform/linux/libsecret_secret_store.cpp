#include "platform/linux/libsecret_secret_store.h"

#include "platform/info_dictionary.h"

// GLib's headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <mutex>

namespace venkal {

SecretStore::~SecretStore() = default;

struct LibsecretSecretStore::Schema {
    SecretSchema schema;
};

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

} // namespace

LibsecretSecretStore::LibsecretSecretStore()
    : m_schemaName(InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal")).toUtf8()),
      m_schema(std::make_unique<Schema>())
{
    m_schema->schema = SecretSchema {};
    m_schema->schema.name = m_schemaName.constData();
    m_schema->schema.flags = SECRET_SCHEMA_NONE;
    m_schema->schema.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
    m_schema->schema.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
    m_schema->schema.attributes[2] = { nullptr, SecretSchemaAttributeType(0) };
}

LibsecretSecretStore::~LibsecretSecretStore() = default;

Result<std::optional<QByteArray>, SecretStoreError> LibsecretSecretStore::read(
    const QString& service, const QString& account)
{
    GHashTable* attributes = attributesFor(service, account);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookupv_binary_sync(&m_schema->schema, attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error)
        return Unexpected { toError(error, "read") };
    if (!value)
        return std::optional<QByteArray>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return std::optional<QByteArray>(std::move(secret));
}

Result<Done, SecretStoreError> LibsecretSecretStore::write(
    const QString& service, const QString& account, const QByteArray& secret)
{
    GHashTable* attributes = attributesFor(service, account);
    const QByteArray label = QStringLiteral("%1 (%2)").arg(service, account).toUtf8();
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "application/octet-stream");
    GError* error = nullptr;
    const gboolean stored = secret_password_storev_binary_sync(
        &m_schema->schema, attributes, SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (error)
        return Unexpected { toError(error, "write") };
    if (!stored)
        return Unexpected { SecretStoreError {
            Kind::failed, QStringLiteral("The secret service did not store the item") } };
    return Done {};
}

Result<Done, SecretStoreError> LibsecretSecretStore::remove(const QString& service, const QString& account)
{
    GHashTable* attributes = attributesFor(service, account);
    GError* error = nullptr;
    // FALSE without an error means there was no such item, which is fine.
    secret_password_clearv_sync(&m_schema->schema, attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error)
        return Unexpected { toError(error, "remove") };
    return Done {};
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
