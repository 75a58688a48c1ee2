// The glossary builder: when it may generate, the states of its review section, the alias
// editing rule, the import hand-over, and the sheet over correction learning's local
// generation.

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/runtime_status_model.h"
#include "learning/learning_service.h"
#include "learning/views/dictionary_bootstrap_sheet_model.h"
#include "learning/views/dictionary_bootstrap_sheet_widget.h"
#include "learning/views/dictionary_sheets.h"
#include "platform/linux/json_user_defaults.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

SuggestedDictionaryEntry glossaryRow(const QString& preferred, const QStringList& aliases, bool selected = true)
{
    SuggestedDictionaryEntry row;
    row.id = QUuid::createUuid();
    row.preferred = preferred;
    row.aliases = aliases;
    row.isSelected = selected;
    return row;
}

class GlossaryBuilder : public ::testing::Test {
protected:
    GlossaryBuilder()
    {
        hub = std::make_unique<AppState>(testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle), HubServices {});
        actions.generate = [this](const QString& context, const QString& names, const QString& sample,
                               std::function<void(DictionaryBootstrapActions::Result)> done) {
            asked << context + QLatin1Char('|') + names + QLatin1Char('|') + sample;
            pending = std::move(done);
        };
        actions.importSuggestions = [this](const QList<SuggestedDictionaryEntry>& rows, const QString& source) {
            imported = rows;
            importSource = source;
            return importCount;
        };
    }
    std::unique_ptr<DictionaryBootstrapSheetModel> makeModel()
    {
        return std::make_unique<DictionaryBootstrapSheetModel>(*hub, actions, [this] { ++dismissed; });
    }

    QTemporaryDir storeDir;
    std::shared_ptr<JsonUserDefaults> defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("com.venkal.glossary-test"),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), std::chrono::milliseconds(0));
    LifecycleNotices lifecycle;
    std::unique_ptr<AppState> hub;
    DictionaryBootstrapActions actions;
    QStringList asked;
    std::function<void(DictionaryBootstrapActions::Result)> pending;
    QList<SuggestedDictionaryEntry> imported;
    QString importSource;
    qint64 importCount = 0;
    int dismissed = 0;
};

TEST_F(GlossaryBuilder, GeneratesOnlyWithSomeInputAndOneAtATime)
{
    const auto model = makeModel();
    model->setContextDescription(QStringLiteral("  \n "));
    model->setSampleText(QStringLiteral("\t"));
    EXPECT_FALSE(model->canGenerate());
    model->generateSuggestions();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(model->section(), DictionaryBootstrapSheetModel::Section::empty);

    model->setNamedTerms(QStringLiteral("Kafka"));
    EXPECT_TRUE(model->canGenerate());
    model->generateSuggestions();
    model->generateSuggestions();
    EXPECT_EQ(asked, QStringList { QStringLiteral("  \n |Kafka|\t") });
    EXPECT_EQ(model->section(), DictionaryBootstrapSheetModel::Section::generating);

    pending(QList<SuggestedDictionaryEntry> {});
    EXPECT_EQ(model->section(), DictionaryBootstrapSheetModel::Section::noNewTerms);
    EXPECT_EQ(model->generateTitle(), QStringLiteral("Regenerate"));
    EXPECT_EQ(model->emptyText(),
        QStringLiteral("No new terms were generated. Add more specific context, names, or sample text and try again."));

    // A failure empties the list and shows its message; a regeneration replaces everything.
    model->generateSuggestions();
    pending(QStringLiteral("The text model returned empty content."));
    EXPECT_EQ(model->section(), DictionaryBootstrapSheetModel::Section::failed);
    EXPECT_EQ(model->generationError(), QStringLiteral("The text model returned empty content."));
    model->generateSuggestions();
    EXPECT_TRUE(model->generationError().isEmpty());
    pending(QList<SuggestedDictionaryEntry> { glossaryRow(QStringLiteral("Kafka"), { QStringLiteral("kafca") }) });
    EXPECT_EQ(model->section(), DictionaryBootstrapSheetModel::Section::review);
}

TEST_F(GlossaryBuilder, AliasTextSplitsAtTheAsciiCommaAndKeepsOneSpellingPerTerm)
{
    EXPECT_EQ(DictionaryBootstrapSheetModel::parseAliases(QStringLiteral("Foo, foo,, F-O-O , Bar")),
        QStringList({ QStringLiteral("Foo"), QStringLiteral("Bar") }));
    EXPECT_EQ(DictionaryBootstrapSheetModel::parseAliases(QStringLiteral("甲，乙")), QStringList { QStringLiteral("甲，乙") });
}

TEST_F(GlossaryBuilder, ImportTakesTheWholeListAndClosesOnlyAfterSomethingWasImported)
{
    const auto model = makeModel();
    model->setNamedTerms(QStringLiteral("x"));
    model->generateSuggestions();
    const SuggestedDictionaryEntry kept = glossaryRow(QStringLiteral("Kafka"), { QStringLiteral("kafca") });
    const SuggestedDictionaryEntry unticked = glossaryRow(QStringLiteral("Flink"), { QStringLiteral("flinc") }, false);
    pending(QList<SuggestedDictionaryEntry> { kept, unticked });
    EXPECT_EQ(model->selectedCountText(), QStringLiteral("1 selected"));
    model->setSelected(kept.id, false);
    EXPECT_FALSE(model->canImport());
    model->setSelected(kept.id, true);

    model->importSelectedSuggestions();
    EXPECT_EQ(imported.size(), 2);
    EXPECT_EQ(importSource, QStringLiteral("dictionary_bootstrap_sheet"));
    EXPECT_EQ(dismissed, 0);

    importCount = 3;
    model->importSelectedSuggestions();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(hub->runtimeStatus().statusMessage(), QStringLiteral("Imported 3 terms."));
}

TEST_F(GlossaryBuilder, SheetOverCorrectionLearningGeneratesLocallyAndShowsTheRows)
{
    HubServices services;
    auto learning = std::make_unique<LearningService>();
    LearningService* service = learning.get();
    services.learning = std::move(learning);
    hub.reset();
    hub = std::make_unique<AppState>(testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle), std::move(services));
    DictionaryBootstrapSheetWidget widget(std::make_unique<DictionaryBootstrapSheetModel>(
        *hub, dictionary_sheets::bootstrapActions(service->correctionLearning(), *hub), [] { }));
    widget.resize(760, 720);
    widget.show();
    auto* generate = widget.findChild<QAbstractButton*>(QStringLiteral("generate"));
    auto* importButton = widget.findChild<QAbstractButton*>(QStringLiteral("import"));
    ASSERT_TRUE(generate && importButton);
    EXPECT_FALSE(generate->isEnabled());
    EXPECT_FALSE(importButton->isEnabled());
    widget.model().setNamedTerms(QStringLiteral("Kafka / kafca"));
    EXPECT_TRUE(generate->isEnabled());
    generate->click();
    EXPECT_NE(widget.findChild<QWidget*>(QStringLiteral("progress")), nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return widget.findChild<QWidget*>(QStringLiteral("suggestion-0")) != nullptr; },
        "the suggestions"));
    EXPECT_TRUE(importButton->isEnabled());
    EXPECT_NE(widget.findChild<QWidget*>(QStringLiteral("suggestion-0"))->findChild<QWidget*>(QStringLiteral("reason")), nullptr);
}

} // namespace
} // namespace venkal
