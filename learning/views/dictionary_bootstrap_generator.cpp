#include "learning/views/dictionary_bootstrap_generator.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"

#include <QRegularExpression>
#include <QSet>

namespace venkal {

namespace {

QStringList bootstrapVariants(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,，、;；/|]"));
    QStringList variants;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            variants.append(trimmed);
    }
    return variants;
}

void appendBootstrapSuggestion(QList<SuggestedDictionaryEntry>& found, const QString& preferred,
    const QString& variants, const QString& reason)
{
    const QString term = preferred.trimmed();
    if (term.isEmpty())
        return;
    SuggestedDictionaryEntry suggestion;
    suggestion.id = QUuid::createUuid();
    suggestion.preferred = term;
    suggestion.aliases = PersonalDictionaryEntry::normalizeAliases(bootstrapVariants(variants));
    suggestion.reason = reason;
    suggestion.applicationMode = PersonalDictionaryApplicationMode::protectedTerm;
    suggestion.isSelected = true;
    found.append(suggestion);
}

// "Term (v1, v2)" anywhere, and "Term = v1 / v2" or "Term: v1, v2" on a line of its own.
void collectBootstrapSuggestions(
    QList<SuggestedDictionaryEntry>& found, const QString& text, const QString& reason, bool prose)
{
    static const QRegularExpression bracketed(
        QStringLiteral("([^,，、;；\\n()（）]+?)\\s*[(（]([^()（）]+)[)）]"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression assigned(
        QStringLiteral("^\\s*([^=:：\\n]+?)\\s*[=:：]\\s*(.+?)\\s*$"), QRegularExpression::MultilineOption);
    QString rest = text;
    for (auto match = bracketed.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch one = match.next();
        QString term = one.captured(1).trimmed();
        // In running text the term is the word just before its variants.
        if (prose)
            term = term.section(QRegularExpression(QStringLiteral("\\s+")), -1);
        appendBootstrapSuggestion(found, term, one.captured(2), reason);
        rest.replace(one.captured(0), QStringLiteral("\n"));
    }
    for (auto match = assigned.globalMatch(rest); match.hasNext();) {
        const QRegularExpressionMatch one = match.next();
        appendBootstrapSuggestion(found, one.captured(1), one.captured(2), reason);
    }
}

QSet<QString> bootstrapKeys(const QString& preferred, const QStringList& aliases)
{
    QSet<QString> keys;
    QStringList texts = aliases;
    texts.append(preferred);
    for (const QString& text : std::as_const(texts)) {
        const QString key = PersonalDictionaryEntry::termKey(text);
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

} // namespace

bool DictionaryBootstrapGenerator::Input::isEmpty() const
{
    return contextDescription.trimmed().isEmpty() && namedTerms.trimmed().isEmpty() && sampleText.trimmed().isEmpty();
}

QList<SuggestedDictionaryEntry> DictionaryBootstrapGenerator::localSuggestions(const Input& input, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    const QString fromVariants = copy.text(QStringLiteral("根据你提供的术语别名整理。"),
        QStringLiteral("Prepared from the term variants you provided."));
    const QString fromExamples = copy.text(QStringLiteral("根据你提供的名称与示例整理。"),
        QStringLiteral("Prepared from the names and examples you provided."));
    QList<SuggestedDictionaryEntry> found;
    collectBootstrapSuggestions(found, input.namedTerms.trimmed(), fromVariants, false);
    collectBootstrapSuggestions(found, input.contextDescription.trimmed(), fromExamples, true);
    collectBootstrapSuggestions(found, input.sampleText.trimmed(), fromExamples, true);
    return found;
}

bool DictionaryBootstrapGenerator::addsValue(
    const SuggestedDictionaryEntry& suggestion, const QList<PersonalDictionaryEntry>& entries)
{
    const QSet<QString> keys = bootstrapKeys(suggestion.preferred, PersonalDictionaryEntry::normalizeAliases(suggestion.aliases));
    QList<const PersonalDictionaryEntry*> sharing;
    QSet<QString> heldKeys;
    for (const PersonalDictionaryEntry& entry : entries) {
        const QSet<QString> entryKeys = bootstrapKeys(entry.preferred, entry.aliases);
        if (entryKeys.intersects(keys)) {
            sharing.append(&entry);
            heldKeys.unite(entryKeys);
        }
    }
    if (sharing.isEmpty())
        return true;
    if (!QSet<QString>(keys).subtract(heldKeys).isEmpty())
        return true;
    for (const PersonalDictionaryEntry* entry : sharing) {
        if (entry->applicationMode != suggestion.applicationMode)
            return true;
    }
    const bool noneHasDomain = std::none_of(
        sharing.cbegin(), sharing.cend(), [](const PersonalDictionaryEntry* entry) { return !entry->domain.trimmed().isEmpty(); });
    return !suggestion.domain.trimmed().isEmpty() && noneHasDomain;
}

QList<SuggestedDictionaryEntry> DictionaryBootstrapGenerator::filtered(
    const QList<SuggestedDictionaryEntry>& suggestions, const QList<PersonalDictionaryEntry>& entries)
{
    QList<SuggestedDictionaryEntry> merged;
    QHash<QString, qsizetype> byKey;
    for (const SuggestedDictionaryEntry& suggestion : suggestions) {
        const QString key = PersonalDictionaryEntry::termKey(suggestion.preferred);
        if (key.isEmpty())
            continue;
        if (const auto at = byKey.constFind(key); at != byKey.constEnd()) {
            SuggestedDictionaryEntry& kept = merged[*at];
            kept.aliases = PersonalDictionaryEntry::normalizeAliases(kept.aliases + suggestion.aliases);
            if (kept.domain.isEmpty())
                kept.domain = suggestion.domain;
            continue;
        }
        byKey.insert(key, merged.size());
        merged.append(suggestion);
    }
    QList<SuggestedDictionaryEntry> kept;
    for (const SuggestedDictionaryEntry& suggestion : merged) {
        if (suggestion.isValid() && addsValue(suggestion, entries))
            kept.append(suggestion);
    }
    return kept;
}

std::optional<QList<SuggestedDictionaryEntry>> DictionaryBootstrapGenerator::generate(AppState& state, const Input& input)
{
    if (input.isEmpty())
        return std::nullopt;
    const Input trimmed { input.contextDescription.trimmed(), input.namedTerms.trimmed(), input.sampleText.trimmed() };
    const InterfaceLanguage language = state.settingsModel().value().interfaceLanguage;
    const VenkalCopy copy(language);
    state.analyticsTrackers().trackDictionaryBootstrapStarted(trimmed.contextDescription, trimmed.namedTerms, trimmed.sampleText);
    state.runtimeStatus().setStatusMessage(
        copy.text(QStringLiteral("正在整理词库候选..."), QStringLiteral("Preparing dictionary suggestions...")));
    const QList<SuggestedDictionaryEntry> kept
        = filtered(localSuggestions(trimmed, language), state.userData().personalDictionaryEntries());
    state.analyticsTrackers().trackDictionaryBootstrapCompleted(kept.size(), QStringLiteral("success"));
    if (kept.isEmpty()) {
        state.runtimeStatus().setStatusMessage(
            copy.text(QStringLiteral("没有整理出新的候选词条。"), QStringLiteral("No new dictionary suggestions were prepared.")));
    } else {
        state.runtimeStatus().setStatusMessage(copy.templateText(QStringLiteral("已整理 {0} 个候选词条。"),
            QStringLiteral("Prepared {0} dictionary suggestions."), { QString::number(kept.size()) }));
    }
    return kept;
}

} // namespace venkal
