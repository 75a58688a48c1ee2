#include "voice-workflows/connectors/voice_workflow_stored_records.h"

#include "app/storage/unreadable_data_quarantine.h"
#include "platform/system/files/user_defaults.h"

namespace venkal::voice_workflow_stored_records {

StoredValue storedValue(const UserDefaults& defaults, const QString& key)
{
    if (const std::optional<QByteArray> data = defaults.dataValue(key))
        return { *data, true };
    const QVariant value = defaults.object(key);
    if (!value.isValid())
        return {};
    // A value of another type cannot be read as the list; its text is what is kept aside.
    return { value.toString().toUtf8(), false };
}

void keepAside(UserDefaults& defaults, const QString& key, const QByteArray& bytes)
{
    UnreadableDataQuarantine::keepDefaultsValueAside(defaults, key, bytes);
}

void store(UserDefaults& defaults, const QString& key, const QByteArray& document)
{
    defaults.set(key, document);
    // A connector's settings are saved as the person's sheet closes, its secret already in the
    // keyring: a kill before the domain's delay must not lose the connector.
    defaults.writeSoon();
}

} // namespace venkal::voice_workflow_stored_records
