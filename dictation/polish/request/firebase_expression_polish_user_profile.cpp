#include "dictation/polish/request/firebase_expression_polish_user_profile.h"

#include "app/learning/personal_term_key.h"

#include <QJsonArray>
#include <QSet>

namespace venkal {
namespace {

qsizetype profileScalarCount(const QString& text)
{
    return text.toUcs4().size();
}

bool profileAcceptableAlias(const QString& alias)
{
    if (alias.isEmpty() || profileScalarCount(alias) > FirebaseExpressionPolishUserProfile::maximumScalars)
        return false;
    for (const QChar c : alias) {
        if (c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace

FirebaseExpressionPolishUserProfile::FirebaseExpressionPolishUserProfile(
    QStringList terms, const QList<PersonalDictionaryEntry>& dictionaryEntries)
    : personalTerms(std::move(terms))
{
    const QSet<QString> selected(personalTerms.cbegin(),
        personalTerms.cbegin() + std::min<qsizetype>(personalTerms.size(), maximumSelectedTerms));
    QList<DictionaryReplacement> replacements;
    int kept = 0;
    for (const PersonalDictionaryEntry& entry : dictionaryEntries) {
        if (kept >= maximumReplacements)
            break;
        // The cheap tests first: only the few selected entries pay for the validity check.
        if (selected.isEmpty() || entry.applicationMode != PersonalDictionaryApplicationMode::protectedTerm
            || !selected.contains(entry.preferred) || !PersonalTermKey::isValidEntry(entry.preferred, entry.aliases)
            || profileScalarCount(entry.preferred) > maximumScalars)
            continue;
        // A kept entry holds its place among the twenty even when none of its aliases is sent.
        ++kept;
        QStringList aliases;
        for (const QString& alias : entry.aliases) {
            if (aliases.size() >= maximumAliases)
                break;
            if (profileAcceptableAlias(alias))
                aliases << alias;
        }
        if (!aliases.isEmpty())
            replacements.append(DictionaryReplacement { entry.preferred, aliases });
    }
    if (!replacements.isEmpty())
        dictionaryReplacements = replacements;
}

QJsonObject FirebaseExpressionPolishUserProfile::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("personal_terms"), QJsonArray::fromStringList(personalTerms));
    if (dictionaryReplacements) {
        QJsonArray list;
        for (const DictionaryReplacement& replacement : *dictionaryReplacements) {
            QJsonObject item;
            item.insert(QStringLiteral("preferred"), replacement.preferred);
            item.insert(QStringLiteral("aliases"), QJsonArray::fromStringList(replacement.aliases));
            list.append(item);
        }
        object.insert(QStringLiteral("dictionary_replacements"), list);
    }
    return object;
}

} // namespace venkal
