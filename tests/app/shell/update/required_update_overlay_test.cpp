#include "app/localization/interface_language.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/update/required_update_overlay_model.h"
#include "app/shell/update/required_update_overlay_widget.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace venkal {
namespace {

VenkalUpdateInfo overlayVerdict(std::optional<QString> reason, std::optional<QString> message)
{
    VenkalUpdateInfo info;
    info.updateReason = std::move(reason);
    info.rawMessage = std::move(message);
    return info;
}

TEST(RequiredUpdateOverlayModel, ReasonIsTheReasonElseTheMessageElseTheDefault)
{
    struct Row {
        std::optional<QString> reason;
        std::optional<QString> message;
        InterfaceLanguage language;
        QString shown;
    };
    const Row rows[] = {
        { QStringLiteral("Security fix"), QStringLiteral("Upgrade now"), InterfaceLanguage::english, QStringLiteral("Security fix") },
        { std::nullopt, QStringLiteral("Upgrade now"), InterfaceLanguage::chinese, QStringLiteral("Upgrade now") },
        { std::nullopt, std::nullopt, InterfaceLanguage::english,
            QStringLiteral("This version requires compatibility updates before you continue.") },
        { std::nullopt, std::nullopt, InterfaceLanguage::chinese, QStringLiteral("当前版本包含必须更新的兼容性变更。") },
    };
    for (const Row& row : rows) {
        const RequiredUpdateOverlayModel model { row.language, overlayVerdict(row.reason, row.message) };
        EXPECT_EQ(model.updateReasonText(), row.shown);
    }
}

TEST(RequiredUpdateOverlayModel, MissingVersionsAndTitlesPerLanguage)
{
    const RequiredUpdateOverlayModel english { InterfaceLanguage::english, VenkalUpdateInfo {} };
    EXPECT_EQ(english.currentVersionValue(), QStringLiteral("Unknown"));
    EXPECT_EQ(english.latestVersionValue(), QStringLiteral("Available"));
    EXPECT_EQ(english.title(), QStringLiteral("Update Required"));
    const RequiredUpdateOverlayModel chinese { InterfaceLanguage::chinese, VenkalUpdateInfo {} };
    EXPECT_EQ(chinese.currentVersionValue(), QStringLiteral("未知"));
    EXPECT_EQ(chinese.latestVersionValue(), QStringLiteral("可用"));
    EXPECT_EQ(chinese.title(), QStringLiteral("需要更新 Venkal"));
    EXPECT_EQ(chinese.quitButtonTitle(), QStringLiteral("退出 Venkal"));

    VenkalUpdateInfo versions;
    versions.clientVersion = QStringLiteral("1.2.0");
    versions.latestVersion = QStringLiteral("2.0.1");
    const RequiredUpdateOverlayModel shown { InterfaceLanguage::german, versions };
    EXPECT_EQ(shown.currentVersionValue(), QStringLiteral("1.2.0"));
    EXPECT_EQ(shown.latestVersionValue(), QStringLiteral("2.0.1"));
}

TEST(RequiredUpdateOverlayWidget, ServerTextsArePlainAndVersionsStayOnOneLine)
{
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    VenkalUpdateInfo info;
    info.clientVersion = QStringLiteral("1.0.0-") + QString(300, QLatin1Char('x')) + QStringLiteral("-end");
    info.updateReason = QStringLiteral("<b>bold</b> <a href='file:///etc/passwd'>link</a>");
    int downloads = 0;
    int quits = 0;
    RequiredUpdateOverlayWidget overlay(
        { InterfaceLanguage::english, info }, [&] { ++downloads; }, [&] { ++quits; });
    overlay.resize(1120, 720);
    overlay.show();

    auto* reason = overlay.findChild<QLabel*>(QStringLiteral("required-update-reason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->textFormat(), Qt::PlainText);
    EXPECT_EQ(reason->text(), *info.updateReason);
    for (QLabel* label : overlay.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();

    auto* current = overlay.findChild<QLabel*>(QStringLiteral("required-update-current-value"));
    ASSERT_NE(current, nullptr);
    EXPECT_FALSE(current->wordWrap());
    EXPECT_TRUE(current->text().startsWith(QStringLiteral("1.0.0-")));
    EXPECT_TRUE(current->text().endsWith(QStringLiteral("-end")));
    EXPECT_TRUE(current->text().contains(QChar(0x2026)));

    // 560 points of stack and 24 on each side, whatever the texts.
    EXPECT_EQ(overlay.card()->width(), 608);
    EXPECT_GE(overlay.card()->height(), 315 + 48);

    overlay.findChild<QAbstractButton*>(QStringLiteral("required-update-download"))->click();
    overlay.findChild<QAbstractButton*>(QStringLiteral("required-update-download"))->click();
    EXPECT_EQ(downloads, 2);
    EXPECT_EQ(quits, 0);
    overlay.findChild<QAbstractButton*>(QStringLiteral("required-update-quit"))->click();
    EXPECT_EQ(quits, 1);
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
}

}  // namespace
}  // namespace venkal
