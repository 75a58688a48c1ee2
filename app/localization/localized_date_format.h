#pragma once

#include "app/localization/interface_language.h"

#include <QDateTime>
#include <QString>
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
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace venkal
