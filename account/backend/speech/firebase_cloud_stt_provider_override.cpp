#include "account/backend/speech/firebase_cloud_stt_provider_override.h"

namespace venkal::FirebaseCloudSTTProviderOverrides {

const QList<FirebaseCloudSTTProviderOverride>& allCases()
{
    static const QList<FirebaseCloudSTTProviderOverride> cases { FirebaseCloudSTTProviderOverride::automatic,
        FirebaseCloudSTTProviderOverride::azureOpenAI, FirebaseCloudSTTProviderOverride::elevenLabs };
    return cases;
}

QString rawValue(FirebaseCloudSTTProviderOverride value)
{
    switch (value) {
    case FirebaseCloudSTTProviderOverride::automatic:
        return QStringLiteral("auto");
    case FirebaseCloudSTTProviderOverride::azureOpenAI:
        return QStringLiteral("azure_openai");
    case FirebaseCloudSTTProviderOverride::elevenLabs:
        return QStringLiteral("elevenlabs");
    }
    return QStringLiteral("auto");
}

std::optional<FirebaseCloudSTTProviderOverride> fromRawValue(const QString& raw)
{
    for (FirebaseCloudSTTProviderOverride value : allCases()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> formValue(FirebaseCloudSTTProviderOverride value)
{
    if (value == FirebaseCloudSTTProviderOverride::automatic)
        return std::nullopt;
    return rawValue(value);
}

QString title(FirebaseCloudSTTProviderOverride value, InterfaceLanguage language)
{
    QString english;
    switch (value) {
    case FirebaseCloudSTTProviderOverride::automatic:
        english = QStringLiteral("Auto fallback");
        break;
    case FirebaseCloudSTTProviderOverride::azureOpenAI:
        english = QStringLiteral("Azure OpenAI");
        break;
    case FirebaseCloudSTTProviderOverride::elevenLabs:
        english = QStringLiteral("ElevenLabs");
        break;
    }
    return BackendCopy::text(language, english, english);
}

} // namespace venkal::FirebaseCloudSTTProviderOverrides

namespace venkal {

Result<Done, MultipartUploadError> appendDebugSTTProviderOverrideField(
    MultipartUploadWriter& writer, FirebaseCloudSTTProviderOverride providerOverride)
{
    if (const auto value = FirebaseCloudSTTProviderOverrides::formValue(providerOverride))
        return writer.appendFormField(QStringLiteral("debug_stt_provider_override"), *value);
    return Done {};
}

} // namespace venkal
