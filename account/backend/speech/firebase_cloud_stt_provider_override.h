#pragma once

#include "account/backend/text/backend_copy.h"
#include "account/backend/upload/multipart_upload_writer.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// The internal choice of speech-to-text provider; identity is the raw value.
enum class FirebaseCloudSTTProviderOverride { automatic, azureOpenAI, elevenLabs };

namespace FirebaseCloudSTTProviderOverrides {
const QList<FirebaseCloudSTTProviderOverride>& allCases();
QString rawValue(FirebaseCloudSTTProviderOverride value);
std::optional<FirebaseCloudSTTProviderOverride> fromRawValue(const QString& raw);
// The value of the "debug_stt_provider_override" form field; absent for `automatic`.
std::optional<QString> formValue(FirebaseCloudSTTProviderOverride value);
// The picker title: English (also for Chinese), else the catalog's entry for it.
QString title(FirebaseCloudSTTProviderOverride value, InterfaceLanguage language);
} // namespace FirebaseCloudSTTProviderOverrides

// Appends the override as a text field when it is not `automatic`.
Result<Done, MultipartUploadError> appendDebugSTTProviderOverrideField(
    MultipartUploadWriter& writer, FirebaseCloudSTTProviderOverride providerOverride);

} // namespace venkal
