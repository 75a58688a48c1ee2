#include "learning/card-views/learning_card_hud_model.h"

#include "learning/cards/learning_card_inbox.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

LearningCardInbox::Entry hudInboxEntry(int second)
{
    return LearningCardInbox::Entry { QUuid::createUuid(), QDateTime(QDate(2026, 12, 28), QTime(10, 0, second), Qt::UTC),
        LearningCard(CompactLearningCard { "a", "b" }), 2, InterfaceLanguage::english, std::nullopt, std::nullopt };
}

std::unique_ptr<LearningCardHUDModel> hudModel(LearningCardFormat format)
{
    switch (format) {
    case LearningCardFormat::legacyV1:
        return std::make_unique<LearningCardHUDModel>(LearningCard(LegacyLearningCard { "why", {} }), 3, InterfaceLanguage::english, std::nullopt);
    case LearningCardFormat::compactV1:
        return std::make_unique<LearningCardHUDModel>(LearningCard(CompactLearningCard { "a", "b" }), 2, InterfaceLanguage::english, std::nullopt);
    case LearningCardFormat::selectiveV2:
        return std::make_unique<LearningCardHUDModel>(LearningCard(SelectiveLearningCard {}), 0, InterfaceLanguage::english, std::nullopt);
    case LearningCardFormat::contrastiveV3:
        return std::make_unique<LearningCardHUDModel>(LearningCard(ContrastiveLearningCard {}), 0, InterfaceLanguage::english, std::nullopt);
    }
    return std::make_unique<LearningCardHUDModel>(LearningCard(CompactLearningCard { "a", "b" }), 2, InterfaceLanguage::english, std::nullopt);
}

TEST(LearningCardHUDModel, MirrorsTheInboxAndPublishesOnlyChanges)
{
    LearningCardHUDModel model(LearningCard(CompactLearningCard { "a", "b" }), 2, InterfaceLanguage::english, std::nullopt);
    QSignalSpy changes(&model, &LearningCardHUDModel::changed);
    LearningCardInbox inbox;
    EXPECT_FALSE(model.update(inbox)) << "an empty inbox is what the model starts with";
    EXPECT_FALSE(model.currentPosition());
    EXPECT_FALSE(model.canGoPrevious());
    EXPECT_FALSE(model.canGoNext());
    EXPECT_EQ(changes.size(), 0);

    inbox.enqueue(hudInboxEntry(1));
    EXPECT_TRUE(model.update(inbox));
    EXPECT_EQ(model.currentPosition(), 1);
    EXPECT_EQ(model.cardCount(), 1);
    EXPECT_FALSE(model.showsNavigation()) << "one card";
    const qsizetype published = changes.size();
    EXPECT_GT(published, 0);
    EXPECT_FALSE(model.update(inbox)) << "right after a change";
    EXPECT_EQ(changes.size(), published) << "a quiet inbox publishes nothing";

    inbox.enqueue(hudInboxEntry(2));
    EXPECT_TRUE(model.update(inbox));
    EXPECT_TRUE(model.showsNavigation());
    EXPECT_EQ(model.pendingCount(), 1);
    EXPECT_FALSE(model.canGoPrevious());
    EXPECT_TRUE(model.canGoNext());
    inbox.next();
    EXPECT_TRUE(model.update(inbox));
    EXPECT_EQ(model.currentPosition(), 2);
    EXPECT_TRUE(model.canGoPrevious());
    EXPECT_FALSE(model.canGoNext());

    inbox.isPendingEntry = true;
    EXPECT_TRUE(model.update(inbox));
    EXPECT_TRUE(model.isPendingEntry());
}

TEST(LearningCardHUDModel, KeyboardInteractionByFormatExpansionAndPending)
{
    struct KeyboardCase {
        LearningCardFormat format;
        bool collapsed;
        bool expanded;
    };
    for (const KeyboardCase& c : { KeyboardCase { LearningCardFormat::legacyV1, false, true },
             KeyboardCase { LearningCardFormat::compactV1, false, true }, KeyboardCase { LearningCardFormat::selectiveV2, true, true },
             KeyboardCase { LearningCardFormat::contrastiveV3, true, true } }) {
        SCOPED_TRACE(int(c.format));
        const std::unique_ptr<LearningCardHUDModel> owned = hudModel(c.format);
        LearningCardHUDModel& model = *owned;
        EXPECT_EQ(model.allowsKeyboardInteraction(), c.collapsed);
        model.setExpanded(true);
        EXPECT_EQ(model.allowsKeyboardInteraction(), c.expanded);
        LearningCardInbox pending;
        pending.isPendingEntry = true;
        pending.isExpanded = true;
        model.update(pending);
        EXPECT_FALSE(model.allowsKeyboardInteraction()) << "never while pending";
    }
}

TEST(LearningCardHUDModel, TheFirstPanelHeightAlwaysPublishes)
{
    const std::unique_ptr<LearningCardHUDModel> owned = hudModel(LearningCardFormat::compactV1);
    LearningCardHUDModel& model = *owned;
    QSignalSpy changes(&model, &LearningCardHUDModel::changed);
    model.setPanelHeight(0);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(model.panelHeight(), 0.0);
    model.setPanelHeight(0);
    EXPECT_EQ(changes.size(), 1);
    model.setPanelHeight(120);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(model.panelWidth(), LearningCardHUDModel::defaultPanelWidth);
}

} // namespace
} // namespace venkal
