#include "app/updates/venkal_update_controller.h"

#include "app/hub/hub_queries.h"
#include "app/venkal_update_feed_values.h"
#include "platform/system/network/capped_reply_body.h"
#include "platform/session/url_opener.h"
#include "platform/system/files/user_defaults.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcUpdates, "venkal.updates")

using Outcome = VenkalUpdateCheckResult::Outcome;

bool isHttpsWithHost(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

// Plain http is tolerated only for a feed served from this machine (a local mirror, a test
// server): nothing on the network can then alter the answer.
bool isAcceptableFeedURL(const QUrl& url)
{
    if (isHttpsWithHost(url))
        return true;
    if (!url.isValid() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost");
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};

VenkalUpdateCheckResult readFeed(const QByteArray& body, const VenkalUpdateController::Configuration& configuration)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return { Outcome::invalidFeed, {}, {} };
    const QJsonObject feed = document.object();
    const QString latest = feed.value(QLatin1String("latest_version")).toString().trimmed();
    const QVersionNumber latestNumber = QVersionNumber::fromString(latest);
    if (latestNumber.isNull())
        return { Outcome::invalidFeed, {}, {} };
    const QVersionNumber current = QVersionNumber::fromString(configuration.currentVersion);
    // A build that does not know its own version cannot be newer than anything published.
    if (!current.isNull() && QVersionNumber::compare(latestNumber, current) <= 0)
        return { Outcome::upToDate, latest, {} };
    const QUrl feedPage(feed.value(QLatin1String("download_page_url")).toString().trimmed(), QUrl::StrictMode);
    const QUrl page = isHttpsWithHost(feedPage) ? feedPage : configuration.downloadPageURL;
    return { Outcome::updateAvailable, latest, page };
}

// Runs without touching the controller, so a controller destroyed meanwhile is no hazard: the
// network manager is shared and the result is dropped by the caller's context guard.
QCoro::Task<VenkalUpdateCheckResult> fetchFeed(
    std::shared_ptr<QNetworkAccessManager> network, VenkalUpdateController::Configuration configuration)
{
    if (configuration.feedURL.isEmpty())
        co_return VenkalUpdateCheckResult { Outcome::noFeedConfigured, {}, {} };
    if (!isAcceptableFeedURL(configuration.feedURL))
        co_return VenkalUpdateCheckResult { Outcome::insecureFeed, {}, {} };

    QNetworkRequest request(configuration.feedURL);
    request.setTransferTimeout(VenkalUpdateController::feedTimeoutMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network->get(request));
    CappedReplyBody body(reply.get(), VenkalUpdateController::maximumFeedBytes);
    if (!reply->isFinished()) {
        auto awaitedReply = qCoro(reply.get());
        co_await awaitedReply.waitForFinished();
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!body.finish() || reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        qCInfo(lcUpdates) << "update feed unavailable, status" << status << "error" << reply->error();
        co_return VenkalUpdateCheckResult { Outcome::feedUnavailable, {}, {} };
    }
    co_return readFeed(body.take(), configuration);
}

}  // namespace

const QString VenkalUpdateController::automaticChecksKey = QStringLiteral("venkal.updates.automatic-checks.v1");

VenkalUpdateController::Configuration VenkalUpdateController::buildConfiguration()
{
    return Configuration { QUrl(QStringLiteral(VENKAL_UPDATE_FEED_URL), QUrl::StrictMode), downloadPageURL(),
        runtimeAppVersionString() };
}

QUrl VenkalUpdateController::downloadPageURL()
{
    return QUrl(QStringLiteral(VENKAL_DOWNLOAD_PAGE_URL), QUrl::StrictMode);
}

VenkalUpdateController::VenkalUpdateController(std::shared_ptr<UserDefaults> defaults,
    std::shared_ptr<UrlOpener> urlOpener, Configuration configuration, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
    , m_urlOpener(std::move(urlOpener))
    , m_configuration(std::move(configuration))
{
}

VenkalUpdateController::~VenkalUpdateController() = default;

void VenkalUpdateController::startUpdater()
{
    if (m_started)
        return;
    m_network = std::make_shared<QNetworkAccessManager>();
    m_started = true;
}

void VenkalUpdateController::checkForUpdates()
{
    startUpdater();
    startCheck(true);
}

void VenkalUpdateController::checkForUpdatesInBackground(bool respectingUserPreference)
{
    startUpdater();
    if (respectingUserPreference && !automaticallyChecksForUpdates())
        return;
    startCheck(false);
}

bool VenkalUpdateController::automaticallyChecksForUpdates() const
{
    if (!m_defaults || !m_defaults->contains(automaticChecksKey))
        return true;
    return m_defaults->boolValue(automaticChecksKey);
}

void VenkalUpdateController::setAutomaticallyChecksForUpdates(bool enabled)
{
    const bool changed = enabled != automaticallyChecksForUpdates();
    if (m_defaults)
        m_defaults->set(automaticChecksKey, enabled);
    if (changed)
        Q_EMIT automaticallyChecksForUpdatesChanged();
}

void VenkalUpdateController::startCheck(bool interactive)
{
    // A user's check that joins a running background one still opens the page it finds.
    m_pendingInteractive = m_pendingInteractive || interactive;
    if (m_checking)
        return;
    m_checking = true;
    Q_EMIT isCheckingChanged();
    // Started from the event loop so that the caller returns before anything is reported.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QCoro::connect(fetchFeed(m_network, m_configuration), this,
                [this](const VenkalUpdateCheckResult& result) { finishCheck(result); });
        },
        Qt::QueuedConnection);
}

void VenkalUpdateController::finishCheck(const VenkalUpdateCheckResult& result)
{
    const bool interactive = m_pendingInteractive;
    m_pendingInteractive = false;
    m_checking = false;
    m_lastResult = result;
    if (interactive && result.outcome == Outcome::updateAvailable && !result.downloadPage.isEmpty() && m_urlOpener)
        m_urlOpener->open(result.downloadPage);
    Q_EMIT isCheckingChanged();
    Q_EMIT checkFinished(result, interactive);
}

QUrl VenkalUpdateController::downloadPageFor(const std::optional<VenkalUpdateInfo>& verdict) const
{
    const QUrl page = verdict ? verdict->downloadPage(m_configuration.downloadPageURL) : m_configuration.downloadPageURL;
    return page.isEmpty() || !page.isValid() ? QUrl() : page;
}

bool VenkalUpdateController::openDownloadPage(const std::optional<VenkalUpdateInfo>& verdict)
{
    const QUrl page = downloadPageFor(verdict);
    if (page.isEmpty() || !m_urlOpener)
        return false;
    return m_urlOpener->open(page);
}

}  // namespace venkal

#include "moc_venkal_update_controller.cpp"
