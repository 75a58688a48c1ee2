#include "program/venkal_app_delegate.h"

namespace venkal {

void VenkalAppDelegate::openURLs(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (m_googleSignInHandler && m_googleSignInHandler(url))
            continue;
        emit venkalIncomingURL(url);
    }
}

}  // namespace venkal

#include "moc_venkal_app_delegate.cpp"
