#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

class BackgroundFileStore;
class UserDefaults;

// Where a store puts bytes that it read but could not decode, before it falls back to its
// default value. Without this the next save of the default would replace the user's
// document for good; with it the unreadable bytes stay beside the original, under a name
// that says when they were put there, and an earlier copy is never replaced.
//
// Each copy is noted in the log with its name and size, never its content.
class UnreadableDataQuarantine {
public:
    // ".corrupt-" and the UTC time in ISO 8601 basic form, e.g. ".corrupt-20261216T200035Z".
    static QString asideSuffix(const QDateTime& now);

    // A new file beside the storage key's file, named after it with the suffix ("-2", "-3"...
    // appended when that name is taken), unless a copy kept aside earlier ("<file>.corrupt-*")
    // already holds exactly these bytes: then that copy. The path of the copy, or nothing when
    // it could not be written; a caller that gets nothing should not save over the original.
    // `alreadyKept`, when given, says whether the copy is one kept earlier.
    static std::optional<QString> keepFileAside(BackgroundFileStore& files, const QString& storageKey,
        const QByteArray& bytes, const QDateTime& now = QDateTime::currentDateTimeUtc(), bool* alreadyKept = nullptr);

    // A data value under the storage key plus the suffix ("-2", "-3"... when taken), unless a
    // value kept aside earlier ("<key>.corrupt-*") already holds exactly these bytes: then that
    // one. The key of the copy.
    static QString keepDefaultsValueAside(UserDefaults& defaults, const QString& storageKey, const QByteArray& bytes,
        const QDateTime& now = QDateTime::currentDateTimeUtc());
};

} // namespace venkal
