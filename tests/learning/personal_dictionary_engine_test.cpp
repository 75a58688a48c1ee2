#include "learning/dictionary/personal_dictionary_engine.h"

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using Mode = PersonalDictionaryApplicationMode;
using Preference = PersonalDictionaryWritingSystemPreference;

PersonalDictionaryEntry engineEntry(const char* preferred, QStringList aliases = {}, Mode mode = Mode::protectedTerm)
{
    return PersonalDictionaryEntry::make(QUuid::createUuid(), QString::fromUtf8(preferred), aliases, {},
        PersonalDictionaryEntrySource::manual, mode);
}

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// The dictionary of the cases below, in the order a user might have added it: the shorter
// spelling before the longer one that contains it.
struct EngineFixture {
    PersonalDictionaryEntry github = engineEntry("GitHub");
    PersonalDictionaryEntry gitlab = engineEntry("GitLab");
    PersonalDictionaryEntry kubernetes = engineEntry("Kubernetes", { QStringLiteral("cooper netties") });
    PersonalDictionaryEntry visualStudio = engineEntry("Visual Studio");
    PersonalDictionaryEntry visualStudioCode = engineEntry("Visual Studio Code");
    PersonalDictionaryEntry feishu = engineEntry("飞书", { utf8("非书") });
    PersonalDictionaryEntry learned = engineEntry("Nimbus", { QStringLiteral("nimbas") }, Mode::contextualCandidate);
    PersonalDictionaryEntry kubectl = engineEntry("kubectl", { QStringLiteral("cube control") });

    QList<PersonalDictionaryEntry> all() const
    {
        return { github, gitlab, kubernetes, visualStudio, visualStudioCode, feishu, learned, kubectl };
    }
};

TEST(PersonalDictionaryEngineTest, ReplacesAliasesOfProtectedTerms)
{
    const EngineFixture f;
    struct Case {
        const char* text;
        std::optional<TranslationTargetLanguage> target;
        const char* expected;
        QList<std::pair<QString, qint64>> corrections; // term and replacements, in order
    };
    const Case cases[] = {
        { "I pushed to github and git hub, not GitHub", std::nullopt, "I pushed to GitHub and GitHub, not GitHub",
            { { "GitHub", 2 } } },
        { "use github与gitlab", std::nullopt, "use GitHub与GitLab", { { "GitHub", 1 }, { "GitLab", 1 } } },
        { "GitHubs and mygithub stay", std::nullopt, "GitHubs and mygithub stay", {} },
        { "git_hub, GIT-HUB or git.hub", std::nullopt, "GitHub, GitHub or GitHub", { { "GitHub", 3 } } },
        { "deploy on Cooper-Netties", std::nullopt, "deploy on Kubernetes", { { "cooper netties", 1 } } },
        { "cooper nettiesX", std::nullopt, "cooper nettiesX", {} },
        // Longer preferred spellings first; the shorter one then finds itself already exact.
        { "open visual studio code, then visual studio", std::nullopt,
            "open Visual Studio Code, then Visual Studio", { { "Visual Studio Code", 1 }, { "Visual Studio", 1 } } },
        // Positions stay right after characters of two UTF-16 units.
        { "🎉 github 🚀 cube control 🎉", std::nullopt, "🎉 GitHub 🚀 kubectl 🎉",
            { { "cube control", 1 }, { "GitHub", 1 } } },
        // A no-break space between the parts is a separator like any other.
        { "git\u00A0hub and cube\u2009control", std::nullopt, "GitHub and kubectl",
            { { "cube control", 1 }, { "GitHub", 1 } } },
        // Caseless matching knows the letters that fold to ASCII from outside it.
        { "run \u212Aubectl now", std::nullopt, "run kubectl now", { { "kubectl", 1 } } },
        // Chinese terms replace anywhere, even inside a longer word, unless the target or the
        // text rules them out.
        { "打开非书文档，非书很好用", std::nullopt, "打开飞书文档，飞书很好用", { { "非书", 2 } } },
        { "打开非书文档", TranslationTargetLanguage::japanese, "打开飞书文档", { { "非书", 1 } } },
        { "打开非书文档", TranslationTargetLanguage::english, "打开非书文档", {} },
        { "please open 非书 right now", std::nullopt, "please open 非书 right now", {} },
        { "the nimbas cloud", std::nullopt, "the nimbas cloud", {} },
        { "   \n", std::nullopt, "   \n", {} },
        { "", std::nullopt, "", {} },
    };
    const PersonalDictionaryEngine engine;
    for (const Case& c : cases) {
        const QString text = utf8(c.text);
        const PersonalDictionaryCorrectionResult result = engine.applyCorrections(text, f.all(), c.target);
        EXPECT_EQ(result.text, utf8(c.expected)) << c.text;
        QList<std::pair<QString, qint64>> applied;
        for (const AppliedDictionaryCorrection& correction : result.corrections) {
            applied.append({ correction.alias, correction.replacements });
            EXPECT_FALSE(correction.entryID.isNull()) << c.text;
        }
        EXPECT_EQ(applied, c.corrections) << c.text;
        EXPECT_TRUE(engine.validatesCorrectionResult(text, result)) << c.text;
    }

    // The report names the entry and its spelling at the time.
    const PersonalDictionaryCorrectionResult deployed
        = engine.applyCorrections(QStringLiteral("deploy on cooper netties"), f.all());
    ASSERT_EQ(deployed.corrections.size(), 1);
    EXPECT_EQ(deployed.corrections[0].entryID, f.kubernetes.id);
    EXPECT_EQ(deployed.corrections[0].preferred, "Kubernetes");
    EXPECT_EQ(engine.applyCorrections(QStringLiteral("github"), {}).text, "github");
}

TEST(PersonalDictionaryEngineTest, ValidationFailsOnAnyReportThatDoesNotReplay)
{
    const EngineFixture f;
    const PersonalDictionaryEngine engine;
    const QString original = QStringLiteral("push github and git hub to gitlab");
    const PersonalDictionaryCorrectionResult result = engine.applyCorrections(original, f.all());
    ASSERT_EQ(result.text, "push GitHub and GitHub to GitLab");
    ASSERT_TRUE(engine.validatesCorrectionResult(original, result));

    const auto edited = [&](const std::function<void(PersonalDictionaryCorrectionResult&)>& edit) {
        PersonalDictionaryCorrectionResult copy = result;
        edit(copy);
        return engine.validatesCorrectionResult(original, copy);
    };
    EXPECT_FALSE(edited([](auto& r) { r.text += QLatin1Char('!'); }));
    EXPECT_FALSE(edited([](auto& r) { r.corrections[0].replacements = 1; }));
    EXPECT_FALSE(edited([](auto& r) { r.corrections[0].replacements = 3; }));
    EXPECT_FALSE(edited([](auto& r) { r.corrections[1].replacements = 0; }));
    EXPECT_FALSE(edited([](auto& r) { r.corrections[0].preferred = QStringLiteral("Github"); }));
    EXPECT_FALSE(edited([](auto& r) { r.corrections[1].alias = QStringLiteral("Bitbucket"); }));
    EXPECT_FALSE(edited([](auto& r) { r.corrections[1].alias.clear(); }));
    EXPECT_FALSE(edited([](auto& r) { r.corrections.removeLast(); }));
    // Without corrections, only the unchanged text is valid.
    EXPECT_TRUE(engine.validatesCorrectionResult(original, { original, {} }));
    EXPECT_FALSE(engine.validatesCorrectionResult(original, { result.text, {} }));
}

TEST(PersonalDictionaryEngineTest, WritingSystemAndPatternParts)
{
    const struct {
        const char* text;
        Preference expected;
    } systems[] = {
        { "Hello world", Preference::latin },
        { "Hi", Preference::mixed },
        { "你好", Preference::eastAsian },
        { "123 !", Preference::undetermined },
        { "", Preference::undetermined },
        { "我们明天下午三点在会议室用Zoom开会讨论一下", Preference::eastAsian },
        { "hello 世界", Preference::mixed },
        { "Crème brûlée × 2", Preference::latin },
    };
    for (const auto& c : systems)
        EXPECT_EQ(inferWritingSystemPreference(utf8(c.text)), c.expected) << c.text;

    const struct {
        const char* term;
        QStringList components;
    } parts[] = {
        { "GitHub", { "Git", "Hub" } },
        { "iPhone15", { "i", "Phone", "15" } },
        { "gpt-4o", { "gpt", "4", "o" } },
        { "Zoom", { "Zoom" } },
        { "飞书", {} },
        { "A.I./ML", { "A", "I", "ML" } },
    };
    for (const auto& c : parts)
        EXPECT_EQ(PersonalDictionaryEngine::asciiComponents(utf8(c.term)), c.components) << c.term;

    const PersonalDictionaryEntry entry = engineEntry(" GitHub ", { QStringLiteral("git-hub"), QStringLiteral("get hub") });
    EXPECT_EQ(PersonalDictionaryEngine::correctionTerms(entry), (QStringList { "GitHub", "get hub" }));
    EXPECT_TRUE(PersonalDictionaryEngine::regularExpression(QStringLiteral("C++")).has_value());
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

// The occurrence test turns terms down early on what their patterns need of the text, and must
// still agree with the patterns themselves.
TEST(PersonalDictionaryTermOccurrences, AgreesWithTheTermPatterns)
{
    struct OccurrenceCase {
        const char* term;
        const char* text;
        bool occurs;
    };
    const std::vector<OccurrenceCase> cases = {
        { "GitHub", "I pushed it to git hub today", true },
        { "GitHub", "I pushed it to GITHUB today", true },
        { "gpt-4o", "ask GPT 4o about it", true },
        { "nam", "my name", false },
        { "Term537Name", "term 53 7 name", false },
        { "Kelvin", "\u212Aelvin scale", true },
        { "Caf\u00e9", "the CAF\u00c9 opens", true },
        { "\u672f\u8bed", "\u8fd9\u4e2a\u672f\u8bed\u5f88\u597d", true },
        { "absent", "nothing here", false },
        { "C++", "we write c++ code", true },
    };
    for (const OccurrenceCase& c : cases) {
        SCOPED_TRACE(c.term);
        const QString text = QString::fromUtf8(c.text);
        const QString term = QString::fromUtf8(c.term);
        const PersonalDictionaryTermOccurrences occurrences(text);
        EXPECT_EQ(occurrences.contains(term), c.occurs);
        const std::optional<QRegularExpression> pattern = PersonalDictionaryEngine::regularExpression(term);
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->match(text).hasMatch(), c.occurs) << "the pattern says the same";
    }
}

} // namespace
} // namespace venkal
