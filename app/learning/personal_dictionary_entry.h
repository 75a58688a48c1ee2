#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace venkal {

enum class PersonalDictionaryEntrySource {
    manual,
    correctionMemory,
};

enum class PersonalDictionaryApplicationMode {
    // Sent as a protected term with AI requests and applied to every result.
    protectedTerm,
    // Applied only where the context supports it.
    contextualCandidate,
};

// One term of the personal dictionary: the spelling the user wants and the spellings that
// recognition tends to produce instead.
struct PersonalDictionaryEntry {
    QUuid id;
    QString preferred;
    QStringList aliases;
    PersonalDictionaryEntrySource source = PersonalDictionaryEntrySource::manual;
    PersonalDictionaryApplicationMode applicationMode = PersonalDictionaryApplicationMode::protectedTerm;
    QString domain;
    // Replacements made in delivered output, added up.
    qint64 usageCount = 0;
    std::optional<QDateTime> lastUsedAt;

    // The entry as every construction leaves it: preferred term and domain trimmed, aliases
    // normalized, and the preferred term as the only alias when none remains.
    static PersonalDictionaryEntry make(QUuid id, const QString& preferred, const QStringList& aliases,
        const QString& domain, PersonalDictionaryEntrySource source, PersonalDictionaryApplicationMode mode,
        qint64 usageCount = 0, std::optional<QDateTime> lastUsedAt = std::nullopt);
    // The same rule applied to an existing entry.
    PersonalDictionaryEntry normalizedEntry() const;

    // The form under which spellings are compared.
    static QString termKey(const QString& text);
    // Trimmed, blanks dropped, the first spelling of each term key kept.
    static QStringList normalizeAliases(const QStringList& aliases);
    // A preferred term and aliases that all have a non-empty term key, and at least one alias.
    bool isValid() const;
    // Any scalar of the Hangul, kana or CJK blocks (the writing-system rules count the same).
    static bool containsEastAsianScript(const QString& text);

    bool operator==(const PersonalDictionaryEntry&) const = default;
};

}  // namespace venkal
