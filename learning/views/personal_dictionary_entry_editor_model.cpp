#include "learning/views/personal_dictionary_entry_editor_model.h"

#include "app/localization/venkal_copy.h"
#include "app/localization/vocabulary_titles.h"

namespace venkal {

PersonalDictionaryEntryEditorModel::PersonalDictionaryEntryEditorModel(
    PersonalDictionaryEntry entry, InterfaceLanguage language, Update update, std::function<void()> dismiss)
    : m_entry(std::move(entry))
    , m_language(language)
    , m_update(std::move(update))
    , m_dismiss(std::move(dismiss))
    , m_preferred(m_entry.preferred)
    , m_aliases(initialAliases(m_entry))
    , m_domain(m_entry.domain)
    , m_applicationMode(m_entry.applicationMode)
{
}

QString PersonalDictionaryEntryEditorModel::initialAliases(const PersonalDictionaryEntry& entry)
{
    const QString preferredKey = PersonalDictionaryEntry::termKey(entry.preferred);
    QStringList kept;
    for (const QString& alias : entry.aliases) {
        if (PersonalDictionaryEntry::termKey(alias) != preferredKey)
            kept.append(alias);
    }
    return kept.join(QStringLiteral(", "));
}

QString PersonalDictionaryEntryEditorModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(m_language).text(chinese, english);
}

QString PersonalDictionaryEntryEditorModel::title() const
{
    return text(QStringLiteral("编辑词条"), QStringLiteral("Edit entry"));
}

QString PersonalDictionaryEntryEditorModel::preferredFieldTitle() const
{
    return text(QStringLiteral("标准词"), QStringLiteral("Preferred term"));
}

QString PersonalDictionaryEntryEditorModel::aliasesFieldTitle() const
{
    return text(QStringLiteral("别名（逗号分隔）"), QStringLiteral("Aliases (comma-separated)"));
}

QString PersonalDictionaryEntryEditorModel::domainFieldTitle() const
{
    return text(QStringLiteral("领域（可选）"), QStringLiteral("Domain (optional)"));
}

QString PersonalDictionaryEntryEditorModel::applicationModeTitle() const
{
    return text(QStringLiteral("应用方式"), QStringLiteral("Application mode"));
}

QString PersonalDictionaryEntryEditorModel::modeTitle(PersonalDictionaryApplicationMode mode) const
{
    return venkal::title(mode, m_language);
}

QString PersonalDictionaryEntryEditorModel::saveTitle() const
{
    return text(QStringLiteral("保存"), QStringLiteral("Save"));
}

QString PersonalDictionaryEntryEditorModel::closeLabel() const
{
    return text(QStringLiteral("关闭"), QStringLiteral("Close"));
}

bool PersonalDictionaryEntryEditorModel::save()
{
    const bool stored = m_update
        && m_update(m_entry.id, m_preferred, m_aliases, m_domain, m_applicationMode,
            QStringLiteral("dictionary_manager_sheet"));
    if (stored) {
        m_stored = true;
        close();
    }
    return stored;
}

bool PersonalDictionaryEntryEditorModel::hasChanges() const
{
    if (m_stored)
        return false;
    return m_preferred != m_entry.preferred || m_aliases != initialAliases(m_entry) || m_domain != m_entry.domain
        || m_applicationMode != m_entry.applicationMode;
}

void PersonalDictionaryEntryEditorModel::close()
{
    if (m_dismiss) {
        const std::function<void()> dismiss = m_dismiss;
        dismiss();
    }
}

} // namespace venkal
