#pragma once

#include "app/localization/interface_language.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace venkal {

// A date format of one interface language built from a skeleton (the fields it shows, such as
// "yMMMdjm"), in the Gregorian calendar and a given zone, with the locale's own order,
// separators and hour cycle from ICU's pattern generator. The same format writes and reads; it
// reads strictly and only a text it consumes whole. ICU stays behind this class.
class LocalizedDateFormat final {
public:
    LocalizedDateFormat(InterfaceLanguage language, const QString& skeleton, const QTimeZone& zone);
    // A format of the pattern itself ("MMM d, y, h:mm a") that reads what a person types: the
    // pattern and the language's day periods ("p.\u00A0m.") as `typingFolded` leaves them, for a
    // text folded the same way.
    static LocalizedDateFormat forTyping(InterfaceLanguage language, const QString& pattern, const QTimeZone& zone);
    // A text with what a person does not see or mean taken out: any kind of space (the locale
    // puts a narrow no-break space before "AM") and commas become one space between the parts.
    static QString typingFolded(const QString& text);
    // The patterns the skeletons give for the language, in their order; an empty one for a
    // skeleton ICU has no pattern for.
    static QStringList bestPatterns(InterfaceLanguage language, const QStringList& skeletons);
    ~LocalizedDateFormat();
    LocalizedDateFormat(LocalizedDateFormat&&) noexcept;
    LocalizedDateFormat& operator=(LocalizedDateFormat&&) noexcept;

    // False when ICU could not build the format; it then writes nothing and reads nothing.
    bool isValid() const;
    // The pattern the skeleton gave for the language, such as "MMM d, y, h:mm a".
    QString pattern() const;
    QString format(const QDateTime& instant) const;
    std::optional<QDateTime> parse(const QString& text) const;

    // ICU's locale of an interface language ("en_US", "ja_JP", ...).
    static const char* localeID(InterfaceLanguage language);

private:
    LocalizedDateFormat();
    void build(InterfaceLanguage language, const QString& pattern, const QTimeZone& zone, bool forTyping);

    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace venkal
