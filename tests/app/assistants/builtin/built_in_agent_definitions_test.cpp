#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/builtin/expression_agent_texts.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace venkal {
namespace {

namespace kinds = built_in_expression_agent_kind;
using BuiltInKind = BuiltInExpressionAgentKind;
using UiLanguage = InterfaceLanguage;

// A catalog that knows every English text, as "[language] text".
std::optional<QString> taggingCatalog(const QString& english, InterfaceLanguage language)
{
    return QStringLiteral("[%1] %2").arg(rawValue(language), english);
}

const LocalizedTextLookup taggingLookup = taggingCatalog;
const LocalizedTextLookup emptyLookup = [](const QString&, InterfaceLanguage) { return std::optional<QString>(); };

TEST(BuiltInAgentTexts, EnglishAndChineseAreLiteralAndTheOthersFollowTheRules)
{
    const kinds::BuiltInAgentTexts chinese = kinds::localizedContent(BuiltInKind::messagePolish, UiLanguage::chinese, taggingLookup);
    EXPECT_EQ(chinese.name, QStringLiteral("语音输入"));
    EXPECT_EQ(chinese.guardrails, QStringLiteral("不改事实，不升级态度，不强化确定性，不补充未说出口的信息。"));
    EXPECT_EQ(kinds::localizedContent(BuiltInKind::smartTranslate, UiLanguage::chinese, taggingLookup).name, QStringLiteral("智能操作"));
    EXPECT_EQ(kinds::localizedContent(BuiltInKind::smartTranslate, UiLanguage::english, taggingLookup).name, QStringLiteral("Smart Actions"));

    // The dictation summary is fixed in the six other languages, its other fields are the catalog's.
    const kinds::BuiltInAgentTexts german = kinds::localizedContent(BuiltInKind::messagePolish, UiLanguage::german, taggingLookup);
    EXPECT_TRUE(german.summary.startsWith(QStringLiteral("Bewahrt vorrangig den ursprünglichen Ton")));
    EXPECT_EQ(german.name, QStringLiteral("[german] AI Dictation"));
    EXPECT_EQ(german.audienceHint, QStringLiteral("[german] Anyone you are about to message"));

    // A language without catalog entries gets the English text field by field.
    const kinds::BuiltInAgentTexts spanish = kinds::localizedContent(BuiltInKind::crossLanguage, UiLanguage::spanish, emptyLookup);
    EXPECT_EQ(spanish, kinds::localizedContent(BuiltInKind::crossLanguage, UiLanguage::english, emptyLookup));

    // Smart actions: summary and instructions fixed, the hints through the catalog.
    const kinds::BuiltInAgentTexts actions = kinds::localizedContent(BuiltInKind::smartTranslate, UiLanguage::french, taggingLookup);
    EXPECT_EQ(actions.name, QStringLiteral("Actions IA"));
    EXPECT_TRUE(actions.summary.startsWith(QStringLiteral("Exécute une action"))) << actions.summary.toStdString();
    EXPECT_TRUE(actions.instructions.startsWith(QStringLiteral("Tu es l’agent Actions IA de Venkal.")));
    EXPECT_EQ(actions.scenarioHint,
        QStringLiteral("[french] Selected-text processing, instant translation, summaries, rewrites, note capture"));
    EXPECT_EQ(actions.signaturePhrases, QStringLiteral("[french] Translate / Summarize / Rewrite / Explain / Save note"));

    // Voice commands are fixed in every language, whatever the catalog says.
    for (const UiLanguage language : allCases<UiLanguage>())
        EXPECT_EQ(kinds::localizedContent(BuiltInKind::voiceWorkflow, language, taggingLookup),
            kinds::localizedContent(BuiltInKind::voiceWorkflow, language, emptyLookup))
            << rawValue(language).toStdString();
    EXPECT_EQ(kinds::localizedContent(BuiltInKind::voiceWorkflow, UiLanguage::korean).name, QStringLiteral("음성 명령"));
}

TEST(BuiltInAgentTexts, InstructionsKeepTheirLinesAndEmptyLines)
{
    const QString english = kinds::localizedContent(BuiltInKind::crossLanguage, UiLanguage::english).instructions;
    EXPECT_EQ(english.split(QLatin1Char('\n')).size(), 36);
    EXPECT_TRUE(english.startsWith(QStringLiteral("You are my Language Bridge agent.")));
    EXPECT_TRUE(english.contains(QStringLiteral("land socially.\n\nYou must use a three-stage process:")));
    EXPECT_TRUE(english.endsWith(QStringLiteral("Output only the final text.")));
    for (const UiLanguage language : allCases<UiLanguage>()) {
        for (const BuiltInExpressionAgentKind kind : { BuiltInKind::smartTranslate, BuiltInKind::voiceWorkflow }) {
            const QString instructions = kinds::localizedContent(kind, language).instructions;
            EXPECT_EQ(instructions.split(QLatin1Char('\n')).size(), kind == BuiltInKind::smartTranslate ? 15 : 13)
                << rawValue(language).toStdString();
            EXPECT_EQ(instructions, instructions.trimmed());
        }
    }
}

// The start reads the shipped texts for every assistant in every language and then gives the
// parsed table back: a table a caller still holds stays whole, and the next use parses it again,
// once, with the same texts.
TEST(BuiltInAgentTexts, TheShippedTextsAreGivenBackAndReadAgainTheSame)
{
    namespace texts = expression_agent_texts;
    const QJsonObject held = texts::table();
    const QString name = texts::text({ "builtInKinds", "messagePolish", "chinese", "name" });
    ASSERT_FALSE(name.isEmpty());
    const int parsedBefore = texts::parseCount();
    kinds::releaseManagedAgents();
    EXPECT_EQ(texts::parseCount(), parsedBefore) << "a release parses nothing";
    EXPECT_FALSE(held.value(QStringLiteral("retiredVoiceCommandNames")).toArray().isEmpty()) << "the held table lost its texts";
    EXPECT_EQ(texts::text({ "builtInKinds", "messagePolish", "chinese", "name" }), name);
    EXPECT_EQ(texts::parseCount(), parsedBefore + 1) << "the use after the release did not read the texts again";
    EXPECT_EQ(texts::table(), held);
    EXPECT_EQ(texts::parseCount(), parsedBefore + 1) << "kept after the read again";
}

TEST(BuiltInAgents, TheDefaultAgentIsComplete)
{
    const ExpressionAgent translator = kinds::defaultAgent(BuiltInKind::crossLanguage, UiLanguage::english);
    EXPECT_EQ(translator.summary, kinds::localizedContent(BuiltInKind::crossLanguage, UiLanguage::english).summary);
    EXPECT_EQ(translator.signaturePhrases, QStringLiteral("Keep intent / preserve tone / preserve social effect"));
    EXPECT_EQ(translator.translateStyle, SmartTranslateStyle::colloquial);
    EXPECT_EQ(translator.accent, ExpressionAgentAccent::amber);
    EXPECT_EQ(translator.remoteSyncState, ExpressionAgentRemoteSyncState::synced);
    EXPECT_FALSE(translator.translationTargetLanguage);
    EXPECT_EQ(kinds::defaultAgent(BuiltInKind::smartTranslate, UiLanguage::english).translationTargetLanguage,
        TranslationTargetLanguage::english);
    const ExpressionAgent reply = kinds::defaultAgent(BuiltInKind::smartReply, UiLanguage::chinese);
    EXPECT_EQ(reply.replyStyle, SmartReplyStyle::highEQ);
    EXPECT_EQ(reply.name, QStringLiteral("智能回复"));
    EXPECT_TRUE(reply.isValid());
    for (const BuiltInExpressionAgentKind kind : kinds::allCases)
        EXPECT_EQ(kinds::defaultAgent(kind, UiLanguage::japanese), kinds::defaultAgent(kind, UiLanguage::japanese));
}

TEST(BuiltInAgents, ManagedAgentsAndShortcuts)
{
    const struct {
        BuiltInExpressionAgentKind kind;
        qsizetype agents;
        qsizetype shortcuts;
    } counts[] = { { BuiltInKind::messagePolish, 41, 43 }, { BuiltInKind::crossLanguage, 17, 19 }, { BuiltInKind::smartReply, 17, 17 },
        { BuiltInKind::smartTranslate, 41, 43 }, { BuiltInKind::voiceWorkflow, 65, 67 } };
    for (const auto& c : counts) {
        EXPECT_EQ(kinds::managedAgents(c.kind).size(), c.agents) << int(c.kind);
        EXPECT_EQ(kinds::managedShortcuts(c.kind).size(), c.shortcuts) << int(c.kind);
        EXPECT_EQ(kinds::managedAgents(c.kind, taggingLookup).size(), c.agents) << int(c.kind);
        // The shortcuts are the records' own, in their order, before the ones once shipped.
        QList<Hotkey> recordShortcuts;
        for (const ExpressionAgent& agent : kinds::managedAgents(c.kind))
            recordShortcuts.append(agent.shortcut);
        EXPECT_EQ(kinds::managedShortcuts(c.kind).first(c.agents), recordShortcuts) << int(c.kind);
        // Given back, they are built again the same.
        const QList<ExpressionAgent> kept = kinds::managedAgents(c.kind);
        kinds::releaseManagedAgents();
        EXPECT_EQ(kinds::managedAgents(c.kind), kept) << int(c.kind);
    }
    const QList<ExpressionAgent> workflow = kinds::managedAgents(BuiltInKind::voiceWorkflow);
    EXPECT_EQ(workflow.first().name, QStringLiteral("智能工作流"));
    EXPECT_EQ(workflow.first().shortcut, (Hotkey { Hotkey::modifierOnlyKeyCode, 0xa00 }));
    EXPECT_EQ(workflow.last(), kinds::defaultAgent(BuiltInKind::voiceWorkflow, UiLanguage::korean));
    // The previous smart reply was a definition of its own.
    const ExpressionAgent previousReply = kinds::managedAgents(BuiltInKind::smartReply)[1];
    EXPECT_EQ(previousReply.shortcut, (Hotkey { 20, Hotkey::control }));
    EXPECT_FALSE(previousReply.replyStyle);
    EXPECT_TRUE(previousReply.instructions.startsWith(QStringLiteral("You are my Smart Reply agent. Based on")));
    EXPECT_TRUE(kinds::managedShortcuts(BuiltInKind::smartTranslate).contains(Hotkey { 49, Hotkey::option }));
}

TEST(BuiltInDefinitions, ARefreshTakesTheDefinitionWhereTheUserLeftItAndKeepsTheUsersValues)
{
    ExpressionAgent stored = kinds::defaultAgent(BuiltInKind::messagePolish, UiLanguage::english);
    stored.name = QStringLiteral("Refine");
    stored.summary.clear();
    stored.guardrails = QStringLiteral("  My own limits ");
    stored.dictationMode = DictationMode::enhanced;
    stored.translationTargetLanguage = TranslationTargetLanguage::german;
    stored.usageCount = 9;
    stored.shortcut = Hotkey::off();
    stored.accent = ExpressionAgentAccent::amber;
    const ExpressionAgent refreshed = stored.applyingBuiltInDefinition(UiLanguage::chinese);
    const ExpressionAgent chinese = kinds::defaultAgent(BuiltInKind::messagePolish, UiLanguage::chinese);
    EXPECT_EQ(refreshed.name, chinese.name) << "an earlier name of the kind";
    EXPECT_EQ(refreshed.summary, chinese.summary) << "an emptied text";
    EXPECT_EQ(refreshed.instructions, chinese.instructions) << "the English default becomes the Chinese one";
    EXPECT_EQ(refreshed.guardrails, stored.guardrails) << "the user's own words stay";
    EXPECT_EQ(refreshed.dictationMode, DictationMode::enhanced);
    EXPECT_EQ(refreshed.translationTargetLanguage, std::nullopt) << "dictation takes no target language";
    EXPECT_EQ(refreshed.usageCount, 9);
    EXPECT_EQ(refreshed.shortcut, chinese.shortcut) << "a switched-off dictation shortcut comes back";
    EXPECT_EQ(refreshed.accent, ExpressionAgentAccent::amber) << "no managed dictation record is amber";
    EXPECT_EQ(refreshed.applyingBuiltInDefinition(UiLanguage::chinese), refreshed);

    ExpressionAgent ownName = stored;
    ownName.name = QStringLiteral("Voice Command");
    EXPECT_EQ(ownName.applyingBuiltInDefinition(UiLanguage::english).name, QStringLiteral("Voice Command"))
        << "no retired names are read as one for dictation";
    ExpressionAgent workflow = kinds::defaultAgent(BuiltInKind::voiceWorkflow, UiLanguage::english);
    workflow.name = QStringLiteral("Voice Command");
    workflow.summary = QStringLiteral("With «Comando de voz», say the task directly and Venkal creates content or items "
                                      "using global settings.");
    const ExpressionAgent workflowRefreshed = workflow.applyingBuiltInDefinition(UiLanguage::german);
    EXPECT_EQ(workflowRefreshed.name, QStringLiteral("Sprachbefehle"));
    EXPECT_EQ(workflowRefreshed.summary, kinds::defaultAgent(BuiltInKind::voiceWorkflow, UiLanguage::german).summary);
    // An earlier name is read as one however many spaces, tabs or line breaks stand beside it;
    // any other change is the user's own.
    const QString englishSummary = kinds::defaultAgent(BuiltInKind::voiceWorkflow, UiLanguage::english).summary;
    const QString germanSummary = kinds::defaultAgent(BuiltInKind::voiceWorkflow, UiLanguage::german).summary;
    const struct {
        const char* name;
        bool managed;
    } spacings[] = {
        { "Voice Command", true },
        { " \t«Comando de voz»\n ", true },
        { "\r\nSprachbefehl\f\v", true },
        { "Voice Command (old)", false },
        { "\u00a0Voice Command", false },
    };
    for (const auto& spacing : spacings) {
        ExpressionAgent spaced = workflow;
        spaced.summary = QString(englishSummary).replace(QStringLiteral("Vozudi Ridi"), QString::fromUtf8(spacing.name));
        ASSERT_NE(spaced.summary, englishSummary);
        EXPECT_EQ(spaced.applyingBuiltInDefinition(UiLanguage::german).summary, spacing.managed ? germanSummary : spaced.summary)
            << spacing.name;
    }

    ExpressionAgent translator = kinds::defaultAgent(BuiltInKind::crossLanguage, UiLanguage::english);
    translator.shortcut = Hotkey::off();
    translator.translationTargetLanguage = TranslationTargetLanguage::italian;
    EXPECT_EQ(translator.applyingBuiltInDefinition(UiLanguage::english).shortcut, Hotkey::off());
    EXPECT_EQ(translator.applyingBuiltInDefinition(UiLanguage::english).translationTargetLanguage,
        TranslationTargetLanguage::italian);
    translator.shortcut = Hotkey { 18, Hotkey::control };
    EXPECT_EQ(translator.applyingBuiltInShortcutMigration().shortcut,
        kinds::defaultAgent(BuiltInKind::crossLanguage, UiLanguage::english).shortcut);

    ExpressionAgent custom = ExpressionAgent::newCustomDraft();
    custom.name = QStringLiteral("Refine");
    ExpressionAgent retired = kinds::defaultAgent(BuiltInKind::smartReply, UiLanguage::english);
    retired.summary.clear();
    for (const ExpressionAgent& untouched : { custom, retired }) {
        EXPECT_EQ(untouched.applyingBuiltInDefinition(UiLanguage::english), untouched);
        EXPECT_EQ(untouched.restoredBuiltInDefaults(UiLanguage::english), untouched);
        EXPECT_EQ(untouched.applyingBuiltInShortcutMigration(), untouched);
        EXPECT_FALSE(untouched.differsFromBuiltInDefaults(UiLanguage::english));
    }
}

TEST(BuiltInDefinitions, RestoringAndTellingADifference)
{
    ExpressionAgent edited = kinds::defaultAgent(BuiltInKind::messagePolish, UiLanguage::english);
    edited.usageCount = 4;
    edited.sortOrder = 7;
    edited.dictationMode = DictationMode::enhanced;
    EXPECT_TRUE(edited.differsFromBuiltInDefaults(UiLanguage::english));
    EXPECT_EQ(edited.applyingBuiltInDefinition(UiLanguage::english).dictationMode, DictationMode::enhanced);
    const ExpressionAgent restored = edited.restoredBuiltInDefaults(UiLanguage::english);
    EXPECT_EQ(restored.dictationMode, DictationMode::fast);
    EXPECT_EQ(restored.usageCount, 4);
    EXPECT_EQ(restored.sortOrder, 7);
    EXPECT_FALSE(restored.differsFromBuiltInDefaults(UiLanguage::english));
    EXPECT_TRUE(restored.differsFromBuiltInDefaults(UiLanguage::chinese));

    const QList<ExpressionAgent> defaults = ExpressionAgent::defaultBuiltIns();
    ASSERT_EQ(defaults.size(), 4);
    EXPECT_EQ(defaults[2].id, kinds::id(BuiltInKind::smartTranslate));
    EXPECT_EQ(defaults[0].name, QStringLiteral("语音输入"));
}

} // namespace
} // namespace venkal
