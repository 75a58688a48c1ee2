#include "app/shell/update/required_update_overlay_model.h"

#include "app/localization/interface_language.h"

namespace venkal {

QString RequiredUpdateOverlayModel::text(const QString& chinese, const QString& english) const
{
    return interface_language::localized(language, chinese, english);
}

QString RequiredUpdateOverlayModel::title() const
{
    return text(QStringLiteral("需要更新 Venkal"), QStringLiteral("Update Required"));
}

QString RequiredUpdateOverlayModel::subtitle() const
{
    return text(QStringLiteral("当前版本已不再支持。请更新到最新版本后继续使用。"),
        QStringLiteral("This version is no longer supported. Update to the latest version to continue."));
}

QString RequiredUpdateOverlayModel::currentVersionTitle() const
{
    return text(QStringLiteral("当前版本"), QStringLiteral("Current version"));
}

QString RequiredUpdateOverlayModel::currentVersionValue() const
{
    return updateInfo.clientVersion.value_or(text(QStringLiteral("未知"), QStringLiteral("Unknown")));
}

QString RequiredUpdateOverlayModel::latestVersionTitle() const
{
    return text(QStringLiteral("最新版本"), QStringLiteral("Latest version"));
}

QString RequiredUpdateOverlayModel::latestVersionValue() const
{
    return updateInfo.latestVersion.value_or(text(QStringLiteral("可用"), QStringLiteral("Available")));
}

QString RequiredUpdateOverlayModel::reasonLabel() const
{
    return text(QStringLiteral("更新原因"), QStringLiteral("Update reason"));
}

QString RequiredUpdateOverlayModel::updateReasonText() const
{
    if (updateInfo.updateReason)
        return *updateInfo.updateReason;
    if (updateInfo.rawMessage)
        return *updateInfo.rawMessage;
    return text(QStringLiteral("当前版本包含必须更新的兼容性变更。"),
        QStringLiteral("This version requires compatibility updates before you continue."));
}

QString RequiredUpdateOverlayModel::downloadButtonTitle() const
{
    return text(QStringLiteral("下载更新"), QStringLiteral("Download Update"));
}

QString RequiredUpdateOverlayModel::quitButtonTitle() const
{
    return text(QStringLiteral("退出 Venkal"), QStringLiteral("Quit Venkal"));
}

QString RequiredUpdateOverlayModel::noDownloadPageText() const
{
    return text(QStringLiteral("此版本没有下载页面。请按安装此版本的方式安装最新版本，然后重新打开 Venkal。"),
        QStringLiteral("This build names no download page. Install the latest version the way you installed this one, "
                       "then open Venkal again."));
}

QString RequiredUpdateOverlayModel::clearPreviewButtonTitle() const
{
    return text(QStringLiteral("关闭强更预览"), QStringLiteral("Clear force preview"));
}

}  // namespace venkal
