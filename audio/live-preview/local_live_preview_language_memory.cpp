#include "audio/live-preview/local_live_preview_language_memory.h"

#include "platform/system/files/user_defaults.h"

#include <QRegularExpression>
#include <QVariant>

namespace venkal {

LocalLivePreviewLanguageMemory::LocalLivePreviewLanguageMemory(std::shared_ptr<UserDefaults> defaults)
    : m_defaults(std::move(defaults))
{
}

std::shared_ptr<UserDefaults> LocalLivePreviewLanguageMemory::store() const
{
    return m_defaults ? m_defaults : UserDefaults::standard();
}

std::optional<QString> LocalLivePreviewLanguageMemory::validated(const QString& language)
{
    const QString trimmed = language.trimmed();
    if (trimmed.size() > kMaximumLength)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,3}([-_][A-Za-z0-9]{2,8})*$"));
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> LocalLivePreviewLanguageMemory::language() const
{
    const QVariant stored = store()->object(QString::fromLatin1(kDefaultsKey));
    if (!stored.isValid() || stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return validated(stored.toString());
}

void LocalLivePreviewLanguageMemory::remember(const QString& language)
{
    const std::optional<QString> tag = validated(language);
    if (!tag || this->language() == tag)
        return;
    store()->set(QString::fromLatin1(kDefaultsKey), *tag);
}

} // namespace venkal
