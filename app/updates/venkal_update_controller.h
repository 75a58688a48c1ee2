#pragma once

#include "app/updates/venkal_update_check_result.h"
#include "account/backend/update/venkal_update_info.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace venkal {

class UrlOpener;
class UserDefaults;

// The application's updater: it reads a small JSON feed over HTTPS and, when the feed names a
// newer version, sends the user to the download page. It never downloads or runs code.
//
// The feed is one JSON object:
//   { "latest_version": "1.4.0", "download_page_url": "https://…" }
// "download_page_url" is optional (the build's download page stands in); it is used only when
// it is https.
//
// GUI thread only. Every check returns at once; its result arrives later through
// checkFinished(). A check asked for while one runs joins it instead of starting another.
class VenkalUpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
            setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)

public:
    struct Configuration {
        QUrl feedURL;          // empty: no feed, every check reports noFeedConfigured
        QUrl downloadPageURL;  // the product's download page
        QString currentVersion;
    };

    // The user-defaults key of the automatic-check setting (on when absent).
    static const QString automaticChecksKey;
    // Feed answers larger than this are refused.
    static constexpr qint64 maximumFeedBytes = 64 * 1024;
    static constexpr int feedTimeoutMilliseconds = 30'000;

    // The feed and download page this build was configured with, and the running version.
    static Configuration buildConfiguration();
    // The product's download page of this build (empty when the build names none).
    static QUrl downloadPageURL();

    VenkalUpdateController(std::shared_ptr<UserDefaults> defaults, std::shared_ptr<UrlOpener> urlOpener,
        Configuration configuration, QObject* parent = nullptr);
    ~VenkalUpdateController() override;

    // The user's own check: when an update is found its download page is opened.
    void checkForUpdates();
    // The silent check. With `respectingUserPreference`, nothing is asked while the user has
    // switched automatic checks off. An update found is only reported.
    void checkForUpdatesInBackground(bool respectingUserPreference);

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool enabled);

    // Whether the updater has been started: by the first check of either kind.
    bool isUpdaterStarted() const { return m_started; }
    bool isChecking() const { return m_checking; }
    const Configuration& configuration() const { return m_configuration; }
    const std::optional<VenkalUpdateCheckResult>& lastResult() const { return m_lastResult; }

    // Opens the page for a required-update verdict (the overlay's action): the verdict's https
    // update address, else the download page. False when there is nothing to open or the
    // desktop refused it.
    bool openDownloadPage(const std::optional<VenkalUpdateInfo>& verdict = std::nullopt);
    // The page openDownloadPage would open for the verdict; empty when there is none, so that
    // a control that could open nothing is not offered.
    QUrl downloadPageFor(const std::optional<VenkalUpdateInfo>& verdict = std::nullopt) const;

Q_SIGNALS:
    void automaticallyChecksForUpdatesChanged();
    void isCheckingChanged();
    // `interactive` tells whether the check was the user's own.
    void checkFinished(const venkal::VenkalUpdateCheckResult& result, bool interactive);

private:
    void startUpdater();
    void startCheck(bool interactive);
    void finishCheck(const VenkalUpdateCheckResult& result);

    std::shared_ptr<UserDefaults> m_defaults;
    std::shared_ptr<UrlOpener> m_urlOpener;
    Configuration m_configuration;
    std::shared_ptr<QNetworkAccessManager> m_network;
    bool m_started = false;
    bool m_checking = false;
    bool m_pendingInteractive = false;
    std::optional<VenkalUpdateCheckResult> m_lastResult;
};

}  // namespace venkal
