#include "insertion/hud/hud_input_field_paste.h"
#include "insertion/hud/status_hud_view_model.h"

#include <gtest/gtest.h>

#include <vector>

using namespace venkal;

namespace {

using ViewKind = StatusHUDController::Kind;

StatusHUDViewModel viewModelOf(ViewKind kind, QSize panel, int base = 44, int preview = 0)
{
    StatusHUDViewModel model;
    model.presentation.kind = kind;
    model.panelSize = panel;
    model.basePanelHeight = base;
    model.livePreviewHeight = preview;
    return model;
}

} // namespace

TEST(StatusHUDViewModelTest, BodiesVisualsAndColourRoles)
{
    using VM = StatusHUDViewModel;
    StatusHUDViewModel uploading = viewModelOf(ViewKind::uploading, QSize(348, 164), 164);
    uploading.presentation.showsDetail = true;
    uploading.presentation.detail = QStringLiteral("d");
    EXPECT_EQ(uploading.body(), VM::Body::processingBar) << "processing kinds never use the card";
    EXPECT_EQ(uploading.cardRect(), QRectF(0, 120, 348, 44)) << "the bar sits at the bottom of the panel";
    EXPECT_EQ(uploading.symbolName(), QStringLiteral("tray.and.arrow.up.fill"));
    uploading.presentation.symbolName = QStringLiteral("doc");
    EXPECT_EQ(uploading.symbolName(), QStringLiteral("doc"));
    StatusHUDViewModel waiting = uploading;
    waiting.presentation.actions = { StatusHUDController::Action { .title = QStringLiteral("Cancel") } };
    EXPECT_EQ(waiting.body(), VM::Body::expandedCard) << "a bar has no room for the choice it offers";

    const StatusHUDViewModel success = viewModelOf(ViewKind::success, QSize(206, 44));
    EXPECT_EQ(success.body(), VM::Body::compactCard);
    EXPECT_EQ(success.cardRect(), QRectF(0, 0, 206, 44));
    EXPECT_EQ(success.titleRole(), VM::TitleRole::hudStatusTitle);
    EXPECT_TRUE(success.glyphUsesLightStatusStyle());
    EXPECT_EQ(success.accentRole(false), VM::AccentRole::success);
    EXPECT_EQ(success.accentRole(true), VM::AccentRole::hudLightAccent);

    const StatusHUDViewModel error = viewModelOf(ViewKind::error, QSize(206, 44));
    EXPECT_EQ(error.titleRole(), VM::TitleRole::textPrimary);
    EXPECT_FALSE(error.glyphUsesLightStatusStyle());
    EXPECT_EQ(error.accentRole(true), VM::AccentRole::danger);
    EXPECT_EQ(error.cancelStyle(), VM::CancelStyle::iconButton);

    StatusHUDViewModel iconRecording = viewModelOf(ViewKind::recording, QSize(206, 44));
    EXPECT_EQ(iconRecording.leadingVisual(), VM::LeadingVisual::levelBars);
    iconRecording.presentation.appIconFallbackText = QStringLiteral("N");
    EXPECT_EQ(iconRecording.leadingVisual(), VM::LeadingVisual::applicationIcon);

    const StatusHUDViewModel live = viewModelOf(ViewKind::recording, QSize(280, 135), 44, 91);
    EXPECT_EQ(live.contentRect(), QRectF(0, 0, 280, 135));
    EXPECT_EQ(live.bodyRect(), QRectF(0, 91, 280, 44));
}

TEST(StatusHUDViewModelTest, PasteExpectationsAndFormatReadToken)
{
    struct Row {
        QString current;
        qsizetype start;
        qsizetype length;
        QString expected;
        bool complete;
    };
    const QString pasted = QStringLiteral("new");
    const std::vector<Row> rows {
        { QString(), 0, 0, QStringLiteral("new"), true },
        { QStringLiteral("old"), 0, 3, QStringLiteral("new"), true },
        { QStringLiteral("old"), 3, 0, QStringLiteral("oldnew"), false },
        { QStringLiteral("old"), 1, 1, QStringLiteral("onewd"), false },
    };
    for (const Row& row : rows) {
        const HUDInputFieldPaste paste { pasted, row.current, row.start, row.length };
        EXPECT_TRUE(paste.isValidSelection());
        EXPECT_EQ(paste.expectedText(), row.expected);
        EXPECT_EQ(paste.isCompleteReplacement(), row.complete) << row.current.toStdString();
    }
    EXPECT_FALSE((HUDInputFieldPaste { pasted, QStringLiteral("ab"), 1, 5 }.isValidSelection()));
    // A long paste keeps every character: nothing caps the expected text.
    const QString longText(100000, QLatin1Char('x'));
    EXPECT_EQ((HUDInputFieldPaste { longText, QString(), 0, 0 }.expectedText().size()), 100000);

    HUDInputFieldFormatReadToken token;
    const QUuid first = token.begin();
    EXPECT_TRUE(token.isCurrent(first));
    const QUuid second = token.begin();
    EXPECT_FALSE(token.isCurrent(first)) << "a new paste voids the read before";
    token.clear();
    EXPECT_FALSE(token.isCurrent(second));
}
