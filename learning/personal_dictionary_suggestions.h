#pragma once

#include "app/learning/personal_dictionary_entry.h"
#include "app/learning/suggested_dictionary_entry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace venkal {

// The glossary's suggestions, made locally from what the user typed (no request leaves the
// machine): term pairs written "Preferred / alias", and explicit terms (acronyms, capitalised
// names, short runs of ideographs) with their initials, capitals and bracketed abbreviations
// as aliases. Pure; GUI thread by use.
namespace PersonalDictionarySuggestions {

struct Texts {
    QString contextDescription;
    QString namedTerms;
    QString sampleText;
};

// Suggestions of the three texts (already trimmed), merged and filtered against `entries`.
// `reasonForPairs` and `reasonForTerms` are the two reason texts in the interface language.
QList<SuggestedDictionaryEntry> generateLocal(const Texts& texts, const QList<PersonalDictionaryEntry>& entries,
    const QString& reasonForPairs, const QString& reasonForTerms);

// Merged by shared term key, then only those that add something to the dictionary.
QList<SuggestedDictionaryEntry> filtered(
    const QList<SuggestedDictionaryEntry>& suggestions, const QList<PersonalDictionaryEntry>& entries);
bool addsValue(const SuggestedDictionaryEntry& suggestion, const QList<PersonalDictionaryEntry>& entries);
QList<SuggestedDictionaryEntry> normalized(const QList<SuggestedDictionaryEntry>& suggestions);

QList<std::pair<QString, QString>> slashSeparatedPairs(const QStringList& texts);
bool isExplicitCandidateTerm(const QString& text);
QStringList explicitCandidateTerms(const QStringList& texts);
QStringList aliasCandidates(const QString& term);

} // namespace PersonalDictionarySuggestions

} // namespace venkal
