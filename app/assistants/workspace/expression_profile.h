#pragma once

#include "app/design/images/venkal_profile_avatar_style.h"
#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// What the user told the system about themself: how to be addressed, who they are, where
// and on which platforms they write, the tone they want, a sample of their phrasing, and the
// avatar shown for them. Stored keys this build does not know stay in `otherFields` as read
// and are written back unchanged.
struct ExpressionProfile {
    QString displayName;
    QString identity;
    QString commonScenarios;
    QString commonPlatforms;
    QString desiredTone;
    QString samplePhrase;
    VenkalProfileAvatarStyle avatarStyle = VenkalProfileAvatarStyle::monogram;
    QJsonObject otherFields;

    static ExpressionProfile empty() { return {}; }

    // Every key is optional (missing or null gives the empty text, or the monogram); a value
    // of the wrong type, or an avatar that is none of the eight stored names, fails the profile.
    static JsonResult<ExpressionProfile> decode(const QJsonValue& value, const QString& path = {});
    // All seven keys, empty texts included.
    QJsonObject toJson() const;

    // Every text field trimmed of white space and line breaks at both ends; inner spacing and
    // the avatar untouched. Every path that stores a profile stores this.
    ExpressionProfile normalized() const;
    // Name, identity and sample phrase all blank; the other texts and the avatar do not count.
    bool isEmpty() const;
    // The digest sent with AI dictation: the non-blank trimmed name, identity and sample
    // phrase as one line of JSON with sorted keys; none for an empty profile.
    std::optional<QString> profileContextJSONString() const;

    bool operator==(const ExpressionProfile&) const = default;
};

} // namespace venkal
