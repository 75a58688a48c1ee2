#include "app/updates/update_check_message.h"

#include "app/localization/venkal_copy.h"
#include "app/updates/venkal_update_check_result.h"

namespace venkal {

QString updateCheckOutcomeMessage(const VenkalCopy& copy, const VenkalUpdateCheckResult& result, const QString& current)
{
    using Outcome = VenkalUpdateCheckResult::Outcome;
    switch (result.outcome) {
    case Outcome::upToDate:
        return copy.templateText(QStringLiteral("Venkal 已是最新版本（{0}）。"),
            QStringLiteral("Venkal is up to date ({0})."), { current });
    case Outcome::updateAvailable:
        // Only a page that was opened is said to be open.
        if (result.downloadPage.isEmpty()) {
            return copy.templateText(QStringLiteral("新版本 {0} 已发布。请按安装此版本的方式安装新版本。"),
                QStringLiteral("Version {0} is available. Install it the way you installed this version."),
                { result.latestVersion });
        }
        return copy.templateText(QStringLiteral("新版本 {0} 已发布，下载页面已在浏览器中打开。"),
            QStringLiteral("Version {0} is available. Its download page is open in your browser."),
            { result.latestVersion });
    case Outcome::noFeedConfigured:
        return copy.text(QStringLiteral("此版本没有配置更新源，无法检查更新。"),
            QStringLiteral("This build has no update feed, so it cannot check for updates."));
    case Outcome::insecureFeed:
        return copy.text(QStringLiteral("更新源不是安全地址，未进行检查。"),
            QStringLiteral("The update feed is not a secure address, so it was not asked."));
    case Outcome::feedUnavailable:
        return copy.text(QStringLiteral("无法连接更新源，请稍后重试。"),
            QStringLiteral("The update feed could not be reached. Try again later."));
    case Outcome::invalidFeed:
        return copy.text(QStringLiteral("更新源返回的内容无法识别。"),
            QStringLiteral("The update feed answered with something Venkal cannot read."));
    }
    return {};
}

QString updateCheckRunningMessage(const VenkalCopy& copy)
{
    return copy.text(QStringLiteral("正在检查更新..."), QStringLiteral("Checking for updates..."));
}

}  // namespace venkal
