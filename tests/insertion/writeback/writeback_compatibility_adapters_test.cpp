#include "insertion/writeback/coordinator/writeback_compatibility_adapters.h"

#include <gtest/gtest.h>

using namespace venkal;

TEST(WritebackCompatibilityAdaptersTest, StandardRegistryHoldsThreeAdaptersInOrder)
{
    const auto registry = WritebackCompatibilityAdapterRegistry::standard({}, false);
    ASSERT_EQ(registry.adapters.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<WeChatDesktopWeakComposerAdapter>(registry.adapters[0]));
    EXPECT_TRUE(std::holds_alternative<ExcelSingleEmptyCellAdapter>(registry.adapters[1]));
    EXPECT_TRUE(std::holds_alternative<SublimeTextWindowEditorAdapter>(registry.adapters[2]));
    const QStringList ids { metadataOf(registry.adapters[0]).adapterID, metadataOf(registry.adapters[1]).adapterID,
        metadataOf(registry.adapters[2]).adapterID };
    EXPECT_EQ(ids, (QStringList { "wechat_desktop_weak_composer_v1", "excel_single_empty_cell_v1", "sublime_text_window_editor_v2" }));
    for (const auto& adapter : registry.adapters) {
        EXPECT_TRUE(metadataOf(adapter).exactNormalizedHosts.isEmpty());
        EXPECT_FALSE(metadataOf(adapter).positiveCaseIDs.isEmpty());
        EXPECT_FALSE(metadataOf(adapter).negativeCaseIDs.isEmpty());
    }
    EXPECT_EQ(metadataOf(registry.adapters[2]).exactBundleIdentifiers,
        (QSet<QString> { "com.sublimetext.3", "com.sublimetext.4" }));
}

TEST(WritebackCompatibilityAdaptersTest, ExcelVersionsAreClosedUnlessValidatedInTestMode)
{
    const QString key = QStringLiteral("VENKAL_EXCEL_SINGLE_CELL_VALIDATED_VERSIONS");
    struct Case {
        const char* name;
        std::optional<QString> value;
        bool testMode;
        QSet<QString> expected;
    };
    const std::vector<Case> cases {
        { "test mode off", QStringLiteral("16.89"), false, {} },
        { "two versions, doubled comma, spaces, newline, trailing comma", QStringLiteral(" 16.89 ,, 16.90 \n,"), true,
            { QStringLiteral("16.89"), QStringLiteral("16.90") } },
        { "absent", std::nullopt, true, {} },
        { "separators only", QStringLiteral(" ,\n, ,"), true, {} },
    };
    for (const auto& c : cases) {
        QHash<QString, QString> environment;
        if (c.value)
            environment.insert(key, *c.value);
        EXPECT_EQ(ExcelSingleEmptyCellQualification::validatedVersions(environment, c.testMode), c.expected) << c.name;
        const auto registry = WritebackCompatibilityAdapterRegistry::standard(environment, c.testMode);
        EXPECT_EQ(std::get<ExcelSingleEmptyCellAdapter>(registry.adapters[1]).validatedProductVersions, c.expected) << c.name;
    }
}
