#pragma once

#include "app/localization/interface_language.h"
#include "app/localization/localized_row_time.h"

#include <QDateTime>
#include <QString>

namespace venkal {

// The time of a History row, told as every list row of the application tells a moment (the
// start's offer of a kept take too, so that the person finds it in History by the same words).
inline QString homeHistoryRowTime(const QDateTime& date, InterfaceLanguage language)
{
    return localizedRowTime(date, language);
}
// The same with the second: what tells apart rows a screen reader would otherwise read alike.
inline QString homeHistoryRowTimeToTheSecond(const QDateTime& date, InterfaceLanguage language)
{
    return localizedRowTimeToTheSecond(date, language);
}
// A row's name of its title and its time, parted in the language's own punctuation, which the
// table of named texts holds for the translators.
QString homeHistoryRowNameWithTime(const QString& title, const QString& time, InterfaceLanguage language);

} // namespace venkal
