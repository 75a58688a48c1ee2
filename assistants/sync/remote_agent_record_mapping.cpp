#include "assistants/sync/remote_agent_record_mapping.h"

#include "account/backend/exchange/backend_value_readers.h"
#include "account/backend/text/grapheme_text.h"
#include "app/home/custom_assistant_save.h"
#include "app/storage/raw_value_enum.h"

namespace venkal::remote_agent_mapping {

namespace {

// Whether a name would read blank: only spaces, and letters that take a place but draw nothing
// (the Hangul fillers, the blank Braille pattern).
bool showsNothing(const QString& name)
{
    for (const char32_t c : name.toUcs4()) {
        const bool blankLetter = c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || c == 0x2800;
        if (!blankLetter && !QChar::isSpace(c))
            return false;
    }
    return true;
}

QString remoteWord(const QString& text)
{
    return text.trimmed().toLower();
}

// The language codes the backend may send for the languages without a two-letter name of
// their own in the enumerations.
template <class Language> std::optional<Language> regionalLanguage(const QString& word)
{
    struct Code {
        const char* shortCode;
        const char* regionCode;
        Language language;
    };
    static const Code codes[] = {
        { "ru", "ru-ru", Language::russian },
        { "it", "it-it", Language::italian },
        { "nl", "nl-nl", Language::dutch },
        { "pl", "pl-pl", Language::polish },
        { "tr", "tr-tr", Language::turkish },
        { "sv", "sv-se", Language::swedish },
    };
    for (const Code& code : codes) {
        if (word == QLatin1String(code.shortCode) || word == QLatin1String(code.regionCode))
            return code.language;
    }
    return std::nullopt;
}

std::optional<QString> nonBlank(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<ExpressionAgentMode> localMode(const QString& remoteAgentType)
{
    const QString word = remoteWord(remoteAgentType);
    if (word == QLatin1String("polish"))
        return ExpressionAgentMode::polish;
    if (word == QLatin1String("smart_reply"))
        return ExpressionAgentMode::reply;
    if (word == QLatin1String("translate") || word == QLatin1String("smart_translate"))
        return ExpressionAgentMode::translate;
    if (word == QLatin1String("smart_processing") || word == QLatin1String("quick_commands"))
        return ExpressionAgentMode::smartProcessing;
    if (word == QLatin1String("pro_assistant"))
        return ExpressionAgentMode::write;
    if (word == QLatin1String("voice_workflow"))
        return ExpressionAgentMode::workflow;
    return std::nullopt;
}

PresentationMetadata defaultPresentationMetadata(ExpressionAgentMode mode)
{
    using Length = ExpressionOutputLength;
    using Accent = ExpressionAgentAccent;
    switch (mode) {
    case ExpressionAgentMode::polish:
        return { Length::balanced, Accent::violet, QStringLiteral("text.badge.checkmark") };
    case ExpressionAgentMode::reply:
        return { Length::concise, Accent::cyan, QStringLiteral("message.badge.waveform") };
    case ExpressionAgentMode::translate:
        return { Length::balanced, Accent::blue, QStringLiteral("globe.badge.chevron.backward") };
    case ExpressionAgentMode::smartProcessing:
        return { Length::balanced, Accent::blue, QStringLiteral("wand.and.sparkles.inverse") };
    case ExpressionAgentMode::write:
        return { Length::detailed, Accent::amber, QStringLiteral("doc.text.fill") };
    case ExpressionAgentMode::workflow:
        return { Length::balanced, Accent::cyan, QStringLiteral("waveform.circle.fill") };
    }
    return { Length::balanced, Accent::violet, QStringLiteral("sparkles") };
}

std::optional<TranslationTargetLanguage> localTranslationLanguage(const QString& remoteOutputLanguage)
{
    const QString word = remoteWord(remoteOutputLanguage);
    if (word.isEmpty() || word == QLatin1String("auto"))
        return std::nullopt;
    static const char* const swissGerman[]
        = { "swissgerman", "swiss german", "swiss-german", "swiss_german", "de-ch", "de_ch" };
    for (const char* spelling : swissGerman) {
        if (word == QLatin1String(spelling))
            return TranslationTargetLanguage::swissGerman;
    }
    if (const auto regional = regionalLanguage<TranslationTargetLanguage>(word))
        return regional;
    // The case names, lower-cased as the word is; "swissGerman" was read above.
    for (const TranslationTargetLanguage language : allCases<TranslationTargetLanguage>()) {
        if (language != TranslationTargetLanguage::swissGerman && rawValue(language) == word)
            return language;
    }
    return std::nullopt;
}

ExpressionInputLanguage localInputLanguage(const QString& remoteInputLanguage)
{
    const QString word = remoteWord(remoteInputLanguage);
    if (word.isEmpty() || word == QLatin1String("auto"))
        return ExpressionInputLanguage::automatic;
    if (const auto regional = regionalLanguage<ExpressionInputLanguage>(word))
        return *regional;
    for (const ExpressionInputLanguage language : allCases<ExpressionInputLanguage>()) {
        if (rawValue(language) == word)
            return language;
    }
    return ExpressionInputLanguage::automatic;
}

std::optional<ExpressionAgent> localExpressionAgentRecord(
    const FirebaseRemoteAgentRecord& record, const QString& untitledName, const QDateTime& now)
{
    const std::optional<QUuid> id = firebaseUUID(record.agentID);
    const std::optional<ExpressionAgentMode> mode = localMode(record.agentType);
    if (!id || !mode)
        return std::nullopt;
    // What a listing brings is bounded and cleaned as the editor bounds what a person types: the
    // name one line of at most the editor's characters, no direction overrides that would show
    // it other than it is, the instructions within the editor's limit and cleaned the same way
    // (they show on the card and go to the model). A record with no name left would be a blank
    // card, and dropping it would lose its instructions: it takes the untitled name.
    QString name = custom_assistant_save::cleanedLine(record.name);
    if (showsNothing(name))
        name = untitledName;
    ExpressionAgent agent;
    agent.id = *id;
    agent.name = GraphemeText::prefix(name, importedNameLimit);
    agent.summary = GraphemeText::prefix(custom_assistant_save::cleanedLine(record.summary), importedSummaryLimit);
    agent.instructions = GraphemeText::prefix(custom_assistant_save::cleanedText(record.instruction), importedInstructionLimit);
    agent.shortcut = Hotkey::off();
    agent.mode = *mode;
    agent.translationTargetLanguage = localTranslationLanguage(record.outputLanguage);
    agent.inputLanguage = localInputLanguage(record.inputLanguage);
    const PresentationMetadata look = defaultPresentationMetadata(*mode);
    agent.outputLength = look.outputLength;
    agent.accent = look.accent;
    agent.symbol = look.symbol;
    agent.enhancedPolishEnabled = false;
    agent.dictationMode = DictationMode::fast;
    agent.remoteSyncState = ExpressionAgentRemoteSyncState::synced;
    agent.origin = fromRawValue<ExpressionAgentOrigin>(record.origin).value_or(ExpressionAgentOrigin::custom);
    agent.sourceOfficialAgentID = nonBlank(record.sourceOfficialAgentID);
    agent.sourceOfficialAgentVersion = nonBlank(record.sourceOfficialAgentVersion);
    agent.sourceTemplateHash = nonBlank(record.sourceTemplateHash);
    agent.isBuiltIn = false;
    agent.usageCount = 0;
    agent.createdAt = record.createdAt.value_or(now);
    agent.sortOrder = -1;
    agent.workflowAppsEnabled = *mode == ExpressionAgentMode::workflow;
    // Taken from this copy: a later write here compares the backend's copy against it.
    agent.remoteUpdatedAt = record.updatedAt;
    return agent;
}

bool textsWereCut(const FirebaseRemoteAgentRecord& record, const ExpressionAgent& mapped)
{
    return mapped.name != record.name.trimmed() || mapped.summary != record.summary.trimmed()
        || mapped.instructions != record.instruction.trimmed();
}

} // namespace venkal::remote_agent_mapping
