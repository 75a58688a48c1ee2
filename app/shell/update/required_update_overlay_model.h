#pragma once

#include "account/backend/update/venkal_update_info.h"

#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// The blocking layer shown while the backend declares this version unsupported: its texts in
// the interface language and its measures. Versions and the reason come from the server and
// are shown untranslated, as plain text.
struct RequiredUpdateOverlayModel {
    InterfaceLanguage language;
    VenkalUpdateInfo updateInfo;
    // Whether there is a page to send the user to: without one the download control, which
    // could open nothing, is not offered and the overlay says how to update instead.
    bool offersDownload = true;
    // Internal test mode's preview of the overlay can be taken away again (a control and
    // Escape); a real verdict cannot.
    bool offersClearPreview = false;

    static constexpr qreal dimOpacity = 0.48;
    static constexpr qreal stackWidth = 560.0;
    static constexpr qreal minimumStackHeight = 315.0;
    static constexpr qreal cardPadding = 24.0;
    static constexpr qreal outerMargin = 24.0;
    static constexpr qreal cornerRadius = 12.0;
    static constexpr qreal stackSpacing = 18.0;
    static constexpr qreal iconFrame = 46.0;
    static constexpr qreal iconSize = 28.0;
    static constexpr qreal creativeTitleSize = 23.0;

    QString title() const;
    QString subtitle() const;
    QString currentVersionTitle() const;
    QString currentVersionValue() const;
    QString latestVersionTitle() const;
    QString latestVersionValue() const;
    QString reasonLabel() const;
    // The verdict's reason, else its message, else the default reason.
    QString updateReasonText() const;
    QString downloadButtonTitle() const;
    QString quitButtonTitle() const;
    // Shown in place of the download control when there is no page to open.
    QString noDownloadPageText() const;
    QString clearPreviewButtonTitle() const;

    bool operator==(const RequiredUpdateOverlayModel&) const = default;

private:
    QString text(const QString& chinese, const QString& english) const;
};

}  // namespace venkal
