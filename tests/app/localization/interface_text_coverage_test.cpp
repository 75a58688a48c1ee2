// Every text the code hands to the catalog lookup has its entry in each catalog language.
//
// The sources are read at test time. A text handed to the lookup is written as a Chinese and
// English pair of string literals side by side, in either order, in one argument or brace
// list (or as two constants declared one after the other); the English side may add values
// with "+" or QString::arg, which stand for the catalog's placeholders. A Chinese literal in
// no such pair must be part of an eight-language row ({English, Spanish, German, French,
// Portuguese, Chinese, Japanese, Korean}), be returned under a case of a switch on the
// language, or sit in a file whose Chinese is not interface text: anything else fails, so a
// text cannot slip past the walk in a form it does not read.
#include "app/localization/venkal_localization_catalog.h"

#include "tests/app/design/design_test_resources.h"
#include "tests/support/localization/interface_source_texts.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace venkal {
namespace {

using testing::containsHan;
using testing::containsHangul;
using testing::containsKanaOrHangul;
using testing::filesWithoutInterfaceTexts;
using testing::InterfaceSourceTexts;
using testing::interfaceSources;
using testing::OwnWordJudge;
using testing::SourceLiteral;
using testing::TextPair;

// The catalog's templates made only of placeholders and separators: they match nearly any
// text and return it unchanged, so a text that only they match has no entry.
bool isCatchAll(const CompiledTemplateEntry& entry)
{
    static const QList<QStringList> catchAlls = [] {
        QList<QStringList> all;
        for (const char* catchAll : { "{0}", "{0} {1}", "{0} / {1}", "{0} · {1}" })
            all.append(CompiledTemplateEntry::fixedParts(QString::fromUtf8(catchAll)));
        return all;
    }();
    return catchAlls.contains(entry.fixedParts());
}

// The catalog languages in which a text in its catalog form has no entry of its own. A fixed
// text needs its exact entry: a template would only read it as far as its fixed words
// happen to fit. A text with values takes the exact entry, else the first template that
// renders it with sample values, the same values standing in the Chinese text as the use site
// builds it; a template made of placeholders and separators is no entry.
QStringList languagesWithoutEntry(
    const VenkalLocalizationCatalog& catalog, const QString& english, const QString& chinese = QString())
{
    const auto sampled = [](QString text) {
        for (int k = 0; k < 4; ++k)
            text.replace(
                QLatin1Char('{') + QString::number(k) + QLatin1Char('}'), QStringLiteral("Va") + QString::number(k));
        return text;
    };
    const QString sample = sampled(english);
    const bool withValues = sample != english;
    const QString chineseSample = chinese.isEmpty() ? sample : sampled(chinese);
    static const std::pair<InterfaceLanguage, const char*> catalogLanguages[]
        = { { InterfaceLanguage::spanish, "es" }, { InterfaceLanguage::german, "de" },
              { InterfaceLanguage::french, "fr" }, { InterfaceLanguage::portuguese, "pt" },
              { InterfaceLanguage::japanese, "ja" }, { InterfaceLanguage::korean, "ko" } };
    QStringList missing;
    for (const auto& [language, code] : catalogLanguages) {
        std::optional<QString> shown = catalog.localizedText(sample, language);
        for (const CompiledTemplateEntry& entry : catalog.compiledTemplates()) {
            if (shown || !withValues)
                break;
            if (std::optional<QString> rendered = entry.render(sample, language, chineseSample)) {
                if (!isCatchAll(entry))
                    shown = rendered;
                break;
            }
        }
        if (!shown || shown->trimmed().isEmpty())
            missing.append(QLatin1String(code));
    }
    return missing;
}

TEST(InterfaceTextCoverage, TheWalkReadsEveryFormOfPair)
{
    const QString source = QStringLiteral(R"cpp(
        #include "app/x.h" // "注释"
        QString a() { return copy.text(QStringLiteral("录音中"), QStringLiteral("Recording")); }
        QString b() { return localized(language, QStringLiteral("按下 ") + key + QStringLiteral(" 开始。"),
                                       QStringLiteral("Press ") + key + QStringLiteral(" to start.")); }
        Entry entries[] = { { "code", QStringLiteral("Try again."), QStringLiteral("请重试。") } };
        Texts t = { u"Add a key", u"加一个键", u"Use Ctrl.", u"请用 Ctrl。" };
        QString c() { return localized(language, QStringLiteral("%1 还没准备好。").arg(name),
                                       QStringLiteral("%1 isn't ready yet.").arg(name)); }
        const QString notTested = QStringLiteral("Not tested");
        const QString notTestedChinese = QStringLiteral("未测试");
        QString d() { return textInRow(language, { "Listening", "Escuchando", "Hört zu", "Écoute", "Ouvindo",
                                                    "正在听", "聞き取り中", "듣는 중" }); }
        QString e() { switch (language) { case InterfaceLanguage::chinese: return QStringLiteral("联系我们"); } }
        QString f() { return title(QStringLiteral("Dark"), QStringLiteral("Dark")) + pair("Dark", "Dark"); }
        QString g() { return chinese ? QStringLiteral("没有目标。") : QStringLiteral("No target."); }
        /* "块注释" */ QString h() { return x + QLatin1Char('.') + "Signed in as " /* "登录" */; }
    )cpp");
    const testing::ScannedInterfaceTexts scan = testing::scanInterfaceTexts(source);
    std::map<QString, QString> pairs;
    for (const TextPair& pair : scan.pairs)
        pairs.emplace(pair.chinese, pair.english);
    const std::map<QString, QString> expected {
        { QStringLiteral("录音中"), QStringLiteral("Recording") },
        { QStringLiteral("按下 {0} 开始。"), QStringLiteral("Press {0} to start.") },
        { QStringLiteral("请重试。"), QStringLiteral("Try again.") },
        { QStringLiteral("加一个键"), QStringLiteral("Add a key") },
        { QStringLiteral("请用 Ctrl。"), QStringLiteral("Use Ctrl.") },
        { QStringLiteral("{0} 还没准备好。"), QStringLiteral("{0} isn't ready yet.") },
        { QStringLiteral("未测试"), QStringLiteral("Not tested") },
        { QStringLiteral("Dark"), QStringLiteral("Dark") },
    };
    EXPECT_EQ(pairs, expected);
    EXPECT_TRUE(scan.fixedTexts.contains(QStringLiteral("듣는 중")));
    EXPECT_TRUE(scan.fixedTexts.contains(QStringLiteral("联系我们")));
    // The text chosen without the lookup is reported, the fixed texts are not.
    ASSERT_EQ(scan.unread.size(), 1);
    EXPECT_EQ(scan.unread.first().chinese, QStringLiteral("没有目标。"));
    EXPECT_EQ(scan.unread.first().line, 16);
}

TEST(InterfaceTextCoverage, TheCheckFindsATextWithoutItsEntry)
{
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    EXPECT_TRUE(languagesWithoutEntry(catalog, QStringLiteral("Dashboard")).isEmpty());
    EXPECT_TRUE(languagesWithoutEntry(catalog, QStringLiteral("Step {0} of {1}")).isEmpty());
    // Only a template made of placeholders and separators matches these.
    EXPECT_EQ(languagesWithoutEntry(catalog, QStringLiteral("No such interface text")).size(), 6);
    EXPECT_EQ(languagesWithoutEntry(catalog, QStringLiteral("{0} · no such text")).size(), 6);
    // A fixed text that a template's fixed words happen to fit has no entry; with a value it has.
    EXPECT_EQ(languagesWithoutEntry(catalog, QStringLiteral("Reply later"), QStringLiteral("稍后回复")).size(), 6);
    EXPECT_TRUE(languagesWithoutEntry(catalog, QStringLiteral("Reply {0}"), QStringLiteral("回复 {0}")).isEmpty());
    // A template whose value would have to be a word the Chinese text does not hold.
    EXPECT_EQ(languagesWithoutEntry(catalog, QStringLiteral("Reply {0} later"), QStringLiteral("稍后回复 {0}")).size(), 6);

    // A list that holds the English text in only some languages is named for the others.
    LocalizedCatalogList partial;
    partial.exactEntries.append({ QStringLiteral("Half done"),
        { QStringLiteral("半分"), QStringLiteral("절반"), QString(), QString(), QString(), QString() } });
    const VenkalLocalizationCatalog partialCatalog(partial, {});
    EXPECT_EQ(languagesWithoutEntry(partialCatalog, QStringLiteral("Half done")),
        (QStringList { QStringLiteral("es"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("pt") }));
}

TEST(InterfaceTextCoverage, EveryTextHandedToTheLookupHasItsEntryInEachLanguage)
{
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    int textsRead = 0;
    std::map<QString, QStringList> missing; // English text -> where, and the languages without it
    QStringList unread;
    for (const InterfaceSourceTexts& source : interfaceSources()) {
        for (const TextPair& pair : source.pairs) {
            ++textsRead;
            const QStringList languages = languagesWithoutEntry(catalog, pair.english, pair.chinese);
            if (!languages.isEmpty())
                missing[pair.english].append(source.path + QLatin1Char(':') + QString::number(pair.line)
                    + QStringLiteral(" (") + languages.join(QLatin1Char(' ')) + QLatin1Char(')'));
        }
        for (const TextPair& text : source.unread)
            unread.append(
                source.path + QLatin1Char(':') + QString::number(text.line) + QStringLiteral(": ") + text.chinese);
    }
    EXPECT_GT(textsRead, 200);
    std::string report;
    for (const auto& [english, places] : missing)
        report += "\n  \"" + english.toStdString() + "\" at " + places.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(missing.empty()) << missing.size()
                                 << " texts have no entry in resources/localization/ for the listed languages:"
                                 << report;
    EXPECT_TRUE(unread.isEmpty())
        << "Chinese texts in no form the walk reads (write them as a Chinese and English pair handed to the lookup, "
           "or as a row of the eight languages):\n  "
        << unread.join(QStringLiteral("\n  ")).toStdString();
}

// Every text the user reads names what this desktop uses: no place, key glyph or name of the
// other system's settings, in any of the eight languages.
TEST(InterfaceTextCoverage, NoTextSendsTheUserToAPlaceOfAnotherSystem)
{
    static const QRegularExpression otherSystem(QStringLiteral(
        "\\bmacOS\\b|\\bMac\\b|System Settings|System Preferences|Privacy & Security|Keychain|Spotlight|\\bFinder\\b|"
        "Command[+-]|Cmd[+-]|[⌘⌃⌥⇧]|系统设置|隐私与安全性|钥匙串|システム設定|キーチェーン|시스템 설정|키체인|"
        "Systemeinstellungen|Réglages Système|Ajustes del Sistema|Ajustes do Sistema|Definições do Sistema|"
        "Trousseau d’accès|Acceso a Llaveros|Porta-chaves|Schlüsselbundverwaltung|Befehl\\+|Commande\\+|Comando\\+"));
    QStringList found;
    auto check = [&](const QString& where, const QString& text) {
        const QRegularExpressionMatch match = otherSystem.match(text);
        if (match.hasMatch())
            found.append(where + QStringLiteral(": \"") + match.captured() + QStringLiteral("\" in ") + text.left(90));
    };
    for (const InterfaceSourceTexts& source : interfaceSources()) {
        for (const TextPair& pair : source.pairs) {
            const QString where = source.path + QLatin1Char(':') + QString::number(pair.line);
            check(where, pair.english);
            check(where, pair.chinese);
        }
        for (const QString& text : source.fixedTexts)
            check(source.path, text);
    }
    QDirIterator tables(
        testing::checkoutResourcesFolder() + QStringLiteral("/localization"), { QStringLiteral("*.tsv") }, QDir::Files);
    int tablesRead = 0;
    while (tables.hasNext()) {
        QFile table(tables.next());
        ASSERT_TRUE(table.open(QIODevice::ReadOnly)) << table.fileName().toStdString();
        ++tablesRead;
        const QStringList lines = QString::fromUtf8(table.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            for (const QString& cell : lines[i].split(QLatin1Char('\t')))
                check(QFileInfo(table.fileName()).fileName() + QLatin1Char(':') + QString::number(i + 1), cell);
        }
    }
    EXPECT_EQ(tablesRead, 5);
    EXPECT_TRUE(found.isEmpty()) << "say what this build uses (docs/architecture.md, the platform map):\n  "
                                 << found.join(QStringLiteral("\n  ")).toStdString();
}

TEST(InterfaceTextCoverage, TheOwnWordJudgeFindsAnEnglishWordTheLanguageHasItsOwnWordFor)
{
    // The product's Japanese, in this fixture, gives "Task" as it stands: that is its word, however
    // few texts write it so.
    OwnWordJudge japanese({ QStringLiteral("Task") });
    for (const auto& [english, own] : std::initializer_list<std::pair<const char*, const char*>> {
             { "Agent", "エージェント" },
             { "Apps", "アプリ" },
             { "Allow", "許可" },
             { "Test", "テスト" },
             { "Task", "タスク" },
             { "Reply", "返信" },
             // A name the language writes as English does is read as one name, not as its words.
             { "Smart Reply", "Smart Reply" },
             // A name kept in Latin letters teaches nothing; out of a row of several words, it leaves
             // the word beside it, and so do a word learnt already and a particle.
             { "Notion", "Notion" },
             { "Notion API Token", "Notion API トークン" },
             { "MCP server", "MCP サーバー" },
             { "Endpoint", "MCP エンドポイント" },
             { "Custom agent", "カスタムエージェント" },
             { "Allow inbox", "受信トレイを許可" },
             { "Benchmark test", "ベンチマークテスト" },
             // What is left is not one word of each: no word is learnt.
             { "Sign in", "ログイン" },
             { "Open folder", "フォルダーを開く" },
         })
        japanese.learn(QString::fromUtf8(english), QString::fromUtf8(own));
    struct Case {
        const char* text;
        QStringList words;
    };
    const Case cases[] = {
        { "Agent を作成", { QStringLiteral("Agent") } },
        { "最初の App を接続", { QStringLiteral("App") } },
        { "Apps を見る", { QStringLiteral("Apps") } },
        { "Notion Token を検出しました。", { QStringLiteral("Token") } },
        { "Agent と token", { QStringLiteral("Agent"), QStringLiteral("token") } },
        { "MCP Server を追加", { QStringLiteral("Server") } },
        { "MCP Endpoint を検出しました。", { QStringLiteral("Endpoint") } },
        { "Inbox を許可", { QStringLiteral("Inbox") } },
        { "Benchmark テスト", { QStringLiteral("Benchmark") } },
        { "Custom エージェント", { QStringLiteral("Custom") } },
        { "Reply を作成", { QStringLiteral("Reply") } },
        { "Smart Reply は完了できませんでした", {} },
        { "Task を作成", {} },
        { "AGENT の ASR", {} },
        { "Notion に接続", {} },
        { "Sign in する", {} },
        { "Folder を開く", {} },
        { "カスタム Vault", {} },
        { "{agent} を作成", {} },
        { "https://app.example/token を開く", {} },
        { "venkal-agent を開く", {} },
    };
    for (const Case& c : cases) {
        QStringList found = japanese.latinWordsBesideOwn(QString::fromUtf8(c.text));
        for (QString& word : found)
            word = word.section(u' ', 0, 0);
        EXPECT_EQ(found, c.words) << c.text;
    }
    // Chinese: "App" is the product's word, whichever the program's texts write more often; a
    // token is 令牌.
    OwnWordJudge chinese(testing::chineseWordsTheProductWritesInLatin());
    chinese.learn(QStringLiteral("Apps"), QString::fromUtf8("应用"));
    chinese.learn(QStringLiteral("Token"), QString::fromUtf8("令牌"));
    EXPECT_EQ(chinese.latinWordsBesideOwn(QString::fromUtf8("搜索 App")), QStringList());
    EXPECT_EQ(chinese.latinWordsBesideOwn(QString::fromUtf8("连接 Apps 与 MCP")), QStringList());
    EXPECT_EQ(chinese.latinWordsBesideOwn(QString::fromUtf8("粘贴 Token")).size(), 1);
    // What a row of several words leaves is the word itself, not the particle or word beside it.
    EXPECT_EQ(japanese.ownWordFor(QStringLiteral("inbox")), QString::fromUtf8("受信トレイ"));
    EXPECT_EQ(japanese.ownWordFor(QStringLiteral("custom")), QString::fromUtf8("カスタム"));
}

// The texts a use site fixes in every language are the program's own words as much as the
// catalog's: the gallery learns their words and judges them, each row read in the language's column.
TEST(InterfaceTextCoverage, TheNamedTextsAreReadInTheLanguagesColumnAndTeachTheirWords)
{
    const QString table = QString::fromUtf8(
        "name\tenglish\tspanish\tgerman\tfrench\tportuguese\tchinese\tjapanese\tkorean\n"
        "apps\tApps\tApps\tApps\tApps\tApps\t应用\tアプリ\t앱\n"
        "share\tShare app context\tCompartir\tTeilen\tPartager\tPartilhar\t共享\tApp のコンテキストを共有\t앱 컨텍스트 공유\n"
        "notYet\tLater\tLuego\tSpäter\tPlus tard\tDepois\t稍后\t\t나중에\n"
        "short\tCut\tCorta\n");
    using Pairs = QList<std::pair<QString, QString>>;
    EXPECT_EQ(testing::namedTextsIn(table, int(InterfaceLanguage::japanese)),
        (Pairs { { QStringLiteral("Apps"), QString::fromUtf8("アプリ") },
            { QStringLiteral("Share app context"), QString::fromUtf8("App のコンテキストを共有") } }));
    EXPECT_EQ(testing::namedTextsIn(table, int(InterfaceLanguage::korean)).size(), 3);
    OwnWordJudge japanese;
    for (const auto& [english, own] : testing::namedTextsIn(table, int(InterfaceLanguage::japanese)))
        japanese.learn(english, own);
    EXPECT_EQ(japanese.latinWordsBesideOwn(QString::fromUtf8("App のコンテキストを共有")).size(), 1);
    // Chinese is judged by its column as Japanese is, its own "App" aside; a Latin-script
    // language's column is not judged at all.
    const QString chineseTable = QString::fromUtf8(
        "name\tenglish\tspanish\tgerman\tfrench\tportuguese\tchinese\tjapanese\tkorean\n"
        "token\tToken\tToken\tToken\tJeton\tToken\t令牌\tトークン\t토큰\n"
        "paste\tPaste token\tPegar\tEinfügen\tColler\tColar\t粘贴 Token\tトークンを貼り付け\t토큰 붙여넣기\n");
    const Pairs chineseRows = testing::namedTextsJudgedIn(chineseTable, int(InterfaceLanguage::chinese));
    EXPECT_TRUE(chineseRows.contains(std::pair { QStringLiteral("Paste token"), QString::fromUtf8("粘贴 Token") }));
    EXPECT_EQ(testing::namedTextsJudgedIn(table, int(InterfaceLanguage::japanese)), testing::namedTextsIn(table, int(InterfaceLanguage::japanese)));
    EXPECT_EQ(testing::namedTextsJudgedIn(chineseTable, int(InterfaceLanguage::german)), Pairs());
    OwnWordJudge chinese(testing::chineseWordsTheProductWritesInLatin());
    for (const auto& [english, own] : chineseRows)
        chinese.learn(english, own);
    EXPECT_EQ(chinese.latinWordsBesideOwn(QString::fromUtf8("粘贴 Token")).size(), 1);

    // The table the program carries, read the same way.
    QFile named(testing::checkoutResourcesFolder() + QStringLiteral("/localization/named_texts.tsv"));
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    const QString shippedTable = QString::fromUtf8(named.readAll());
    const Pairs shipped = testing::namedTextsIn(shippedTable, int(InterfaceLanguage::japanese));
    EXPECT_TRUE(shipped.contains(std::pair { QStringLiteral("Share app context"), QString::fromUtf8("アプリのコンテキストを共有") }));
    // The carried Chinese column, judged by its own words, holds no English word beside its own
    // ("App 连接", "连接第一个 App" are the product's).
    const Pairs shippedChinese = testing::namedTextsJudgedIn(shippedTable, int(InterfaceLanguage::chinese));
    EXPECT_TRUE(shippedChinese.contains(std::pair { QStringLiteral("App Connections"), QString::fromUtf8("App 连接") }));
    OwnWordJudge shippedJudge(testing::chineseWordsTheProductWritesInLatin());
    for (const auto& [english, own] : shippedChinese)
        shippedJudge.learn(english, own);
    for (const auto& [english, own] : shippedChinese) {
        QString read = own;
        for (const QString& name : testing::namesKeptAsWritten())
            read.replace(name, QStringLiteral("·"));
        if (!testing::keptAsTheProductWritesIt(own)) {
            EXPECT_EQ(shippedJudge.latinWordsBesideOwn(read), QStringList()) << own.toStdString();
        }
    }
}

// The product gives some of its Japanese texts with "App" though its other Japanese texts say
// アプリ; each stands as given wherever the program carries it (a code table, the named texts,
// the assistants' texts), and no table keeps the アプリ form once written in its place.
TEST(InterfaceTextCoverage, TheJapaneseTextsTheProductGivesWithAppStandAsGiven)
{
    QSet<QString> texts;
    for (const InterfaceSourceTexts& source : interfaceSources()) {
        for (const SourceLiteral& literal : source.literals)
            texts.insert(literal.text);
    }
    QFile named(testing::checkoutResourcesFolder() + QStringLiteral("/localization/named_texts.tsv"));
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(named.readAll()).split(u'\n'))
        for (const QString& cell : line.split(u'\t'))
            texts.insert(cell);
    QFile assistants(testing::checkoutResourcesFolder() + QStringLiteral("/assistants/expression_agent_texts.json"));
    ASSERT_TRUE(assistants.open(QIODevice::ReadOnly));
    static const QRegularExpression jsonString(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    for (auto match = jsonString.globalMatch(QString::fromUtf8(assistants.readAll())); match.hasNext();)
        texts.insert(match.next().captured(1));
    const struct {
        const char* given;
        const char* rewritten;
    } cases[] = {
        { "App 接続", "アプリ接続" },
        { "最初の App を接続", "最初のアプリを接続" },
        { "接続済み App と MCP", "接続済みアプリと MCP" },
        { "未確認 · Appで確認", "未確認 · アプリで確認" },
        { "複数の候補から 1 つを確定すると、Vozudi Ridi が学習した「意図 → App」の設定がここに表示されます。",
            "複数の候補から 1 つを確定すると、Vozudi Ridi が学習した「意図 → アプリ」の設定がここに表示されます。" },
        { "Vozudi Ridi でタスクを直接話すだけで、Venkal が接続済み App と MCP で内容や項目を作成します。",
            "Vozudi Ridi でタスクを直接話すだけで、Venkal が接続済みアプリと MCP で内容や項目を作成します。" },
        { "音声指示でタスクを直接話すだけで、Venkal が接続済み App と MCP で内容や項目を作成します。",
            "音声指示でタスクを直接話すだけで、Venkal が接続済みアプリと MCP で内容や項目を作成します。" },
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.given))) << c.given;
        EXPECT_FALSE(texts.contains(QString::fromUtf8(c.rewritten))) << c.rewritten;
    }
    // The own-word check takes them as the product writes them, and still finds "App" in a
    // Japanese text of the program's own.
    OwnWordJudge japanese;
    japanese.learn(QStringLiteral("Apps"), QString::fromUtf8("アプリ"));
    for (const auto& c : cases)
        EXPECT_TRUE(testing::keptAsTheProductWritesIt(QString::fromUtf8(c.given))) << c.given;
    EXPECT_FALSE(testing::keptAsTheProductWritesIt(QString::fromUtf8("App を検索")));
    EXPECT_EQ(japanese.latinWordsBesideOwn(QString::fromUtf8("App を検索")).size(), 1);
}

// Files of data whose literals are no text a person reads (the rest of
// filesWithoutInterfaceTexts() hold rows of the languages' own texts, which are judged).
bool holdsOnlyData(const QString& path)
{
    static const QSet<QString> ownRows { QStringLiteral("learning/card-views/learning_card_selective_copy.cpp"),
        QStringLiteral("onboarding/setup/expression_onboarding_sheet_text.cpp"),
        QStringLiteral("connector-settings/view/mcp_settings_text_table.cpp") };
    return filesWithoutInterfaceTexts().contains(path) && !ownRows.contains(path);
}

QStringList everyMatch(const QRegularExpression& pattern, const QString& text)
{
    QStringList found;
    for (auto match = pattern.globalMatch(text); match.hasNext();)
        found.append(match.next().captured());
    return found;
}

// A space between two Chinese or Japanese characters with no Latin word between them: the
// spaces a kept English name left behind when its translation took its place ("Vozudi Ridi と
// スマートアクション は"). Korean writes spaces between its words and is not read.
QStringList strayCjkSpaces(const QString& text)
{
    static const QRegularExpression stray(
        QStringLiteral("[\\x{3040}-\\x{30FF}\\x{3400}-\\x{9FFF}\\x{3001}\\x{3002}\\x{FF01}-\\x{FF0F}\\x{FF1A}-\\x{FF1F}][ \\x{00A0}\\x{3000}]+"
                       "[\\x{3040}-\\x{30FF}\\x{3400}-\\x{9FFF}]"));
    return containsHangul(text) ? QStringList() : everyMatch(stray, text);
}

TEST(InterfaceTextCoverage, TheStraySpaceCheckFindsASpaceBetweenTwoCjkWords)
{
    const struct {
        const char* text;
        QStringList found;
    } cases[] = {
        { "以後、Vozudi Ridi と スマートアクション はこの場所にだけ", { QString::fromUtf8("と ス"), QString::fromUtf8("ン は") } },
        { "暂时没有可添加的官方 智能操作。", { QString::fromUtf8("方 智") } },
        { "カスタムエージェント はまだありません", { QString::fromUtf8("ト は") } },
        { "完成。 下一步", { QString::fromUtf8("。 下") } },
        { "之后，Vozudi Ridi 和智能操作只会在这个位置新建内容。", {} },
        { "先在 Notion Connections 中授权页面", {} },
        { "确认执行 {0} 个动作", {} },
        { "第 1 步", {} },
        { "取消 ⎋", {} },
        { "Vozudi Ridi와 스마트 액션은 이 위치에만", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(strayCjkSpaces(QString::fromUtf8(c.text)), c.found) << c.text;
}

// "App" set against a Chinese character with no space: the program's Chinese texts set it apart
// on both sides ("请在目标 App 中核对结果"), so a glued one reads as a slip.
QStringList appGluedToChinese(const QString& text)
{
    static const QRegularExpression glued(QStringLiteral(
        "(?<=[\\x{3400}-\\x{9FFF}])Apps?(?![A-Za-z])|(?<![A-Za-z])Apps?(?=[\\x{3400}-\\x{9FFF}])"));
    return everyMatch(glued, text);
}

TEST(InterfaceTextCoverage, TheGluedAppCheckFindsAppWithoutItsSpaceBesideChinese)
{
    const struct {
        const char* text;
        QStringList found;
    } cases[] = {
        { "请在邮件 App中设置后重试。", { QStringLiteral("App") } },
        { "无权写入邮件App 的草稿。", { QStringLiteral("App") } },
        { "连接Apps与 MCP，再打开App中心", { QStringLiteral("Apps"), QStringLiteral("App") } },
        { "请在目标 App 中核对结果", {} },
        { "搜索 App", {} },
        { "打开 Apple 日历", {} },
        { "（App）", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(appGluedToChinese(QString::fromUtf8(c.text)), c.found) << c.text;
}

// The program's name begins with a consonant, so French writes "de Venkal", never "d’Venkal".
TEST(InterfaceTextCoverage, NoFrenchTextElidesAnArticleBeforeTheProgramsName)
{
    static const QRegularExpression elided(QStringLiteral("(?<!\\p{L})(?:d|l|qu)[’']Venkal"));
    ASSERT_TRUE(elided.match(QStringLiteral("Cette version d’Venkal ne peut pas")).hasMatch());
    ASSERT_FALSE(elided.match(QStringLiteral("Cette version de Venkal, l’aperçu d’Ada")).hasMatch());
    QStringList found;
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    for (auto entry = catalog.exactTexts().cbegin(); entry != catalog.exactTexts().cend(); ++entry) {
        const QString text = entry.value().text(InterfaceLanguage::french).value_or(QString());
        if (elided.match(text).hasMatch())
            found << QStringLiteral("the catalog: ") + text.left(90);
    }
    for (const CompiledTemplateEntry& entry : catalog.compiledTemplates()) {
        const QString text = entry.localized().text(InterfaceLanguage::french).value_or(QString());
        if (elided.match(text).hasMatch())
            found << QStringLiteral("a template: ") + text.left(90);
    }
    for (const InterfaceSourceTexts& source : interfaceSources()) {
        for (const SourceLiteral& literal : source.literals) {
            if (elided.match(literal.text).hasMatch())
                found << source.path + u':' + QString::number(literal.line) + QStringLiteral(": ") + literal.text.left(90);
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral("\n  ")).toStdString();
}

// Every Chinese, Japanese and Korean text the program shows, wherever it lives: the catalog's
// columns, the Chinese side of the pairs in code, the rows and switches on the language, and
// the own tables of a feature; none holds a stray space between two of its words either.
TEST(InterfaceTextCoverage, NoChineseJapaneseOrKoreanTextHoldsAnEnglishWordOfWhichTheLanguageHasItsOwn)
{
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    OwnWordJudge chinese(testing::chineseWordsTheProductWritesInLatin());
    OwnWordJudge japanese;
    OwnWordJudge korean;
    for (auto entry = catalog.exactTexts().cbegin(); entry != catalog.exactTexts().cend(); ++entry) {
        japanese.learn(entry.key(), entry.value().text(InterfaceLanguage::japanese).value_or(QString()));
        korean.learn(entry.key(), entry.value().text(InterfaceLanguage::korean).value_or(QString()));
    }
    for (const InterfaceSourceTexts& source : interfaceSources()) {
        for (const TextPair& pair : source.pairs)
            chinese.learn(pair.english, pair.chinese);
    }
    const QStringList& names = testing::namesKeptAsWritten();
    // Each text with where it lives, by language; a catalog text kept as its English (a marker
    // the same in every language) is no translation to judge.
    QList<std::tuple<OwnWordJudge*, QString, QString>> texts;
    for (auto entry = catalog.exactTexts().cbegin(); entry != catalog.exactTexts().cend(); ++entry) {
        const QString where = QStringLiteral("the catalog's \"") + entry.key().left(40) + u'"';
        for (const auto& [judge, language, code] : { std::tuple { &japanese, InterfaceLanguage::japanese, "ja" },
                 std::tuple { &korean, InterfaceLanguage::korean, "ko" } }) {
            const QString text = entry.value().text(language).value_or(QString());
            if (text != entry.key())
                texts.append({ judge, where + QStringLiteral(" (") + QLatin1String(code) + u')', text });
        }
    }
    for (const CompiledTemplateEntry& entry : catalog.compiledTemplates()) {
        texts.append({ &japanese, QStringLiteral("a template (ja)"),
            entry.localized().text(InterfaceLanguage::japanese).value_or(QString()) });
        texts.append(
            { &korean, QStringLiteral("a template (ko)"), entry.localized().text(InterfaceLanguage::korean).value_or(QString()) });
    }
    for (const InterfaceSourceTexts& source : interfaceSources()) {
        for (const TextPair& pair : source.pairs)
            texts.append({ &chinese, source.path + u':' + QString::number(pair.line), pair.chinese });
        for (const QString& text : source.fixedTexts) {
            if (containsHan(text) && !containsKanaOrHangul(text))
                texts.append({ &chinese, source.path, text });
        }
        if (holdsOnlyData(source.path))
            continue;
        for (const SourceLiteral& literal : source.literals) {
            const QString where = source.path + u':' + QString::number(literal.line);
            if (containsHangul(literal.text))
                texts.append({ &korean, where, literal.text });
            else if (containsKanaOrHangul(literal.text))
                texts.append({ &japanese, where, literal.text });
        }
    }
    QStringList spaced;
    // Whether a text is one the product writes so is asked of it as written, before its names
    // are taken out.
    QList<bool> kept;
    for (auto& [judge, where, text] : texts) {
        kept << testing::keptAsTheProductWritesIt(text);
        for (const QString& space : strayCjkSpaces(text))
            spaced << where + QStringLiteral(": ") + text.left(90) + QStringLiteral(": \"") + space + u'"';
        if (judge == &chinese) {
            for (const QString& glued : appGluedToChinese(text))
                spaced << where + QStringLiteral(": ") + text.left(90) + QStringLiteral(": \"") + glued + QStringLiteral("\" with no space");
        }
        for (const QString& name : names)
            text.replace(name, QStringLiteral("·"));
    }
    spaced.removeDuplicates();
    EXPECT_TRUE(spaced.isEmpty()) << spaced.size() << " texts hold a space between two of their words, or none beside \"App\":\n  "
                                  << spaced.join(QStringLiteral("\n  ")).toStdString();
    QStringList found;
    for (qsizetype index = 0; index < texts.size(); ++index) {
        const auto& [judge, where, text] = texts.at(index);
        if (kept.at(index))
            continue;
        for (const QString& latin : judge->latinWordsBesideOwn(text))
            found << where + QStringLiteral(": ") + text.left(90) + QStringLiteral(": ") + latin;
    }
    found.removeDuplicates();
    EXPECT_GT(texts.size(), 3000);
    EXPECT_TRUE(found.isEmpty()) << found.size() << " texts hold an English word the language has its own word for:\n  "
                                 << found.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace
} // namespace venkal
