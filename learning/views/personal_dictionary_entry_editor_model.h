#pragma once

#include "app/learning/personal_dictionary_entry.h"

#include <QString>

#include <functional>

namespace venkal {

enum class InterfaceLanguage;

// The entry editor as plain state: one entry fixed for the editor's life, the four values the
// user edits, the texts, and Save and Close. The editor validates nothing: Save hands the
// values as typed to the hub's update, and the editor closes only when that stored the entry.
// GUI thread.
class PersonalDictionaryEntryEditorModel {
public:
    static constexpr int minimumWidth = 520;
    static constexpr int minimumHeight = 260;

    // id, preferred, aliases text, domain (as typed), mode, surface; true when stored.
    using Update = std::function<bool(const QUuid&, const QString&, const QString&, const QString&,
        PersonalDictionaryApplicationMode, const QString&)>;

    PersonalDictionaryEntryEditorModel(
        PersonalDictionaryEntry entry, InterfaceLanguage language, Update update, std::function<void()> dismiss);

    const PersonalDictionaryEntry& entry() const { return m_entry; }
    InterfaceLanguage language() const { return m_language; }

    const QString& preferred() const { return m_preferred; }
    const QString& aliases() const { return m_aliases; }
    const QString& domain() const { return m_domain; }
    PersonalDictionaryApplicationMode applicationMode() const { return m_applicationMode; }
    void setPreferred(const QString& value) { m_preferred = value; }
    void setAliases(const QString& value) { m_aliases = value; }
    void setDomain(const QString& value) { m_domain = value; }
    void setApplicationMode(PersonalDictionaryApplicationMode value) { m_applicationMode = value; }

    // The aliases whose term key differs from the preferred term's, in stored order, ", "-joined.
    static QString initialAliases(const PersonalDictionaryEntry& entry);

    QString title() const;
    QString preferredFieldTitle() const;
    QString aliasesFieldTitle() const;
    QString domainFieldTitle() const;
    QString applicationModeTitle() const;
    QString modeTitle(PersonalDictionaryApplicationMode mode) const;
    QString saveTitle() const;
    QString closeLabel() const;

    // Returns whether the entry was stored (and the editor dismissed).
    bool save();
    void close();
    // Whether a close now would drop values the person changed and did not store.
    bool hasChanges() const;

private:
    QString text(const QString& chinese, const QString& english) const;

    PersonalDictionaryEntry m_entry;
    InterfaceLanguage m_language;
    Update m_update;
    std::function<void()> m_dismiss;
    QString m_preferred;
    QString m_aliases;
    QString m_domain;
    PersonalDictionaryApplicationMode m_applicationMode;
    bool m_stored = false;
};

} // namespace venkal
