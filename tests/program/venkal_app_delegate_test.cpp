#include "program/venkal_app_delegate.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(VenkalAppDelegate, OffersEachURLToSignInFirstAndPostsTheRest)
{
    VenkalAppDelegate delegate;
    QList<QUrl> offered;
    delegate.setGoogleSignInURLHandler([&](const QUrl& url) {
        offered.append(url);
        return url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
    });
    QSignalSpy posted(&delegate, &VenkalAppDelegate::venkalIncomingURL);

    const QUrl redirect(QStringLiteral("http://127.0.0.1:5000/callback?code=x"));
    const QUrl other(QStringLiteral("venkal-learning://card/1"));
    delegate.openURLs({redirect, other});

    EXPECT_EQ(offered, (QList<QUrl>{redirect, other}));
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).toUrl(), other);
}

TEST(VenkalAppDelegate, WithoutASignInHandlerEveryURLIsPosted)
{
    VenkalAppDelegate delegate;
    QSignalSpy posted(&delegate, &VenkalAppDelegate::venkalIncomingURL);
    delegate.openURLs({QUrl(QStringLiteral("venkal-learning://a")), QUrl(QStringLiteral("venkal-learning://b"))});
    EXPECT_EQ(posted.count(), 2);
}

}  // namespace
}  // namespace venkal
