// The compiled-in lists: the shape of every row, and the rows the interface relies on.
#include "app/localization/venkal_copy.h"
#include "app/localization/venkal_localization_catalog.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QStringList catalogTableLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QSet<QString> placeholdersOf(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\d+\\}"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        found.insert(match.captured());
    return found;
}

TEST(LocalizationCatalogContentsTest, EveryRowHasSevenCellsAndTheSamePlaceholders)
{
    QSet<QString> exactKeys;
    QSet<QString> templateKeys;
    for (const char* list : { "generated", "manual" }) {
        for (const char* kind : { "exact", "templates" }) {
            const QString path
                = QStringLiteral(":/localization/%1_%2.tsv").arg(QLatin1String(list), QLatin1String(kind));
            const QStringList lines = catalogTableLines(path);
            ASSERT_GT(lines.size(), 1) << path.toStdString();
            EXPECT_EQ(lines.first(), QStringLiteral("english\tjapanese\tkorean\tfrench\tgerman\tspanish\tportuguese"));
            for (const QString& line : lines.mid(1)) {
                const QStringList cells = line.split(QLatin1Char('\t'));
                ASSERT_EQ(cells.size(), 7) << line.toStdString();
                for (const QString& cell : cells)
                    EXPECT_FALSE(cell.trimmed().isEmpty()) << line.toStdString();
                const QSet<QString> english = placeholdersOf(cells.first());
                for (const QString& cell : cells.mid(1))
                    EXPECT_EQ(placeholdersOf(cell), english) << cell.toStdString();
                if (QLatin1String(kind) == QLatin1String("exact")) {
                    EXPECT_TRUE(english.isEmpty()) << line.toStdString();
                    exactKeys.insert(cells.first());
                } else {
                    templateKeys.insert(cells.first());
                }
            }
        }
    }
    EXPECT_TRUE(exactKeys.intersects(templateKeys) == false)
        << (exactKeys & templateKeys).values().join(", ").toStdString();
    // The templates of the interface and of the error texts that carry a value.
    EXPECT_EQ(templateKeys.size(), 274);
}

TEST(LocalizationCatalogContentsTest, EveryTemplateCompilesAndCatalogListsLoad)
{
    const LocalizedCatalogList generated = LocalizedCatalogList::generated();
    const LocalizedCatalogList manual = LocalizedCatalogList::manual();
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    EXPECT_EQ(
        catalog.compiledTemplates().size(), size_t(generated.templateEntries.size() + manual.templateEntries.size()));
    // The multi-line template's cells are read back with their line breaks.
    EXPECT_EQ(VenkalCopy(InterfaceLanguage::german)
                  .templateText(QString(), QStringLiteral("Title: {0}\n\nContent:\n{1}"),
                      { QStringLiteral("T"), QStringLiteral("C") }),
        QStringLiteral("Titel: T\n\nInhalt:\nC"));
}

TEST(LocalizationCatalogContentsTest, TellingRows)
{
    struct Case {
        InterfaceLanguage language;
        const char* english;
        const char* expected;
    };
    const Case cases[] = {
        { InterfaceLanguage::german, "Dashboard", "Übersicht" },
        { InterfaceLanguage::spanish, "Dashboard", "Panel" },
        { InterfaceLanguage::japanese, "Dark", "ダーク" },
        { InterfaceLanguage::korean, "Light", "라이트" },
        { InterfaceLanguage::french, "Creative", "Créatif" },
        { InterfaceLanguage::japanese, "Custom Agents", "カスタムエージェント" },
        { InterfaceLanguage::french, "5 tools", "5 outils" },
        { InterfaceLanguage::korean, "12 tools", "12개 도구" },
        { InterfaceLanguage::japanese, "3 tools", "3 個のツール" },
        { InterfaceLanguage::korean, "Step 2 of 5", "5단계 중 2단계" },
        { InterfaceLanguage::portuguese, "1 hr 5 min", "1 horas 5 minutos" },
        { InterfaceLanguage::japanese, "Alpha · Beta", "Alpha・Beta" },
        { InterfaceLanguage::german, "Alpha · Beta", "Alpha · Beta" },
        { InterfaceLanguage::korean, "2H 5M", "2H 5M" },
        { InterfaceLanguage::spanish, "Smart Reply", "Smart Reply" },
        { InterfaceLanguage::german, "Some shortcuts were reset.", "Einige Kurzbefehle wurden zurückgesetzt." },
        { InterfaceLanguage::japanese, "Recording", "録音中" },
        { InterfaceLanguage::japanese, "Update Required", "アップデートが必要です" },
        { InterfaceLanguage::korean, "Sign in with Google", "Google로 로그인" },
        { InterfaceLanguage::german, "Start Recording", "Aufnahme starten" },
        { InterfaceLanguage::french, "Press Super+Alt+V to start voice input.",
            "Appuyez sur Super+Alt+V pour démarrer la saisie vocale." },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VenkalCopy(c.language).text(QString(), QString::fromUtf8(c.english)), QString::fromUtf8(c.expected))
            << c.english;
    }
}

// One way of addressing the person per language. A row written in the other register is found by
// the words only that register uses, in the places where they can mean nothing else: German "Sie"
// and "Ihr…" capitalised inside a sentence (at its start they are "she", "they", "their" too);
// French tu-forms as words of their own ("ton" is also "tone", left out); Spanish usted and the
// imperatives of usted that open a sentence or a clause; Portuguese tu-forms; Japanese sentences
// that end in the plain form; Korean statements that end in the 해요 form (questions and requests
// keep theirs).
struct RegisterWords {
    const char* column;
    const char* register_;
    QRegularExpression otherRegister;
    // A capitalised polite pronoun counts only inside a sentence.
    bool insideASentenceOnly = false;
    // Rows that quote what a person writes to someone else, in that person's register.
    QStringList quotedSpeech {};
};

std::vector<RegisterWords> registerWordsOfEachLanguage()
{
    constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    const QString replySamples
        = QStringLiteral("Got it / I see what you mean / I'll take care of it / I'll get back to you");
    const QString sampleMessage = QStringLiteral(
        "Can we move tomorrow's design review to Thursday afternoon? I'd like to finish the prototype first.");
    std::vector<RegisterWords> languages;
    languages.push_back({ "german", "du",
        QRegularExpression(QStringLiteral("\\b(Sie|Ihnen|Ihr|Ihre|Ihren|Ihrem|Ihrer|Ihres)\\b"), unicode), true });
    languages.push_back({ "french", "vous",
        QRegularExpression(QStringLiteral("\\b[Tt](u|e|oi|a|es)\\b|\\b[Tt]['’](?=\\w)"), unicode), false,
        { replySamples } });
    languages.push_back({ "spanish", "tú",
        QRegularExpression(QStringLiteral("\\b[Uu]stedes?\\b|(?<=^|[.!?;:,]\\s|\\s[oy]\\s)(Ingrese|Introduzca|Vuelva|"
                                          "Seleccione|Intente|Especifique|Continúe|Confirme|Compruebe|Revise|Espere|"
                                          "Elija|Escriba|Pulse|Abra|Conecte|Active|Haga|Pruebe|Describa|Indique|"
                                          "Inténtelo|Conéctelo|Habilítelo|Actívelo|Asegúrese)\\b"),
            unicode | QRegularExpression::CaseInsensitiveOption) });
    languages.push_back({ "portuguese", "você",
        QRegularExpression(QStringLiteral("\\b([Tt](u|eu|ua|eus|uas|e|i)|[Cc]ontigo)\\b"), unicode), false,
        { replySamples } });
    languages.push_back({ "japanese", "です・ます",
        QRegularExpression(QStringLiteral("(だ|である|(?<![まで])した|った|ない|[ぁ-ゖ]る)[」』）)]*[。！]"), unicode) });
    languages.push_back({ "korean", "합니다 (statements)",
        QRegularExpression(
            QStringLiteral("(어요|아요|해요|에요|예요|돼요|워요)(?=[.!]|$)"), unicode | QRegularExpression::MultilineOption),
        false, { sampleMessage } });
    return languages;
}

// The first word of the other register in one cell, empty when there is none.
QString otherRegisterWordIn(const RegisterWords& words, const QString& cell)
{
    for (const QRegularExpressionMatch& match : words.otherRegister.globalMatch(cell)) {
        const QString before = cell.left(match.capturedStart()).trimmed();
        const bool opensASentence = before.isEmpty() || QStringLiteral(".!?:;–—…\n„“\"«(").contains(before.back());
        if (!words.insideASentenceOnly || !opensASentence)
            return match.captured().trimmed();
    }
    return {};
}

QStringList rowsInTheOtherRegister(const RegisterWords& words)
{
    QStringList found;
    for (const char* list : { "generated", "manual" }) {
        for (const char* kind : { "exact", "templates" }) {
            const QStringList lines = catalogTableLines(
                QStringLiteral(":/localization/%1_%2.tsv").arg(QLatin1String(list), QLatin1String(kind)));
            const qsizetype column
                = lines.isEmpty() ? -1 : lines.first().split(QLatin1Char('\t')).indexOf(QLatin1String(words.column));
            if (column < 0)
                return { QStringLiteral("no %1 column in %2_%3").arg(QLatin1String(words.column), QLatin1String(list),
                    QLatin1String(kind)) };
            for (const QString& line : lines.mid(1)) {
                const QStringList cells = line.split(QLatin1Char('\t'));
                if (cells.size() <= column || words.quotedSpeech.contains(cells.first()))
                    continue;
                const QString cell = QString(cells.at(column)).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
                if (const QString word = otherRegisterWordIn(words, cell); !word.isEmpty())
                    found << QStringLiteral("%1 (\"%2\")").arg(cell, word);
            }
        }
    }
    return found;
}

TEST(LocalizationCatalogContentsTest, EachLanguageAddressesThePersonInOneRegister)
{
    for (const RegisterWords& words : registerWordsOfEachLanguage()) {
        ASSERT_TRUE(words.otherRegister.isValid()) << words.column;
        const QStringList found = rowsInTheOtherRegister(words);
        EXPECT_TRUE(found.isEmpty()) << words.column << " is written in the " << words.register_
                                     << " register; these rows are not:\n"
                                     << found.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(LocalizationCatalogContentsTest, TheRegisterWordsLeaveTheSameWordsInOtherSensesAlone)
{
    // The look-alikes: German "sie"/"Sie"/"Ihre" for "it", "they", "their" at a sentence's start;
    // French "ton" (tone), "tête", "-t-"; a Spanish subjunctive inside a clause; Portuguese "TI";
    // Korean questions and requests; Japanese polite past and noun phrases.
    struct RegisterCase {
        const char* column;
        const char* cell;
        const char* otherRegisterWord;
    };
    const RegisterCase cases[] = {
        { "german", "Öffnet die Test-App. Sie sendet nichts, probiere sie aus.", "" },
        { "german", "Ihre Daten bleiben hier.", "" },
        { "german", "Wie möchten Sie antworten?", "Sie" },
        { "german", "Beschreibe, was Ihre Antwort will", "Ihre" },
        { "french", "Préserve le ton et la tête du texte, a-t-il dit.", "" },
        { "french", "Je vois ce que tu veux dire", "tu" },
        { "french", "Pour t’aider", "t’" },
        { "spanish", "Antes de que Venkal confirme el cambio, revisa la app.", "" },
        { "spanish", "El plan cambió. Ingrese la acción.", "Ingrese" },
        { "spanish", "Conéctala o actívala y vuelva a intentarlo.", "vuelva" },
        { "portuguese", "Você pulou o guia; a TI confirma.", "" },
        { "portuguese", "Entendo o que tu queres dizer", "tu" },
        { "japanese", "アシスタントを保存しました。作成のみ。いいですね。", "" },
        { "japanese", "アシスタントを保存した。", "した。" },
        { "korean", "재설정할까요? 다시 시도하세요. 완료했습니다.", "" },
        { "korean", "모두 준비됐어요", "어요" },
    };
    const std::vector<RegisterWords> languages = registerWordsOfEachLanguage();
    for (const RegisterCase& c : cases) {
        const auto words = std::find_if(languages.begin(), languages.end(),
            [&](const RegisterWords& each) { return QLatin1String(each.column) == QLatin1String(c.column); });
        ASSERT_NE(words, languages.end()) << c.column;
        EXPECT_EQ(otherRegisterWordIn(*words, QString::fromUtf8(c.cell)), QString::fromUtf8(c.otherRegisterWord))
            << c.column << ": " << c.cell;
    }
}

} // namespace
} // namespace venkal
