#include "voice-workflows/plan/voice_workflow_vocabularies.h"

#include "app/localization/interface_language.h"
#include "app/shell/tarvo_page.h"
#include "tests/voice-workflows/plan/plan_test_json.h"
#include "voice-workflows/plan/voice_workflow_plan_coding.h"

#include <functional>

namespace venkal {
namespace {

using plan_test::json;

TEST(VoiceWorkflowVocabularies, DecodeStrictlyByTheExactRawText)
{
    EXPECT_EQ(*json::readRawValue<VoiceWorkflowIntentCategory>(json("'email_draft'"), "k"), VoiceWorkflowIntentCategory::emailDraft);
    EXPECT_EQ(*json::readRawValue<VoiceWorkflowFormatProfile>(json("'email_draft'"), "k"), VoiceWorkflowFormatProfile::emailDraft);
    for (const char* text : { "'Email_draft'", "' email_draft'", "''" }) {
        const auto decoded = json::readRawValue<VoiceWorkflowIntentCategory>(json(text), "k");
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error().kind, JsonDecodingError::Kind::dataCorrupted);
    }
    EXPECT_EQ(json::readRawValue<VoiceWorkflowActionMode>(json("3"), "k").error().kind, JsonDecodingError::Kind::typeMismatch);
    const auto profiles = allCases<VoiceWorkflowFormatProfile>();
    ASSERT_EQ(profiles.size(), 8u);
    EXPECT_EQ(profiles.back(), VoiceWorkflowFormatProfile::genericMCP);
    EXPECT_EQ(rawValue(VoiceWorkflowActionSafetyPolicy::externalUnknown), "external_unknown");
}

TEST(VoiceWorkflowVocabularies, TitlesFollowTheInterfaceLanguage)
{
    using L = InterfaceLanguage;
    EXPECT_EQ(voiceWorkflowTitle(VoiceWorkflowIntentCategory::note, L::french), "Note");
    EXPECT_EQ(voiceWorkflowTitle(VoiceWorkflowIntentCategory::note, L::chinese), QString::fromUtf8("记录想法"));
    EXPECT_EQ(voiceWorkflowTitle(VoiceWorkflowIntentCategory::task, L::english), "Task capture");
    EXPECT_EQ(voiceWorkflowTitle(VoiceWorkflowActionMode::taskExtract, L::spanish), "Tarea");
    EXPECT_EQ(voiceWorkflowTitle(VoiceWorkflowActionMode::cleanUp, L::korean), QString::fromUtf8("가볍게 정리"));
    EXPECT_EQ(voiceWorkflowTitle(VoiceWorkflowFormatProfile::blogPost, L::chinese), QString::fromUtf8("文章结构"));
    EXPECT_EQ(voiceWorkflowTitle(VoiceWorkflowActionSafetyPolicy::personalCapture, L::german), QString::fromUtf8("Persönlich"));
    EXPECT_EQ(voiceWorkflowTitle(VoiceWorkflowActionSafetyPolicy::externalUnknown, L::japanese), QString::fromUtf8("不明な外部操作"));
    for (const L language : { L::english, L::spanish, L::german, L::french, L::portuguese, L::chinese, L::japanese, L::korean })
        EXPECT_EQ(voiceWorkflowTitle(VoiceWorkflowFormatProfile::genericMCP, language), "MCP");
}

// A file that sees the plan's hashing hashes a vocabulary as a table does in a file that does
// not (std::hash, seed set aside): the main window's rows by page, filled by the sidebar, were
// not found from a file that saw it, and the view that reached for one crashed.
template <class E> void expectHashedAsEveryFileHashesIt()
{
    for (const E value : allCases<E>()) {
        for (const size_t seed : { size_t { 0 }, size_t { 1 }, size_t { 0x9e3779b9 }, ~size_t { 0 } })
            EXPECT_EQ(qHash(value, seed), std::hash<E> {}(value)) << qPrintable(rawValue(value)) << " seed " << seed;
    }
}

TEST(VoiceWorkflowVocabularies, HashAsATableOfThemHashesThemInEveryFile)
{
    expectHashedAsEveryFileHashesIt<TarvoPage>();
    expectHashedAsEveryFileHashesIt<VoiceWorkflowIntentCategory>();
    expectHashedAsEveryFileHashesIt<VoiceWorkflowFormatProfile>();
    expectHashedAsEveryFileHashesIt<VoiceWorkflowActionSafetyPolicy>();
}

TEST(VoiceWorkflowOperationDefaults, KindsMatchExactlyAndEverythingElseIsGeneric)
{
    using I = VoiceWorkflowIntentCategory;
    using M = VoiceWorkflowActionMode;
    using F = VoiceWorkflowFormatProfile;
    struct Case {
        const char* kind;
        I intent;
        M mode;
        F profile;
    };
    const Case cases[] = {
        { "create_email_draft", I::emailDraft, M::draft, F::emailDraft },
        { "create_reply_draft", I::reply, M::draft, F::emailDraft },
        { "create_calendar_event", I::task, M::taskExtract, F::taskItem },
        { "create_memo", I::note, M::cleanUp, F::flomoMemo },
        { "create_note", I::note, M::cleanUp, F::plainText },
        { "create_page", I::note, M::structure, F::notionPage },
        { "CREATE_NOTE", I::other, M::transcribe, F::genericMCP },
        { "create_note ", I::other, M::transcribe, F::genericMCP },
        { "none", I::other, M::transcribe, F::genericMCP },
    };
    for (const Case& c : cases) {
        const auto defaults = VoiceWorkflowOperationDefaults::forKind(c.kind);
        EXPECT_EQ(defaults.intentCategory, c.intent) << c.kind;
        EXPECT_EQ(defaults.actionMode, c.mode) << c.kind;
        EXPECT_EQ(defaults.formatProfile, c.profile) << c.kind;
    }
}

} // namespace
} // namespace venkal
