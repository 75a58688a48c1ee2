#include "app/shell/about/about_page_model.h"

#include "app/shell/about/about_links_values.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/fixed_texts.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/chrome/venkal_contact.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/updates/update_check_message.h"
#include "app/updates/venkal_update_controller.h"
#include "platform/input/pasteboard.h"
#include "platform/session/url_opener.h"
#include "platform/system/process/info_dictionary.h"

#include <QLoggingCategory>
#include <QUuid>

Q_LOGGING_CATEGORY(lcAboutPage, "venkal.shell.about")

namespace venkal {

AboutPageModel::Links AboutPageModel::Links::build()
{
    Links links;
    links.privacyPolicy = securePage(QStringLiteral(VENKAL_PRIVACY_POLICY_URL));
    links.termsOfService = securePage(QStringLiteral(VENKAL_TERMS_OF_SERVICE_URL));
    links.supportEmail = QStringLiteral(VENKAL_SUPPORT_EMAIL).trimmed();
    return links;
}

std::optional<QUrl> AboutPageModel::Links::securePage(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

AboutPageModel::AboutPageModel(TarvoRootViewModel& root, Links links)
    : m_root(root)
    , m_links(std::move(links))
{
}

InterfaceLanguage AboutPageModel::language() const
{
    return m_root.language();
}

QString AboutPageModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(language()).text(chinese, english);
}

QString AboutPageModel::pageTitle() const
{
    return text(QStringLiteral("关于"), QStringLiteral("About"));
}

QString AboutPageModel::tagline(InterfaceLanguage language)
{
    return fixed_texts::text(QStringLiteral("about.tagline"), language);
}

QString AboutPageModel::version()
{
    return InfoDictionary::main().string(QStringLiteral("CFBundleShortVersionString")).value_or(QLatin1String(fallbackVersion));
}

QString AboutPageModel::versionString() const
{
    return VenkalCopy(language()).templateText(
        QStringLiteral("版本号：{0}"), QStringLiteral("Version: {0}"), { version() });
}

QList<AboutPageModel::Row> AboutPageModel::rows() const
{
    const auto row = [](RowKind kind, QString title, QString body, const QString& systemName,
                         std::optional<QString> leadingIcon, const QString& trailingIcon) {
        Row made { kind, std::move(title), std::move(body), systemName, std::move(leadingIcon), trailingIcon };
        made.controlLabel = made.title;
        made.controlSystemName = systemName;
        made.controlDesignIcon = trailingIcon;
        return made;
    };
    const QString arrow = QStringLiteral("ic_arrow_right");
    QList<Row> rows;

    Row privacy = row(RowKind::privacyPolicy, text(QStringLiteral("隐私政策"), QStringLiteral("Privacy policy")),
        text(QStringLiteral("了解我们如何收集、使用、保护和存储你的数据。"),
            QStringLiteral("See how we collect, use, protect, and store your data.")),
        "lock.shield.fill"_symbol, QStringLiteral("ic_permission"), arrow);
    privacy.destination = m_links.privacyPolicy;
    rows.append(privacy);

    Row terms = row(RowKind::termsOfService, text(QStringLiteral("用户协议"), QStringLiteral("Terms of service")),
        text(QStringLiteral("查看使用 Venkal 前需要了解的服务条款与责任边界。"),
            QStringLiteral("Review the terms and service boundaries for using Venkal.")),
        "doc.text.fill"_symbol, QStringLiteral("ic_common_text"), arrow);
    terms.destination = m_links.termsOfService;
    rows.append(terms);

    Row contact = row(RowKind::contact, VenkalContact::title(language()), m_links.supportEmail,
        "envelope.fill"_symbol, QStringLiteral("ic_email"), QStringLiteral("ic_copy"));
    contact.hasAction = !m_links.supportEmail.isEmpty();
    contact.actionCopied = m_root.contactCopyID().has_value();
    if (contact.actionCopied) {
        contact.controlLabel = text(QStringLiteral("已复制"), QStringLiteral("Copied"));
        contact.controlSystemName = "checkmark"_symbol;
        contact.controlDesignIcon.reset();
    }
    contact.controlHelp = contact.controlLabel;
    rows.append(contact);

    Row update = row(RowKind::checkForUpdates, text(QStringLiteral("检查更新"), QStringLiteral("Check for updates")),
        text(QStringLiteral("获取最新版本，重要版本会自动提示更新。"),
            QStringLiteral("Get the latest version. Critical updates are shown automatically.")),
        "arrow.triangle.2.circlepath"_symbol, std::nullopt, arrow);
    update.hasAction = true;
    update.controlHelp = update.title;
    if (m_updateCheckAsked) {
        const VenkalUpdateController& updater = m_root.state().updateController();
        const VenkalCopy copy(language());
        if (updater.isChecking())
            update.body = updateCheckRunningMessage(copy);
        else if (updater.lastResult())
            update.body = updateCheckOutcomeMessage(copy, *updater.lastResult(), updater.configuration().currentVersion);
    }
    rows.append(update);

    if (VenkalRuntimeFeatures::showsInternalTestUI()) {
        Row relaunch = row(RowKind::relaunchOnboarding,
            text(QStringLiteral("重新开始引导"), QStringLiteral("Re-launch onboarding")),
            text(QStringLiteral("再走一遍设置和教程。已经完成的步骤会直接跳过。"),
                QStringLiteral("Walk through the setup and tutorials again. Steps you have already done are skipped.")),
            "play.circle"_symbol, std::nullopt, arrow);
        relaunch.hasAction = true;
        relaunch.controlHelp = relaunch.title;
        rows.append(relaunch);
        Row reset = row(RowKind::resetOnboarding, text(QStringLiteral("重置引导进度"), QStringLiteral("Reset onboarding")),
            text(QStringLiteral("清除引导记录并从头开始。不会断开已连接的 app，也不会撤销任何权限。"),
                QStringLiteral("Clear onboarding progress and start over. Connected apps and permissions are left alone.")),
            "arrow.counterclockwise"_symbol, std::nullopt, arrow);
        reset.hasAction = true;
        reset.controlHelp = reset.title;
        rows.append(reset);
    }
    return rows;
}

void AboutPageModel::activate(RowKind kind)
{
    for (const Row& row : rows()) {
        if (row.kind != kind)
            continue;
        if (row.destination) {
            // The answer is not the page's to show.
            if (!m_root.state().urlOpener()->open(*row.destination))
                qCInfo(lcAboutPage) << "the desktop did not open a page of the About page";
            return;
        }
        break;
    }
    switch (kind) {
    case RowKind::contact:
        copyContact();
        break;
    case RowKind::checkForUpdates:
        checkForUpdates();
        break;
    case RowKind::relaunchOnboarding:
        relaunchOnboarding();
        break;
    case RowKind::resetOnboarding:
        requestOnboardingReset();
        break;
    case RowKind::privacyPolicy:
    case RowKind::termsOfService:
        break;
    }
}

void AboutPageModel::copyContact()
{
    if (m_links.supportEmail.isEmpty())
        return;
    const std::shared_ptr<SystemPasteboard>& pasteboard = m_root.state().pasteboard();
    // One write replaces what the clipboard held.
    const bool written = pasteboard
        && pasteboard->writeItem({ { QStringLiteral("text/plain"), m_links.supportEmail.toUtf8() } }).has_value();
    m_root.setContactCopyID(written ? std::optional<QUuid>(QUuid::createUuid()) : std::nullopt);
}

void AboutPageModel::checkForUpdates()
{
    m_updateCheckAsked = true;
    m_root.state().checkForUpdates(QStringLiteral("about"));
}

void AboutPageModel::relaunchOnboarding()
{
    m_root.state().analyticsTrackers().trackHomeInteraction(
        QStringLiteral("onboarding_relaunched"), QStringLiteral("onboarding"));
    m_root.presentOnboarding(TarvoRootViewModel::OnboardingEntryMode::initialSetup);
}

void AboutPageModel::requestOnboardingReset()
{
    m_root.setOnboardingResetConfirmationPresented(true);
}

}  // namespace venkal
