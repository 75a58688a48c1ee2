#include "app/localization/localized_date_format.h"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <vector>

namespace venkal {

namespace {

icu::UnicodeString icuText(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString qtText(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The zone in ICU: a named zone ICU knows by the same name, else a zone fixed at the offset the
// Qt zone has now (Qt's fixed zones are named "UTC+05:30", which ICU does not know).
icu::TimeZone* icuZone(const QTimeZone& zone)
{
    const QTimeZone valid = zone.isValid() ? zone : QTimeZone::utc();
    const QByteArray id = valid.id();
    std::unique_ptr<icu::TimeZone> named(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
    if (named && *named != icu::TimeZone::getUnknown())
        return named.release();
    const int offset = valid.offsetFromUtc(QDateTime::currentDateTimeUtc());
    return new icu::SimpleTimeZone(offset * 1000, icu::UnicodeString::fromUTF8(id.constData()));
}

} // namespace

struct LocalizedDateFormat::Parts {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

const char* LocalizedDateFormat::localeID(InterfaceLanguage language)
{
    static constexpr std::array<const char*, 8> locales { "en_US", "es_ES", "de_DE", "fr_FR", "pt_PT", "zh_CN", "ja_JP", "ko_KR" };
    return locales.at(static_cast<std::size_t>(language));
}

LocalizedDateFormat::LocalizedDateFormat()
    : m_parts(std::make_unique<Parts>())
{
}

LocalizedDateFormat::LocalizedDateFormat(InterfaceLanguage language, const QString& skeleton, const QTimeZone& zone)
    : LocalizedDateFormat()
{
    const QStringList patterns = bestPatterns(language, { skeleton });
    if (!patterns.first().isEmpty())
        build(language, patterns.first(), zone, false);
}

LocalizedDateFormat LocalizedDateFormat::forTyping(InterfaceLanguage language, const QString& pattern, const QTimeZone& zone)
{
    LocalizedDateFormat made;
    if (!pattern.isEmpty())
        made.build(language, typingFolded(pattern), zone, true);
    return made;
}

QString LocalizedDateFormat::typingFolded(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Separator_Space || c == QLatin1Char(',') || c == QChar(0xFF0C)) {
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out.append(QLatin1Char(' '));
        space = false;
        out.append(c);
    }
    return out;
}

QStringList LocalizedDateFormat::bestPatterns(InterfaceLanguage language, const QStringList& skeletons)
{
    QStringList patterns;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeID(language));
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    for (const QString& skeleton : skeletons) {
        if (U_FAILURE(status)) {
            patterns.append(QString());
            continue;
        }
        UErrorCode own = U_ZERO_ERROR;
        const icu::UnicodeString pattern = generator->getBestPattern(icuText(skeleton), own);
        patterns.append(U_FAILURE(own) ? QString() : qtText(pattern));
    }
    return patterns;
}

void LocalizedDateFormat::build(InterfaceLanguage language, const QString& pattern, const QTimeZone& zone, bool forTyping)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeID(language));
    auto format = std::make_unique<icu::SimpleDateFormat>(icuText(pattern), locale, status);
    if (U_FAILURE(status))
        return;
    auto* calendar = new icu::GregorianCalendar(icuZone(zone), locale, status);
    if (U_FAILURE(status)) {
        delete calendar;
        return;
    }
    format->adoptCalendar(calendar);
    format->setLenient(false);
    if (forTyping) {
        auto symbols = std::make_unique<icu::DateFormatSymbols>(*format->getDateFormatSymbols());
        int32_t count = 0;
        const icu::UnicodeString* periods = symbols->getAmPmStrings(count);
        std::vector<icu::UnicodeString> folded;
        for (int32_t index = 0; index < count; ++index)
            folded.push_back(icuText(typingFolded(qtText(periods[index]))));
        symbols->setAmPmStrings(folded.data(), count);
        format->adoptDateFormatSymbols(symbols.release());
    }
    m_parts->format = std::move(format);
}

LocalizedDateFormat::~LocalizedDateFormat() = default;
LocalizedDateFormat::LocalizedDateFormat(LocalizedDateFormat&&) noexcept = default;
LocalizedDateFormat& LocalizedDateFormat::operator=(LocalizedDateFormat&&) noexcept = default;

bool LocalizedDateFormat::isValid() const { return m_parts && m_parts->format; }

QString LocalizedDateFormat::pattern() const
{
    if (!isValid())
        return {};
    icu::UnicodeString pattern;
    m_parts->format->toPattern(pattern);
    return qtText(pattern);
}

QString LocalizedDateFormat::format(const QDateTime& instant) const
{
    if (!isValid() || !instant.isValid())
        return {};
    icu::UnicodeString text;
    m_parts->format->format(UDate(instant.toMSecsSinceEpoch()), text);
    return qtText(text);
}

std::optional<QDateTime> LocalizedDateFormat::parse(const QString& text) const
{
    if (!isValid() || text.isEmpty())
        return std::nullopt;
    const icu::UnicodeString source = icuText(text);
    icu::ParsePosition position(0);
    const UDate date = m_parts->format->parse(source, position);
    // Strict: a text read only in part is not read.
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(date), QTimeZone::utc());
}

} // namespace venkal
