// The lookup rules of the catalog, on small stand-in lists whose entries show each rule.
#include "app/localization/venkal_copy.h"
#include "app/localization/venkal_localization_catalog.h"

#include "account/backend/text/backend_copy.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// An entry whose translation in every language is the English text tagged with a marker,
// so that a result tells which entry produced it.
LocalizedCatalogEntry taggedCatalogEntry(const char* english, const char* tag)
{
    const QString text = QString::fromUtf8(english) + QStringLiteral(" [") + QString::fromUtf8(tag) + QLatin1Char(']');
    return { QString::fromUtf8(english), { text, text, text, text, text, text } };
}

LocalizedCatalogEntry translatedCatalogEntry(
    const char* english, const char* japanese, const char* korean, const char* french)
{
    return { QString::fromUtf8(english),
        { QString::fromUtf8(japanese), QString::fromUtf8(korean), QString::fromUtf8(french), QString::fromUtf8(english),
            QString::fromUtf8(english), QString::fromUtf8(english) } };
}

TEST(LocalizationCatalogTest, ATextSetGivesBackEachLanguagesTextWhole)
{
    // The six are kept packed together: each must come back as it went in, an empty one
    // empty, and none bleed into its neighbour.
    const QString japanese = QStringLiteral("返信の準備ができました");
    const QString korean = QStringLiteral("답장 준비 완료");
    const QString french = QStringLiteral("Réponse prête\n\t« ok »");
    const QString german;
    const QString spanish = QStringLiteral("¿Listo? 😀");
    const QString portuguese = QStringLiteral("Resposta pronta");
    const LocalizedTextSet set(japanese, korean, french, german, spanish, portuguese);
    const struct {
        InterfaceLanguage language;
        std::optional<QString> expected;
    } cases[] = {
        { InterfaceLanguage::japanese, japanese }, { InterfaceLanguage::korean, korean },
        { InterfaceLanguage::french, french }, { InterfaceLanguage::german, german },
        { InterfaceLanguage::spanish, spanish }, { InterfaceLanguage::portuguese, portuguese },
        { InterfaceLanguage::english, std::nullopt }, { InterfaceLanguage::chinese, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(set.text(c.language), c.expected) << int(c.language);
    EXPECT_EQ(LocalizedTextSet().text(InterfaceLanguage::german), QString());
}

TEST(LocalizationCatalogTest, FixedPartsAreWholeGraphemesBetweenPlaceholders)
{
    EXPECT_EQ(CompiledTemplateEntry::fixedParts(QStringLiteral("{0} tools")), QStringList({ QString(), QStringLiteral(" tools") }));
    // Braces that do not enclose digits only are literal; "{}" and non-ASCII digits are placeholders.
    EXPECT_EQ(CompiledTemplateEntry::fixedParts(QStringLiteral("{a}{}{٣}")),
        QStringList({ QStringLiteral("{a}"), QString(), QString() }));
    EXPECT_EQ(CompiledTemplateEntry::fixedParts(QStringLiteral("Title: {0}\r\n{1}")),
        QStringList({ QStringLiteral("Title: "), QStringLiteral("\r\n"), QString() }));
    EXPECT_EQ(CompiledTemplateEntry::fixedParts(QStringLiteral("No values")), QStringList({ QStringLiteral("No values") }));

    struct Case {
        const char* englishTemplate;
        int specificity;
    };
    const Case cases[] = {
        { "{0} entries", 8 },
        { "{0}", 0 },
        { "{0} · {1}", 3 },
        { "{x} {0}", 4 },
        // "e" with a combining accent and a flag are one character each.
        { "Caf\u0065\u0301 {0} \U0001F1EB\U0001F1F7", 7 },
        { "Title: {0}\r\n{1}", 8 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompiledTemplateEntry::specificityScore(QString::fromUtf8(c.englishTemplate)), c.specificity)
            << c.englishTemplate;
    }
}

TEST(LocalizationCatalogTest, RenderingTakesValuesFromTheFinishedText)
{
    const VenkalLocalizationCatalog catalog(
        { {},
            { translatedCatalogEntry("{0} tools", "{0} 個のツール", "{0}개 도구", "{0} outils"),
                translatedCatalogEntry(
                    "Step {0} of {1}", "ステップ {0}/{1}", "{1}단계 중 {0}단계", "Étape {0} sur {1}"),
                translatedCatalogEntry("{0} · {1}", "{0}・{1}", "{0} · {1}", "{0} · {1}"),
                translatedCatalogEntry("No values", "値なし", "값 없음", "Sans valeur"),
                translatedCatalogEntry("{0} said {1}", "{1} と {0}", "{1} {0}", "{0} a dit {1}") } },
        {});
    struct Case {
        const char* english;
        InterfaceLanguage language;
        std::optional<const char*> expected;
    };
    const Case cases[] = {
        { "12 tools", InterfaceLanguage::korean, "12개 도구" },
        { "5 tools", InterfaceLanguage::french, "5 outils" },
        { "Step 2 of 5", InterfaceLanguage::korean, "5단계 중 2단계" },
        { "No values", InterfaceLanguage::japanese, "値なし" },
        // The first placeholder takes the shortest run.
        { "a · b · c", InterfaceLanguage::japanese, "a・b · c" },
        // A value that holds a line terminator of any kind matches no placeholder.
        { "5\n6 tools", InterfaceLanguage::french, std::nullopt },
        { "5\r6 tools", InterfaceLanguage::french, std::nullopt },
        { "5\u20286 tools", InterfaceLanguage::french, std::nullopt },
        { "a\u0085b · c", InterfaceLanguage::japanese, std::nullopt },
        // Anchored at the very end: one more line break is not the template.
        { "5 tools\n", InterfaceLanguage::french, std::nullopt },
        { "a · b\n", InterfaceLanguage::japanese, std::nullopt },
        // A later fixed part inside a value: the first value is the shortest that lets the rest
        // match, the last takes what is left.
        { "Step 1 of 2 of 3", InterfaceLanguage::korean, "2 of 3단계 중 1단계" },
        { "a said b said c", InterfaceLanguage::french, "a a dit b said c" },
        // No way through keeps every value on one line, however the fixed parts are placed.
        { "a · b\nc · d", InterfaceLanguage::japanese, std::nullopt },
        { "Step 1\n of 2", InterfaceLanguage::korean, std::nullopt },
        { "😀 · 🇫🇷", InterfaceLanguage::japanese, "😀・🇫🇷" },
        { "5 tools and more", InterfaceLanguage::french, std::nullopt },
        // A captured value that looks like a placeholder is the user's text: "{0}" is
        // filled last, so "{1}" inside the first value is kept as typed.
        { "{1} said hi", InterfaceLanguage::french, "{1} a dit hi" },
        // English and Chinese never render, even when the pattern matches.
        { "12 tools", InterfaceLanguage::english, std::nullopt },
        { "12 tools", InterfaceLanguage::chinese, std::nullopt },
    };
    for (const Case& c : cases) {
        const auto rendered = catalog.localizedTemplate(QString::fromUtf8(c.english), c.language);
        if (c.expected)
            EXPECT_EQ(rendered, QString::fromUtf8(*c.expected)) << c.english;
        else
            EXPECT_EQ(rendered, std::nullopt) << c.english;
    }
    // A text that is no valid UTF-16 (half of a character) is no finished text of any template.
    EXPECT_EQ(catalog.localizedTemplate(QString(QChar(0xD83D)) + QStringLiteral(" tools"), InterfaceLanguage::french),
        std::nullopt);
}

TEST(LocalizationCatalogTest, MatchingOrderIsSpecificityThenManualThenListOrder)
{
    const LocalizedCatalogList generated { { taggedCatalogEntry("Dashboard", "generated"),
                                               taggedCatalogEntry("Dashboard", "generated again") },
        { taggedCatalogEntry("{0} tools", "generated"), taggedCatalogEntry("Use {0}", "generated"),
            taggedCatalogEntry("{0}", "generated catch-all"), taggedCatalogEntry("Use {0} tools", "generated longer"),
            taggedCatalogEntry("{0}-tools {1}", "generated first of equals"),
            taggedCatalogEntry("{0} tools-{1}", "generated second of equals") } };
    const LocalizedCatalogList manual { { taggedCatalogEntry("Dashboard", "manual"),
                                            taggedCatalogEntry("Dashboard", "manual later") },
        { taggedCatalogEntry("{0} tools", "manual"), taggedCatalogEntry("{0} · {1}", "manual") } };
    const VenkalLocalizationCatalog catalog(generated, manual);

    EXPECT_EQ(catalog.localizedText(QStringLiteral("Dashboard"), InterfaceLanguage::german),
        QStringLiteral("Dashboard [manual later]"));
    EXPECT_EQ(catalog.localizedTemplate(QStringLiteral("5 tools"), InterfaceLanguage::german),
        QStringLiteral("5 tools [manual]"));
    EXPECT_EQ(catalog.localizedTemplate(QStringLiteral("Use 5 tools"), InterfaceLanguage::german),
        QStringLiteral("Use 5 tools [generated longer]"));
    // Equal specificity and priority: the earlier entry of its list.
    EXPECT_EQ(catalog.localizedTemplate(QStringLiteral("5-tools tools-x"), InterfaceLanguage::german),
        QStringLiteral("5-tools tools-x [generated first of equals]"));
    EXPECT_EQ(catalog.localizedTemplate(QStringLiteral("anything"), InterfaceLanguage::german),
        QStringLiteral("anything [generated catch-all]"));

    std::vector<int> specificities;
    for (const CompiledTemplateEntry& entry : catalog.compiledTemplates())
        specificities.push_back(entry.specificity());
    EXPECT_TRUE(std::is_sorted(specificities.rbegin(), specificities.rend()));
}

TEST(LocalizationCatalogTest, ExactKeysCompareCanonicallyAndUntrimmed)
{
    // "Café" written with a precomposed é in the list, looked up with e + combining accent.
    const VenkalLocalizationCatalog catalog(
        { { translatedCatalogEntry("Caf\u00e9", "カフェ", "카페", "Café (fr)"),
              translatedCatalogEntry("Remote health: ", "リモート", "원격", "Santé : ") },
            {} },
        {});
    EXPECT_EQ(
        catalog.localizedText(QString::fromUtf8("Cafe\u0301"), InterfaceLanguage::korean), QString::fromUtf8("카페"));
    EXPECT_EQ(catalog.localizedText(QStringLiteral("Remote health: "), InterfaceLanguage::french),
        QString::fromUtf8("Santé : "));
    EXPECT_EQ(catalog.localizedText(QStringLiteral("Remote health:"), InterfaceLanguage::french), std::nullopt);
    EXPECT_EQ(catalog.localizedText(QStringLiteral("remote health: "), InterfaceLanguage::french), std::nullopt);
    EXPECT_EQ(catalog.localizedText(QStringLiteral("Remote health: "), InterfaceLanguage::english), std::nullopt);
}

TEST(LocalizationCatalogTest, RulesTAndPOnTheSharedCatalog)
{
    struct Case {
        InterfaceLanguage language;
        const char* expected;
    };
    // English and Chinese come from the use site even where the catalog has the text.
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::english).text(QStringLiteral("仪表盘"), QStringLiteral("Dashboard")),
        QStringLiteral("Dashboard"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::chinese).text(QStringLiteral("仪表盘"), QStringLiteral("Dashboard")),
        QString::fromUtf8("仪表盘"));
    // The manual list wins over the generated one.
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::german).text(QString(), QStringLiteral("Dashboard")),
        QString::fromUtf8("Übersicht"));
    EXPECT_EQ(
        VenkalCopy(InterfaceLanguage::french).text(QString(), QStringLiteral("5 tools")), QStringLiteral("5 outils"));
    // Without an exact entry or a specific template a single-line text stays English, except
    // that Japanese joins " · " with "・" where both sides are values of the use site.
    const QString alphaBeta = QString::fromUtf8("Alpha · Beta");
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        const QString shown = VenkalCopy(language).text(alphaBeta, alphaBeta);
        if (language == InterfaceLanguage::japanese)
            EXPECT_EQ(shown, QString::fromUtf8("Alpha・Beta"));
        else
            EXPECT_EQ(shown, alphaBeta) << rawValue(language).toStdString();
    }
    // Words of a fixed text are no values: the text stays English whole in Japanese too.
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::japanese).text(QStringLiteral("阿尔法 · 贝塔"), alphaBeta), alphaBeta);
    // A multi-line text that nothing matches stays English.
    EXPECT_EQ(
        VenkalCopy(InterfaceLanguage::korean).text(QString(), QStringLiteral("one\ntwo")), QStringLiteral("one\ntwo"));

    // Rule P: filled in argument order on the running text; extra values ignored, missing ones
    // leave their placeholder.
    const VenkalCopy english(InterfaceLanguage::english);
    EXPECT_EQ(
        english.templateText(QString(), QStringLiteral("{0} and {1}"), { QStringLiteral("x{1}"), QStringLiteral("y") }),
        QStringLiteral("xy and y"));
    EXPECT_EQ(
        english.templateText(QString(), QStringLiteral("{0}/{1}"), { QStringLiteral("a") }), QStringLiteral("a/{1}"));
    EXPECT_EQ(english.templateText(QString(), QStringLiteral("{0}"), { QStringLiteral("a"), QStringLiteral("b") }),
        QStringLiteral("a"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::chinese)
                  .templateText(QStringLiteral("第 {0} 步，共 {1} 步"), QStringLiteral("Step {0} of {1}"),
                      { QStringLiteral("2"), QStringLiteral("5") }),
        QString::fromUtf8("第 2 步，共 5 步"));
    const Case stepTwoOfFive[] = {
        { InterfaceLanguage::korean, "5단계 중 2단계" },
        { InterfaceLanguage::japanese, "ステップ 2/5" },
        { InterfaceLanguage::german, "Schritt 2 von 5" },
    };
    for (const Case& c : stepTwoOfFive) {
        EXPECT_EQ(VenkalCopy(c.language)
                      .templateText(
                          QString(), QStringLiteral("Step {0} of {1}"), { QStringLiteral("2"), QStringLiteral("5") }),
            QString::fromUtf8(c.expected));
    }
    // A filled text with a line break reaches the exact lookup, else stays as filled.
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::spanish)
                  .templateText(QString(), QStringLiteral("{0}\n{1}"), { QStringLiteral("a"), QStringLiteral("b") }),
        QStringLiteral("a\nb"));
}

TEST(LocalizationCatalogTest, ATemplateTakesOnlyValuesAroundItsOwnFixedWords)
{
    const VenkalLocalizationCatalog catalog(
        { {},
            { translatedCatalogEntry("Reply {0}", "返信 {0}", "답장 {0}", "Réponse {0}"),
                translatedCatalogEntry("{0} connected {1}.", "{0} が {1} に接続しました。",
                    "{0}이(가) {1}에 연결되었습니다.", "{0} a connecté {1}."),
                translatedCatalogEntry("Recording {0}s", "録音中 {0} 秒", "녹음 중 {0}초", "Enregistrement {0} s"),
                translatedCatalogEntry("Used {0}x", "{0} 回使用", "{0}회 사용", "Utilisé {0} fois") } },
        {});
    struct Case {
        const char* name;
        const char* english;
        const char* chinese; // as the use site builds it with the same values; "" for none given
        std::optional<const char*> expected;
    };
    const Case cases[] = {
        { "a value of the use site", "Reply 2", "回复 2", "Réponse 2" },
        { "a fixed text that fits the fixed words", "Reply ready", "回复已生成", std::nullopt },
        { "values in both texts", "Notion connected Inbox.", "Notion 已连接 Inbox。", "Notion a connecté Inbox." },
        { "a sentence around the fixed words", "Runs for real and creates a draft in a connected app.",
            "真实运行一次，会在已连接的 app 里建一条草稿。", std::nullopt },
        { "a number before a unit letter", "Recording 12s", "录音中 12 秒", "Enregistrement 12 s" },
        // The fixed "s" would end a word whose other letters the placeholder took.
        { "the fixed words differ", "Recording sessions", "", std::nullopt },
        { "a word whose end is the fixed letter", "Used Max", "", std::nullopt },
        { "no Chinese to compare", "Reply 3", "", "Réponse 3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = catalog.localizedTemplate(
            QString::fromUtf8(c.english), InterfaceLanguage::french, QString::fromUtf8(c.chinese));
        if (c.expected)
            EXPECT_EQ(shown, QString::fromUtf8(*c.expected));
        else
            EXPECT_EQ(shown, std::nullopt);
    }
}

TEST(LocalizationCatalogTest, ShownTextsOfTheSharedCatalogAreTranslatedWholeOrShownInEnglish)
{
    struct Case {
        const char* chinese;
        const char* english;
        InterfaceLanguage language;
        const char* expected;
    };
    const Case cases[] = {
        { "回复已生成", "Reply ready", InterfaceLanguage::german, "Antwort bereit" },
        { "回复已生成", "Reply ready", InterfaceLanguage::spanish, "Respuesta lista" },
        { "回复已生成", "Reply ready", InterfaceLanguage::french, "Réponse prête" },
        { "回复已生成", "Reply ready", InterfaceLanguage::japanese, "返信の準備ができました" },
        { "回复已生成", "Reply ready", InterfaceLanguage::korean, "답장 준비 완료" },
        { "回复已生成", "Reply ready", InterfaceLanguage::portuguese, "Resposta pronta" },
        { "真实运行一次，会在已连接的 app 里建一条草稿。", "Runs for real and creates a draft in a connected app.",
            InterfaceLanguage::german, "Läuft echt und erstellt einen Entwurf in einer verbundenen App." },
        // A text built with values still takes its template.
        { "已选 5 项", "5 selected", InterfaceLanguage::german, "5 ausgewählt" },
        // A text without its own entry, which a template's fixed words happen to fit: English whole.
        { "稍后回复", "Reply later", InterfaceLanguage::german, "Reply later" },
        { "已连接的 app 会收到草稿。", "A connected app gets the draft.", InterfaceLanguage::german,
            "A connected app gets the draft." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.english) + " / " + rawValue(c.language).toStdString());
        EXPECT_EQ(VenkalCopy(c.language).text(QString::fromUtf8(c.chinese), QString::fromUtf8(c.english)),
            QString::fromUtf8(c.expected));
    }
    // The same rule for a template filled at the use site.
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::korean)
                  .templateText(QStringLiteral("回复 {0}"), QStringLiteral("Reply {0}"), { QStringLiteral("2") }),
        QString::fromUtf8("답장 2"));
}

// The account and backend texts live below the hub and reach the catalog only once the program
// installs it: before, they were English in all six catalog languages.
TEST(LocalizationCatalogTest, TheAccountTextsReadTheSharedCatalogOnceInstalled)
{
    const QString english = QStringLiteral("Google sign-in did not return a user.");
    const QString chinese = QStringLiteral("Google 登录没有返回用户。");
    EXPECT_EQ(BackendCopy::text(InterfaceLanguage::german, chinese, english), english);
    VenkalCopy::installBackendCatalog();
    EXPECT_EQ(BackendCopy::text(InterfaceLanguage::german, chinese, english),
        QString::fromUtf8("Die Anmeldung mit Google hat keinen Benutzer zurückgegeben."));
    EXPECT_EQ(BackendCopy::text(InterfaceLanguage::chinese, chinese, english), chinese);
    // A filled template takes its values, and a text that only fits a template's fixed words
    // stays English whole, as in the hub's texts.
    EXPECT_EQ(BackendCopy::templated(InterfaceLanguage::korean, QStringLiteral("回复 {0}"), QStringLiteral("Reply {0}"),
                  { QStringLiteral("2") }),
        QString::fromUtf8("답장 2"));
    EXPECT_EQ(BackendCopy::text(InterfaceLanguage::german, QStringLiteral("回复已生成"), QStringLiteral("Reply later")),
        QStringLiteral("Reply later"));
    BackendCopy::installCatalog({});
}

TEST(LocalizationCatalogTest, StandInLookupReplacesTheSharedCatalog)
{
    const LocalizedTextLookup standIn = [](const QString& english, InterfaceLanguage) -> std::optional<QString> {
        return english == QLatin1String("Dashboard") ? std::optional<QString>(QStringLiteral("stand-in"))
                                                     : std::nullopt;
    };
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::german, standIn).text(QString(), QStringLiteral("Dashboard")),
        QStringLiteral("stand-in"));
    // A text the stand-in lacks stays English, even though the shared catalog has it.
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::french, standIn).text(QString(), QStringLiteral("5 tools")),
        QStringLiteral("5 tools"));
}

TEST(LocalizationCatalogTest, TranslationsGivenBackAreReadAgainByTheFirstTextAskedForInTheirLanguage)
{
    const LocalizedCatalogList lists { { translatedCatalogEntry("Dashboard", "ダッシュボード", "대시보드", "Tableau de bord"),
                                           translatedCatalogEntry("Dashboard", "ダッシュボード", "대시보드", "Tableau") },
        { translatedCatalogEntry("{0} tools", "{0} 個のツール", "{0}개 도구", "{0} outils") } };
    int readings = 0;
    const VenkalLocalizationCatalog catalog(lists, {}, [&] {
        ++readings;
        return std::pair { lists, LocalizedCatalogList {} };
    });
    const QList<InterfaceLanguage> all { InterfaceLanguage::japanese, InterfaceLanguage::korean,
        InterfaceLanguage::french, InterfaceLanguage::german, InterfaceLanguage::spanish, InterfaceLanguage::portuguese };
    EXPECT_EQ(catalog.heldLanguages(), all);

    catalog.keepOnlyLanguage(InterfaceLanguage::korean);
    EXPECT_EQ(catalog.heldLanguages(), QList<InterfaceLanguage> { InterfaceLanguage::korean });
    EXPECT_EQ(catalog.localizedText(QStringLiteral("Dashboard"), InterfaceLanguage::korean), QString::fromUtf8("대시보드"));
    EXPECT_EQ(readings, 0) << "the language kept is not read again";
    // Another language: read again, whole, the later duplicate still over the earlier one.
    EXPECT_EQ(catalog.localizedText(QStringLiteral("Dashboard"), InterfaceLanguage::french), QStringLiteral("Tableau"));
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(catalog.heldLanguages(), all);

    // English and Chinese keep none; a template's translation comes back the same way.
    catalog.keepOnlyLanguage(InterfaceLanguage::english);
    EXPECT_TRUE(catalog.heldLanguages().isEmpty());
    EXPECT_EQ(catalog.localizedTemplate(QStringLiteral("12 tools"), InterfaceLanguage::japanese),
        QString::fromUtf8("12 個のツール"));
    EXPECT_EQ(catalog.localizedText(QStringLiteral("Dashboard"), InterfaceLanguage::german), QStringLiteral("Dashboard"));
    EXPECT_EQ(readings, 2);

    // A catalog that cannot read its lists again keeps every language.
    const VenkalLocalizationCatalog fixed(lists, {});
    fixed.keepOnlyLanguage(InterfaceLanguage::english);
    EXPECT_EQ(fixed.heldLanguages(), all);
    EXPECT_EQ(fixed.localizedText(QStringLiteral("Dashboard"), InterfaceLanguage::japanese), QString::fromUtf8("ダッシュボード"));
}

TEST(LocalizationCatalogTest, TheSharedCatalogReadsAGivenBackLanguageFromTheProgramsLists)
{
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    catalog.keepOnlyLanguage(InterfaceLanguage::english);
    ASSERT_TRUE(catalog.heldLanguages().isEmpty());
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::german).text(QString(), QStringLiteral("Dashboard")), QString::fromUtf8("Übersicht"));
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::french).text(QString(), QStringLiteral("5 tools")), QStringLiteral("5 outils"));
    catalog.keepOnlyLanguage(InterfaceLanguage::french);
    EXPECT_EQ(catalog.heldLanguages(), QList<InterfaceLanguage> { InterfaceLanguage::french });
}

TEST(LocalizationCatalogTest, ATableReadGivesEachCellWithItsEscapesUndone)
{
    // Each case is one cell as the table holds it (in the Japanese column, beside an English
    // key of its own), and the text it stands for.
    const struct {
        const char* cell;
        const char* text;
    } cases[] = {
        { "no escape at all", "no escape at all" },
        { "two\\nlines", "two\nlines" },
        { "a\\ttab and a\\rreturn", "a\ttab and a\rreturn" },
        { "\\nleading and trailing\\n", "\nleading and trailing\n" },
        { "one \\\\ backslash", "one \\ backslash" },
        { "\\\\n is no line break", "\\n is no line break" },
        { "\\n\\n\\t", "\n\n\t" },
        { "an unknown \\q escape", "an unknown q escape" },
        { "a lone backslash at the end\\", "a lone backslash at the end\\" },
        { "\\", "\\" },
        { "", "" },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray table = "English\tJapanese\tKorean\tFrench\tGerman\tSpanish\tPortuguese\n";
    int row = 0;
    for (const auto& c : cases)
        table += "key " + QByteArray::number(row++) + "\t" + QByteArray(c.cell) + "\tk\tf\tg\ts\tp\n";
    const QString exact = dir.filePath(QStringLiteral("exact.tsv"));
    QFile file(exact);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(table), table.size());
    file.close();

    const LocalizedCatalogList list = LocalizedCatalogList::read(exact, dir.filePath(QStringLiteral("missing.tsv")));
    ASSERT_EQ(list.exactEntries.size(), qsizetype(std::size(cases)));
    EXPECT_TRUE(list.templateEntries.isEmpty());
    row = 0;
    for (const auto& c : cases) {
        const LocalizedCatalogEntry& entry = list.exactEntries.at(row);
        EXPECT_EQ(entry.english, QStringLiteral("key %1").arg(row)) << c.cell;
        EXPECT_EQ(entry.localized.text(InterfaceLanguage::japanese), QString::fromUtf8(c.text)) << c.cell;
        EXPECT_EQ(entry.localized.text(InterfaceLanguage::portuguese), QStringLiteral("p")) << c.cell;
        ++row;
    }
}

} // namespace
} // namespace venkal
