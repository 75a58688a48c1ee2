// The compiled-in lists: the shape of every row, and the rows the interface relies on.
#include "app/localization/venkal_copy.h"
#include "app/localization/venkal_localization_catalog.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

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
    EXPECT_EQ(templateKeys.size(), 238);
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
        { InterfaceLanguage::japanese, "Dark", "Dark" },
        { InterfaceLanguage::korean, "Light", "Light" },
        { InterfaceLanguage::french, "Creative", "Creative" },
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

} // namespace
} // namespace venkal
