#include "platform/system/process/info_dictionary.h"

#include "platform/info_dictionary_values.h"
#include "platform/source_revision_values.h"

#include <mutex>

namespace venkal {
namespace {

// A Boolean setting given as ON/OFF in the build; empty means the key is absent.
void insertSwitch(QVariantMap& values, const QString& key, const char* setting)
{
    const QString text = QString::fromUtf8(setting).trimmed().toUpper();
    if (text.isEmpty())
        return;
    values.insert(key, text == QLatin1String("ON") || text == QLatin1String("TRUE") || text == QLatin1String("1")
                           || text == QLatin1String("YES"));
}

QVariantMap compiledValues()
{
    QVariantMap values;
    values.insert(QStringLiteral("CFBundleIdentifier"), QStringLiteral(VENKAL_INFO_BUNDLE_IDENTIFIER));
    values.insert(QStringLiteral("CFBundleName"), QStringLiteral("Venkal"));
    values.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral(VENKAL_INFO_SHORT_VERSION));
    values.insert(QStringLiteral("CFBundleVersion"), QStringLiteral(VENKAL_INFO_BUILD));
    // Why the application records; the microphone is never asked for without it.
    values.insert(QStringLiteral("NSMicrophoneUsageDescription"),
        QStringLiteral("Venkal records your voice while you dictate and turns it into text."));
    insertSwitch(values, QStringLiteral("VenkalInternalTestMode"), VENKAL_INFO_INTERNAL_TEST_MODE);
    // Which source this build was made from, for acceptance runs; absent outside a checkout.
    if (const QString revision = QStringLiteral(VENKAL_INFO_DEVELOPMENT_SOURCE_REVISION); !revision.isEmpty()) {
        values.insert(QStringLiteral("VenkalDevelopmentSourceRevision"), revision);
        values.insert(QStringLiteral("VenkalDevelopmentSourceDirtyDigest"),
            QStringLiteral(VENKAL_INFO_DEVELOPMENT_SOURCE_DIRTY_DIGEST));
    }
    insertSwitch(values, QStringLiteral("VenkalSupportsAppleSignIn"), VENKAL_INFO_SUPPORTS_APPLE_SIGN_IN);
    // The test backend is named only by a build that names its platform too.
    if (const QString platform = QStringLiteral(VENKAL_INFO_BACKEND_TEST_PLATFORM).trimmed(); !platform.isEmpty()) {
        values.insert(QStringLiteral("VenkalBackendTestPlatform"), platform);
        values.insert(QStringLiteral("VenkalBackendTestBaseURL"), QStringLiteral(VENKAL_INFO_BACKEND_TEST_BASE_URL).trimmed());
    }
    return values;
}

std::mutex& mainLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<InfoDictionary>& replacement()
{
    static std::optional<InfoDictionary> value;
    return value;
}

}  // namespace

const InfoDictionary& InfoDictionary::main()
{
    static const InfoDictionary compiled(compiledValues());
    std::lock_guard guard(mainLock());
    return replacement() ? *replacement() : compiled;
}

void InfoDictionary::setMainForTesting(std::optional<QVariantMap> values)
{
    std::lock_guard guard(mainLock());
    if (values)
        replacement().emplace(std::move(*values));
    else
        replacement().reset();
}

std::optional<QString> InfoDictionary::string(const QString& key) const
{
    const QVariant value = m_values.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> InfoDictionary::boolean(const QString& key) const
{
    const QVariant value = m_values.value(key);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

}  // namespace venkal
